// The engine's exception family, source origins and the assertion convention.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Vantrel {

// Where a piece of script text came from. An empty source means generated text.
class Origin {
public:
    std::string source;
    std::uint32_t line = 0;
    std::uint32_t column = 0;

    Origin() = default;
    Origin(std::string source_, std::uint32_t line_, std::uint32_t column_)
        : source(std::move(source_)), line(line_), column(column_) {}

    bool is_generated() const { return source.empty(); }
    std::string to_string() const;
    static Origin parse(std::string_view text);

    friend bool operator==(const Origin &, const Origin &) = default;
};

// The message alone for a generated origin, else "<origin>: <message>".
std::string with_origin(const Origin &origin, std::string_view message);

class VantrelError : public std::runtime_error {
public:
    VantrelError(Origin origin, const std::string &message, std::unique_ptr<VantrelError> cause);
    VantrelError(Origin origin, const std::string &message, const VantrelError &cause);
    VantrelError(Origin origin, const std::string &message);
    VantrelError(Origin origin, const VantrelError &cause);
    VantrelError(const std::string &message, const VantrelError &cause);
    explicit VantrelError(const std::string &message);
    VantrelError(const VantrelError &other);
    VantrelError &operator=(const VantrelError &other);
    VantrelError(VantrelError &&) noexcept = default;
    VantrelError &operator=(VantrelError &&) noexcept = default;
    ~VantrelError() override;

    std::string full_message() const;
    virtual std::string describe() const;

    const Origin &origin() const { return _origin; }
    const VantrelError *cause() const { return _cause.get(); }
    const std::vector<std::string> &context() const { return _context; }
    void add_context(std::string line) { _context.push_back(std::move(line)); }

protected:
    // Context lines then the cause chain; shared by the subclasses' describe.
    std::string _describe_context() const;
    std::string _describe_cause() const;

private:
    Origin _origin;
    std::unique_ptr<VantrelError> _cause;
    std::vector<std::string> _context;
};

class InternalError : public VantrelError {
public:
    explicit InternalError(const std::string &message);
    InternalError(const std::string &message, const std::string &source, const std::string &function);
    std::string describe() const override;
    // Writes the error to standard error; for code that must not throw.
    void report() const;
};

class AssertionFailureError : public InternalError {
public:
    AssertionFailureError(const std::string &message, const std::string &source, const std::string &function);
};

// Errors of the query limits (Env::check_query_limits): generated origin, no cause.
class QueryTimeoutError : public VantrelError {
public:
    using VantrelError::VantrelError;
    QueryTimeoutError() : VantrelError("Query timeout reached") {}
};
class QueryMemoryLimitReachedError : public VantrelError {
public:
    using VantrelError::VantrelError;
    QueryMemoryLimitReachedError() : VantrelError("Query memory limit reached") {}
};

// A file could not be opened or mapped into memory. Callers catch it apart from other errors to
// try again later (a file being replaced at that moment may open on a later attempt).
class MappedFileOpenError : public VantrelError {
public:
    explicit MappedFileOpenError(const std::string &message) : VantrelError(message) {}
};

// Tag of the stack trace attached to thrown assertion failures.
struct tag_stacktrace {};

// "<file name>:<line>" of a source path.
std::string source_location(std::string path, std::int32_t line);

// The C library's message for an error number.
std::string errno_message(int error_number);

[[noreturn]] void unreachable();

// Throws an AssertionFailureError carrying the current stack trace.
[[noreturn]] void throw_assertion_failure(const char *condition, const char *file, int line,
                                          const char *function);

} // namespace Vantrel

// Checks an invariant: on failure throws AssertionFailureError "Assertion failed: <cond>".
#define VANTREL_ASSERT(cond)                                                                        \
    do {                                                                                           \
        if (!(cond)) [[unlikely]]                                                                  \
            ::Vantrel::throw_assertion_failure(#cond, __FILE__, __LINE__, __PRETTY_FUNCTION__);    \
    } while (0)

// Builds an InternalError with the current source location and function, for impossible states
// that carry their own message.
#define VANTREL_INTERNAL_ERROR(message)                                                             \
    ::Vantrel::InternalError((message), ::Vantrel::source_location(__FILE__, __LINE__),            \
                             __PRETTY_FUNCTION__)
