// Small text utilities of the procedural library.
#pragma once

#include <cstddef>

namespace Vantrel::Base {

// Case-insensitive (ASCII) comparison of at most n characters: <0, 0 or >0. A null `a` sorts
// before a non-null `b` and equals a null `b`.
int text_compare_nocase_n(const char *a, const char *b, std::size_t n);
// In place: CR, LF and TAB become a blank; every other byte below 32, and 127, becomes '?'.
void text_make_single_line(char *text);
// A copy (free with std::free) made single-line the same way, or null.
char *text_single_line_copy(const char *text);
// Removes trailing white space in place, stopping at bytes 160 and 133, which are kept.
void text_trim_right(char *text);
// Resizes the block; when that fails the old block is freed and null returned.
void *realloc_or_free(void *block, std::size_t size);
// A process-wide one-character text for codes 0 to 255 (the same pointer on every call), null
// for other codes or when memory runs out.
const char *char_string(int code);
// A new zero-terminated copy (free with std::free), or null for a null text or no memory.
char *copy_string(const char *text);
// A copy of the first n bytes, terminated; null when memory runs out.
char *copy_string_n(const char *text, std::size_t n);
// White space as the C locale's isspace sees it, for any byte value.
inline bool is_space_byte(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool is_digit_byte(unsigned char c) { return c >= '0' && c <= '9'; }

} // namespace Vantrel::Base
