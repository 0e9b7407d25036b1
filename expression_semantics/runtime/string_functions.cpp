#include "expression_semantics/runtime/string_functions.hpp"

#include "expression_semantics/runtime/phonetic_codes.hpp"
#include "expression_semantics/runtime/text_transforms.hpp"

#include "common/unicode.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace Vantrel::ExpressionSemantics {

std::string base64_encode(const void *bytes, std::size_t length) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto *in = static_cast<const unsigned char *>(bytes);
    std::string out;
    out.reserve((length + 2) / 3 * 4);
    for (std::size_t i = 0; i < length; i += 3) {
        const std::uint32_t b0 = in[i], b1 = i + 1 < length ? in[i + 1] : 0, b2 = i + 2 < length ? in[i + 2] : 0;
        const std::uint32_t group = b0 << 16 | b1 << 8 | b2;
        out += alphabet[group >> 18 & 63];
        out += alphabet[group >> 12 & 63];
        out += i + 1 < length ? alphabet[group >> 6 & 63] : '=';
        out += i + 2 < length ? alphabet[group & 63] : '=';
    }
    return out;
}

const char *blake2_base64(StringAllocations *record, const char *text) {
    const std::string_view bytes = text_view(text);
    unsigned char digest[64];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_blake2b512(), nullptr) != 1 || size != 64)
        throw VANTREL_INTERNAL_ERROR("BLAKE2b-512 digest failed");
    return listed_copy(record, base64_encode(digest, size));
}

const char *capitalize(StringAllocations *record, const char *text) {
    return apply_string_transform(record, text, capitalize_text);
}
const char *lower(StringAllocations *record, const char *text) { return apply_string_transform(record, text, lower_text); }
const char *upper(StringAllocations *record, const char *text) { return apply_string_transform(record, text, upper_text); }
const char *reverse(StringAllocations *record, const char *text) {
    return apply_string_transform(record, text, reverse_text);
}
const char *map_filename(StringAllocations *record, const char *text) {
    return apply_string_transform(record, text, map_filename_text);
}

const char *chr(StringAllocations *record, std::int8_t code) {
    const auto byte = static_cast<unsigned char>(code);
    if (byte == 0) return nullptr;
    UChar32 c = byte;
    if (byte == 128) c = 0x20AC;
    else if (byte == 133) c = 0x2026;
    else if (byte == 153) c = 0x2122;
    return listed_copy(record, to_utf8(icu::UnicodeString(c)));
}

const char *lpad(StringAllocations *record, const char *text, std::int32_t length, const char *pad) {
    if (length < 0) return UNKNOWN_STRING;
    const icu::UnicodeString unit = to_unicode(pad);
    return apply_string_transform(record, text,
                                  [&](const icu::UnicodeString &t) { return lpad_text(t, length, unit); });
}

const char *rpad(StringAllocations *record, const char *text, std::int32_t length, const char *pad) {
    if (length < 0) return UNKNOWN_STRING;
    const icu::UnicodeString unit = to_unicode(pad);
    return apply_string_transform(record, text,
                                  [&](const icu::UnicodeString &t) { return rpad_text(t, length, unit); });
}

const char *ltrim(StringAllocations *record, const char *text, const char *characters) {
    const icu::UnicodeString set = to_unicode(characters);
    return apply_string_transform(record, text, [&](const icu::UnicodeString &t) { return ltrim_text(t, set); });
}
const char *rtrim(StringAllocations *record, const char *text, const char *characters) {
    const icu::UnicodeString set = to_unicode(characters);
    return apply_string_transform(record, text, [&](const icu::UnicodeString &t) { return rtrim_text(t, set); });
}
const char *trim(StringAllocations *record, const char *text, const char *characters) {
    const icu::UnicodeString set = to_unicode(characters);
    return apply_string_transform(record, text, [&](const icu::UnicodeString &t) { return trim_text(t, set); });
}

const char *translate(StringAllocations *record, const char *text, const char *from, const char *to) {
    const icu::UnicodeString f = to_unicode(from), t = to_unicode(to);
    return apply_string_transform(record, text,
                                  [&](const icu::UnicodeString &s) { return translate_text(s, f, t); });
}

const char *replace(StringAllocations *record, const char *text, const char *substring, const char *replacement) {
    if (is_null_or_empty(substring)) return nullptr;
    const icu::UnicodeString search = to_unicode(substring), with = to_unicode(replacement);
    return apply_string_transform(record, text,
                                  [&](const icu::UnicodeString &s) { return replace_text(s, search, with); });
}

const char *substr(StringAllocations *record, const char *text, std::int32_t start, std::int32_t length) {
    return apply_string_transform(record, text,
                                  [&](const icu::UnicodeString &s) { return substr_text(s, start, length); });
}

std::int32_t index_of(const char *text, const char *substring) {
    if (is_null_or_empty(text) || is_null_or_empty(substring)) return 0;
    return to_unicode(text).indexOf(to_unicode(substring)) + 1;
}

std::int32_t rindex_of(const char *text, const char *substring) {
    if (is_null_or_empty(text) || is_null_or_empty(substring)) return 0;
    return to_unicode(text).lastIndexOf(to_unicode(substring)) + 1;
}

std::int32_t string_length(const char *text) {
    if (is_null_or_empty(text)) return 0;
    // UTF-16 units without building the string: one per code point, two above the BMP; a
    // malformed byte counts as the one U+FFFD it becomes.
    const std::string_view bytes(text);
    std::int32_t units = 0;
    std::int32_t i = 0;
    const auto size = static_cast<std::int32_t>(bytes.size());
    const auto *s = reinterpret_cast<const std::uint8_t *>(bytes.data());
    while (i < size) {
        UChar32 c;
        U8_NEXT_OR_FFFD(s, i, size, c);
        units += U16_LENGTH(c);
    }
    return units;
}

namespace {

// Splits a UnicodeString at every code unit of the set (empty pieces kept).
std::vector<icu::UnicodeString> _split(const icu::UnicodeString &text, const icu::UnicodeString &set) {
    std::vector<icu::UnicodeString> pieces;
    std::int32_t begin = 0;
    for (std::int32_t i = 0; i < text.length(); ++i)
        if (set.indexOf(text.charAt(i)) >= 0) {
            pieces.emplace_back(text, begin, i - begin);
            begin = i + 1;
        }
    pieces.emplace_back(text, begin);
    return pieces;
}

const char *_delimiters_or_blank(const char *delimiters) { return is_null_or_empty(delimiters) ? " " : delimiters; }

} // namespace

std::int32_t token_count(const char *text, const char *delimiters) {
    if (is_null_or_empty(text)) return 0;
    const icu::UnicodeString t = to_unicode(text), set = to_unicode(_delimiters_or_blank(delimiters));
    std::int32_t count = 1;
    for (std::int32_t i = 0; i < t.length(); ++i)
        if (set.indexOf(t.charAt(i)) >= 0) ++count;
    return count;
}

namespace {

// The n-th (n >= 1) piece of the text at the delimiter bytes, found on the bytes; nothing when the
// text has fewer pieces.
// The end of the piece that starts at p: the next delimiter byte or the end of the text.
template <class IsDelimiter>
std::optional<std::string_view> _nth_piece_by(const char *text, std::int32_t n, IsDelimiter &&end_of_piece) {
    const char *p = text;
    for (std::int32_t skipped = 1; skipped < n; ++skipped) {
        p = end_of_piece(p);
        if (!*p) return std::nullopt;
        ++p;
    }
    return std::string_view(p, static_cast<std::size_t>(end_of_piece(p) - p));
}

std::optional<std::string_view> _nth_piece(const char *text, std::int32_t n, const char *delimiters) {
    // One delimiter byte (the common case) is found with the C library's vectorised search; more
    // are looked up in a bitmap of the bytes (the answers of a sorted list searched by halves).
    if (delimiters[0] != '\0' && delimiters[1] == '\0') {
        const char delimiter = delimiters[0];
        return _nth_piece_by(text, n, [delimiter](const char *p) { return ::strchrnul(p, delimiter); });
    }
    std::uint64_t bits[4] = {1, 0, 0, 0}; // the terminating NUL ends every piece
    for (const unsigned char *d = reinterpret_cast<const unsigned char *>(delimiters); *d; ++d)
        bits[*d >> 6] |= std::uint64_t{1} << (*d & 63);
    return _nth_piece_by(text, n, [&bits](const char *p) {
        auto c = static_cast<unsigned char>(*p);
        while (!(bits[c >> 6] >> (c & 63) & 1)) c = static_cast<unsigned char>(*++p);
        return p;
    });
}

// The piece for scan and scan_char: an empty piece is the null string on every path (the byte
// path and the split path of one built-in answer alike), and costs no allocation.
const char *_listed_piece(StringAllocations *record, std::optional<std::string_view> piece) {
    return piece ? listed_copy(record, *piece) : nullptr;
}

} // namespace

const char *nth_token_ascii(StringAllocations *record, const char *text, std::int32_t n, const char *delimiters) {
    const auto piece = _nth_piece(text, n, delimiters);
    if (!piece) return nullptr;
    char *copy = static_cast<char *>(string_allocations_malloc(record, piece->size() + 1));
    std::memcpy(copy, piece->data(), piece->size());
    copy[piece->size()] = '\0';
    return copy;
}

const char *scan(const Logger *logger, StringAllocations *record, const char *text, std::int32_t index,
                 const char *delimiters, const void *) {
    if (text == nullptr) return nullptr;
    const char *set = _delimiters_or_blank(delimiters);
    try {
        if (index >= 1 && is_plain_ascii(set, std::strlen(set)))
            return _listed_piece(record, _nth_piece(text, index, set));
        const std::vector<icu::UnicodeString> pieces = _split(to_unicode(text), to_unicode(set));
        const auto count = static_cast<std::int64_t>(pieces.size());
        const std::int64_t i = index < 0 ? static_cast<std::int64_t>(index) + count + 1 : index;
        if (i < 1 || i > count) return nullptr;
        return listed_copy(record, to_utf8(pieces[static_cast<std::size_t>(i - 1)]));
    } catch (const VantrelError &error) {
        if (logger) logger->log_error(error);
        return UNKNOWN_STRING;
    } catch (const std::exception &error) {
        if (logger) logger->error(error.what(), {});
        return UNKNOWN_STRING;
    }
}

const char *scan_char(const void *, StringAllocations *record, const char *text, std::int32_t index,
                      std::int8_t delimiter, const void *) {
    if (text == nullptr || index == 0) return nullptr;
    const char set[2] = {static_cast<char>(delimiter), '\0'};
    if (index > 0) return _listed_piece(record, _nth_piece(text, index, set));
    try {
        // Pieces of the bytes: the delimiter is one ASCII byte, which never occurs inside a
        // multi-byte UTF-8 character.
        std::vector<std::string_view> pieces;
        std::string_view rest(text);
        for (;;) {
            const std::size_t at = rest.find(set[0]);
            pieces.push_back(rest.substr(0, at));
            if (at == std::string_view::npos) break;
            rest.remove_prefix(at + 1);
        }
        const std::int64_t position = static_cast<std::int64_t>(pieces.size()) + index;
        if (position < 0) return nullptr;
        return listed_copy(record, pieces[static_cast<std::size_t>(position)]);
    } catch (const std::exception &) {
        return UNKNOWN_STRING;
    }
}

const char *soundex(StringAllocations *record, const char *text) {
    if (is_null_or_empty(text)) return nullptr;
    const std::unique_ptr<char, decltype(&std::free)> code(soundex_code(text), &std::free);
    return listed_copy(record, code.get());
}

const char *dmetaphone_primary(StringAllocations *record, const char *text) {
    if (is_null_or_empty(text)) return nullptr;
    return listed_copy(record, double_metaphone(text).first);
}

const char *dmetaphone_alternate(StringAllocations *record, const char *text) {
    if (is_null_or_empty(text)) return nullptr;
    return listed_copy(record, double_metaphone(text).second);
}

std::int8_t dmetaphone_match(const char *a, const char *b) {
    const bool a_empty = is_null_or_empty(a), b_empty = is_null_or_empty(b);
    if (a_empty || b_empty) return a_empty && b_empty ? BOOLEAN_TRUE : BOOLEAN_FALSE;
    const auto [a1, a2] = double_metaphone(a);
    const auto [b1, b2] = double_metaphone(b);
    return a1 == b1 || a1 == b2 || a2 == b1 || a2 == b2 ? BOOLEAN_TRUE : BOOLEAN_FALSE;
}

std::uint32_t levenshtein_distance(const char16_t *outer_begin, const char16_t *outer_end, const char16_t *inner,
                                   std::size_t n, std::vector<std::int32_t> &buffer) {
    buffer.resize(2 * (n + 1));
    std::int32_t *cells = buffer.data();
    for (std::size_t j = 0; j <= n; ++j) cells[2 * j] = static_cast<std::int32_t>(j);
    std::int32_t row = 0;
    // Row i goes to the odd entries from the even ones, row i + 1 back to the even ones.
    int from = 0;
    for (const char16_t *o = outer_begin; o != outer_end; ++o) {
        ++row;
        const int to = 1 - from;
        cells[to] = row;
        for (std::size_t j = 1; j <= n; ++j) {
            const std::int32_t diagonal = cells[2 * (j - 1) + from];
            if (*o == inner[j - 1]) {
                cells[2 * j + to] = diagonal;
            } else {
                const std::int32_t above = cells[2 * j + from], left = cells[2 * (j - 1) + to];
                cells[2 * j + to] = 1 + std::min({diagonal, above, left});
            }
        }
        from = to;
    }
    return static_cast<std::uint32_t>(cells[2 * n + from]);
}

namespace {

// The shorter sequence outside (the second when they are equally long).
std::int32_t _levenshtein_units(const icu::UnicodeString &a, const icu::UnicodeString &b) {
    thread_local std::vector<std::int32_t> buffer;
    const icu::UnicodeString &outer = a.length() < b.length() ? a : b;
    const icu::UnicodeString &inner = a.length() < b.length() ? b : a;
    const char16_t *o = outer.getBuffer();
    return static_cast<std::int32_t>(
        levenshtein_distance(o, o + outer.length(), inner.getBuffer(), static_cast<std::size_t>(inner.length()), buffer));
}

} // namespace

std::int32_t levenshtein(const char *a, const char *b) {
    if (is_null_or_empty(a)) return string_length(b);
    if (is_null_or_empty(b)) return string_length(a);
    return _levenshtein_units(to_unicode(a), to_unicode(b));
}

std::int32_t damerau(const char *a, const char *b) {
    if (is_null_or_empty(a)) return string_length(b);
    if (is_null_or_empty(b)) return string_length(a);
    const icu::UnicodeString s = to_unicode(a), t = to_unicode(b);
    const std::size_t n = static_cast<std::size_t>(s.length()), m = static_cast<std::size_t>(t.length());
    // Three rows of the distance table: two back for transpositions.
    thread_local std::vector<std::int32_t> rows;
    rows.assign(3 * (m + 1), 0);
    std::int32_t *before = rows.data(), *previous = before + (m + 1), *current = previous + (m + 1);
    for (std::size_t j = 0; j <= m; ++j) previous[j] = static_cast<std::int32_t>(j);
    for (std::size_t i = 1; i <= n; ++i) {
        current[0] = static_cast<std::int32_t>(i);
        for (std::size_t j = 1; j <= m; ++j) {
            const std::int32_t cost = s.charAt(static_cast<std::int32_t>(i - 1)) == t.charAt(static_cast<std::int32_t>(j - 1)) ? 0 : 1;
            std::int32_t best = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            if (i > 1 && j > 1 && s.charAt(static_cast<std::int32_t>(i - 1)) == t.charAt(static_cast<std::int32_t>(j - 2)) &&
                s.charAt(static_cast<std::int32_t>(i - 2)) == t.charAt(static_cast<std::int32_t>(j - 1)))
                best = std::min(best, before[j - 2] + 1);
            current[j] = best;
        }
        std::int32_t *recycled = before;
        before = previous;
        previous = current;
        current = recycled;
    }
    return previous[m];
}

std::int32_t string_compare_collated(const char *a, const char *b, const Env *env) {
    // A null and an empty text are one value, the null one, which sorts first.
    if (is_null_or_empty(a)) return is_null_or_empty(b) ? 0 : -1;
    if (is_null_or_empty(b)) return 1;
    const auto collator = get_collator(env ? env->locale() : std::string(), StringOrdering::natural);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult order = collator->compareUTF8(icu::StringPiece(a), icu::StringPiece(b), status);
    if (U_SUCCESS(status) && order != UCOL_EQUAL) return order == UCOL_LESS ? -1 : 1;
    const int bytes = std::strcmp(a, b); // strcmp compares as unsigned bytes
    return bytes < 0 ? -1 : bytes > 0 ? 1 : 0;
}

} // namespace Vantrel::ExpressionSemantics
