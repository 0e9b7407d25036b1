#include "engine/base/err_obj.hpp"

#include "engine/base/message_table.hpp"
#include "engine/base/object.hpp"
#include "engine/base/text_utils.hpp"
#include "engine/base/textbuf.hpp"
#include "platform/fd_io.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Vantrel::Base {

namespace {

constexpr const char *unable_dependent = "Unable to get dependent error";
constexpr const char *in_addition = "In addition, while processing the above error, the following error occurred";

void free_routine(err_obj *err) {
    if (err->owns_routine) std::free(const_cast<char *>(err->routine));
    err->routine = nullptr;
    err->owns_routine = 0;
}

void free_attrs(err_obj *err) {
    if (err->attrs != nullptr) obj_free(err->attrs);
    err->attrs = nullptr;
}

// Records an allocation failure of the error object itself (no parameters: needs no memory).
int out_of_memory(err_obj *err, const char *routine, int line, int severity = ERR_SEVERITY_CRITICAL) {
    errobj_set_params(err, routine, line, severity, ERR_OUT_OF_MEMORY, nullptr, 0);
    return ERR_OUT_OF_MEMORY;
}

bool ensure_context(err_obj *err) {
    if (err->context != nullptr) return true;
    err->context = obj_context_new();
    err->borrowed_context = 0;
    return err->context != nullptr;
}

obj *new_attrs(err_obj *err) { return obj_context_get_object(err->context, 0, nullptr); }

// Stores the texts as the "parameters" array of `attrs`. False when memory runs out.
bool store_parameters(obj *attrs, const char *const *params, int count) {
    obj_array *array = obj_array_new(count);
    if (array == nullptr) return false;
    for (int i = 0; i < count; ++i) {
        if (obj_array_set(array, i, ATTR_STRING, params[i] != nullptr ? params[i] : "") != 0) {
            obj_array_free(array);
            return false;
        }
    }
    if (obj_set_attribute(attrs, "parameters", ATTR_ARRAY, array) != 0) {
        obj_array_free(array);
        return false;
    }
    return true;
}

// Removes trailing white space, then one trailing '.', from the text so far.
void trim_for_join(textbuf *b) {
    while (b->length > 0 && is_space_byte(static_cast<unsigned char>(b->text[b->length - 1]))) --b->length;
    if (b->length > 0 && b->text[b->length - 1] == '.') --b->length;
}

void append_spaces(textbuf *b, int n) {
    for (int i = 0; i < n; ++i) textbuf_append(b, " ", 1);
}

void append_details(textbuf *b, const char *details, bool indented, int indent) {
    if (indented) {
        textbuf_append(b, "\n", 1);
        append_spaces(b, indent);
        textbuf_append_string(b, "Additional details:\n");
        append_spaces(b, indent);
        for (const char *p = details; *p != '\0'; ++p) {
            textbuf_append(b, p, 1);
            if (*p == '\n') append_spaces(b, indent);
        }
    } else {
        textbuf_append_string(b, " [");
        for (const char *p = details; *p != '\0'; ++p) textbuf_append(b, *p == '\n' ? " " : p, 1);
        textbuf_append_string(b, "]");
    }
}

// Appends the text of a nested error held as an object, or the fallback text.
void append_nested(textbuf *b, const obj *nested, int flags, int depth) {
    char *text = nullptr;
    if (obj_error_text(nested, flags, depth, &text) == 0 && text != nullptr)
        textbuf_append_string(b, text);
    else
        textbuf_append_string(b, unable_dependent);
    std::free(text);
}

int format_into(const err_obj *err, int flags, int depth, textbuf *b) {
    obj *attrs = err->attrs;
    const char *template_text = errobj_message_text(err->number);
    char unknown[48];
    if (template_text == nullptr && attrs != nullptr) template_text = obj_get_string(attrs, "string");
    if (template_text == nullptr) {
        std::snprintf(unknown, sizeof unknown, "Unknown error %d", err->number);
        template_text = unknown;
    }
    const bool indented = (flags & ERRFMT_INDENTED) != 0;
    const int indent = indented ? 4 * depth : 0;
    char *text = nullptr;
    if (errobj_substitute(template_text, attrs, indent, &text) != 0) return ERR_OUT_OF_MEMORY;
    textbuf_append_string(b, text);
    std::free(text);

    if (flags != ERRFMT_NO_NUMBER) {
        if ((flags & ERRFMT_NO_NUMBER) == 0) textbuf_printf(b, " [Error Number %06d]", err->number);
        if (flags & ERRFMT_ROUTINE)
            textbuf_printf(b, " (%s:%d)", err->routine != nullptr ? err->routine : "???", err->line);
        if ((flags & ERRFMT_DETAILS) && err->details != nullptr) append_details(b, err->details, indented, indent);
    }
    if ((flags & (ERRFMT_THIS_ONLY | ERRFMT_NO_NUMBER)) == (ERRFMT_THIS_ONLY | ERRFMT_NO_NUMBER)) return 0;
    if (attrs == nullptr) return 0;

    if (const obj *sub = obj_get_object(attrs, "suberror")) {
        // Compact single-line texts show the number of the outermost error only.
        const int sub_flags = (flags & (ERRFMT_ROUTINE | ERRFMT_INDENTED)) == 0 ? flags | ERRFMT_NO_NUMBER : flags;
        if (indented) {
            textbuf_append_string(b, "\r\n");
        } else {
            trim_for_join(b);
            textbuf_append_string(b, ": ");
        }
        append_nested(b, sub, sub_flags, depth + 1);
    }
    if (const obj *secondary = obj_get_object(attrs, "secondary_error")) {
        textbuf_append_string(b, "\n\n");
        textbuf_append_string(b, in_addition);
        textbuf_append_string(b, ":\n");
        append_nested(b, secondary, flags, 0);
    }
    return 0;
}

} // namespace

int errobj_init(err_obj *err, obj_context *context) {
    if (err == nullptr) return 0;
    *err = err_obj{};
    err->context = context;
    err->borrowed_context = context != nullptr ? 1 : 0;
    return 0;
}

void errobj_free(err_obj *err) {
    if (err == nullptr) return;
    std::free(err->details);
    err->details = nullptr;
    free_routine(err);
    if (err->borrowed_context) {
        free_attrs(err);
    } else if (err->context != nullptr) {
        obj_context_free(err->context); // frees the attribute object with it
    }
    err->attrs = nullptr;
    err->context = nullptr;
    err->borrowed_context = 0;
}

void errobj_clear_fields(err_obj *err) {
    if (err == nullptr) return;
    free_routine(err);
    std::free(err->details);
    err->details = nullptr;
    err->number = 0;
    err->line = 0;
    err->severity = 0;
}

int errobj_set_params(err_obj *err, const char *routine, int line, int severity, int number,
                      const char *const *params, int count) {
    if (err == nullptr) return 0;
    err->number = number;
    free_routine(err);
    err->routine = routine;
    err->line = line;
    err->severity = severity;
    std::free(err->details);
    err->details = nullptr;
    free_attrs(err);
    if (params == nullptr || count <= 0) return 0;
    if (!ensure_context(err)) return out_of_memory(err, "errobj_set", __LINE__);
    err->attrs = new_attrs(err);
    if (err->attrs == nullptr) return out_of_memory(err, "errobj_set", __LINE__);
    if (!store_parameters(err->attrs, params, count)) return out_of_memory(err, "errobj_set", __LINE__);
    return 0;
}

int errobj_wrap_params(err_obj *err, const char *routine, int line, int severity, int number, err_obj *target,
                       const char *const *params, int count) {
    if (target == nullptr) return 0;
    if (err == nullptr) return errobj_set_params(target, routine, line, severity, number, params, count);
    if (!ensure_context(err)) return out_of_memory(err, "errobj_wrap", __LINE__);
    if (!ensure_context(target)) return out_of_memory(err, "errobj_wrap", __LINE__);
    if (err->attrs == nullptr && (err->attrs = new_attrs(err)) == nullptr)
        return out_of_memory(err, "errobj_wrap", __LINE__);
    if (target != err && target->attrs == nullptr && (target->attrs = new_attrs(target)) == nullptr)
        return out_of_memory(err, "errobj_wrap", __LINE__);

    // The old error, exported into its attribute object, becomes the sub-error.
    if (int rc = errobj_fill_obj(err, err->attrs)) return rc;

    target->number = number;
    free_routine(target);
    target->routine = routine;
    target->line = line;
    target->severity = severity;
    std::free(target->details);
    target->details = nullptr;

    if (target == err) {
        obj *old = err->attrs;
        obj *fresh = new_attrs(err);
        if (fresh == nullptr) {
            err->attrs = nullptr;
            obj_free(old);
            return out_of_memory(err, "errobj_wrap", __LINE__);
        }
        err->attrs = fresh;
        if (obj_set_attribute(fresh, "suberror", ATTR_OBJECT, old) != 0) {
            obj_free(old);
            return out_of_memory(err, "errobj_wrap", __LINE__);
        }
    } else {
        obj *fresh = new_attrs(target);
        if (fresh == nullptr) return out_of_memory(target, "errobj_wrap", __LINE__);
        free_attrs(target);
        target->attrs = fresh;
        obj *copy = nullptr;
        if (obj_copy(err->attrs, target->context, 0, nullptr, &copy) == 0 && copy != nullptr) {
            if (obj_set_attribute(fresh, "suberror", ATTR_OBJECT, copy) != 0) obj_free(copy);
        } else if (copy != nullptr) {
            obj_free(copy); // a copy failure leaves the sub-error out
        }
    }
    if (params != nullptr && count > 0 && !store_parameters(target->attrs, params, count))
        return out_of_memory(target, "errobj_set", __LINE__);
    return 0;
}

int errobj_set_details(err_obj *err, const char *text) {
    if (err == nullptr) return 0;
    std::free(err->details);
    err->details = copy_string(text);
    text_trim_right(err->details);
    return 0;
}

int errobj_set_secondary(err_obj *err, const err_obj *other) {
    if (err == nullptr) return 0;
    if (other == nullptr) {
        if (err->attrs != nullptr) obj_remove_attribute(err->attrs, "secondary_error");
        return 0;
    }
    if (!ensure_context(err)) return out_of_memory(err, "errobj_set_secondary", __LINE__);
    if (err->attrs == nullptr && (err->attrs = new_attrs(err)) == nullptr)
        return out_of_memory(err, "errobj_set_secondary", __LINE__);
    obj *image = nullptr;
    if (errobj_to_obj(other, err->context, 0, nullptr, &image) != 0) {
        obj_free(image);
        return -1;
    }
    if (obj_set_attribute(err->attrs, "secondary_error", ATTR_OBJECT, image) != 0) {
        obj_free(image);
        return -1;
    }
    return 0;
}

int errobj_set_errno(err_obj *err, const char *routine, int line, int severity, int error_number) {
    std::string text = Platform::system_error_text(error_number);
    std::string param = "E" + std::to_string(error_number);
    if (!text.empty()) param += ": " + text;
    if (param.size() > 2047) param.resize(2047);
    while (!param.empty() && (param.back() == '\r' || param.back() == '\n')) param.pop_back();
    return errobj_set(err, routine, line, severity, ERR_SYSTEM, param);
}

int errobj_set_system_error(err_obj *err, const char *routine, int line) {
    return errobj_set_errno(err, routine, line, ERR_SEVERITY_ERROR, errno);
}

int errobj_has_number(const err_obj *err, int number) {
    if (err == nullptr) return 0;
    if (err->number == number) return 1;
    obj *o = err->attrs != nullptr ? obj_get_object(err->attrs, "suberror") : nullptr;
    for (int depth = 0; o != nullptr && depth <= obj_max_depth * 4; ++depth) {
        std::int32_t n = 0;
        if (obj_get_int32(o, "error_number", &n) == 0 && n == number) return 1;
        o = obj_get_object(o, "suberror");
    }
    return 0;
}

int errobj_copy(err_obj *dst, const err_obj *src) {
    if (dst == nullptr || src == nullptr || dst == src) return 0;
    obj_context *temporary = obj_context_new();
    if (temporary == nullptr) return ERR_OUT_OF_MEMORY;
    obj *image = nullptr;
    int rc = errobj_to_obj(src, temporary, 0, nullptr, &image);
    if (rc == 0) rc = obj_to_errobj(image, dst);
    obj_context_free(temporary);
    return rc == 0 ? 0 : rc == ERR_OUT_OF_MEMORY ? ERR_OUT_OF_MEMORY : 1;
}

int errobj_fill_obj(const err_obj *err, obj *object) {
    if (err == nullptr || object == nullptr) return ERR_BAD_ARGUMENT;
    int rc = obj_set_attribute(object, "error_number", ATTR_INT32, &err->number);
    if (rc == 0) {
        if (const char *text = errobj_message_text(err->number)) rc = obj_set_attribute(object, "string", ATTR_STRING, text);
    }
    if (rc == 0 && err->routine != nullptr) rc = obj_set_attribute(object, "routine", ATTR_STRING, err->routine);
    if (rc == 0 && err->details != nullptr) rc = obj_set_attribute(object, "debug_details", ATTR_STRING, err->details);
    if (rc == 0) rc = obj_set_attribute(object, "line_number", ATTR_INT32, &err->line);
    if (rc == 0) rc = obj_set_attribute(object, "type", ATTR_STRING, errobj_severity_name(err->severity));
    return rc;
}

int errobj_to_obj(const err_obj *err, obj_context *context, std::int32_t object_number, const char *name,
                  obj **out_object) {
    if (out_object != nullptr) *out_object = nullptr;
    if (err == nullptr || context == nullptr || out_object == nullptr) return ERR_BAD_ARGUMENT;
    obj *image = nullptr;
    if (err->attrs != nullptr) {
        if (obj_copy(err->attrs, context, object_number, name, &image) != 0 && image == nullptr)
            return ERR_OUT_OF_MEMORY;
    } else {
        image = obj_context_get_object(context, object_number, name);
    }
    if (image == nullptr) return ERR_OUT_OF_MEMORY;
    *out_object = image;
    return errobj_fill_obj(err, image);
}

int obj_to_errobj(const obj *object, err_obj *err) {
    if (err == nullptr) return ERR_BAD_ARGUMENT;
    if (object == nullptr) {
        errobj_set(err, "obj_to_errobj", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT);
        return ERR_BAD_ARGUMENT;
    }
    obj *source = const_cast<obj *>(object);
    free_routine(err);
    std::free(err->details);
    err->details = nullptr;
    err->number = 0;
    err->line = 0;
    err->severity = 0;

    if (const char *routine = obj_get_string(source, "routine")) {
        char *copy = copy_string(routine);
        if (copy == nullptr) return out_of_memory(err, "obj_to_errobj", __LINE__, ERR_SEVERITY_ERROR);
        err->routine = copy;
        err->owns_routine = 1;
    }
    if (const char *details = obj_get_string(source, "debug_details")) {
        err->details = copy_string(details);
        if (err->details == nullptr) return out_of_memory(err, "obj_to_errobj", __LINE__, ERR_SEVERITY_ERROR);
    }
    char type[21] = "";
    obj_get_attribute(source, "type", ATTR_STRING, type, sizeof type, nullptr);
    static const struct { const char *name; int severity; } severities[] = {
        {"error", ERR_SEVERITY_ERROR}, {"warning", ERR_SEVERITY_WARNING},
        {"info", ERR_SEVERITY_INFO},   {"critical", ERR_SEVERITY_CRITICAL}};
    for (const auto &s : severities)
        if (text_compare_nocase_n(type, s.name, 21) == 0) err->severity = s.severity;
    std::int32_t number = 0;
    if (obj_get_int32(source, "error_number", &number) != 0) {
        errobj_set(err, "obj_to_errobj", __LINE__, ERR_SEVERITY_ERROR, ERR_CANNOT_PARSE_ERROR);
        return ERR_CANNOT_PARSE_ERROR;
    }
    err->number = number;
    std::int32_t line = 0;
    if (obj_get_int32(source, "line_number", &line) == 0) err->line = line;

    if (!ensure_context(err)) return out_of_memory(err, "obj_to_errobj", __LINE__);
    obj *copy = nullptr;
    if (obj_copy(object, err->context, 0, nullptr, &copy) != 0 || copy == nullptr) {
        if (copy != nullptr) obj_free(copy);
        return out_of_memory(err, "obj_to_errobj", __LINE__);
    }
    if (err->attrs != copy) free_attrs(err);
    err->attrs = copy;
    return 0;
}

int errobj_format(const err_obj *err, int flags, int depth, char **out_text) {
    if (out_text == nullptr) return ERR_BAD_ARGUMENT;
    *out_text = nullptr;
    if (err == nullptr) return 0;
    textbuf *b = textbuf_new();
    if (b == nullptr) return ERR_OUT_OF_MEMORY;
    const int rc = format_into(err, flags, depth, b);
    if (rc != 0) {
        textbuf_free(b);
        return rc;
    }
    *out_text = textbuf_take(b);
    return *out_text != nullptr ? 0 : ERR_OUT_OF_MEMORY;
}

int errobj_get_text(const err_obj *err, int flags, char **out_text) { return errobj_format(err, flags, 0, out_text); }

int obj_error_text(const obj *object, int flags, int depth, char **out_text) {
    if (out_text == nullptr) return ERR_BAD_ARGUMENT;
    *out_text = nullptr;
    if (object == nullptr || depth > obj_max_depth) return ERR_BAD_ARGUMENT;
    err_obj temporary;
    errobj_init(&temporary, object->context);
    int rc = obj_to_errobj(object, &temporary);
    if (rc == 0) rc = errobj_format(&temporary, flags, depth, out_text);
    errobj_free(&temporary); // frees only its copy of the object
    return rc;
}

std::string errobj_text(const err_obj *err, int flags) {
    char *text = nullptr;
    if (errobj_get_text(err, flags, &text) != 0 || text == nullptr) return {};
    std::string result(text);
    std::free(text);
    return result;
}

const char *errobj_severity_name(int severity) {
    switch (severity) {
    case ERR_SEVERITY_ERROR: return "error";
    case ERR_SEVERITY_WARNING: return "warning";
    case ERR_SEVERITY_CRITICAL: return "critical";
    case ERR_SEVERITY_INFO: return "info";
    default: return "unknown";
    }
}

namespace {
fatal_handlers *handlers_of(fatal_handlers **slot) {
    if (slot == nullptr) return nullptr;
    if (*slot == nullptr) *slot = static_cast<fatal_handlers *>(std::calloc(1, sizeof(fatal_handlers)));
    return *slot;
}
} // namespace

void set_fatal_text_handler(fatal_handlers **slot, fatal_text_handler handler) {
    if (fatal_handlers *h = handlers_of(slot)) h->text = handler;
}

void set_fatal_abort_handler(fatal_handlers **slot, fatal_abort_handler handler) {
    if (fatal_handlers *h = handlers_of(slot)) h->abort = handler;
}

void fatal_handlers_free(fatal_handlers **slot) {
    if (slot == nullptr) return;
    std::free(*slot);
    *slot = nullptr;
}

} // namespace Vantrel::Base
