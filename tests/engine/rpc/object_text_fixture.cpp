#include "object_text_fixture.hpp"

#include "engine/base/object.hpp"
#include "engine/rpc/object_text.hpp"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace Vantrel::Rpc::Testing {

using namespace Base;

namespace {

// ---- writer ---------------------------------------------------------------------------------

void escape(std::string &out, const char *text, bool raw_high) {
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); p != nullptr && *p != 0; ++p) {
        const unsigned char c = *p;
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else if (c >= 0x80 && raw_high) {
            out += static_cast<char>(c);
        } else {
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
        }
    }
}

void write_list(std::string &out, obj *o, bool raw_high);

void write_value(std::string &out, int type, void *value, const obj_inline_value &inline_value, bool raw_high) {
    switch (type) {
    case ATTR_INT32: out += std::to_string(inline_value.i32); break;
    case ATTR_DOUBLE: {
        char text[64];
        std::snprintf(text, sizeof text, "%-.8f", inline_value.d);
        out += text;
        break;
    }
    case ATTR_STRING:
    case ATTR_STRING2:
        out += '"';
        escape(out, static_cast<const char *>(value), raw_high);
        out += '"';
        break;
    case ATTR_OBJECT:
        out += "{\n";
        write_list(out, static_cast<obj *>(value), raw_high);
        break;
    case ATTR_ARRAY: {
        auto *a = static_cast<obj_array *>(value);
        out += "{\n";
        for (std::int32_t i = 0; a != nullptr && i < a->element_count; ++i) {
            out += '\t';
            write_value(out, a->elements[i].type, a->elements[i].value, a->elements[i].inline_value, raw_high);
            if (i + 1 < a->element_count) out += ",\n";
        }
        out += "\n\n\t}";
        break;
    }
    default: out += "0"; break;
    }
}

void write_list(std::string &out, obj *o, bool raw_high) {
    for (std::int32_t i = 0; i < o->attribute_count; ++i) {
        const obj_attribute &a = o->attributes[i];
        out += '\t';
        out += obj_attribute_name(o, i);
        out += '=';
        write_value(out, a.type, a.value, a.inline_value, raw_high);
        if (i + 1 < o->attribute_count) out += ",\n";
    }
    out += "\n}";
}

std::string object_text(obj *o, int flags) {
    std::string out = "object '";
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((static_cast<std::uint32_t>(o->number) >> shift) & 0xff);
        out += c == 0 ? '0' : c;
    }
    out += "' \"";
    escape(out, o->name, (flags & 16) != 0);
    out += "\" {\n";
    write_list(out, o, (flags & 16) != 0);
    out += ";";
    if ((flags & 8) == 0) out += "\n";
    return out;
}

int write_object(obj *o, rpc_text_sink sink, void *user, int flags) {
    if (o == nullptr) return 1053;
    const std::string text = object_text(o, flags);
    return sink(text.data(), text.size(), user) < 0 ? 100054 : 0;
}

int write_context(obj_context *c, rpc_text_sink sink, void *user) {
    std::string text = "version \"1\";\n// Computer generated object language file\n";
    if (c->charset != 0) text += "charset " + std::to_string(c->charset) + ";\n";
    for (std::int32_t i = 0; i < c->object_count; ++i) text += object_text(c->object_table[i].object, 16);
    return sink(text.data(), text.size(), user) < 0 ? 100054 : 0;
}

// ---- reader ---------------------------------------------------------------------------------

struct Input {
    Input(rpc_line_source s, void *u) : source(s), user(u) {}
    rpc_line_source source;
    void *user;
    char buffer[512] = {};
    int length = 0;
    int position = 0;
    bool failed = false;

    // The next byte without consuming it, or -1 at the end.
    int peek() {
        if (position < length) return static_cast<unsigned char>(buffer[position]);
        const int n = source(buffer, sizeof buffer, user);
        if (n <= 1) {
            failed = n < 0;
            length = position = 0;
            return -1;
        }
        length = n - 1;
        position = 0;
        return static_cast<unsigned char>(buffer[0]);
    }
    int get() {
        const int c = peek();
        if (c >= 0) ++position;
        return c;
    }
    void skip_space() {
        for (;;) {
            const int c = peek();
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                get();
            } else if (c == '/') {
                get();
                while (peek() >= 0 && peek() != '\n') get();
            } else {
                return;
            }
        }
    }
    bool expect(char want) {
        skip_space();
        return get() == want;
    }
};

bool read_word(Input &in, std::string &out) {
    in.skip_space();
    out.clear();
    while (in.peek() >= 0 && (std::isalnum(in.peek()) || in.peek() == '_' || in.peek() == '#')) out += static_cast<char>(in.get());
    return !out.empty();
}

bool read_string(Input &in, std::string &out) {
    out.clear();
    if (in.get() != '"') return false;
    for (;;) {
        int c = in.get();
        if (c < 0 || c == '\n') return false;
        if (c == '"') return true;
        if (c == '\\') {
            c = in.get();
            if (c == 'n') c = '\n';
            else if (c == 't') c = '\t';
            else if (c == 'r') c = '\r';
            else if (c >= '0' && c <= '7') {
                int value = c - '0';
                for (int k = 0; k < 2 && in.peek() >= '0' && in.peek() <= '7'; ++k) value = value * 8 + (in.get() - '0');
                c = value;
            }
        }
        out += static_cast<char>(c);
    }
}

bool read_list(Input &in, obj_context *c, obj *o);

// Reads one value into (type, storage); the caller stores it.
bool read_value(Input &in, obj_context *c, obj *holder, const char *name, obj_array *array, std::int32_t index) {
    in.skip_space();
    const int first = in.peek();
    auto store = [&](int type, const void *value) {
        return array != nullptr ? obj_array_set(array, index, type, value) == 0
                                : obj_set_attribute(holder, name, type, value) == 0;
    };
    if (first == '"') {
        std::string text;
        if (!read_string(in, text)) return false;
        return store(ATTR_STRING, text.c_str());
    }
    if (first == '{') {
        in.get();
        in.skip_space();
        // A nested list starts with a name followed by '='; anything else is an array.
        if (in.peek() == '}') {
            in.get();
            return store(ATTR_ARRAY, obj_array_new(0));
        }
        if (std::isalpha(in.peek())) {
            obj *nested = obj_context_get_object(c, 0x3F3F3F3F, nullptr);
            if (nested == nullptr || !read_list(in, c, nested)) return false;
            return store(ATTR_OBJECT, nested);
        }
        obj_array *items = obj_array_new(64);
        std::int32_t n = 0;
        for (;;) {
            in.skip_space();
            if (in.peek() == '}') {
                in.get();
                break;
            }
            if (n >= 64 || !read_value(in, c, nullptr, nullptr, items, n)) {
                obj_array_free(items);
                return false;
            }
            ++n;
            in.skip_space();
            if (in.peek() == ',') in.get();
        }
        items->element_count = n;
        items->visible_element_count = n;
        return store(ATTR_ARRAY, items);
    }
    std::string number;
    while (in.peek() >= 0 && (std::isdigit(in.peek()) || in.peek() == '-' || in.peek() == '.')) number += static_cast<char>(in.get());
    if (number.empty()) return false;
    if (number.find('.') != std::string::npos) {
        const double d = std::strtod(number.c_str(), nullptr);
        return store(ATTR_DOUBLE, &d);
    }
    const std::int32_t i = static_cast<std::int32_t>(std::strtol(number.c_str(), nullptr, 10));
    return store(ATTR_INT32, &i);
}

bool read_list(Input &in, obj_context *c, obj *o) {
    for (;;) {
        in.skip_space();
        if (in.peek() == '}') {
            in.get();
            return true;
        }
        std::string name;
        if (!read_word(in, name) || !in.expect('=')) return false;
        if (!read_value(in, c, o, name.c_str(), nullptr, 0)) return false;
        in.skip_space();
        if (in.peek() == ',') in.get();
    }
}

int read(rpc_line_source source, void *user, obj_context *c, int header_required, int max_items) {
    Input in(source, user);
    std::string word;
    c->charset = 1208;
    if (header_required) {
        std::string version;
        read_word(in, word);
        in.skip_space();
        if (strcasecmp(word.c_str(), "version") != 0 || !read_string(in, version) || !in.expect(';')) return 1002;
    }
    int items = 0;
    for (;;) {
        if (max_items > 0 && items >= max_items) break;
        if (!read_word(in, word)) break;
        if (strcasecmp(word.c_str(), "charset") == 0) {
            std::string number;
            in.skip_space();
            while (std::isdigit(in.peek())) number += static_cast<char>(in.get());
            in.expect(';');
            c->charset = std::atoi(number.c_str());
            continue;
        }
        if (strcasecmp(word.c_str(), "object") != 0) return 1003;
        in.skip_space();
        if (in.get() != '\'') return 1003;
        std::uint32_t code = 0;
        for (int k = 0; k < 4; ++k) code = (code << 8) | static_cast<unsigned char>(in.get());
        if (in.get() != '\'') return 1003;
        in.skip_space();
        std::string name;
        if (!read_string(in, name) || !in.expect('{')) return 1003;
        obj *o = obj_context_get_object(c, static_cast<std::int32_t>(code), nullptr);
        if (o == nullptr) return 1001;
        if (!name.empty()) {
            std::free(o->name);
            o->name = strdup(name.c_str());
        }
        if (!read_list(in, c, o) || !in.expect(';')) return 1003;
        ++items;
    }
    return in.failed ? 1003 : 0;
}

const rpc_object_text_services services{write_object, write_context, read};

} // namespace

void install_object_text_fixture() { rpc_set_object_text_services(&services); }

} // namespace Vantrel::Rpc::Testing
