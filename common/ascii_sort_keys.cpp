#include "common/ascii_sort_keys.hpp"

#include "common/unicode.hpp"

#include <unicode/ucoleitr.h>
#include <unicode/uset.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

namespace Vantrel {

namespace {

// The key layout: level separator, the common secondary and tertiary weight, the primary
// compression terminators and the common-weight compression ranges of the two lower levels.
constexpr std::uint8_t LEVEL_SEPARATOR = 1;
constexpr std::uint8_t MERGE_SEPARATOR = 2;
constexpr std::uint8_t PRIMARY_TERMINATOR_LOW = 3;
constexpr std::uint8_t PRIMARY_TERMINATOR_HIGH = 0xFF;
constexpr std::uint32_t COMMON_WEIGHT = 0x0500;
constexpr std::uint32_t TERTIARY_MASK = 0x3F3F;
constexpr std::uint32_t SECONDARY_COMMON_LOW = 0x05, SECONDARY_COMMON_MIDDLE = 0x25, SECONDARY_COMMON_HIGH = 0x45,
                        SECONDARY_COMMON_MAX = 0x21;
// Tertiary weights without case bits, with case bits and lower case first, with upper case first.
constexpr std::uint32_t TERTIARY_COMMON_LOW = 0x05, TERTIARY_COMMON_MIDDLE = 0x65, TERTIARY_COMMON_HIGH = 0xC5,
                        TERTIARY_COMMON_MAX = 0x61;
constexpr std::uint32_t LOWER_FIRST_COMMON_LOW = 0x05, LOWER_FIRST_COMMON_MIDDLE = 0x25,
                        LOWER_FIRST_COMMON_HIGH = 0x45, LOWER_FIRST_COMMON_MAX = 0x21;
constexpr std::uint32_t UPPER_FIRST_COMMON_LOW = 0x85, UPPER_FIRST_COMMON_MIDDLE = 0xA5,
                        UPPER_FIRST_COMMON_HIGH = 0xC5, UPPER_FIRST_COMMON_MAX = 0x21;
constexpr std::uint32_t CASE_TERTIARY_MASK = 0xFF3F;
// A collation element of a number part: a primary with common secondary and tertiary weights.
constexpr std::uint64_t COMMON_LOWER = 0x05000500;

struct OpenElements {
    UCollationElements *elements;
    ~OpenElements() { ucol_closeElements(elements); }
};

// The collation elements of a text as the collator's element iterator gives them, each put back
// together from its one or two 32-bit halves; ignorable (zero) elements are left out. Empty when
// the iterator fails.
std::vector<std::uint64_t> collation_elements(const UCollator *collator, const std::u16string &text, bool &ok) {
    std::vector<std::uint64_t> result;
    UErrorCode status = U_ZERO_ERROR;
    OpenElements open{ucol_openElements(collator, reinterpret_cast<const UChar *>(text.data()),
                                        static_cast<std::int32_t>(text.size()), &status)};
    ok = U_SUCCESS(status);
    if (!ok) return result;
    std::uint32_t first = 0;
    bool pending = false;
    auto combine = [&](std::uint32_t second) {
        const std::uint32_t primary = (first & 0xFFFF0000u) | (second >> 16);
        const std::uint32_t secondary = (first & 0xFF00u) | ((second >> 8) & 0xFFu);
        const std::uint32_t tertiary = ((first & 0xFFu) << 8) | (second & 0x3Fu);
        const std::uint64_t ce = (std::uint64_t(primary) << 32) | (secondary << 16) | tertiary;
        if (ce != 0) result.push_back(ce);
        pending = false;
    };
    for (;;) {
        const std::int32_t next = ucol_next(open.elements, &status);
        if (U_FAILURE(status)) {
            ok = false;
            return {};
        }
        if (next == UCOL_NULLORDER) break;
        const auto half = static_cast<std::uint32_t>(next);
        if ((half & 0xC0u) == 0xC0u) {
            // The second half of an element whose primary has more than two bytes.
            if (!pending) {
                ok = false;
                return {};
            }
            combine(half);
        } else {
            if (pending) combine(0);
            first = half;
            pending = true;
        }
    }
    if (pending) combine(0);
    return result;
}

// The UTF-8 text of a character below U+0100.
std::string utf8_of(int c) {
    if (c < 0x80) return std::string(1, static_cast<char>(c));
    return {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
}

// ICU's key of a UTF-8 text, without its NUL.
std::string icu_key(const UCollator *collator, std::string_view text) {
    const std::u16string wide = utf8_to_utf16(text);
    std::string key(64, '\0');
    for (;;) {
        const std::int32_t length =
            ucol_getSortKey(collator, reinterpret_cast<const UChar *>(wide.data()), static_cast<std::int32_t>(wide.size()),
                            reinterpret_cast<std::uint8_t *>(key.data()), static_cast<std::int32_t>(key.size()));
        if (length <= static_cast<std::int32_t>(key.size())) {
            key.resize(length > 0 ? static_cast<std::size_t>(length - 1) : 0);
            return key;
        }
        key.assign(static_cast<std::size_t>(length), '\0');
    }
}

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Texts on which a table's keys are compared with ICU's before it is used: every character alone
// and in every pair, digit runs around each length and value boundary of the number weights, long
// runs of common and uncommon weights, and random texts over a skewed alphabet.
std::vector<std::string> check_texts() {
    std::vector<std::string> texts;
    texts.emplace_back();
    for (int a = 1; a < 128; ++a) {
        texts.emplace_back(1, static_cast<char>(a));
        for (int b = 1; b < 128; ++b) texts.push_back({static_cast<char>(a), static_cast<char>(b)});
    }
    const char *numbers[] = {"0",        "00",       "000",      "7",        "07",        "73",        "74",
                             "75",       "10233",    "10234",    "10235",    "1042489",   "1042490",   "1042491",
                             "9999999",  "10000000", "12345678", "00123456789", "100",    "1000000000", "1010",
                             "120000",   "99000000", "1234567800"};
    for (const char *number : numbers) {
        texts.emplace_back(number);
        texts.push_back(std::string("a") + number + "b");
        texts.push_back(std::string(number) + " " + number);
    }
    for (std::size_t length : {7u, 8u, 9u, 15u, 16u, 17u, 252u, 253u, 254u, 255u, 256u, 300u, 508u, 509u, 600u}) {
        std::string run;
        for (std::size_t i = 0; i < length; ++i) run += static_cast<char>('1' + i % 9);
        texts.push_back(run);
        texts.push_back("0000" + run);
        std::string zeros = run;
        for (std::size_t i = length / 2; i < length; ++i) zeros[i] = '0';
        texts.push_back(zeros);
        texts.push_back("x" + zeros + "y");
        std::string inner = run;
        if (length > 254) std::fill(inner.begin() + 250, inner.begin() + std::min<std::size_t>(length, 260), '0');
        texts.push_back(inner);
    }
    for (std::size_t length : {1u, 2u, 32u, 33u, 34u, 66u, 96u, 97u, 98u, 194u, 300u, 1000u}) {
        texts.push_back(std::string(length, 'a'));
        texts.push_back(std::string(length, 'A'));
        texts.push_back(std::string(length, 'a') + "A" + std::string(length, 'a'));
        texts.push_back(std::string(length, 'A') + "a");
        texts.push_back(std::string(length, '\x01') + "a");
        texts.push_back(std::string(length, ' ') + "-");
    }
    const std::string alphabet = "aAbBzZeEiIoOuUsStTcChHyYvVwW0123456789     --..,,;:!?'\"`^~_|\\/()[]{}<>@#$%&*+="
                                 "\t\n\r\x01\x02\x1f\x7f";
    std::mt19937 random(20240611);
    for (int i = 0; i < 4000; ++i) {
        std::string text(random() % 40, ' ');
        for (char &c : text) c = alphabet[random() % alphabet.size()];
        texts.push_back(std::move(text));
    }
    // Characters U+0080 .. U+00FF: alone, doubled, after and before every ASCII character and
    // each other one, in runs, and in random texts mixed with ASCII letters and digits.
    for (int a = 0x80; a < 0x100; ++a) {
        const std::string first = utf8_of(a);
        texts.push_back(first);
        texts.push_back(first + first);
        texts.push_back(std::string(40, 'a') + first + "a");
        texts.push_back(first + std::string(40, 'a'));
        for (int b = 1; b < 0x100; ++b) {
            texts.push_back(first + utf8_of(b));
            if (b < 0x80) texts.push_back(utf8_of(b) + first);
        }
    }
    std::vector<int> mixed;
    for (int c = 0x80; c < 0x100; ++c) mixed.push_back(c);
    for (const char *c = "aAeEoOuUsSyY019 -.'"; *c; ++c) mixed.push_back(static_cast<unsigned char>(*c));
    for (int i = 0; i < 4000; ++i) {
        std::string text;
        for (std::uint32_t k = random() % 30; k > 0; --k) text += utf8_of(mixed[random() % mixed.size()]);
        texts.push_back(std::move(text));
    }
    return texts;
}

} // namespace

struct AsciiSortKeys::KeyWriter {
    const AsciiSortKeys &table;
    std::uint8_t *primary;
    std::uint8_t *secondary;
    std::uint8_t *tertiary;
    // The last primary whose lead byte is compressible, or 0.
    std::uint32_t previous = 0;
    std::uint32_t common_secondaries = 0;
    std::uint32_t common_tertiaries = 0;

    static void put16(std::uint8_t *&out, std::uint32_t weight) {
        *out++ = static_cast<std::uint8_t>(weight >> 8);
        if (weight & 0xFF) *out++ = static_cast<std::uint8_t>(weight);
    }

    void flush_secondaries(bool lower) {
        if (common_secondaries == 0) return;
        std::uint32_t count = common_secondaries - 1;
        for (; count >= SECONDARY_COMMON_MAX; count -= SECONDARY_COMMON_MAX) *secondary++ = SECONDARY_COMMON_MIDDLE;
        *secondary++ = static_cast<std::uint8_t>(lower ? SECONDARY_COMMON_LOW + count : SECONDARY_COMMON_HIGH - count);
        common_secondaries = 0;
    }

    void flush_tertiaries(bool lower) {
        if (common_tertiaries == 0) return;
        std::uint32_t low = TERTIARY_COMMON_LOW, middle = TERTIARY_COMMON_MIDDLE, high = TERTIARY_COMMON_HIGH,
                      most = TERTIARY_COMMON_MAX;
        if (table._case_first == UCOL_LOWER_FIRST) {
            low = LOWER_FIRST_COMMON_LOW, middle = LOWER_FIRST_COMMON_MIDDLE, high = LOWER_FIRST_COMMON_HIGH,
            most = LOWER_FIRST_COMMON_MAX;
        } else if (table._case_first == UCOL_UPPER_FIRST) {
            low = UPPER_FIRST_COMMON_LOW, middle = UPPER_FIRST_COMMON_MIDDLE, high = UPPER_FIRST_COMMON_HIGH,
            most = UPPER_FIRST_COMMON_MAX;
        }
        std::uint32_t count = common_tertiaries - 1;
        for (; count >= most; count -= most) *tertiary++ = static_cast<std::uint8_t>(middle);
        *tertiary++ = static_cast<std::uint8_t>(lower ? low + count : high - count);
        common_tertiaries = 0;
    }

    void append(std::uint64_t ce) {
        std::uint32_t p = static_cast<std::uint32_t>(ce >> 32);
        if (p != 0) {
            // Compressibility belongs to the lead byte before script reordering moves it.
            const bool compressible = table._compressible[p >> 24];
            p = (std::uint32_t(table._reordered[p >> 24]) << 24) | (p & 0xFFFFFFu);
            const std::uint32_t lead = p >> 24;
            // A run of primaries with the same compressible lead byte writes the lead once; the
            // run ends with a terminator that keeps the order against the next lead byte.
            if (!compressible || lead != (previous >> 24)) {
                if (previous != 0) {
                    if (p < previous) {
                        if (lead > MERGE_SEPARATOR) *primary++ = PRIMARY_TERMINATOR_LOW;
                    } else {
                        *primary++ = PRIMARY_TERMINATOR_HIGH;
                    }
                }
                *primary++ = static_cast<std::uint8_t>(lead);
                previous = compressible ? p : 0;
            }
            if (const auto b2 = static_cast<std::uint8_t>(p >> 16)) {
                *primary++ = b2;
                if (const auto b3 = static_cast<std::uint8_t>(p >> 8)) {
                    *primary++ = b3;
                    if (const auto b4 = static_cast<std::uint8_t>(p)) *primary++ = b4;
                }
            }
        }
        const auto lower = static_cast<std::uint32_t>(ce);
        if (lower == 0) return;
        const std::uint32_t s = lower >> 16;
        if (s == COMMON_WEIGHT) {
            ++common_secondaries;
        } else if (s != 0) {
            flush_secondaries(s < COMMON_WEIGHT);
            put16(secondary, s);
        }
        if (table._case_first == UCOL_OFF) {
            std::uint32_t t = lower & TERTIARY_MASK;
            if (t == COMMON_WEIGHT) {
                ++common_tertiaries;
            } else {
                flush_tertiaries(t < COMMON_WEIGHT);
                // Tertiary lead bytes above the common one move up past the compression range.
                if (t > COMMON_WEIGHT) t += 0xC000;
                put16(tertiary, t);
            }
        } else {
            append_cased_tertiary(lower);
        }
    }

    // Tertiary weights with their case bits, lower or upper case first.
    void append_cased_tertiary(std::uint32_t lower) {
        std::uint32_t t = lower & CASE_TERTIARY_MASK;
        if (t == COMMON_WEIGHT) {
            ++common_tertiaries;
            return;
        }
        if (table._case_first == UCOL_LOWER_FIRST) {
            flush_tertiaries(t < COMMON_WEIGHT);
            if (t > COMMON_WEIGHT) t += 0x4000;
        } else {
            // Upper case first: the case bits of primary and secondary elements are inverted and
            // the weights moved so that the common weight's compression range stays free.
            if (t > 0x0100) {
                if (lower > 0xFFFF) {
                    t ^= 0xC000;
                    if (t < (UPPER_FIRST_COMMON_HIGH << 8)) t -= 0x4000;
                } else {
                    t += 0x4000;
                }
            }
            flush_tertiaries(t < (UPPER_FIRST_COMMON_LOW << 8));
        }
        put16(tertiary, t);
    }

    // The elements of a number segment of 1..254 digit values without leading zeros (or a single
    // zero): small values take one or two bytes after the lead, longer numbers their digit pairs.
    void append_segment(const std::uint8_t *digits, std::size_t length) {
        const std::uint32_t lead = table._numeric_primary;
        if (length <= 7) {
            std::uint32_t value = 0;
            for (std::size_t i = 0; i < length; ++i) value = value * 10 + digits[i];
            if (value < 74) return append((std::uint64_t(lead | ((2 + value) << 16)) << 32) | COMMON_LOWER);
            value -= 74;
            if (value < 40 * 254) {
                const std::uint32_t p = lead | ((76 + value / 254) << 16) | ((2 + value % 254) << 8);
                return append((std::uint64_t(p) << 32) | COMMON_LOWER);
            }
            value -= 40 * 254;
            if (value < 16 * 254 * 254) {
                std::uint32_t p = lead | (2 + value % 254);
                value /= 254;
                p |= (2 + value % 254) << 8;
                value /= 254;
                p |= (116 + value) << 16;
                return append((std::uint64_t(p) << 32) | COMMON_LOWER);
            }
        }
        // The number of digit pairs, then the pairs (trailing "00" pairs left out), three to an
        // element, each pair p as 11 + 2p, the last one lowered by one.
        const auto pairs = static_cast<std::uint32_t>((length + 1) / 2);
        std::uint32_t p = lead | ((128 + pairs) << 16);
        while (length >= 2 && digits[length - 1] == 0 && digits[length - 2] == 0) length -= 2;
        std::uint32_t pair;
        std::size_t at;
        if (length & 1) {
            pair = digits[0];
            at = 1;
        } else {
            pair = digits[0] * 10u + digits[1];
            at = 2;
        }
        pair = 11 + 2 * pair;
        int shift = 8;
        while (at < length) {
            if (shift == 0) {
                append((std::uint64_t(p | pair) << 32) | COMMON_LOWER);
                p = lead;
                shift = 16;
            } else {
                p |= pair << shift;
                shift -= 8;
            }
            pair = 11 + 2 * (digits[at] * 10u + digits[at + 1]);
            at += 2;
        }
        p |= (pair - 1) << shift;
        append((std::uint64_t(p) << 32) | COMMON_LOWER);
    }

    // A run of digits: leading zeros dropped, then segments of at most 254 digits.
    void append_number(const char *text, std::size_t length) {
        std::uint8_t digits[MAX_TEXT];
        for (std::size_t i = 0; i < length; ++i) digits[i] = static_cast<std::uint8_t>(text[i] - '0');
        std::size_t at = 0;
        do {
            while (at + 1 < length && digits[at] == 0) ++at;
            const std::size_t segment = std::min<std::size_t>(length - at, 254);
            append_segment(digits + at, segment);
            at += segment;
        } while (at < length);
    }
};

std::size_t AsciiSortKeys::write_key(std::string_view text, std::uint8_t *out) const {
    // Each character gives at most MAX_CES elements of at most 5 primary bytes (with a
    // compression terminator) and at most 3 bytes on each lower level (with compressed commons).
    std::uint8_t secondaries[3 * MAX_CES * MAX_TEXT + 2];
    std::uint8_t tertiaries[3 * MAX_CES * MAX_TEXT + 2];
    KeyWriter writer{*this, out, secondaries, tertiaries};
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        if (_numeric && is_digit(static_cast<unsigned char>(text[i]))) {
            std::size_t end = i + 1;
            while (end < n && is_digit(static_cast<unsigned char>(text[end]))) ++end;
            writer.append_number(text.data() + i, end - i);
            i = end;
            continue;
        }
        const Weights &weights = _weights[_character_at(text, i)];
        for (int k = 0; k < weights.count; ++k) writer.append(weights.ces[k]);
    }
    // The end of the text compares lower than any weight on the lower levels.
    writer.flush_secondaries(true);
    writer.flush_tertiaries(true);
    std::uint8_t *at = writer.primary;
    *at++ = LEVEL_SEPARATOR;
    const auto secondary_length = static_cast<std::size_t>(writer.secondary - secondaries);
    std::memcpy(at, secondaries, secondary_length);
    at += secondary_length;
    *at++ = LEVEL_SEPARATOR;
    const auto tertiary_length = static_cast<std::size_t>(writer.tertiary - tertiaries);
    std::memcpy(at, tertiaries, tertiary_length);
    at += tertiary_length;
    *at++ = 0;
    return static_cast<std::size_t>(at - out);
}

std::unique_ptr<AsciiSortKeys> AsciiSortKeys::for_collator(const UCollator *collator) {
    UErrorCode status = U_ZERO_ERROR;
    auto attribute = [&](UColAttribute which) { return ucol_getAttribute(collator, which, &status); };
    if (attribute(UCOL_STRENGTH) != UCOL_TERTIARY || attribute(UCOL_FRENCH_COLLATION) != UCOL_OFF ||
        attribute(UCOL_ALTERNATE_HANDLING) != UCOL_NON_IGNORABLE || attribute(UCOL_CASE_LEVEL) != UCOL_OFF ||
        U_FAILURE(status))
        return nullptr;
    const bool numeric = attribute(UCOL_NUMERIC_COLLATION) == UCOL_ON;
    const UColAttributeValue case_first = attribute(UCOL_CASE_FIRST);
    if (U_FAILURE(status)) return nullptr;

    // Digits are read one by one from a copy that does not compare numbers.
    struct Closer {
        void operator()(UCollator *c) const { ucol_close(c); }
    };
    std::unique_ptr<UCollator, Closer> plain(ucol_clone(collator, &status));
    if (U_FAILURE(status) || !plain) return nullptr;
    ucol_setAttribute(plain.get(), UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
    if (U_FAILURE(status)) return nullptr;

    std::unique_ptr<AsciiSortKeys> table(new AsciiSortKeys);
    table->_numeric = numeric;
    table->_case_first = case_first;
    for (int c = 1; c < 0x100; ++c) {
        bool ok = false;
        const std::vector<std::uint64_t> ces = collation_elements(plain.get(), std::u16string(1, char16_t(c)), ok);
        if (!ok || ces.size() > MAX_CES) continue;
        Weights &weights = table->_weights[c];
        weights.count = static_cast<std::uint8_t>(ces.size());
        std::copy(ces.begin(), ces.end(), weights.ces.begin());
        // Every element must be well formed: a tertiary weight wherever there is a lower weight.
        bool well_formed = true;
        for (std::uint64_t ce : ces)
            if ((ce & TERTIARY_MASK) == 0 || (ce >> 32) == 1) well_formed = false;
        table->_covered[c] = well_formed;
    }

    // A contraction of characters below U+0100 alone changes the elements of texts holding it:
    // its characters are left to ICU. A text can hold the contraction only if it holds all of its
    // characters, so where it has characters beyond ASCII only those are left to ICU (the root's
    // "l" and middle dot leaves "l" to the table).
    struct SetCloser {
        void operator()(USet *set) const { uset_close(set); }
    };
    std::unique_ptr<USet, SetCloser> contractions(uset_openEmpty());
    std::unique_ptr<USet, SetCloser> expansions(uset_openEmpty());
    ucol_getContractionsAndExpansions(collator, contractions.get(), expansions.get(), true, &status);
    if (U_FAILURE(status)) return nullptr;
    const std::int32_t items = uset_getItemCount(contractions.get());
    for (std::int32_t i = 0; i < items; ++i) {
        UChar32 start = 0, end = 0;
        UChar string[64];
        const std::int32_t length = uset_getItem(contractions.get(), i, &start, &end, string, 64, &status);
        if (U_FAILURE(status)) return nullptr;
        if (length == 0) continue; // a range of single code points: not a contraction
        const bool small = std::all_of(string, string + std::min<std::int32_t>(length, 64), [](UChar u) { return u < 0x100; });
        if (length > 64 || !small) continue;
        const bool any_beyond_ascii = std::any_of(string, string + length, [](UChar u) { return u >= 0x80; });
        for (std::int32_t k = 0; k < length; ++k)
            if (!any_beyond_ascii || string[k] >= 0x80) table->_covered[string[k]] = false;
    }

    // Where script reordering moves a lead byte: the first byte of a character's key. Whether a
    // lead byte is compressed: the key of a doubled character writes it once.
    std::array<int, 256> reordered{};    // 0 unknown, else the moved lead byte
    std::array<int, 256> compressible{}; // 0 unknown, 1 yes, 2 no
    auto lead_bytes = [&](const UCollator *with, std::uint32_t p, const std::string &text) {
        const std::string alone = icu_key(with, text);
        if (alone.empty()) return false;
        const auto moved = static_cast<std::uint8_t>(alone[0]);
        int &known = reordered[p >> 24];
        if (known != 0 && known != moved) return false;
        known = moved;
        return true;
    };
    for (int c = 1; c < 0x100; ++c) {
        const Weights &weights = table->_weights[c];
        if (!table->_covered[c] || weights.count != 1 || (weights.ces[0] >> 32) == 0) continue;
        const auto p = static_cast<std::uint32_t>(weights.ces[0] >> 32);
        if (!lead_bytes(plain.get(), p, utf8_of(c))) return nullptr;
        std::string tail;
        for (int shift = 16; shift >= 0 && static_cast<std::uint8_t>(p >> shift); shift -= 8)
            tail += static_cast<char>(static_cast<std::uint8_t>(p >> shift));
        const std::string doubled = icu_key(plain.get(), utf8_of(c) + utf8_of(c));
        const std::string primaries = doubled.substr(0, doubled.find(static_cast<char>(LEVEL_SEPARATOR)));
        const std::string lead(1, static_cast<char>(reordered[p >> 24]));
        const int verdict = primaries == lead + tail + tail ? 1 : primaries == lead + tail + lead + tail ? 2 : 3;
        int &known = compressible[p >> 24];
        if (verdict == 3 || (known != 0 && known != verdict)) return nullptr;
        known = verdict;
    }
    // Every primary lead byte the table writes must have been seen alone.
    for (int c = 1; c < 0x100; ++c) {
        const Weights &weights = table->_weights[c];
        for (int k = 0; k < weights.count; ++k) {
            const auto lead = static_cast<std::uint32_t>(weights.ces[k] >> 56);
            if (lead != 0 && compressible[lead] == 0) table->_covered[c] = false;
        }
    }

    if (numeric) {
        // Numbers are weighed under the lead byte of the numeric collator's element for "0"
        // (digit runs are not compressed unless that lead byte is); every digit must be covered.
        for (int c = '0'; c <= '9'; ++c)
            if (!table->_covered[c]) return nullptr;
        bool ok = false;
        const std::vector<std::uint64_t> zero = collation_elements(collator, u"0", ok);
        if (!ok || zero.size() != 1) return nullptr;
        table->_numeric_primary = static_cast<std::uint32_t>(zero[0] >> 32) & 0xFF000000u;
        if (table->_numeric_primary == 0 || !lead_bytes(collator, table->_numeric_primary, "0")) return nullptr;
    }
    for (int lead = 0; lead < 256; ++lead) {
        table->_compressible[lead] = compressible[lead] == 1;
        table->_reordered[lead] = static_cast<std::uint8_t>(reordered[lead] != 0 ? reordered[lead] : lead);
    }

    // The keys written here must be ICU's keys, byte for byte.
    std::vector<std::uint8_t> key(key_bound(MAX_TEXT));
    for (const std::string &text : check_texts()) {
        if (!table->covers(text)) continue;
        const std::size_t length = table->write_key(text, key.data());
        const std::string expected = icu_key(collator, text);
        if (length != expected.size() + 1 || std::memcmp(key.data(), expected.data(), expected.size()) != 0)
            return nullptr;
    }
    return table;
}

} // namespace Vantrel
