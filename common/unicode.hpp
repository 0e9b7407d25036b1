// Unicode services on top of ICU: cached collators with the engine's tailoring, code points,
// UTF-8 checks and UTF-8/UTF-16 conversion.
#pragma once

#include <unicode/coll.h>
#include <unicode/ucol.h>
#include <unicode/unistr.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Vantrel {

enum class StringOrdering : std::int32_t {
    // Digit runs compare by numeric value (file2 before file10).
    natural = 0,
    // Plain collation order of the locale.
    lexical = 1,
    // ASCII letters folded to lower case, then unsigned bytes; no collator (get_collator refuses it).
    case_insensitive = 2,
};

// "en_US_POSIX" is stored and reported as "en_US"; other names are returned unchanged.
std::string normalize_locale_name(std::string name);

// ICU's default locale name, normalised as above.
std::string default_locale_name();

// The locale's collation rules with the engine's quotation-mark rule in front: every quotation
// mark sorts directly after the apostrophe. VantrelError when ICU has no collator for the locale.
icu::UnicodeString get_collator_rules(const char *locale);

// The shared collator of a locale ("" = ICU's default locale) and ordering; the same object for
// the same locale and ordering for the life of the process.
std::shared_ptr<const icu::Collator> get_collator(const std::string &locale, StringOrdering ordering);

struct UCollatorCloser {
    void operator()(UCollator *collator) const;
};
using UCollatorPtr = std::unique_ptr<UCollator, UCollatorCloser>;

// A new C-API collator of the locale and ordering (not cached); any ordering but natural is lexical.
UCollatorPtr get_ucollator(const std::string &locale, StringOrdering ordering);

// The code point at or just before a byte offset: tries the offset and up to three bytes back,
// decoding forward; -1 when none decodes. The bytes found go to *bytes when asked for.
std::int32_t get_utf8_codepoint(std::string_view str, std::size_t offset, std::string_view *bytes = nullptr);

// "INVALID UTF-8", or the character (when visible), ": " and its Unicode name.
std::string describe_code_point(std::string_view str, std::size_t offset);

// Every byte lies in 1..127.
bool is_plain_ascii(const char *bytes, std::size_t length);
// The bytes are well-formed UTF-8 over their whole length (zero bytes included).
bool is_valid_utf8(const char *bytes, std::size_t length);
// Well-formed UTF-8 without a zero byte: what a NUL-terminated copy keeps whole. One pass, runs
// of plain ASCII eight bytes at a time.
bool is_valid_utf8_without_zero(const char *bytes, std::size_t length);

// Malformed input becomes U+FFFD; no error is reported.
std::u16string utf8_to_utf16(std::string_view text);
std::string utf16_to_utf8(std::u16string_view text);

} // namespace Vantrel
