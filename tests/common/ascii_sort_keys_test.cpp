#include "common/ascii_sort_keys.hpp"

#include "common/unicode.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace Vantrel;

namespace {

// ICU's key of a UTF-8 text, with its NUL.
std::string icu_key(const UCollator *collator, const std::string &text) {
    const std::u16string wide = utf8_to_utf16(text);
    const auto *units = reinterpret_cast<const UChar *>(wide.data());
    const auto length = static_cast<std::int32_t>(wide.size());
    std::string key(static_cast<std::size_t>(ucol_getSortKey(collator, units, length, nullptr, 0)), '\0');
    ucol_getSortKey(collator, units, length, reinterpret_cast<std::uint8_t *>(key.data()),
                    static_cast<std::int32_t>(key.size()));
    return key;
}

std::string table_key(const AsciiSortKeys &table, const std::string &text) {
    std::string key(AsciiSortKeys::key_bound(text.size()), '\0');
    key.resize(table.write_key(text, reinterpret_cast<std::uint8_t *>(key.data())));
    return key;
}

// Adversarial texts: every printable character alone, case pairs, punctuation against letters
// and digits, prefixes of one another, digit runs of every length class with leading and inner
// zeros, long runs that overflow the common-weight compression, and random texts.
std::vector<std::string> texts_to_check(std::uint32_t seed) {
    std::vector<std::string> texts = {"", " ", "a", "A", "aA", "Aa", "ab", "aB", "Ab", "AB", "a-b", "a b", "ab-",
                                      "'a", "\"a", "`a", "a'", "a\"", "co-op", "coop", "co op", "Co-Op",
                                      "file2", "file10", "file02", "File2", "x0", "x00", "x000", "x0y",
                                      "1", "01", "001", "1.5", "1,5", "-1", "+1", "1e5", "\t", "\ta", "a\tb"};
    for (int c = 32; c < 127; ++c) {
        texts.emplace_back(1, static_cast<char>(c));
        texts.push_back(std::string("x") + static_cast<char>(c) + "y");
        texts.push_back(std::string(3, static_cast<char>(c)));
    }
    for (char c = 'a'; c <= 'z'; ++c) {
        const char upper = static_cast<char>(c - 'a' + 'A');
        texts.push_back({c, upper});
        texts.push_back({upper, c});
        texts.push_back(std::string(40, c) + upper);
        texts.push_back(std::string(100, upper) + c);
    }
    std::string word = "Customer";
    for (std::size_t i = 0; i <= word.size(); ++i) texts.push_back(word.substr(0, i));
    std::mt19937 random(seed);
    for (int length : {1, 2, 3, 6, 7, 8, 9, 14, 15, 16, 40, 253, 254, 255, 256, 400, 510, 600}) {
        for (int variant = 0; variant < 4; ++variant) {
            std::string digits;
            for (int i = 0; i < length; ++i) digits += static_cast<char>('0' + random() % 10);
            if (variant == 1) digits = "000" + digits;
            if (variant == 2) std::fill(digits.begin() + length / 2, digits.end(), '0');
            if (variant == 3) digits = "n" + digits + "." + digits.substr(0, length / 3 + 1);
            texts.push_back(digits);
        }
    }
    for (std::uint64_t value : {73ull, 74ull, 10233ull, 10234ull, 1042489ull, 1042490ull, 9999999ull, 4294967295ull}) {
        texts.push_back(std::to_string(value));
        texts.push_back(std::to_string(value + 1) + "b");
    }
    const std::string alphabet = "aAbBcCdDeEhHiIlLoOsSuUyYzZ0123456789 -_.,;:!?'\"`~^()[]{}<>@#$%&*+=/\\|\t\n\x01\x7f";
    for (int i = 0; i < 20000; ++i) {
        std::string text(random() % 48, ' ');
        for (char &c : text) c = alphabet[random() % alphabet.size()];
        texts.push_back(std::move(text));
    }
    for (int i = 0; i < 2000; ++i) {
        std::string text(random() % 20, ' ');
        for (char &c : text) c = static_cast<char>(1 + random() % 127);
        texts.push_back(std::move(text));
    }
    // Latin-1 letters, signs and spaces (U+0080 .. U+00FF) among ASCII: accents and umlauts
    // against their base letters, expansions (sharp s, ligatures), ignorables (soft hyphen).
    const std::vector<std::string> latin = {
        "\xC3\xA4", "\xC3\x84", "\xC3\xB6", "\xC3\x96", "\xC3\xBC", "\xC3\x9C", "\xC3\x9F", "\xC3\xA9",
        "\xC3\x89", "\xC3\xA8", "\xC3\xA7", "\xC3\xB1", "\xC3\xA5", "\xC3\x85", "\xC3\xA6", "\xC3\x86",
        "\xC3\xB8", "\xC3\x98", "\xC3\xBF", "\xC3\xB0", "\xC3\xBE", "\xC2\xAD", "\xC2\xA0", "\xC2\xB5",
        "\xC2\xAA", "\xC2\xBA", "\xC2\xB2", "\xC2\xBD", "\xC3\x97", "\xC2\xA7", "\xC2\x85", "\xC2\xB4"};
    const std::vector<std::string> plain = {"a", "A", "e", "E", "o", "O", "u", "U", "s", "ss", "ae", "y", "1", " ", "-", "'"};
    for (const std::string &l : latin) {
        texts.push_back(l);
        texts.push_back("S" + l + "d");
        texts.push_back("Customer 42 " + l + "tang");
        for (const std::string &p : plain) {
            texts.push_back(p + l);
            texts.push_back(l + p);
        }
    }
    for (int i = 0; i < 6000; ++i) {
        std::string text;
        for (std::uint32_t k = random() % 24; k > 0; --k)
            text += random() % 3 ? latin[random() % latin.size()] : plain[random() % plain.size()];
        texts.push_back(std::move(text));
    }
    return texts;
}

struct LocaleCase {
    const char *locale;
    // ASCII characters the locale leaves to ICU (contractions of ASCII letters).
    const char *uncovered;
};

const LocaleCase LOCALES[] = {
    {"root", ""},       {"en_US", ""},     {"de_DE", ""},   {"fr_FR", ""},   {"sv_SE", ""},
    {"da_DK", "Aa"},    {"cs_CZ", "CHch"}, {"es_ES", ""},   {"ja_JP", ""},   {"fi_FI", ""},
    {"nb_NO", "Aa"},    {"pl_PL", ""},     {"tr_TR", ""},   {"zh_CN", ""},   {"ko_KR", ""},
    {"hu_HU", "CDGLNSTYZcdglnstyz"},
};

} // namespace

TEST(AsciiSortKeys, KeysAreIcusKeysByteForByte) {
    const std::vector<std::string> texts = texts_to_check(99);
    for (const LocaleCase &locale : LOCALES) {
        for (StringOrdering ordering : {StringOrdering::natural, StringOrdering::lexical}) {
            SCOPED_TRACE(std::string(locale.locale) + (ordering == StringOrdering::natural ? " natural" : " lexical"));
            UCollatorPtr collator = get_ucollator(locale.locale, ordering);
            std::unique_ptr<AsciiSortKeys> table = AsciiSortKeys::for_collator(collator.get());
            ASSERT_NE(table, nullptr);
            std::string uncovered;
            for (int c = 1; c < 128; ++c)
                if (!table->covers(static_cast<unsigned char>(c))) uncovered += static_cast<char>(c);
            EXPECT_EQ(uncovered, locale.uncovered);
            std::size_t checked = 0, checked_beyond_ascii = 0;
            for (const std::string &text : texts) {
                if (!table->covers(text)) continue;
                ++checked;
                if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
                    ++checked_beyond_ascii;
                ASSERT_EQ(table_key(*table, text), icu_key(collator.get(), text)) << "text \"" << text << "\"";
            }
            EXPECT_GT(checked, 2000u);
            // Latin-1 letters are keyed from the table too: in Western European locales at least
            // the umlauts, accents and sharp s.
            const std::string name = locale.locale;
            if (name == "root" || name == "en_US" || name == "de_DE" || name == "fr_FR" || name == "es_ES") {
                for (unsigned char c : {0xE4, 0xF6, 0xFC, 0xDF, 0xE9, 0xC9, 0xE7, 0xC4}) EXPECT_TRUE(table->covers(c)) << int(c);
            }
            EXPECT_GT(checked_beyond_ascii, 1000u);
        }
    }
}

TEST(AsciiSortKeys, KeysOrderTextsAsTheCollatorCompares) {
    // The collator's own comparison, independent of its keys, on random pairs.
    std::vector<std::string> texts = texts_to_check(5);
    std::mt19937 random(11);
    for (const char *locale : {"en_US", "de_DE", "sv_SE", "ja_JP", "da_DK"}) {
        UCollatorPtr collator = get_ucollator(locale, StringOrdering::natural);
        std::unique_ptr<AsciiSortKeys> table = AsciiSortKeys::for_collator(collator.get());
        ASSERT_NE(table, nullptr);
        for (int i = 0; i < 20000; ++i) {
            const std::string &a = texts[random() % texts.size()];
            const std::string &b = texts[random() % texts.size()];
            if (!table->covers(a) || !table->covers(b)) continue;
            UErrorCode status = U_ZERO_ERROR;
            const int expected = ucol_strcollUTF8(collator.get(), a.c_str(), -1, b.c_str(), -1, &status);
            const int got = table_key(*table, a).compare(table_key(*table, b));
            ASSERT_EQ((got > 0) - (got < 0), expected) << locale << ": \"" << a << "\" vs \"" << b << "\"";
        }
    }
}

TEST(AsciiSortKeys, TextsBeyondTheTableGoToIcu) {
    UCollatorPtr collator = get_ucollator("de_DE", StringOrdering::natural);
    std::unique_ptr<AsciiSortKeys> table = AsciiSortKeys::for_collator(collator.get());
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->covers("plain text 42"));
    EXPECT_TRUE(table->covers("S\xC3\xBC" "d \xC3\x89tang"));
    // Characters beyond U+00FF and malformed sequences (cut, bad trail, overlong) are ICU's.
    for (const char *text : {"S\xC5\x91" "d", "\xE2\x82\xAC", "a\xC3", "\xC3\x28", "\xC1\xBF", "\xC3\xBC\xBC", "\x80"})
        EXPECT_FALSE(table->covers(text)) << text;
    EXPECT_FALSE(table->covers(std::string(AsciiSortKeys::MAX_TEXT + 1, 'a')));
    EXPECT_TRUE(table->covers(std::string(AsciiSortKeys::MAX_TEXT, 'a')));
}

TEST(AsciiSortKeys, CollatorsWithOtherKeyLayoutsHaveNoTable) {
    // Shifted variable weights (Thai's default), a case level, backwards secondaries and
    // quaternary strength write keys this table does not.
    UCollatorPtr thai = get_ucollator("th_TH", StringOrdering::natural);
    EXPECT_EQ(AsciiSortKeys::for_collator(thai.get()), nullptr);
    const std::pair<UColAttribute, UColAttributeValue> settings[] = {
        {UCOL_CASE_LEVEL, UCOL_ON},
        {UCOL_FRENCH_COLLATION, UCOL_ON},
        {UCOL_STRENGTH, UCOL_QUATERNARY},
        {UCOL_STRENGTH, UCOL_PRIMARY},
        {UCOL_ALTERNATE_HANDLING, UCOL_SHIFTED},
    };
    for (const auto &[attribute, value] : settings) {
        UCollatorPtr collator = get_ucollator("en_US", StringOrdering::lexical);
        UErrorCode status = U_ZERO_ERROR;
        ucol_setAttribute(collator.get(), attribute, value, &status);
        ASSERT_TRUE(U_SUCCESS(status));
        EXPECT_EQ(AsciiSortKeys::for_collator(collator.get()), nullptr) << attribute;
    }
}

TEST(AsciiSortKeys, CaseFirstSettingsKeepIcusKeys) {
    const std::vector<std::string> texts = texts_to_check(3);
    for (UColAttributeValue value : {UCOL_UPPER_FIRST, UCOL_LOWER_FIRST}) {
        UCollatorPtr collator = get_ucollator("en_US", StringOrdering::natural);
        UErrorCode status = U_ZERO_ERROR;
        ucol_setAttribute(collator.get(), UCOL_CASE_FIRST, value, &status);
        ASSERT_TRUE(U_SUCCESS(status));
        std::unique_ptr<AsciiSortKeys> table = AsciiSortKeys::for_collator(collator.get());
        ASSERT_NE(table, nullptr);
        for (const std::string &text : texts) {
            if (!table->covers(text)) continue;
            ASSERT_EQ(table_key(*table, text), icu_key(collator.get(), text)) << text;
        }
    }
}
