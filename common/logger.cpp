#include "common/logger.hpp"

#include "common/monotonic_clock.hpp"

#include <iomanip>
#include <iostream>
#include <sstream>

namespace Vantrel {

std::string log_level_to_string(LogLevel level) {
    switch (level) {
    case LogLevel::RAW: return "RAW";
    case LogLevel::ERROR: return "ERROR";
    case LogLevel::WARNING: return "WARNING";
    case LogLevel::INFO: return "INFO";
    case LogLevel::DEBUG: return "DEBUG";
    }
    throw InternalError("invalid level " + std::to_string(static_cast<std::int32_t>(level)),
                        source_location(__FILE__, __LINE__), __PRETTY_FUNCTION__);
}

void LogEntry::print(std::ostream &out, bool with_time) const {
    if (level != LogLevel::RAW && with_time) {
        const std::int64_t total_ms = time / 1'000'000;
        const std::int64_t total_s = total_ms / 1000;
        const std::int64_t total_min = total_s / 60;
        const std::int64_t hours = total_min / 60;
        const char old_fill = out.fill('0');
        const std::streamsize old_width = out.width();
        out << std::setw(2) << hours << ':' << std::setw(2) << total_min % 60 << ':' << std::setw(2)
            << total_s % 60 << '.' << std::setw(3) << total_ms % 1000;
        out.fill(old_fill);
        out.width(old_width);
        out << ": ";
    }
    if (level != LogLevel::RAW && level != LogLevel::INFO) out << log_level_to_string(level) << ": ";
    out << message << std::endl;
    if (!details.empty()) {
        std::size_t start = 0;
        for (;;) {
            const std::size_t nl = details.find('\n', start);
            out << "  " << std::string_view(details).substr(start, nl == std::string::npos ? std::string::npos : nl - start)
                << std::endl;
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
    }
}

Logger::LoggerData::LoggerData(Sink sink_)
    : start_time(monotonic_now_ns()), sink(sink_ ? std::move(sink_) : Sink(&Logger::discard_sink)) {}

void Logger::LoggerData::add_entry(const Logger &logger, LogLevel entry_level, std::string message,
                                   std::string details) {
    const std::int64_t time = monotonic_now_ns() - start_time;
    last_entry_time.store(time);
    while (!details.empty() && (details.back() == '\r' || details.back() == '\n')) details.pop_back();
    entries.push_back(LogEntry{entry_level, time, std::move(message), std::move(details)});
    sink(logger, entries.back());
}

Logger::Logger() : Logger(Sink(&Logger::default_sink)) {}

Logger::Logger(Sink sink) : _data(std::make_shared<LoggerData>(std::move(sink))) {}

Logger::~Logger() = default;

void Logger::default_sink(const Logger &logger, const LogEntry &entry) {
    // std::cerr is unbuffered and tied to std::cout, so pending standard output comes first.
    entry.print(std::cerr, logger.print_time());
}

void Logger::discard_sink(const Logger &, const LogEntry &) {}

void Logger::raw(std::string message, std::string details) const {
    if (_data->level.load() < LogLevel::INFO) return;
    std::lock_guard lock(_data->mutex);
    _data->add_entry(*this, LogLevel::RAW, std::move(message), std::move(details));
}

void Logger::info(std::string message, std::string details) const {
    if (_data->level.load() < LogLevel::INFO) return;
    std::lock_guard lock(_data->mutex);
    _data->add_entry(*this, LogLevel::INFO, std::move(message), std::move(details));
}

void Logger::debug(std::string message, std::string details) const {
    if (_data->level.load() < LogLevel::DEBUG) return;
    std::lock_guard lock(_data->mutex);
    _data->add_entry(*this, LogLevel::DEBUG, std::move(message), std::move(details));
}

void Logger::_limited(LogLevel entry_level, std::string message, std::string details) const {
    const bool is_warning = entry_level == LogLevel::WARNING;
    std::lock_guard lock(_data->mutex);
    std::uint16_t &count = is_warning ? _data->warning_count : _data->error_count;
    const std::uint16_t limit = is_warning ? _data->warning_limit : _data->error_limit;
    if (count == 65535) return;
    if (count == limit) {
        // The notice is recorded whatever the level, so a filtered log still says it is incomplete.
        std::string notice = is_warning
            ? "Warning limit (" + std::to_string(limit) + ") was exceeded, some warnings have been dropped from this log"
            : "Error limit (" + std::to_string(limit) + ") was exceeded, some errors have been dropped from this log";
        _data->add_entry(*this, entry_level, std::move(notice), {});
    }
    ++count;
    if (count <= limit && _data->level.load() >= entry_level)
        _data->add_entry(*this, entry_level, std::move(message), std::move(details));
}

void Logger::warning(std::string message, std::string details) const {
    _limited(LogLevel::WARNING, std::move(message), std::move(details));
}

void Logger::error(std::string message, std::string details) const {
    _limited(LogLevel::ERROR, std::move(message), std::move(details));
}

void Logger::error_unlimited(std::string message, std::string details) const {
    std::lock_guard lock(_data->mutex);
    if (_data->error_count != 65535) ++_data->error_count;
    _data->add_entry(*this, LogLevel::ERROR, std::move(message), std::move(details));
}

namespace {
bool wants_details(const Logger &logger, const VantrelError &e) {
    return logger.debug_enabled() || dynamic_cast<const InternalError *>(&e) != nullptr;
}
} // namespace

void Logger::log_warning(const VantrelError &e) const {
    warning(e.full_message(), wants_details(*this, e) ? e.describe() : std::string());
}

void Logger::log_error(const VantrelError &e) const {
    error(e.full_message(), wants_details(*this, e) ? e.describe() : std::string());
}

std::function<void(const Origin &, const std::string &)> Logger::warning_callback() const {
    return [this](const Origin &origin, const std::string &text) {
        warning(origin.to_string() + ": " + text, {});
    };
}

void Logger::set_level(LogLevel level) const { _data->level.store(level); }

LogLevel Logger::level() const { return _data->level.load(); }

bool Logger::debug_enabled() const { return _data->level.load() >= LogLevel::DEBUG; }

bool Logger::progress_due() const {
    if (_data->level.load() < LogLevel::INFO) return false;
    const std::int64_t now = monotonic_now_ns() - _data->start_time;
    return now - _data->last_entry_time.load() > 5'000'000'000;
}

double Logger::elapsed_seconds() const {
    return static_cast<double>(monotonic_now_ns() - _data->start_time) / 1e9;
}

std::uint16_t Logger::warning_count() const {
    std::lock_guard lock(_data->mutex);
    return _data->warning_count;
}

std::uint16_t Logger::error_count() const {
    std::lock_guard lock(_data->mutex);
    return _data->error_count;
}

bool Logger::print_time() const { return _data->print_time; }

std::string Logger::text() const {
    std::ostringstream out;
    std::lock_guard lock(_data->mutex);
    for (const LogEntry &entry : _data->entries) entry.print(out, _data->print_time);
    return out.str();
}

std::vector<LogEntry> Logger::entries() const {
    std::lock_guard lock(_data->mutex);
    return _data->entries;
}

} // namespace Vantrel
