#include "common/unicode.hpp"

#include "common/vantrel_error.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include <unistd.h>

using namespace Vantrel;

namespace {

int collate(const std::shared_ptr<const icu::Collator> &collator, const std::string &a, const std::string &b) {
    UErrorCode err = U_ZERO_ERROR;
    const UCollationResult r = collator->compareUTF8(a, b, err);
    EXPECT_TRUE(U_SUCCESS(err));
    return r;
}

} // namespace

TEST(Collators, AreCachedPerLocaleAndOrdering) {
    const auto natural = get_collator("de_DE", StringOrdering::natural);
    EXPECT_EQ(get_collator("de_DE", StringOrdering::natural), natural);
    EXPECT_NE(get_collator("de_DE", StringOrdering::lexical), natural);
    EXPECT_EQ(get_collator("de_DE", StringOrdering::natural), natural); // after the swap, still the same
    EXPECT_EQ(get_collator("en_US_POSIX", StringOrdering::lexical), get_collator("en_US", StringOrdering::lexical));
    EXPECT_EQ(get_collator("", StringOrdering::natural), get_collator(default_locale_name(), StringOrdering::natural));
}

TEST(Collators, EmptyLocaleFollowsIcusDefault) {
    const icu::Locale saved = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US_POSIX"), status);
    EXPECT_EQ(default_locale_name(), "en_US");
    EXPECT_EQ(get_collator("", StringOrdering::lexical), get_collator("en_US", StringOrdering::lexical));
    icu::Locale::setDefault(icu::Locale("sv_SE"), status);
    EXPECT_EQ(get_collator("", StringOrdering::lexical), get_collator("sv_SE", StringOrdering::lexical));
    icu::Locale::setDefault(saved, status);
}

TEST(Collators, NaturalAndLexicalOrdering) {
    const auto natural = get_collator("en_US", StringOrdering::natural);
    const auto lexical = get_collator("en_US", StringOrdering::lexical);
    EXPECT_EQ(collate(natural, "col2", "col10"), UCOL_LESS);
    EXPECT_EQ(collate(lexical, "col2", "col10"), UCOL_GREATER);
    // The locale's own tailoring stays in force behind the quotation-mark rule.
    const auto swedish = get_collator("sv_SE", StringOrdering::lexical);
    EXPECT_EQ(collate(swedish, "z", "\xC3\xA4"), UCOL_LESS);      // ä after z in Swedish
    EXPECT_EQ(collate(lexical, "z", "\xC3\xA4"), UCOL_GREATER);   // but not in English
}

TEST(Collators, QuotationMarksSortTogetherDirectlyAfterTheApostrophe) {
    const auto collator = get_collator("en_US", StringOrdering::lexical);
    // The order of the rule: ' ‘ ’ " “ ” „ ״
    const std::vector<std::string> marks = {"'", "\xE2\x80\x98", "\xE2\x80\x99", "\"", "\xE2\x80\x9C",
                                            "\xE2\x80\x9D", "\xE2\x80\x9E", "\xD7\xB4"};
    for (std::size_t i = 0; i + 1 < marks.size(); ++i)
        EXPECT_EQ(collate(collator, marks[i], marks[i + 1]), UCOL_LESS) << i;
    // No other ASCII punctuation falls inside the run.
    for (char c : std::string("!#$%&()*+,-./:;<=>?@[\\]^_`{|}~")) {
        const std::string other(1, c);
        const bool before = collate(collator, other, marks.front()) == UCOL_LESS;
        const bool after = collate(collator, other, marks.back()) == UCOL_GREATER;
        EXPECT_TRUE(before || after) << other;
    }
    // The Unicode default order without the rule puts other marks between them.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> plain(icu::Collator::createInstance(icu::Locale("en_US"), status));
    EXPECT_EQ(plain->compare(icu::UnicodeString(u"\u201A"), icu::UnicodeString(u"\""), status), UCOL_LESS);
    EXPECT_EQ(collate(collator, "\xE2\x80\x9A", "\""), UCOL_GREATER); // ‚ now after the whole run
}

TEST(Collators, RulesBeginWithTheQuotationMarkRule) {
    const icu::UnicodeString rules = get_collator_rules("en_US");
    EXPECT_TRUE(rules.startsWith(icu::UnicodeString(u"&''<\u2018<\u2019<\\\"<\u201C<\u201D<\u201E<\u05F4")));
    EXPECT_EQ(rules.length(), 18);
    const icu::UnicodeString swedish = get_collator_rules("sv_SE");
    EXPECT_GT(swedish.length(), 18);
}

TEST(Collators, UnknownLocaleCannotMakeACollator) {
    // A name ICU cannot parse into a locale is refused with the locale named.
    const std::string bogus(200, 'x');
    try {
        get_collator_rules(bogus.c_str());
        FAIL() << "no error";
    } catch (const VantrelError &e) {
        EXPECT_EQ(std::string(e.what()), "Could not create collator for locale \"" + bogus + "\"");
    }
}

TEST(Collators, CApiCollatorsAreNewEachTimeAndOrderLikeTheCachedOnes) {
    UCollatorPtr natural = get_ucollator("en_US", StringOrdering::natural);
    UCollatorPtr natural2 = get_ucollator("en_US", StringOrdering::natural);
    EXPECT_NE(natural.get(), natural2.get());
    UCollatorPtr lexical = get_ucollator("en_US", static_cast<StringOrdering>(7)); // any other value is lexical
    UErrorCode status = U_ZERO_ERROR;
    EXPECT_EQ(ucol_strcollUTF8(natural.get(), "col2", -1, "col10", -1, &status), UCOL_LESS);
    EXPECT_EQ(ucol_strcollUTF8(lexical.get(), "col2", -1, "col10", -1, &status), UCOL_GREATER);
    EXPECT_EQ(ucol_strcollUTF8(natural.get(), "\xE2\x80\x9D", -1, "\xE2\x80\x9E", -1, &status), UCOL_LESS);
    EXPECT_THROW(get_collator("en_US", static_cast<StringOrdering>(7)), AssertionFailureError);
}

TEST(CodePoints, ReadsTheCodePointAtOrBeforeAnOffset) {
    struct Case { std::string text; std::size_t offset; std::int32_t code_point; std::string bytes; };
    const Case cases[] = {
        {"a\xC3\xA9z", 2, 0xE9, "\xC3\xA9"},          // second byte of é
        {"a\xC3\xA9z", 1, 0xE9, "\xC3\xA9"},
        {"a\xC3\xA9z", 3, 'z', "z"},
        {"\xF0\x9F\x98\x80", 3, 0x1F600, "\xF0\x9F\x98\x80"}, // last byte of a four-byte sequence
        {"a\x80", 1, 'a', "a"},                        // a stray continuation byte after a letter
        {"\x80\x80\x80\x80\x80", 4, -1, ""},
        {"\xC0\x80", 1, -1, ""},                       // overlong
        {"\xED\xA0\x80", 2, -1, ""},                   // surrogate
        {"\xF4\x90\x80\x80", 0, -1, ""},               // above U+10FFFF
        {"\xE2\x82", 1, -1, ""},                       // runs past the end
    };
    for (const Case &c : cases) {
        std::string_view bytes = "unset";
        EXPECT_EQ(get_utf8_codepoint(c.text, c.offset, &bytes), c.code_point) << c.text << " @" << c.offset;
        if (c.code_point >= 0) {
            EXPECT_EQ(bytes, c.bytes);
        }
    }
    try {
        get_utf8_codepoint("ab", 2);
        FAIL() << "no error";
    } catch (const AssertionFailureError &e) {
        EXPECT_STREQ(e.what(), "[internal error] Assertion failed: offset < str.size()");
    }
}

TEST(CodePoints, Descriptions) {
    struct Case { std::string text; std::size_t offset; const char *description; };
    const Case cases[] = {
        {"A", 0, "A: LATIN CAPITAL LETTER A"},
        {" ", 0, "SPACE"},
        {"\xC3\xA9", 1, "\xC3\xA9: LATIN SMALL LETTER E WITH ACUTE"},
        {"\xE2\x80\xA8", 0, "LINE SEPARATOR"},
        {"\t", 0, ""}, // a control character has no modern name
        {"\xFF", 0, "INVALID UTF-8"},
    };
    for (const Case &c : cases) EXPECT_EQ(describe_code_point(c.text, c.offset), c.description) << c.text;
}

TEST(Utf8Checks, PlainAsciiAndWellFormedness) {
    struct Case { std::string bytes; bool ascii; bool valid; };
    const Case cases[] = {
        {"", true, true},
        {"plain text", true, true},
        {std::string("a\0b", 3), false, true},                 // zero is a character
        {std::string("a\0\xFF", 3), false, false},             // what follows a zero is checked too
        {std::string("\xC3\xA9\0\xC3", 4), false, false},
        {"\xC3", false, false},
        {"\xC3\xA9", false, true},
        {"\x7F", true, true},
        {"\xC0\xAF", false, false},
        {"\xED\xA0\x80", false, false},
        {"\xEF\xBF\xBD", false, true},                          // U+FFFD itself is fine
        {"\xF4\x8F\xBF\xBF", false, true},
        {"\xF4\x90\x80\x80", false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(is_plain_ascii(c.bytes.data(), c.bytes.size()), c.ascii) << c.bytes;
        EXPECT_EQ(is_valid_utf8(c.bytes.data(), c.bytes.size()), c.valid) << c.bytes;
        const bool has_zero = c.bytes.find('\0') != std::string::npos;
        EXPECT_EQ(is_valid_utf8_without_zero(c.bytes.data(), c.bytes.size()), c.valid && !has_zero) << c.bytes;
    }
}

// The checks go eight bytes at a time through plain ASCII: a zero, a high byte or a broken
// sequence anywhere, inside a word or across the border of two, is still found.
TEST(Utf8Checks, WordAtATimeAgreesWithByteByByte) {
    auto plain_ascii = [](const std::string &s) {
        for (unsigned char c : s)
            if (c == 0 || c > 127) return false;
        return true;
    };
    const std::string odd[] = {std::string(1, '\0'), "\x80", "\xFF", "\x7F", "\xC3\xA9", "\xC3", "\xE2\x82\xAC",
                               "\xED\xA0\x80", "\xF0\x9F\x98\x80", "\xF4\x90\x80\x80", std::string("\xC3\0", 2)};
    int checked = 0;
    for (std::size_t length = 0; length <= 24; ++length) {
        for (std::size_t at = 0; at <= length; ++at) {
            for (const std::string &piece : odd) {
                std::string s(length, 'a');
                s.insert(at, piece);
                const bool has_zero = s.find('\0') != std::string::npos;
                EXPECT_EQ(is_plain_ascii(s.data(), s.size()), plain_ascii(s)) << length << " " << at;
                EXPECT_EQ(is_valid_utf8_without_zero(s.data(), s.size()), is_valid_utf8(s.data(), s.size()) && !has_zero)
                    << length << " " << at;
                ++checked;
            }
        }
        const std::string plain(length, 'q');
        EXPECT_TRUE(is_plain_ascii(plain.data(), plain.size()));
        EXPECT_TRUE(is_valid_utf8_without_zero(plain.data(), plain.size()));
    }
    EXPECT_GT(checked, 3000);
    // Bytes just outside the view are never read: a check of a prefix ignores what follows.
    const std::string text = std::string(16, 'a') + '\0';
    EXPECT_TRUE(is_valid_utf8_without_zero(text.data(), 16));
    EXPECT_FALSE(is_valid_utf8_without_zero(text.data(), 17));
}

TEST(Utf8Checks, AgreeWithPythonsStrictDecoder) {
    // Random short byte strings, biased towards the bytes that matter for UTF-8.
    std::mt19937 random(12345);
    const unsigned char interesting[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                                         0xDF, 0xE0, 0xED, 0xEE, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    std::vector<std::string> samples;
    for (int i = 0; i < 3000; ++i) {
        std::string s;
        const int length = random() % 7;
        for (int j = 0; j < length; ++j)
            s.push_back(static_cast<char>(random() % 3 ? interesting[random() % sizeof interesting] : random() % 256));
        samples.push_back(s);
    }
    const auto dir = std::filesystem::temp_directory_path() / ("vantrel-utf8-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    {
        std::ofstream data(dir / "samples.txt");
        for (const std::string &s : samples) {
            for (unsigned char c : s) data << std::hex << (c >> 4) << (c & 15);
            data << '\n';
        }
        std::ofstream(dir / "oracle.py") << "import sys\n"
                                            "for line in open(sys.argv[1]):\n"
                                            "    b = bytes.fromhex(line.strip())\n"
                                            "    try:\n"
                                            "        b.decode('utf-8', 'strict'); print(1)\n"
                                            "    except UnicodeDecodeError:\n"
                                            "        print(0)\n";
    }
    const char *python = std::getenv("PYTHON3");
    const std::string command = std::string(python ? python : "python3") + " " + (dir / "oracle.py").string() + " " +
                                (dir / "samples.txt").string();
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string verdicts;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) verdicts.append(buffer, n);
    pclose(pipe);
    std::filesystem::remove_all(dir);
    ASSERT_EQ(verdicts.size(), samples.size() * 2);
    int valid = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const bool expected = verdicts[2 * i] == '1';
        valid += expected;
        EXPECT_EQ(is_valid_utf8(samples[i].data(), samples[i].size()), expected) << i;
    }
    EXPECT_GT(valid, 300); // the sample holds both kinds
}

TEST(Utf16, ConversionsRoundTripAndReplaceMalformedInput) {
    EXPECT_EQ(utf8_to_utf16(""), u"");
    EXPECT_EQ(utf16_to_utf8(u""), "");
    const std::string text = "R\xC3\xA9gion \xE2\x82\xAC \xF0\x9F\x98\x80";
    const std::u16string wide = utf8_to_utf16(text);
    EXPECT_EQ(wide, u"R\u00E9gion \u20AC \U0001F600");
    EXPECT_EQ(utf16_to_utf8(wide), text);
    EXPECT_EQ(utf8_to_utf16("a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(utf16_to_utf8(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(utf8_to_utf16(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
}
