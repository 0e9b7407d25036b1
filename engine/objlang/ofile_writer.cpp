#include "engine/objlang/ofile_writer.hpp"

#include "engine/base/fatal_error.hpp"
#include "engine/base/object.hpp"
#include "engine/base/text_utils.hpp"
#include "engine/objlang/ofile_expr.hpp"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Vantrel::Base {

namespace {

constexpr int k_bad_argument = 1053;

// Collects the text and hands it to the output callback in blocks.
class _Writer {
public:
    _Writer(ofile_output_fn output, void *user, int write_flags)
        : flags(write_flags), _output(output), _user(user) {}
    _Writer(const _Writer &) = delete;
    _Writer &operator=(const _Writer &) = delete;
    ~_Writer() { flush(); }

    void put(const char *text, std::size_t n) {
        if (n > sizeof _buffer - _used) {
            flush();
            if (n > sizeof _buffer) {
                _output(text, n, _user);
                return;
            }
        }
        std::memcpy(_buffer + _used, text, n);
        _used += n;
    }
    void put(const char *text) { put(text, std::strlen(text)); }
    void put(char c) {
        if (_used == sizeof _buffer) flush();
        _buffer[_used++] = c;
    }
    void flush() {
        if (_used > 0) _output(_buffer, _used, _user);
        _used = 0;
    }

    const int flags;
    bool too_deep = false;

private:
    ofile_output_fn _output;
    void *_user;
    char _buffer[4096];
    std::size_t _used = 0;
};

void _put_octal(_Writer &w, unsigned char c) {
    const char text[4] = {'\\', static_cast<char>('0' + c / 64), static_cast<char>('0' + c / 8 % 8),
                          static_cast<char>('0' + c % 8)};
    w.put(text, 4);
}

// An escaped string: backslash and double quote (and, in parameter strings, backquote) behind a
// backslash; printable ASCII as it is; the named control characters as \b \t \n \f \r; every
// other byte in octal, except bytes of 128 and above under OWF_RAW_HIGH_BYTES.
void _put_escaped(_Writer &w, const char *text, bool backquote) {
    if (text == nullptr) return;
    const bool raw_high = (w.flags & OWF_RAW_HIGH_BYTES) != 0;
    const char *run = text;
    for (const char *s = text;; ++s) {
        const unsigned char c = static_cast<unsigned char>(*s);
        const bool plain = c != 0 && c != '\\' && c != '"' && !(backquote && c == '`') &&
                           ((c >= 0x20 && c < 0x7F) || (c >= 0x80 && raw_high));
        if (plain) continue;
        w.put(run, static_cast<std::size_t>(s - run));
        run = s + 1;
        if (c == 0) return;
        if (c == '\\' || c == '"' || c == '`') {
            w.put('\\');
            w.put(static_cast<char>(c));
        } else if (c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r') {
            w.put('\\');
            w.put(c == '\b' ? 'b' : c == '\t' ? 't' : c == '\n' ? 'n' : c == '\f' ? 'f' : 'r');
        } else {
            _put_octal(w, c);
        }
    }
}

void _put_int(_Writer &w, std::int32_t value) {
    char digits[16];
    const auto r = std::to_chars(digits, digits + sizeof digits, value);
    w.put(digits, static_cast<std::size_t>(r.ptr - digits));
}

// "%-.8f", independent of the locale's decimal separator.
void _put_decimal(_Writer &w, double value) {
    char digits[400];
    const auto r = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 8);
    w.put(digits, static_cast<std::size_t>(r.ptr - digits));
}

std::vector<const obj_condition *> _chain(const obj_condition *innermost) {
    std::vector<const obj_condition *> chain;
    for (const obj_condition *c = innermost; c != nullptr; c = c->next) chain.push_back(c);
    return chain;
}

void _put_if(_Writer &w, const obj_condition *c) {
    w.put("#if ");
    if (c->negated != 0) w.put('!');
    if (c->dependency != nullptr) {
        w.put(c->dependency);
    } else {
        char *printed = ofile_print_expr(c->expression);
        w.put(printed != nullptr ? printed : "(null)");
        std::free(printed);
    }
    w.put('\n');
}

bool _same_test(const obj_condition *a, const obj_condition *b) {
    if (a->dependency != nullptr && b->dependency != nullptr)
        return text_compare_nocase_n(a->dependency, b->dependency, static_cast<std::size_t>(-1)) == 0;
    return a->dependency == nullptr && b->dependency == nullptr && a->expression == b->expression;
}

void _transition(_Writer &w, const obj_condition *from, const obj_condition *to) {
    if (from == to) return;
    if (from != nullptr && to != nullptr && from->next == to->next && (from->negated != 0) != (to->negated != 0) &&
        _same_test(from, to)) {
        w.put("#else\n");
        return;
    }
    const std::vector<const obj_condition *> closing = _chain(from);
    const std::vector<const obj_condition *> opening = _chain(to);
    // The innermost condition the two chains share: close what lies inside it on the way out,
    // open what lies inside it on the way in.
    std::size_t close_count = closing.size();
    std::size_t open_count = opening.size();
    for (std::size_t i = 0; i < closing.size(); ++i) {
        std::size_t j = 0;
        while (j < opening.size() && opening[j] != closing[i]) ++j;
        if (j < opening.size()) {
            close_count = i;
            open_count = j;
            break;
        }
    }
    for (std::size_t i = 0; i < close_count; ++i) w.put("#endif\n");
    for (std::size_t j = open_count; j-- > 0;) _put_if(w, opening[j]);
}

void _write_attribute_list(_Writer &w, const obj *o, int depth);

void _write_value(_Writer &w, int type, const void *pointer, const obj_inline_value &inline_value,
                  const obj_condition *chain, bool element, int depth);

void _write_array(_Writer &w, const obj_array *a, const obj_condition *chain, int depth) {
    const obj_condition *previous = chain;
    for (std::int32_t i = 0; i < a->element_count; ++i) {
        const obj_array_element &e = a->elements[i];
        const obj_condition *own = e.condition != nullptr ? e.condition : chain;
        _transition(w, previous, own);
        w.put('\t');
        _write_value(w, e.type, e.value, e.inline_value, own, true, depth);
        if (i + 1 < a->element_count) w.put(",\n", 2);
        previous = own;
    }
    w.put('\n');
    _transition(w, previous, chain);
    w.put("\n\t}", 3);
}

void _write_value(_Writer &w, int type, const void *pointer, const obj_inline_value &inline_value,
                  const obj_condition *chain, bool element, int depth) {
    switch (type) {
    case ATTR_INT32: _put_int(w, inline_value.i32); return;
    case ATTR_STRING:
        w.put('"');
        _put_escaped(w, static_cast<const char *>(pointer), false);
        w.put('"');
        return;
    case ATTR_DOUBLE: _put_decimal(w, inline_value.d); return;
    case ATTR_PARAM_STRING:
        w.put('`');
        _put_escaped(w, static_cast<const char *>(pointer), true);
        w.put('`');
        return;
    case ATTR_STRING2:
        if (element) break;
        w.put('"');
        for (const char *s = static_cast<const char *>(pointer); s != nullptr && *s != '\0'; ++s)
            _put_octal(w, static_cast<unsigned char>(*s));
        w.put('"');
        return;
    case ATTR_ARRAY:
    case ATTR_OBJECT:
        w.put("{\n", 2);
        if (depth >= obj_max_depth) {
            // Deeper than anything the reader or the copies accept: refused, not followed.
            w.too_deep = true;
            w.put("\n}", 2);
            return;
        }
        if (pointer == nullptr) {
            w.put("\n\t}", 3); // an absent array reads back as an empty one
        } else if (type == ATTR_ARRAY) {
            _write_array(w, static_cast<const obj_array *>(pointer), chain, depth + 1);
        } else {
            _write_attribute_list(w, static_cast<const obj *>(pointer), depth + 1);
        }
        return;
    default: break;
    }
    raise_internal_error(element ? "Unknown object type" : "Unknown attribute type");
}

void _write_attribute_list(_Writer &w, const obj *o, int depth) {
    const obj_context *c = o->context;
    if (o->attribute_count > 0 && c != nullptr && c->name_pool != nullptr) {
        const obj_condition *previous = o->condition;
        for (std::int32_t i = 0; i < o->attribute_count; ++i) {
            const obj_attribute &a = o->attributes[i];
            _transition(w, previous, a.condition);
            w.put('\t');
            if (a.name_offset < c->name_pool_used) w.put(c->name_pool + a.name_offset);
            w.put('=');
            _write_value(w, a.type, a.value, a.inline_value, a.condition, false, depth);
            if (i + 1 < o->attribute_count) w.put(",\n", 2);
            previous = a.condition;
        }
        _transition(w, previous, o->condition);
    }
    w.put("\n}", 2);
}

void _write_object(_Writer &w, const obj *o) {
    char code[4];
    for (int k = 0; k < 4; ++k) {
        const char c = static_cast<char>(static_cast<std::uint32_t>(o->number) >> (24 - 8 * k));
        code[k] = c == '\0' ? '0' : c;
    }
    w.put("object '", 8);
    w.put(code, 4);
    w.put("' \"", 3);
    _put_escaped(w, o->name, false);
    w.put("\" {\n", 4);
    _write_attribute_list(w, o, 1);
    w.put(';');
    if ((w.flags & OWF_NO_FINAL_LINE_FEED) == 0) w.put('\n');
}

} // namespace

int ofile_write(const obj_context *context, ofile_output_fn output, void *user) {
    if (context == nullptr || output == nullptr) return k_bad_argument;
    _Writer w(output, user, OWF_RAW_HIGH_BYTES);
    w.put("version \"1\";\n// Computer generated object language file\n");
    if (context->charset != 0) {
        w.put("charset ");
        _put_int(w, context->charset);
        w.put(";\n");
    }
    const obj_condition *previous = nullptr;
    for (std::int32_t i = 0; i < context->object_count; ++i) {
        const obj *o = context->object_table[i].object;
        _transition(w, previous, o->condition);
        _write_object(w, o);
        previous = o->condition;
    }
    _transition(w, previous, nullptr);
    return w.too_deep ? k_bad_argument : 0;
}

int ofile_write_object(const obj *object, ofile_output_fn output, void *user, int flags) {
    if (object == nullptr || output == nullptr) return k_bad_argument;
    _Writer w(output, user, flags);
    _write_object(w, object);
    return w.too_deep ? k_bad_argument : 0;
}

void ofile_write_transition(const obj_condition *from, const obj_condition *to, ofile_output_fn output, void *user,
                            int flags) {
    if (output == nullptr) return;
    _Writer w(output, user, flags);
    _transition(w, from, to);
}

} // namespace Vantrel::Base
