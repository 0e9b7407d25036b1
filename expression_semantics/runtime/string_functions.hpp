// Run-time string functions. Texts arrive as UTF-8 (null and empty alike); lengths and positions
// count UTF-16 code units; results are listed copies in the caller's record, never empty texts.
#pragma once

#include "expression_semantics/runtime/runtime_values.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Vantrel::ExpressionSemantics {

// Standard Base64 (RFC 4648 alphabet, "=" padding).
std::string base64_encode(const void *bytes, std::size_t length);
// The BLAKE2b-512 digest of the text's bytes (null digests nothing), Base64: 88 characters.
const char *blake2_base64(StringAllocations *record, const char *text);

const char *capitalize(StringAllocations *record, const char *text);
const char *lower(StringAllocations *record, const char *text);
const char *upper(StringAllocations *record, const char *text);
const char *reverse(StringAllocations *record, const char *text);
const char *map_filename(StringAllocations *record, const char *text);
// The low byte as a character: 128, 133 and 153 are the euro sign, the ellipsis and the trade mark
// sign, every other byte the Latin-1 character of that code; 0 gives null.
const char *chr(StringAllocations *record, std::int8_t code);
// The unknown string for a negative length; a text as long as the length is returned unchanged.
const char *lpad(StringAllocations *record, const char *text, std::int32_t length, const char *pad);
const char *rpad(StringAllocations *record, const char *text, std::int32_t length, const char *pad);
// Without characters (null or empty) white space is removed, else the characters of the set.
const char *ltrim(StringAllocations *record, const char *text, const char *characters);
const char *rtrim(StringAllocations *record, const char *text, const char *characters);
const char *trim(StringAllocations *record, const char *text, const char *characters);
const char *translate(StringAllocations *record, const char *text, const char *from, const char *to);
// Null for a null or empty substring.
const char *replace(StringAllocations *record, const char *text, const char *substring, const char *replacement);
const char *substr(StringAllocations *record, const char *text, std::int32_t start, std::int32_t length);

// 1-based position of the first (last) occurrence; 0 when absent or either text is empty.
std::int32_t index_of(const char *text, const char *substring);
std::int32_t rindex_of(const char *text, const char *substring);
std::int32_t string_length(const char *text);
// The number of pieces at the delimiters (empty pieces included); 0 for an empty text.
std::int32_t token_count(const char *text, const char *delimiters);

// The index-th piece of the text split at the delimiters (null or empty: one blank); negative
// indexes count from the end; null out of range and for an empty piece. With ASCII delimiters and
// a positive index the bytes are scanned directly, with no conversion and no list of pieces.
const char *scan(const Logger *logger, StringAllocations *record, const char *text, std::int32_t index,
                 const char *delimiters, const void *ignored);
// scan with one ASCII delimiter; null for index 0, out of range and for an empty piece.
const char *scan_char(const void *ignored, StringAllocations *record, const char *text, std::int32_t index,
                      std::int8_t delimiter, const void *ignored_too);
// The n-th (n >= 1) piece of the text at the ASCII delimiter bytes, as a listed copy even when it
// is empty; null when the text has fewer pieces.
const char *nth_token_ascii(StringAllocations *record, const char *text, std::int32_t n, const char *delimiters);

const char *soundex(StringAllocations *record, const char *text);
const char *dmetaphone_primary(StringAllocations *record, const char *text);
const char *dmetaphone_alternate(StringAllocations *record, const char *text);
// True when any code of one text equals any code of the other; two empty texts match, one does not.
std::int8_t dmetaphone_match(const char *a, const char *b);

// Edit distances over UTF-16 code units; an empty text gives the other's length.
std::int32_t levenshtein(const char *a, const char *b);
// The optimal string alignment distance (adjacent transpositions count one).
std::int32_t damerau(const char *a, const char *b);
// The Levenshtein distance of an outer sequence (not empty) and an inner one through a caller's
// work buffer of 2 (n + 1) entries, rows interleaved.
std::uint32_t levenshtein_distance(const char16_t *outer_begin, const char16_t *outer_end, const char16_t *inner,
                                   std::size_t n, std::vector<std::int32_t> &buffer);

// -1, 0 or 1: null (and empty) texts first, then the session locale's collation, then the bytes.
std::int32_t string_compare_collated(const char *a, const char *b, const Vantrel::Env *env);

} // namespace Vantrel::ExpressionSemantics
