#include "common/unicode.hpp"

#include "common/vantrel_error.hpp"

#include <unicode/locid.h>
#include <unicode/tblcoll.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace Vantrel {

namespace {

// Resets at the apostrophe and places after it, each a primary difference after the one before:
// the single quotation marks, the ASCII double quote, the double quotation marks, the double
// low-9 quotation mark and the Hebrew gershayim.
const char16_t QUOTATION_MARK_RULE[] = u"&''<\u2018<\u2019<\\\"<\u201C<\u201D<\u201E<\u05F4";

std::string resolve_locale(const std::string &locale) {
    return locale.empty() ? default_locale_name() : normalize_locale_name(locale);
}

struct CollatorCache {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::shared_ptr<const icu::Collator>>> entries;
};

CollatorCache &collator_cache() {
    static CollatorCache *cache = new CollatorCache; // lives to the end of the process
    return *cache;
}

} // namespace

std::string normalize_locale_name(std::string name) {
    if (name == "en_US_POSIX") return "en_US";
    return name;
}

std::string default_locale_name() { return normalize_locale_name(icu::Locale::getDefault().getName()); }

icu::UnicodeString get_collator_rules(const char *locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> root(icu::Collator::createInstance(icu::Locale(locale), status));
    if (U_FAILURE(status) || !root)
        throw VantrelError(std::string("Could not create collator for locale \"") + locale + "\"");
    VANTREL_ASSERT(root->getDynamicClassID() == icu::RuleBasedCollator::getStaticClassID());
    icu::UnicodeString rules(QUOTATION_MARK_RULE);
    rules += static_cast<const icu::RuleBasedCollator *>(root.get())->getRules();
    return rules;
}

std::shared_ptr<const icu::Collator> get_collator(const std::string &locale, StringOrdering ordering) {
    const std::string name = resolve_locale(locale);
    std::string key = name;
    switch (ordering) {
    case StringOrdering::natural: key += "_nat"; break;
    case StringOrdering::lexical: key += "_lex"; break;
    default: VANTREL_ASSERT(false);
    }

    CollatorCache &cache = collator_cache();
    std::lock_guard lock(cache.mutex);
    auto &entries = cache.entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].first == key) {
            // Most recently used first: the locale in use is found at the first comparison.
            if (i != 0) std::swap(entries[i], entries[0]);
            return entries[0].second;
        }
    }

    UErrorCode status = U_ZERO_ERROR;
    auto collator = std::make_shared<icu::RuleBasedCollator>(get_collator_rules(name.c_str()), status);
    VANTREL_ASSERT(U_SUCCESS(status));
    if (ordering == StringOrdering::natural) {
        collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        VANTREL_ASSERT(U_SUCCESS(status));
    }
    entries.emplace_back(std::move(key), std::move(collator));
    if (entries.size() > 1) std::swap(entries.back(), entries.front());
    return entries.front().second;
}

void UCollatorCloser::operator()(UCollator *collator) const { ucol_close(collator); }

UCollatorPtr get_ucollator(const std::string &locale, StringOrdering ordering) {
    const std::string name = resolve_locale(locale);
    const icu::UnicodeString rules = get_collator_rules(name.c_str());
    UErrorCode status = U_ZERO_ERROR;
    UCollatorPtr collator(ucol_openRules(rules.getBuffer(), rules.length(), UCOL_DEFAULT, UCOL_DEFAULT_STRENGTH,
                                         nullptr, &status));
    VANTREL_ASSERT(U_SUCCESS(status));
    if (ordering == StringOrdering::natural) {
        ucol_setAttribute(collator.get(), UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
        VANTREL_ASSERT(U_SUCCESS(status));
    }
    return collator;
}

std::int32_t get_utf8_codepoint(std::string_view str, std::size_t offset, std::string_view *bytes) {
    VANTREL_ASSERT(offset < str.size());
    const std::size_t lowest = offset >= 3 ? offset - 3 : 0;
    for (std::size_t start = offset + 1; start-- > lowest;) {
        // A sequence is at most 4 bytes long: decoding within that window is decoding the text.
        const std::size_t window = std::min<std::size_t>(4, str.size() - start);
        const auto *s = reinterpret_cast<const std::uint8_t *>(str.data() + start);
        std::int32_t i = 0;
        UChar32 c;
        U8_NEXT(s, i, static_cast<std::int32_t>(window), c);
        if (c >= 0) {
            if (bytes) *bytes = str.substr(start, static_cast<std::size_t>(i));
            return c;
        }
    }
    return -1;
}

std::string describe_code_point(std::string_view str, std::size_t offset) {
    std::string_view bytes;
    const std::int32_t c = get_utf8_codepoint(str, offset, &bytes);
    if (c < 0) return "INVALID UTF-8";
    std::string description;
    if (u_isgraph(c)) description.assign(bytes);
    char name[128];
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t length = u_charName(c, U_UNICODE_CHAR_NAME, name, sizeof name, &status);
    if (U_SUCCESS(status)) {
        if (!description.empty()) description += ": ";
        description.append(name, static_cast<std::size_t>(std::clamp<std::int32_t>(length, 0, sizeof name - 1)));
    }
    return description;
}

namespace {

constexpr std::uint64_t ONES = 0x0101010101010101ull, HIGHS = 0x8080808080808080ull;

// Whether none of the 8 bytes at p has its high bit set.
bool ascii_word(const char *p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return (w & HIGHS) == 0;
}

// Whether the 8 bytes at p all lie in 1 to 127: no high bit, and no zero byte (the subtraction
// borrows into a byte's high bit exactly where a byte is zero).
bool plain_ascii_word(const char *p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return ((w | ((w - ONES) & ~w)) & HIGHS) == 0;
}

// Whether the bytes are well-formed UTF-8 over their whole length; with refuse_zero a zero byte
// fails too. Runs of plain ASCII pass eight bytes at a time.
bool well_formed_utf8(const char *bytes, std::size_t length, bool refuse_zero) {
    const auto *s = reinterpret_cast<const std::uint8_t *>(bytes);
    std::size_t pos = 0;
    while (pos < length) {
        if (pos + 8 <= length && (refuse_zero ? plain_ascii_word(bytes + pos) : ascii_word(bytes + pos))) {
            pos += 8;
            continue;
        }
        if (s[pos] < 0x80) {
            if (refuse_zero && s[pos] == 0) return false;
            ++pos;
            continue;
        }
        const std::size_t window = std::min<std::size_t>(4, length - pos);
        std::int32_t i = 0;
        UChar32 c;
        U8_NEXT(s + pos, i, static_cast<std::int32_t>(window), c);
        if (c < 0) return false;
        pos += static_cast<std::size_t>(i);
    }
    return true;
}

} // namespace

bool is_plain_ascii(const char *bytes, std::size_t length) {
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8)
        if (!plain_ascii_word(bytes + i)) return false;
    for (; i < length; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == 0 || b > 127) return false;
    }
    return true;
}

// A zero byte is a character like any other here and does not end the check (bytes behind it
// are checked too).
bool is_valid_utf8(const char *bytes, std::size_t length) { return well_formed_utf8(bytes, length, false); }

bool is_valid_utf8_without_zero(const char *bytes, std::size_t length) { return well_formed_utf8(bytes, length, true); }

std::u16string utf8_to_utf16(std::string_view text) {
    if (text.empty()) return {};
    std::u16string result;
    std::size_t pos = 0;
    // Converted in pieces so that texts beyond ICU's 32-bit lengths are handled; pieces end on a
    // sequence boundary so no character is split.
    while (pos < text.size()) {
        std::size_t piece = std::min<std::size_t>(text.size() - pos, 1u << 30);
        if (pos + piece < text.size()) {
            std::size_t back = 0;
            while (back < 3 && piece > back &&
                   (static_cast<unsigned char>(text[pos + piece - back]) & 0xC0) == 0x80)
                ++back;
            piece -= back;
        }
        UErrorCode status = U_ZERO_ERROR;
        std::int32_t needed = 0;
        u_strFromUTF8WithSub(nullptr, 0, &needed, text.data() + pos, static_cast<std::int32_t>(piece), 0xFFFD,
                             nullptr, &status);
        const std::size_t old = result.size();
        result.resize(old + static_cast<std::size_t>(needed));
        status = U_ZERO_ERROR;
        u_strFromUTF8WithSub(reinterpret_cast<UChar *>(result.data() + old), needed, nullptr, text.data() + pos,
                             static_cast<std::int32_t>(piece), 0xFFFD, nullptr, &status);
        pos += piece;
    }
    return result;
}

std::string utf16_to_utf8(std::u16string_view text) {
    if (text.empty()) return {};
    std::string result;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t piece = std::min<std::size_t>(text.size() - pos, 1u << 29);
        // Do not split a surrogate pair between two pieces.
        if (pos + piece < text.size() && U16_IS_LEAD(text[pos + piece - 1])) --piece;
        const auto *src = reinterpret_cast<const UChar *>(text.data() + pos);
        UErrorCode status = U_ZERO_ERROR;
        std::int32_t needed = 0;
        u_strToUTF8WithSub(nullptr, 0, &needed, src, static_cast<std::int32_t>(piece), 0xFFFD, nullptr, &status);
        const std::size_t old = result.size();
        result.resize(old + static_cast<std::size_t>(needed));
        status = U_ZERO_ERROR;
        u_strToUTF8WithSub(result.data() + old, needed, nullptr, src, static_cast<std::int32_t>(piece), 0xFFFD,
                           nullptr, &status);
        pos += piece;
    }
    return result;
}

} // namespace Vantrel
