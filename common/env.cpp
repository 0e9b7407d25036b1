#include "common/env.hpp"

#include "common/system_services.hpp"
#include "common/timer.hpp"
#include "common/unicode.hpp"

#include <atomic>
#include <cstdlib>

namespace Vantrel {

namespace {
std::optional<std::uint64_t> read_current_working_set() {
    std::optional<ProcessMemory> memory = read_process_memory();
    if (!memory) return std::nullopt;
    return memory->current_bytes;
}

std::atomic<detail::CurrentMemoryFunction> current_memory_reader{&read_current_working_set};
} // namespace

detail::CurrentMemoryFunction detail::set_current_memory_reader(CurrentMemoryFunction reader) {
    return current_memory_reader.exchange(reader ? reader : &read_current_working_set);
}

Env::Env(Logger logger_) : logger(std::move(logger_)) { init_sort_method_from_environment(); }

Env::Env(const Env &other) {
    if (this != &other) {
        std::lock_guard lock(other.mutex);
        _locale = other._locale;
    }
}

Env::~Env() = default;

void Env::init_sort_method_from_environment() {
    if (std::getenv("PIGEONSORT") != nullptr) {
        forced_sort_method = SortMethod::PIGEONHOLE;
        logger.debug("Environment variable PIGEONSORT is set, all sorting will use pigeonhole sort", {});
    } else if (std::getenv("QUICKSORT") != nullptr) {
        forced_sort_method = SortMethod::QUICKSORT;
        logger.debug("Environment variable QUICKSORT is set, all sorting will use quicksort", {});
    }
}

std::optional<std::string> Env::explicit_locale() const {
    std::lock_guard lock(mutex);
    return _locale;
}

std::string Env::locale() const {
    {
        std::lock_guard lock(mutex);
        if (_locale) return *_locale;
    }
    return default_locale_name();
}

std::string Env::locale_source() const {
    std::lock_guard lock(mutex);
    return _locale_source;
}

void Env::check_query_limits() const {
    if (memory_limit) {
        // The request's limit is compared with what the process holds now: the peak would stay
        // above the limit for the rest of the process's life after one large request.
        std::optional<std::uint64_t> current = current_memory_reader.load()();
        if (current && *current > *memory_limit) throw QueryMemoryLimitReachedError();
    }
    if (query_timeout && overall_elapsed_seconds() > *query_timeout)
        throw QueryTimeoutError();
}

} // namespace Vantrel
