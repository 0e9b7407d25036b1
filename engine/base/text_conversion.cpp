#include "engine/base/text_conversion.hpp"

#include "engine/base/text_utils.hpp"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Vantrel::Base {

namespace {

inline bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Code page 1252 reading of a byte that starts no well-formed sequence.
char16_t cp1252_unit(unsigned char b) {
    switch (b) {
    case 0x80: return 0x20AC;
    case 0x82: return u',';
    case 0x91:
    case 0x92: return u'\'';
    case 0x93:
    case 0x94: return u'"';
    case 0x95: return 0x00B7;
    case 0x96:
    case 0x97: return u'-';
    case 0x98: return u'~';
    default: return b;
    }
}

// Decodes one character: its code point (may exceed 0xFFFF for four-byte sequences) and length.
int decode(const unsigned char *p, char32_t &cp) {
    const int len = utf8_sequence_length(reinterpret_cast<const char *>(p));
    switch (len) {
    case 1: cp = p[0]; return 1;
    case 2:
        if (p[0] < 0xC2) break; // overlong forms (of ASCII and of the terminator) are not decoded
        cp = ((p[0] << 6) & 0x7FF) | (p[1] & 0x3F);
        return 2;
    case 3:
        if (p[0] == 0xE0 && p[1] < 0xA0) break; // overlong
        cp = static_cast<char16_t>((p[0] << 12) | ((p[1] << 6) & 0xFFF) | (p[2] & 0x3F));
        return 3;
    case 4: {
        const char32_t v = (static_cast<char32_t>(p[0] & 0x07) << 18) | ((p[1] & 0x3F) << 12) |
                           ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
        if (v >= 0x10000 && v <= 0x10FFFF) {
            cp = v;
            return 4;
        }
        break; // lead bytes above 0xF4 or overlong forms: taken byte by byte
    }
    default: break;
    }
    cp = cp1252_unit(p[0]);
    return 1;
}

} // namespace

int utf8_sequence_length(const char *bytes) {
    if (bytes == nullptr) return 0;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    const unsigned char b = p[0];
    if (b < 0x80) return 1;
    if (b < 0xC0) return -1;
    const int need = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    for (int i = 1; i <= need; ++i)
        if (!is_continuation(p[i])) return -(need + 1); // stops at the terminator too
    return need + 1;
}

int utf8_char_to_wide(const char *bytes, char16_t *out_unit) {
    if (bytes == nullptr || *bytes == '\0') {
        if (out_unit != nullptr) *out_unit = 0;
        return 0;
    }
    char32_t cp = 0;
    const int n = decode(reinterpret_cast<const unsigned char *>(bytes), cp);
    if (out_unit != nullptr) *out_unit = cp > 0xFFFF ? char16_t{0xFFFD} : static_cast<char16_t>(cp);
    return n;
}

char16_t *utf8_to_wide(const char *text) {
    if (text == nullptr) return nullptr;
    const std::size_t n = std::strlen(text);
    // Every byte gives at most one unit; a four-byte sequence gives two.
    auto *wide = static_cast<char16_t *>(std::malloc((n + 1) * sizeof(char16_t)));
    if (wide == nullptr) return nullptr;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    std::size_t out = 0;
    while (*p != 0) {
        char32_t cp = 0;
        p += decode(p, cp);
        if (cp > 0xFFFF) {
            cp -= 0x10000;
            wide[out++] = static_cast<char16_t>(0xD800 + (cp >> 10));
            wide[out++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            wide[out++] = static_cast<char16_t>(cp);
        }
    }
    wide[out] = 0;
    return wide;
}

namespace {
// The UTF-8 length of the character at w (a surrogate pair counts as one character of 4 bytes).
int wide_char_length(const char16_t *w, int &units) {
    const char16_t u = w[0];
    units = 1;
    if (u < 0x80) return 1;
    if (u < 0x800) return 2;
    if (u >= 0xD800 && u <= 0xDBFF && w[1] >= 0xDC00 && w[1] <= 0xDFFF) {
        units = 2;
        return 4;
    }
    return 3;
}
} // namespace

int wide_to_utf8(const char16_t *wide, char *out, std::size_t size) {
    if (out == nullptr) return -1;
    if (size > 0) out[0] = '\0';
    if (wide == nullptr || wide[0] == 0 || size == 0) return 0;
    std::size_t pos = 0;
    for (const char16_t *w = wide; *w != 0;) {
        int units = 1;
        const int len = wide_char_length(w, units);
        if (pos + static_cast<std::size_t>(len) + 1 > size) break;
        char32_t cp = w[0];
        if (units == 2) cp = 0x10000 + ((static_cast<char32_t>(w[0]) - 0xD800) << 10) + (w[1] - 0xDC00);
        auto *o = reinterpret_cast<unsigned char *>(out + pos);
        switch (len) {
        case 1: o[0] = static_cast<unsigned char>(cp); break;
        case 2:
            o[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
            o[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
            break;
        case 3:
            o[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
            o[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
            o[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
            break;
        default:
            o[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
            o[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
            o[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
            o[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
            break;
        }
        pos += static_cast<std::size_t>(len);
        w += units;
    }
    out[pos] = '\0';
    return static_cast<int>(pos);
}

std::size_t wide_utf8_length(const char16_t *wide) {
    if (wide == nullptr) return 0;
    std::size_t total = 0;
    for (const char16_t *w = wide; *w != 0;) {
        int units = 1;
        total += static_cast<std::size_t>(wide_char_length(w, units));
        w += units;
    }
    return total;
}

int utf8_classify(const char *text) {
    if (text == nullptr) return 2;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    bool multibyte = false;
    while (*p != 0) {
        const unsigned char b = *p;
        if (b < 0x80) {
            ++p;
            continue;
        }
        multibyte = true;
        if (b >= 0xC2 && b <= 0xDF && is_continuation(p[1])) {
            p += 2;
        } else if (b >= 0xE0 && b <= 0xEF && is_continuation(p[1]) && is_continuation(p[2])) {
            p += 3;
        } else {
            return 5;
        }
    }
    return multibyte ? 1 : 2;
}

std::FILE *fopen_utf8(const char *path, const char *mode) {
    if (path == nullptr || mode == nullptr) return nullptr;
    return std::fopen(path, mode);
}

int stat_utf8(const char *path, struct stat *out) {
    if (path == nullptr || out == nullptr) return -1;
    return ::stat(path, out);
}

int print_console(std::FILE *stream, const char *format, ...) {
    if (stream == nullptr || format == nullptr) return -1;
    va_list args;
    va_start(args, format);
    const int n = std::vfprintf(stream, format, args);
    va_end(args);
    return n;
}

int insert_thousands_separators(char *text, std::size_t size, int trailing) {
    if (text == nullptr || thousands_separator == 0 || trailing < 0) return 0;
    const std::size_t len = std::strlen(text);
    if (static_cast<std::size_t>(trailing) > len) return 0;
    const std::size_t digits = len - static_cast<std::size_t>(trailing);
    if (digits <= 3) return 0;
    const std::size_t separators = (digits - 1) / 3;
    if (len + separators + 1 > size) return -1;
    // Move the trailing characters and the terminator, then the digit groups, from the right.
    std::memmove(text + digits + separators, text + digits, static_cast<std::size_t>(trailing) + 1);
    std::size_t src = digits;
    std::size_t dst = digits + separators;
    for (std::size_t s = 0; s < separators; ++s) {
        src -= 3;
        dst -= 3;
        std::memmove(text + dst, text + src, 3);
        text[--dst] = thousands_separator;
    }
    return 0;
}

std::uint32_t number_text_types(std::uint32_t candidates, const char *text) {
    constexpr std::uint32_t not_a_number = NTT_TEXT;
    if (candidates == not_a_number || text == nullptr) return not_a_number;
    const auto *t = reinterpret_cast<const unsigned char *>(text);
    const std::size_t len = std::strlen(text);

    // Allowed characters, and at most one exponent letter that is neither first nor last.
    std::size_t exponent_at = len;
    for (std::size_t i = 0; i < len; ++i) {
        const unsigned char c = t[i];
        if (is_digit_byte(c) || is_space_byte(c) || c == '+' || c == ',' || c == '-' || c == '.' || c == '$')
            continue;
        if ((c == 'e' || c == 'E') && i != 0 && i + 1 != len && exponent_at == len) {
            exponent_at = i;
            continue;
        }
        return not_a_number;
    }

    std::size_t p = 0;
    auto skip = [&](auto pred) { while (p < len && pred(t[p])) ++p; };
    auto digit_run = [&] { const std::size_t start = p; skip(is_digit_byte); return p - start; };

    if (exponent_at != len) {
        // Scientific notation: check the form, then that the value is finite.
        skip([](unsigned char c) { return is_space_byte(c) || c == '$'; });
        if (p < len && (t[p] == '+' || t[p] == '-')) {
            ++p;
            skip(is_space_byte);
        }
        std::size_t mantissa = digit_run();
        if (p < len && (t[p] == '.' || t[p] == ',')) {
            ++p;
            mantissa += digit_run();
        }
        if (mantissa == 0 || p != exponent_at) return not_a_number;
        ++p;
        if (p < len && (t[p] == '+' || t[p] == '-')) ++p;
        if (digit_run() == 0) return not_a_number;
        skip(is_space_byte);
        if (p != len) return not_a_number;
        std::string scan;
        for (std::size_t i = 0; i < len; ++i)
            if (t[i] != '$' && !is_space_byte(t[i])) scan.push_back(t[i] == ',' ? '.' : static_cast<char>(t[i]));
        const double value = std::strtod(scan.c_str(), nullptr);
        if (std::isinf(value)) return not_a_number;
        return candidates & (NTT_TEXT | NTT_DOUBLE);
    }

    skip([](unsigned char c) { return is_space_byte(c) || c == '$' || c == '+'; });
    bool negative = false;
    if (p < len && t[p] == '-') {
        negative = true;
        ++p;
        skip(is_space_byte);
    }
    std::uint64_t v = 0;
    bool too_large = false;
    std::size_t int_digits = 0;
    while (p < len && is_digit_byte(t[p])) {
        if (v < 429496728)
            v = v * 10 + (t[p] - '0');
        else
            too_large = true;
        ++int_digits;
        ++p;
    }
    std::size_t frac_digits = 0;
    if (p < len && (t[p] == '.' || t[p] == ',')) {
        ++p;
        frac_digits = digit_run();
    }
    if (int_digits + frac_digits == 0) return not_a_number;
    if (p < len && t[p] == '-') {
        negative = true;
        ++p;
    }
    skip([](unsigned char c) { return is_space_byte(c) || c == '+'; });
    if (p != len) return not_a_number;

    if (int_digits >= 19) return candidates & (NTT_FLOAT | NTT_TEXT | NTT_DOUBLE);
    std::uint32_t result = candidates;
    if (frac_digits >= 1) result &= 0xDF81u;
    if (frac_digits >= 3) result &= ~static_cast<std::uint32_t>(NTT_FIXED32 | NTT_FIXED64);
    if (negative) result &= ~static_cast<std::uint32_t>(NTT_UINT8 | NTT_UINT16 | NTT_UINT32);
    if (v > 127) result &= ~static_cast<std::uint32_t>(NTT_INT8);
    if (v > 255) result &= ~static_cast<std::uint32_t>(NTT_UINT8);
    if (v > 32767) result &= ~static_cast<std::uint32_t>(NTT_INT16);
    if (v > 65535) result &= ~static_cast<std::uint32_t>(NTT_UINT16);
    if (v > 21474835) result &= ~static_cast<std::uint32_t>(NTT_FIXED32);
    if (v > 2147483647) result &= ~static_cast<std::uint32_t>(NTT_INT32);
    if (too_large) result &= ~static_cast<std::uint32_t>(NTT_INT32 | NTT_UINT32 | NTT_FIXED32);
    if (int_digits > 16) result &= ~static_cast<std::uint32_t>(NTT_FIXED64);
    return result;
}

} // namespace Vantrel::Base
