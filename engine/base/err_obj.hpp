// The procedural layer's error object. Every fallible procedural function takes a trailing
// `err_obj *` and returns 0 or an error number; the object records the number, the routine and
// line that set it, the severity, the "$1".."$9" message parameters, the error it was raised on
// top of (its sub-error, to any depth) and a secondary error that happened while the first one
// was being handled. The parameters, the sub-error and the secondary error live in an attribute
// object (object.hpp) so that the whole error can travel as an object.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

namespace Vantrel::Base {

struct obj;
struct obj_context;

enum err_severity : std::int32_t {
    ERR_SEVERITY_ERROR = 1,
    ERR_SEVERITY_WARNING = 2,
    ERR_SEVERITY_CRITICAL = 3,
    ERR_SEVERITY_INFO = 4,
};

// Common error numbers (texts in message_table.hpp).
enum err_number : std::int32_t {
    ERR_BAD_TYPE = 1000,
    ERR_OUT_OF_MEMORY = 1001,
    ERR_BAD_FORMAT = 1002,
    ERR_END_OF_FILE = 1004,
    ERR_USER_ABORT = 1035,
    ERR_BAD_ARGUMENT = 1053,
    ERR_MISSING_ARGUMENT = 1057,
    ERR_BAD_VALUE = 1080,
    ERR_CANNOT_PARSE_ERROR = 100002,
    ERR_MULTITHREADING = 100041,
    ERR_SYSTEM = 100052,
    ERR_ENCODE = 100054,
    ERR_DECODE = 100055,
    ERR_FIELD_MISMATCH = 100056,
    ERR_TRANSPORT_CLOSED = 100057,
    ERR_CONNECTION_CLOSED = 100077,
    ERR_HANDLER_FAILURE = 100099,
    ERR_NOT_A_DIRECTORY = 100204,
    ERR_CANNOT_CREATE_DIRECTORY = 100205,
    ERR_ARRAY_COUNT = 100240,
    ERR_LINE_TOO_LONG = 100418,
};

// Formatting flags of errobj_format and errobj_get_text.
enum err_format_flags : int {
    ERRFMT_ROUTINE = 1,   // append " (routine:line)"
    ERRFMT_NO_NUMBER = 2, // omit " [Error Number nnnnnn]"; 2 alone: no decoration at all
    ERRFMT_DETAILS = 4,   // append the details
    ERRFMT_INDENTED = 8,  // multi-line form, nested errors indented by four spaces per level
    ERRFMT_THIS_ONLY = 0x10, // with ERRFMT_NO_NUMBER: without sub-error and secondary error
};

struct err_obj {
    obj *attrs = nullptr;           // "parameters", "suberror", "secondary_error" (+ exports)
    std::int32_t number = 0;        // 0: no error
    obj_context *context = nullptr; // holds attrs; created when first needed
    const char *routine = nullptr;  // a string literal, or owned when owns_routine
    std::int32_t line = 0;
    std::int32_t severity = 0;
    std::int32_t borrowed_context = 0; // context handed in by errobj_init: not freed with us
    std::int32_t owns_routine = 0;
    char *details = nullptr; // owned
};

// Zeroes the object and binds it to `context` (borrowed) when one is given. Returns 0.
int errobj_init(err_obj *err, obj_context *context);
// Frees what the object owns; number, line and severity stay. attrs and context become null.
void errobj_free(err_obj *err);
// Frees an owned routine and the details and zeroes number, routine, line, severity, details.
void errobj_clear_fields(err_obj *err);

// Sets a new error with the parameters params[0..count-1] as "$1".."$n" (copied). The routine is
// stored by pointer: pass a string literal. Returns 0, or 1001 when memory runs out (the object
// then holds error 1001).
int errobj_set_params(err_obj *err, const char *routine, int line, int severity, int number,
                      const char *const *params, int count);
// Raises a new error on top of the one in `err`, storing it in `target` (usually err itself).
// The old error becomes the sub-error. Returns 0 or 1001.
int errobj_wrap_params(err_obj *err, const char *routine, int line, int severity, int number,
                       err_obj *target, const char *const *params, int count);

namespace detail {
inline const char *errobj_param(const char *text) { return text; }
inline const char *errobj_param(std::nullptr_t) { return nullptr; }
inline const char *errobj_param(const std::string &text) { return text.c_str(); }
inline int errobj_param_count(const char *const *list, int n) {
    int count = 0;
    while (count < n && list[count] != nullptr) ++count; // a null ends the list
    return count;
}
} // namespace detail

// errobj_set (err, routine, line, severity, number, parameter..., [nullptr]): the parameters are
// texts (C strings or std::string); a null parameter ends the list.
template <typename... P>
int errobj_set(err_obj *err, const char *routine, int line, int severity, int number,
               const P &...params) {
    const char *list[] = {detail::errobj_param(params)..., nullptr};
    const int count = detail::errobj_param_count(list, static_cast<int>(sizeof...(P)));
    return errobj_set_params(err, routine, line, severity, number, list, count);
}

// errobj_wrap (err, routine, line, severity, number, target, parameter..., [nullptr]).
template <typename... P>
int errobj_wrap(err_obj *err, const char *routine, int line, int severity, int number,
                err_obj *target, const P &...params) {
    const char *list[] = {detail::errobj_param(params)..., nullptr};
    const int count = detail::errobj_param_count(list, static_cast<int>(sizeof...(P)));
    return errobj_wrap_params(err, routine, line, severity, number, target, list, count);
}

// Replaces the details by a copy of `text` without trailing white space (null clears them).
int errobj_set_details(err_obj *err, const char *text);
// Records `other` as the secondary error (an image of it); null removes it. 0, 1001 or -1.
int errobj_set_secondary(err_obj *err, const err_obj *other);
// Sets 100052 "System error: $1" (severity error) with "E<errno>: <text>" for the calling
// thread's current errno.
int errobj_set_system_error(err_obj *err, const char *routine, int line);
// The same for an explicit error number, with the given severity.
int errobj_set_errno(err_obj *err, const char *routine, int line, int severity, int error_number);
// 1 when the error or any error of its sub-error chain has `number`.
int errobj_has_number(const err_obj *err, int number);
// Makes dst an independent deep copy of src. 0, 1001, or 1 on another failure.
int errobj_copy(err_obj *dst, const err_obj *src);

// Writes "error_number", "string", "routine", "debug_details", "line_number" and "type" into
// `object`. Returns 0 or the first failing store's result.
int errobj_fill_obj(const err_obj *err, obj *object);
// A self-contained image of the error as an object of `context`. 0, 1001 or the fill result.
int errobj_to_obj(const err_obj *err, obj_context *context, std::int32_t object_number,
                  const char *name, obj **out_object);
// Rebuilds an error object from an image made by errobj_to_obj / errobj_fill_obj.
int obj_to_errobj(const obj *object, err_obj *err);

// Formats the error into a new text (free with std::free). 0, or 1001.
int errobj_format(const err_obj *err, int flags, int depth, char **out_text);
int errobj_get_text(const err_obj *err, int flags, char **out_text);
// Formats an error held as an exported object.
int obj_error_text(const obj *object, int flags, int depth, char **out_text);

// The text as a std::string ("" for a null error); for C++ callers.
std::string errobj_text(const err_obj *err, int flags);

// The export's "type" word of a severity: "error", "warning", "critical", "info", "unknown".
const char *errobj_severity_name(int severity);

// Per-context twins of the process-wide fatal-error hooks: a two-slot record the owner of the
// context keeps (allocated on first use, freed with fatal_handlers_free).
using fatal_text_handler = void (*)(const char *text);
using fatal_abort_handler = void (*)();
struct fatal_handlers {
    fatal_text_handler text = nullptr;
    fatal_abort_handler abort = nullptr;
};
void set_fatal_text_handler(fatal_handlers **slot, fatal_text_handler handler);
void set_fatal_abort_handler(fatal_handlers **slot, fatal_abort_handler handler);
void fatal_handlers_free(fatal_handlers **slot);

// An error object that initialises and frees itself, for C++ callers.
class ErrorObject {
public:
    ErrorObject() { errobj_init(&_err, nullptr); }
    explicit ErrorObject(obj_context *context) { errobj_init(&_err, context); }
    ~ErrorObject() { errobj_free(&_err); }
    ErrorObject(const ErrorObject &) = delete;
    ErrorObject &operator=(const ErrorObject &) = delete;

    err_obj *get() { return &_err; }
    const err_obj *get() const { return &_err; }
    operator err_obj *() { return &_err; }
    err_obj *operator->() { return &_err; }
    const err_obj *operator->() const { return &_err; }
    std::int32_t number() const { return _err.number; }
    std::string text(int flags = ERRFMT_NO_NUMBER) const { return errobj_text(&_err, flags); }

private:
    err_obj _err;
};

} // namespace Vantrel::Base
