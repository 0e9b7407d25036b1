#include "expression_semantics/runtime/text_transforms.hpp"

#include <unicode/uchar.h>

#include <algorithm>

namespace Vantrel::ExpressionSemantics {

icu::UnicodeString to_unicode(const char *text) { return to_unicode(text_view(text)); }

icu::UnicodeString to_unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::string to_utf8(const icu::UnicodeString &text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

icu::UnicodeString lower_text(const icu::UnicodeString &text) {
    icu::UnicodeString out(text);
    return out.toLower();
}

icu::UnicodeString upper_text(const icu::UnicodeString &text) {
    icu::UnicodeString out(text);
    return out.toUpper();
}

icu::UnicodeString capitalize_text(const icu::UnicodeString &text) {
    icu::UnicodeString out(text);
    return out.toTitle(nullptr);
}

icu::UnicodeString substr_text(const icu::UnicodeString &text, std::int32_t start, std::int32_t length) {
    const std::int64_t size = text.length();
    std::int64_t count = length;
    if (length == -1) count = size - static_cast<std::int64_t>(start) + 1;
    if (count <= 0) return {};
    const std::int64_t from = std::clamp<std::int64_t>(static_cast<std::int64_t>(start) - 1, 0, size);
    const std::int64_t take = std::min(count, size - from);
    return icu::UnicodeString(text, static_cast<std::int32_t>(from), static_cast<std::int32_t>(take));
}

icu::UnicodeString map_filename_text(const icu::UnicodeString &text) {
    icu::UnicodeString out(text);
    for (std::int32_t i = 0; i < out.length(); ++i) {
        const char16_t unit = out.charAt(i);
        if (unit == u'-' || unit == u'.' || unit == u'_' || unit == u'~') continue;
        switch (u_charType(unit)) {
        case U_UPPERCASE_LETTER:
        case U_LOWERCASE_LETTER:
        case U_TITLECASE_LETTER:
        case U_MODIFIER_LETTER:
        case U_OTHER_LETTER:
        case U_DECIMAL_DIGIT_NUMBER: break;
        default: out.setCharAt(i, u'_');
        }
    }
    return out;
}

icu::UnicodeString reverse_text(const icu::UnicodeString &text) {
    icu::UnicodeString out(text);
    return out.reverse();
}

icu::UnicodeString replace_text(const icu::UnicodeString &text, const icu::UnicodeString &search,
                                const icu::UnicodeString &replacement) {
    icu::UnicodeString out(text);
    if (search.isEmpty()) return out;
    return out.findAndReplace(search, replacement);
}

bool is_trim_space(UChar32 c) { return c == 0x20 || u_isWhitespace(c); }

namespace {

bool _trimmed(char16_t unit, const icu::UnicodeString &set) {
    return set.isEmpty() ? is_trim_space(unit) : set.indexOf(unit) >= 0;
}

} // namespace

icu::UnicodeString ltrim_text(const icu::UnicodeString &text, const icu::UnicodeString &set) {
    std::int32_t begin = 0;
    while (begin < text.length() && _trimmed(text.charAt(begin), set)) ++begin;
    return icu::UnicodeString(text, begin);
}

icu::UnicodeString rtrim_text(const icu::UnicodeString &text, const icu::UnicodeString &set) {
    std::int32_t end = text.length();
    while (end > 0 && _trimmed(text.charAt(end - 1), set)) --end;
    return icu::UnicodeString(text, 0, end);
}

icu::UnicodeString trim_text(const icu::UnicodeString &text, const icu::UnicodeString &set) {
    return ltrim_text(rtrim_text(text, set), set);
}

icu::UnicodeString lpad_text(const icu::UnicodeString &text, std::int32_t length, const icu::UnicodeString &pad) {
    const icu::UnicodeString unit = pad.isEmpty() ? icu::UnicodeString(u' ') : pad;
    if (text.length() >= length) return text;
    const std::int32_t missing = length - text.length();
    const std::int32_t p = unit.length();
    icu::UnicodeString out;
    // The last (missing mod p) units of the pad, then whole copies: the pad's end meets the text.
    out.append(unit, p - missing % p, missing % p);
    for (std::int32_t i = 0; i < missing / p; ++i) out.append(unit);
    return out.append(text);
}

icu::UnicodeString rpad_text(const icu::UnicodeString &text, std::int32_t length, const icu::UnicodeString &pad) {
    const icu::UnicodeString unit = pad.isEmpty() ? icu::UnicodeString(u' ') : pad;
    if (text.length() >= length) return text;
    icu::UnicodeString out(text);
    const std::int32_t p = unit.length();
    while (length - out.length() >= p) out.append(unit);
    return out.append(unit, 0, length - out.length());
}

icu::UnicodeString translate_text(const icu::UnicodeString &text, const icu::UnicodeString &from,
                                  const icu::UnicodeString &to) {
    const std::int32_t n = std::min(from.length(), to.length());
    icu::UnicodeString out(text);
    if (n == 0) return out;
    for (std::int32_t i = 0; i < out.length(); ++i) {
        const std::int32_t j = from.indexOf(out.charAt(i), 0, n);
        if (j >= 0) out.setCharAt(i, to.charAt(j));
    }
    return out;
}

} // namespace Vantrel::ExpressionSemantics
