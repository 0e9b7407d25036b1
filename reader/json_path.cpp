#include "reader/json_path.hpp"

#include "common/unicode.hpp"
#include "common/vantrel_error.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace Vantrel::Reader {

const std::string JSON_ESCAPED_STAR = "\\*";

namespace {

[[noreturn]] void _fail(const std::string &detail) { throw VantrelError("Invalid JSON path: " + detail); }

bool _is_special(unsigned char b) { return b < 0x20 || b == 0x7F || b >= 0x80; }

// A byte without its position: "space", "special character" or "character 'x'".
std::string _describe_byte(unsigned char b) {
    if (b == ' ') return "space";
    if (_is_special(b)) return "special character";
    return std::string("character '") + static_cast<char>(b) + "'";
}

// The byte at a position, special characters with the description of their code point.
std::string _describe_at(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return "end of path";
    const auto b = static_cast<unsigned char>(text[pos]);
    if (b == ' ') return "space";
    if (_is_special(b)) return "special character (" + describe_code_point(text, pos) + ")";
    return std::string("character '") + static_cast<char>(b) + "'";
}

bool _is_identifier_byte(unsigned char b) {
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_';
}

// The length of the well-formed UTF-8 sequence at pos, or 0.
std::size_t _utf8_sequence_length(std::string_view text, std::size_t pos) {
    const auto *s = reinterpret_cast<const std::uint8_t *>(text.data());
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), pos + 4));
    auto i = static_cast<std::int32_t>(pos);
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) return 0;
    return static_cast<std::size_t>(i) - pos;
}

bool _is_letter(UChar32 c) {
    switch (u_charType(c)) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
        return true;
    default:
        return false;
    }
}

bool _prints_bare(const std::string &component) {
    if (component.empty()) return false;
    bool plain = true;
    for (const char ch : component) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == 0 || b >= 0x80) plain = false;
    }
    if (plain) {
        for (const char ch : component) {
            const auto b = static_cast<unsigned char>(ch);
            if (!_is_identifier_byte(b) && b != '*') return false;
        }
        return true;
    }
    const auto *s = reinterpret_cast<const std::uint8_t *>(component.data());
    const auto length = static_cast<std::int32_t>(component.size());
    std::int32_t i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) return false;
        if (c != '_' && c != '*' && !_is_letter(c)) return false;
    }
    return true;
}

} // namespace

std::vector<std::string> json_path_parse(std::string_view input) {
    const std::size_t nul = input.find('\0');
    const std::string_view text = nul == std::string_view::npos ? input : input.substr(0, nul);
    std::vector<std::string> components;
    if (text.empty()) {
        components.emplace_back();
        return components;
    }
    bool has_wildcard = false;
    std::size_t pos = 0;
    for (;;) {
        const unsigned char first = pos < text.size() ? static_cast<unsigned char>(text[pos]) : 0;
        if (pos < text.size() && (first == '\'' || first == '"')) {
            const char q = static_cast<char>(first);
            std::string component;
            ++pos;
            for (;;) {
                if (pos >= text.size()) _fail("unterminated string");
                const char ch = text[pos];
                if (ch == q) {
                    ++pos;
                    break;
                }
                if (ch == '\\') {
                    ++pos;
                    if (pos >= text.size()) _fail("unterminated string");
                    const char next = text[pos];
                    if (next != '\\' && next != q)
                        _fail("unexpected " + _describe_at(text, pos) + " after backslash - expected backslash or " + q);
                    component += next;
                    ++pos;
                    continue;
                }
                component += ch;
                ++pos;
            }
            if (component == "*") component = JSON_ESCAPED_STAR;
            components.push_back(std::move(component));
        } else if (pos < text.size() && first == '*') {
            if (has_wildcard) _fail("Each path can only have one '*' character");
            const bool before_ok = pos == 0 || text[pos - 1] == '.';
            const bool after_ok = pos + 1 >= text.size() || text[pos + 1] == '.';
            if (!before_ok || !after_ok) _fail("unexpected character '*' - it can only be used individually");
            has_wildcard = true;
            components.emplace_back("*");
            ++pos;
        } else {
            const std::size_t start = pos;
            std::string component;
            while (pos < text.size() && text[pos] != '.') {
                const auto b = static_cast<unsigned char>(text[pos]);
                if (_is_identifier_byte(b)) {
                    component += static_cast<char>(b);
                    ++pos;
                } else if (b >= 0x80) {
                    const std::size_t n = _utf8_sequence_length(text, pos);
                    if (n == 0) throw VantrelError("UTF-8 ERROR");
                    component.append(text.substr(pos, n));
                    pos += n;
                } else if (!component.empty()) {
                    _fail("unexpected " + _describe_at(text, pos) + " in identifier.");
                } else {
                    break;
                }
            }
            if (component.empty())
                _fail("unexpected " + _describe_at(text, start) + " - expected identifier or quoted string");
            components.push_back(std::move(component));
        }
        if (pos >= text.size()) return components;
        if (text[pos] == '.') {
            ++pos;
            continue;
        }
        // Identifiers and wildcards stop only at "." or the end; this is after a quoted component.
        _fail("unexpected " + _describe_byte(static_cast<unsigned char>(text[pos])) +
              " after quoted string - expected '.' or end of path");
    }
}

std::string json_path_unparse(const std::vector<std::string> &components) {
    if (components.empty()) throw VANTREL_INTERNAL_ERROR("empty json path components");
    std::string text;
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i) text += '.';
        const std::string &component = components[i];
        if (_prints_bare(component)) {
            text += component;
            continue;
        }
        text += '\'';
        for (const char ch : component) {
            const auto b = static_cast<unsigned char>(ch);
            if (b < 0x20 || b >= 0x80) throw VantrelError("special character found in JSON key");
            if (ch == '\\' || ch == '\'') text += '\\';
            text += ch;
        }
        text += '\'';
    }
    return text;
}

std::string json_path_display(const std::vector<std::string> &components) {
    try {
        return json_path_unparse(components);
    } catch (const VantrelError &) {
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i) text += '.';
        text += '\'';
        for (const char ch : components[i]) {
            const auto b = static_cast<unsigned char>(ch);
            if (b < 0x20 || b == 0x7F) {
                text += "\\x";
                text += hex[b >> 4];
                text += hex[b & 15];
                continue;
            }
            if (ch == '\\' || ch == '\'') text += '\\';
            text += ch;
        }
        text += '\'';
    }
    return text;
}

} // namespace Vantrel::Reader
