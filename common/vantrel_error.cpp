#include "common/vantrel_error.hpp"

#include <boost/exception/enable_error_info.hpp>
#include <boost/exception/error_info.hpp>
#include <boost/exception/info.hpp>
#include <boost/stacktrace.hpp>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>

namespace Vantrel {

std::string Origin::to_string() const {
    std::string text;
    if (source.empty()) text += "<generated>";
    text += source;
    if (line != 0) {
        text += ':';
        text += std::to_string(line);
        if (column != 0) {
            text += ':';
            text += std::to_string(column);
        }
    }
    return text;
}

Origin Origin::parse(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        std::size_t colon = text.find(':', start);
        if (colon == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            break;
        }
        pieces.emplace_back(text.substr(start, colon - start));
        start = colon + 1;
    }
    Origin origin;
    if (pieces.empty()) return origin;
    origin.source = pieces[0];
    if (pieces.size() >= 2) origin.line = static_cast<std::uint32_t>(std::atoi(pieces[1].c_str()));
    if (pieces.size() >= 3) origin.column = static_cast<std::uint32_t>(std::atoi(pieces[2].c_str()));
    return origin;
}

std::string with_origin(const Origin &origin, std::string_view message) {
    if (origin.is_generated()) return std::string(message);
    std::string text = origin.to_string();
    text += ": ";
    text += message;
    return text;
}

namespace {
std::unique_ptr<VantrelError> copy_cause(const VantrelError *cause) {
    if (!cause) return nullptr;
    // A cause is always held as a plain VantrelError: slicing is intended.
    return std::make_unique<VantrelError>(static_cast<const VantrelError &>(*cause));
}

std::string message_of(const std::exception &e) {
    const char *text = e.what();
    return text ? std::string(text) : std::string("Unknown exception");
}
} // namespace

VantrelError::VantrelError(Origin origin, const std::string &message, std::unique_ptr<VantrelError> cause)
    : std::runtime_error(message), _origin(std::move(origin)), _cause(std::move(cause)) {}

VantrelError::VantrelError(Origin origin, const std::string &message, const VantrelError &cause)
    : std::runtime_error(message), _origin(std::move(origin)),
      _cause(std::make_unique<VantrelError>(cause)) {}

VantrelError::VantrelError(Origin origin, const std::string &message)
    : std::runtime_error(message), _origin(std::move(origin)) {}

VantrelError::VantrelError(Origin origin, const VantrelError &cause)
    : std::runtime_error(message_of(cause)), _origin(std::move(origin)),
      _cause(std::make_unique<VantrelError>(cause)) {}

VantrelError::VantrelError(const std::string &message, const VantrelError &cause)
    : std::runtime_error(message), _cause(std::make_unique<VantrelError>(cause)) {}

VantrelError::VantrelError(const std::string &message) : std::runtime_error(message) {}

VantrelError::VantrelError(const VantrelError &other)
    : std::runtime_error(other), _origin(other._origin), _cause(copy_cause(other._cause.get())),
      _context(other._context) {}

VantrelError &VantrelError::operator=(const VantrelError &other) {
    if (this != &other) {
        std::runtime_error::operator=(other);
        _origin = other._origin;
        _cause = copy_cause(other._cause.get());
        _context = other._context;
    }
    return *this;
}

VantrelError::~VantrelError() = default;

std::string VantrelError::full_message() const { return with_origin(_origin, what()); }

std::string VantrelError::_describe_context() const {
    std::string text;
    if (!_context.empty()) {
        for (std::size_t i = 0; i < _context.size(); ++i) {
            if (i) text += '\n';
            text += _context[i];
        }
        text += '\n';
    }
    return text;
}

std::string VantrelError::_describe_cause() const {
    std::string text;
    if (_cause) {
        text += "Caused by ";
        text += _cause->full_message();
        text += '\n';
        text += _cause->describe();
    }
    return text;
}

std::string VantrelError::describe() const { return _describe_context() + _describe_cause(); }

InternalError::InternalError(const std::string &message)
    : VantrelError(Origin(), "[internal error] " + message) {}

InternalError::InternalError(const std::string &message, const std::string &source,
                             const std::string &function)
    : VantrelError(Origin(), "[internal error] " + message) {
    if (!source.empty())
        add_context("Source: " + source);
    else if (!function.empty())
        add_context("Function: " + function);
}

std::string InternalError::describe() const {
    std::string text = _describe_context();
    std::ostringstream trace;
    trace << boost::stacktrace::stacktrace();
    text += trace.str();
    text += '\n';
    text += _describe_cause();
    return text;
}

void InternalError::report() const {
    std::cerr << "ERROR: " << full_message() << std::endl;
    std::string description = describe();
    std::size_t start = 0;
    for (;;) {
        std::size_t nl = description.find('\n', start);
        std::string piece = description.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        std::cerr << "  " << piece << std::endl;
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
}

AssertionFailureError::AssertionFailureError(const std::string &message, const std::string &source,
                                             const std::string &function)
    : InternalError(message, source, function) {}

std::string source_location(std::string path, std::int32_t line) {
    std::size_t cut = path.rfind('/');
    if (cut == std::string::npos) cut = path.rfind('\\');
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    return name + ":" + std::to_string(line);
}

std::string errno_message(int error_number) {
    char buffer[512];
    buffer[0] = '\0';
    // GNU strerror_r may return a static string rather than fill the buffer.
    const char *text = strerror_r(error_number, buffer, sizeof buffer);
    return std::string(text ? text : buffer);
}

void unreachable() {
    throw InternalError("Unreachable", source_location(__FILE__, __LINE__), __PRETTY_FUNCTION__);
}

using stacktrace_info = boost::error_info<tag_stacktrace, boost::stacktrace::stacktrace>;

void throw_assertion_failure(const char *condition, const char *file, int line, const char *function) {
    AssertionFailureError error(std::string("Assertion failed: ") + condition, source_location(file, line),
                                function);
    throw boost::enable_error_info(error) << stacktrace_info(boost::stacktrace::stacktrace());
}

} // namespace Vantrel
