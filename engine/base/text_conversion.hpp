// UTF-8 checks and conversions to and from 16-bit wide texts, file calls by UTF-8 name, console
// printing, thousands separators and the check of which value types can hold a number text.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sys/stat.h>

namespace Vantrel::Base {

// The thousands separator and the decimal separator of the library's number texts.
constexpr char thousands_separator = ',';
constexpr char decimal_separator = '.';

// 1 for a byte below 0x80; -1 for a continuation byte; for a lead byte 2, 3 or 4 when the next
// 1, 2 or 3 bytes are continuation bytes, else -2, -3 or -4; 0 for a null pointer. Reads no
// further than the text's terminator.
int utf8_sequence_length(const char *bytes);
// Decodes one character into one 16-bit unit; returns the bytes consumed (at least 1 for a
// non-empty text, 0 at the terminator). Ill-formed bytes are taken one at a time as code page
// 1252 characters; a four-byte sequence becomes U+FFFD.
int utf8_char_to_wide(const char *bytes, char16_t *out_unit);
// A new wide text (free with std::free); null for a null text or no memory.
char16_t *utf8_to_wide(const char *text);
// Writes the UTF-8 form into out[size]: the longest prefix of whole characters that fits with
// the terminator. Returns the bytes written, 0 for a null or empty text, -1 for a null buffer.
int wide_to_utf8(const char16_t *wide, char *out, std::size_t size);
// The byte length wide_to_utf8 produces; 0 for null.
std::size_t wide_utf8_length(const char16_t *wide);
// 2: all bytes below 0x80; 1: well-formed two- and three-byte characters only; 5: otherwise.
int utf8_classify(const char *text);

// File calls by UTF-8 name (paths are used as they are).
std::FILE *fopen_utf8(const char *path, const char *mode);
int stat_utf8(const char *path, struct stat *out);

// Formatted printing to a stream. The terminal takes UTF-8 as it is, so this is vfprintf with a
// check of its arguments; returns the characters written or a negative value.
int print_console(std::FILE *stream, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Inserts the thousands separator between groups of three integer digits of a formatted number,
// in place; `trailing` characters after the integer digits (0, or 3 for ".dd") are kept. Pass the
// text after a leading '-'. `size` is the buffer's size: -1 and no change when the result would
// not fit, else 0.
int insert_thousands_separators(char *text, std::size_t size, int trailing);

// Value-type bit sets for number_text_types: code c is bit 1 << c for codes 0 to 10, double is
// 0x1000 and int64 is 0x2000.
enum number_type_bits : std::uint32_t {
    NTT_INT8 = 1u << 1,
    NTT_INT16 = 1u << 2,
    NTT_INT32 = 1u << 3,
    NTT_UINT8 = 1u << 4,
    NTT_UINT16 = 1u << 5,
    NTT_UINT32 = 1u << 6,
    NTT_FLOAT = 1u << 7,
    NTT_TEXT = 1u << 8,
    NTT_FIXED32 = 1u << 9,
    NTT_FIXED64 = 1u << 10,
    NTT_DOUBLE = 0x1000,
    NTT_INT64 = 0x2000,
};
// The subset of `candidates` whose value types can hold the number `text` spells; 0x100 (text)
// when the text spells no number.
std::uint32_t number_text_types(std::uint32_t candidates, const char *text);

} // namespace Vantrel::Base
