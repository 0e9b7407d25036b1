// The logging handle passed to nearly every operation: copies share one log.
#pragma once

#include "common/vantrel_error.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Vantrel {

enum class LogLevel : std::int32_t {
    RAW = 0,
    ERROR = 1,
    WARNING = 2,
    INFO = 3,
    DEBUG = 4,
};

// "RAW", "ERROR", "WARNING", "INFO" or "DEBUG"; InternalError "invalid level <n>" otherwise.
std::string log_level_to_string(LogLevel level);

class LogEntry {
public:
    LogLevel level = LogLevel::INFO;
    // Nanoseconds between the creation of the logger and the recording of the entry.
    std::int64_t time = 0;
    std::string message;
    // Never ends with a carriage return or line feed.
    std::string details;

    // "HH:MM:SS.mmm: " (unless RAW or without time), "LEVEL: " (unless RAW or INFO), the message
    // and a line end, then each line of the details behind two blanks.
    void print(std::ostream &out, bool with_time) const;
};

class Logger {
public:
    using Sink = std::function<void(const Logger &, const LogEntry &)>;

    struct LoggerData {
        explicit LoggerData(Sink sink_);

        void add_entry(const Logger &logger, LogLevel entry_level, std::string message, std::string details);

        std::mutex mutex;
        const std::int64_t start_time;
        std::vector<LogEntry> entries;
        const std::uint16_t warning_limit = 100;
        std::uint16_t warning_count = 0;
        const std::uint16_t error_limit = 100;
        std::uint16_t error_count = 0;
        std::atomic<std::int64_t> last_entry_time{0};
        std::atomic<LogLevel> level{LogLevel::INFO};
        const bool print_time = true;
        const Sink sink;
    };

    // A new log whose entries are printed to standard error.
    Logger();
    // A new log with the given sink; an empty sink discards the entries (they are still kept).
    explicit Logger(Sink sink);
    Logger(const Logger &) = default;
    Logger(Logger &&) noexcept = default;
    Logger &operator=(const Logger &) = default;
    Logger &operator=(Logger &&) noexcept = default;
    virtual ~Logger();

    static void default_sink(const Logger &logger, const LogEntry &entry);
    static void discard_sink(const Logger &logger, const LogEntry &entry);

    void raw(std::string message, std::string details = {}) const;
    void info(std::string message, std::string details = {}) const;
    void debug(std::string message, std::string details = {}) const;
    void warning(std::string message, std::string details = {}) const;
    void error(std::string message, std::string details = {}) const;
    // An error recorded whatever the level and the error limit (still counted).
    void error_unlimited(std::string message, std::string details = {}) const;

    void log_warning(const VantrelError &e) const;
    void log_error(const VantrelError &e) const;

    // A callback that records "<origin>: <text>" as a warning of this logger object, which must
    // outlive the callback.
    std::function<void(const Origin &, const std::string &)> warning_callback() const;

    void set_level(LogLevel level) const;
    LogLevel level() const;
    bool debug_enabled() const;
    // At INFO or DEBUG: more than 5 s passed since the last recorded entry.
    bool progress_due() const;
    double elapsed_seconds() const;
    std::uint16_t warning_count() const;
    std::uint16_t error_count() const;
    bool print_time() const;

    // Every recorded entry, printed as the default sink prints it, concatenated.
    std::string text() const;
    // A copy of the recorded entries.
    std::vector<LogEntry> entries() const;

    // Whether two handles share one log.
    bool shares_log_with(const Logger &other) const { return _data == other._data; }

private:
    void _limited(LogLevel entry_level, std::string message, std::string details) const;

    std::shared_ptr<LoggerData> _data;
};

} // namespace Vantrel
