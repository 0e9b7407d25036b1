// The request environment: the context every operation of a request receives by reference.
#pragma once

#include "common/logger.hpp"
#include "common/vantrel_error.hpp"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace Vantrel {

enum class SortMethod : std::int32_t {
    PIGEONHOLE = 0,
    QUICKSORT = 1,
};

struct Env {
    explicit Env(Logger logger_ = Logger());
    virtual ~Env();
    Env &operator=(const Env &) = delete;

    // Reads PIGEONSORT and QUICKSORT from the process environment (PIGEONSORT wins).
    void init_sort_method_from_environment();

    // The locale set explicitly for this request, if any.
    std::optional<std::string> explicit_locale() const;
    // The explicit locale, else ICU's default locale name.
    std::string locale() const;
    // Where the explicit locale came from (empty when no source was given).
    std::string locale_source() const;

    // Throws QueryMemoryLimitReachedError when the process's current working set exceeds the
    // memory limit, and QueryTimeoutError when the calling thread's timer tree has run longer
    // than the query timeout.
    void check_query_limits() const;

    Logger logger;
    std::optional<std::uint64_t> max_threads;
    std::optional<SortMethod> forced_sort_method;
    std::optional<std::uint64_t> memory_limit;
    std::optional<double> query_timeout;
    // Guards the locale fields (and the derived layers' collation object).
    mutable std::mutex mutex;

protected:
    // The copy made by a derived layer: a fresh logger, no limits, no forced sort method, no
    // locale source; the locale is copied under the source's mutex.
    Env(const Env &other);

    std::optional<std::string> _locale;
    std::string _locale_source;
};

// Reading of the process memory used by the limit check; tests replace it.
namespace detail {
using CurrentMemoryFunction = std::optional<std::uint64_t> (*)();
CurrentMemoryFunction set_current_memory_reader(CurrentMemoryFunction reader);
} // namespace detail

} // namespace Vantrel
