// Helpers of the SDL tests: a typed dump of tag trees, so that two trees compare by their
// names, typed values, attributes, children and comments (origins left out).
#pragma once

#include "sdl/sdl_parser.hpp"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

namespace sdl_test {

using namespace Vantrel::SDL;

inline std::string hex_bytes(const std::string &text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        if (c >= 32 && c < 127 && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            out += "\\x";
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        }
    }
    return out;
}

// The type and the exact payload: doubles by their bits, texts byte for byte.
inline std::string dump_value(const SDLValue &value) {
    std::string out = sdl_value_type_to_string(value.type()) + ":";
    switch (value.type()) {
    case SDLValueType::SDL_NULL: break;
    case SDLValueType::SDL_BOOLEAN: out += value.boolean_value() ? "true" : "false"; break;
    case SDLValueType::SDL_INTEGER: out += std::to_string(value.integer_value()); break;
    case SDLValueType::SDL_FIXED100: out += std::to_string(value.fixed100_value().raw()); break;
    case SDLValueType::SDL_DOUBLE: {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.17g/%016llx", value.double_value(),
                      static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value.double_value())));
        out += buffer;
        break;
    }
    case SDLValueType::SDL_STRING: out += "\"" + hex_bytes(value.string_value()) + "\""; break;
    case SDLValueType::SDL_EXPRESSION:
        out += "`" + hex_bytes(value.expression_string() ? value.expression_string() : "<none>") + "`=" +
               value.expression_value().to_string();
        break;
    }
    return out;
}

inline void dump_tag(std::string &out, const SDLTag &tag, int depth, bool comments = true) {
    std::string pad(static_cast<std::size_t>(depth) * 2, ' ');
    if (comments && !tag.comments().empty()) out += pad + "comments[" + hex_bytes(tag.comments()) + "]\n";
    out += pad + "tag[" + tag.name() + "]";
    for (const SDLValue &value : tag.values()) out += " " + dump_value(value);
    for (const SDLAttribute &attribute : tag.attributes()) out += " " + attribute.name() + "=" + dump_value(attribute.value());
    out += "\n";
    for (const SDLTag &child : tag.children()) dump_tag(out, child, depth + 1, comments);
    if (comments && !tag.trailing_comments().empty()) out += pad + "trailing[" + hex_bytes(tag.trailing_comments()) + "]\n";
}

inline std::string dump(const SDLTag &tag) {
    std::string out;
    dump_tag(out, tag, 0);
    return out;
}

inline std::string dump(const SDLDocument &document, bool comments = true) {
    std::string out;
    for (const SDLTag &tag : document.tags()) dump_tag(out, tag, 0, comments);
    if (comments) out += "end[" + hex_bytes(document.trailing_comments()) + "]\n";
    return out;
}

// The full message of the VantrelError that `f` throws, or "no error".
template <class F> std::string error_of(F &&f) {
    try {
        f();
    } catch (const Vantrel::VantrelError &e) {
        return e.full_message();
    }
    return "no error";
}

} // namespace sdl_test
