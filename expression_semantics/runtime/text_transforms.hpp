// Text transforms of the string run-time functions: the common helper that runs one transform of
// a UTF-16 text (an ICU UnicodeString) over a UTF-8 argument and lists the result, and the
// transforms themselves. Lengths and positions count UTF-16 code units.
#pragma once

#include "expression_semantics/runtime/runtime_values.hpp"

#include <unicode/unistr.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace Vantrel::ExpressionSemantics {

// The UTF-8 text (null reads as empty) as a UnicodeString; malformed bytes become U+FFFD.
icu::UnicodeString to_unicode(const char *text);
icu::UnicodeString to_unicode(std::string_view text);
// The UTF-8 form of a UnicodeString.
std::string to_utf8(const icu::UnicodeString &text);

// Converts the text (null as empty) to UTF-16, applies the transform, and returns the null string
// for an empty or bogus result, else the UTF-8 form as a listed copy.
template <class Transform>
const char *apply_string_transform(StringAllocations *record, const char *text, Transform &&transform) {
    const icu::UnicodeString result = transform(to_unicode(text));
    if (result.isBogus() || result.isEmpty()) return nullptr;
    return listed_copy(record, to_utf8(result));
}

// The transforms (each takes the text and returns the new text).
// Full Unicode lower- and upper-case mappings of the default locale.
icu::UnicodeString lower_text(const icu::UnicodeString &text);
icu::UnicodeString upper_text(const icu::UnicodeString &text);
// Title casing through a word break iterator of the default locale.
icu::UnicodeString capitalize_text(const icu::UnicodeString &text);
// The code units from index start - 1, at most length of them; -1 stands for the rest. Start and
// length are cut to the text; a negative length gives the empty text.
icu::UnicodeString substr_text(const icu::UnicodeString &text, std::int32_t start, std::int32_t length);
// Every code unit that is no letter (Lu, Ll, Lt, Lm, Lo), no decimal digit and none of - . _ ~
// becomes '_'.
icu::UnicodeString map_filename_text(const icu::UnicodeString &text);
// The code units in reverse order, each surrogate pair kept in its order.
icu::UnicodeString reverse_text(const icu::UnicodeString &text);
// Every occurrence of the search text (not empty), left to right without overlaps.
icu::UnicodeString replace_text(const icu::UnicodeString &text, const icu::UnicodeString &search,
                                const icu::UnicodeString &replacement);
// White space for trimming: U+0020 and every character for which u_isWhitespace holds.
bool is_trim_space(UChar32 c);
// Without a set (empty): white space; with a set: the code units found in the set.
icu::UnicodeString ltrim_text(const icu::UnicodeString &text, const icu::UnicodeString &set);
icu::UnicodeString rtrim_text(const icu::UnicodeString &text, const icu::UnicodeString &set);
icu::UnicodeString trim_text(const icu::UnicodeString &text, const icu::UnicodeString &set);
// Padding to a length with a pad text (empty reads as one blank); a text already as long is
// returned unchanged. The length must not be negative.
icu::UnicodeString lpad_text(const icu::UnicodeString &text, std::int32_t length, const icu::UnicodeString &pad);
icu::UnicodeString rpad_text(const icu::UnicodeString &text, std::int32_t length, const icu::UnicodeString &pad);
// Each code unit equal to from[j] for some j below the shorter length of from and to becomes
// to[j] for the first such j.
icu::UnicodeString translate_text(const icu::UnicodeString &text, const icu::UnicodeString &from,
                                  const icu::UnicodeString &to);

} // namespace Vantrel::ExpressionSemantics
