// Run-time string functions: case, padding, trimming, positions in UTF-16 units (against Python),
// splitting, phonetic codes, edit distances (against a Python reference), digests and collation.
#include "tests/expression_semantics/runtime/runtime_test_support.hpp"

#include "expression_semantics/runtime/phonetic_codes.hpp"
#include "expression_semantics/runtime/string_functions.hpp"

#include <clocale>
#include <cstdlib>

using namespace runtime_test;

namespace {

std::string hex_of(const std::string &text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

const std::string EMOJI = "\xF0\x9F\x98\x80";         // U+1F600, two UTF-16 units
const std::string E_ACUTE = "\xC3\xA9";               // é
const std::string NBSP = "\xC2\xA0";                  // no-break space
const std::string CJK = "\xE4\xB8\xAD\xE6\x96\x87";   // two characters of one unit each

} // namespace

TEST(StringCase, LowerUpperCapitalize) {
    StringAllocations r;
    EXPECT_EQ(text_of(lower(&r, "ABC \xC3\x84")), "abc \xC3\xA4");
    EXPECT_EQ(text_of(upper(&r, "stra\xC3\x9F" "e")), "STRASSE"); // full mapping: one letter becomes two
    EXPECT_EQ(text_of(capitalize(&r, "hello wORLD-wide")), "Hello World-Wide");
    EXPECT_EQ(text_of(upper(&r, "")), "<NULL>");
    EXPECT_EQ(text_of(upper(&r, nullptr)), "<NULL>");
}

TEST(StringPadding, LeftAndRight) {
    StringAllocations r;
    EXPECT_EQ(text_of(lpad(&r, "x", 6, "ab")), "bababx");
    EXPECT_EQ(text_of(rpad(&r, "x", 6, "abc")), "xabcab");
    EXPECT_EQ(text_of(rpad(&r, "x", 7, "ab")), "xababab");
    EXPECT_EQ(text_of(lpad(&r, "x", 4, nullptr)), "   x");
    EXPECT_EQ(text_of(rpad(&r, "x", 3, "")), "x  ");
    EXPECT_EQ(text_of(lpad(&r, "abc", 2, "z")), "abc"); // never cut
    EXPECT_EQ(text_of(lpad(&r, "x", -1, "z")), "<UNKNOWN>");
    EXPECT_EQ(text_of(rpad(&r, "x", -1, "z")), "<UNKNOWN>");
    EXPECT_EQ(text_of(lpad(&r, nullptr, 3, "-")), "---");
    EXPECT_EQ(text_of(lpad(&r, "", 0, "-")), "<NULL>");
    EXPECT_EQ(text_of(lpad(&r, EMOJI.c_str(), 3, "*")), "*" + EMOJI); // the emoji is two units
}

TEST(StringTrim, WhiteSpaceAndSets) {
    StringAllocations r;
    EXPECT_EQ(text_of(trim(&r, " \t ab c \n", nullptr)), "ab c");
    EXPECT_EQ(text_of(trim(&r, (NBSP + "ab").c_str(), nullptr)), NBSP + "ab"); // no-break space stays
    EXPECT_EQ(text_of(rtrim(&r, ("ab" + NBSP).c_str(), "")), "ab" + NBSP);
    EXPECT_EQ(text_of(rtrim(&r, "ab \t", nullptr)), "ab");
    EXPECT_EQ(text_of(trim(&r, "xxaxbxx", "x")), "axb");
    EXPECT_EQ(text_of(ltrim(&r, "yxxabx", "xy")), "abx");
    EXPECT_EQ(text_of(rtrim(&r, "yxxabxy", "xy")), "yxxab");
    EXPECT_EQ(text_of(trim(&r, "xxx", "x")), "<NULL>");
    EXPECT_EQ(text_of(trim(&r, "\xE2\x80\x83" "a\xE2\x80\xA8", nullptr)), "a"); // em space, line separator
}

TEST(StringEdits, TranslateReplaceReverseMapFilenameChr) {
    StringAllocations r;
    EXPECT_EQ(text_of(translate(&r, "abc", "abc", "x")), "xbc");
    EXPECT_EQ(text_of(translate(&r, "abcab", "ab", "ba")), "bacba");
    EXPECT_EQ(text_of(translate(&r, "aab", "aa", "xy")), "xxb"); // the first mapping of a unit wins
    EXPECT_EQ(text_of(translate(&r, "abc", nullptr, "x")), "abc");
    EXPECT_EQ(text_of(replace(&r, "abcabc", "bc", "X")), "aXaX");
    EXPECT_EQ(text_of(replace(&r, "aaa", "aa", "b")), "ba");
    EXPECT_EQ(text_of(replace(&r, "abc", "", "X")), "<NULL>");
    EXPECT_EQ(text_of(replace(&r, "abc", "abc", nullptr)), "<NULL>");
    EXPECT_EQ(text_of(reverse(&r, ("a" + EMOJI + "b").c_str())), "b" + EMOJI + "a");
    EXPECT_EQ(text_of(map_filename(&r, "a/b:c")), "a_b_c");
    EXPECT_EQ(text_of(map_filename(&r, "a b/c.txt")), "a_b_c.txt");
    EXPECT_EQ(text_of(map_filename(&r, "x~y-z")), "x~y-z");
    EXPECT_EQ(text_of(map_filename(&r, (E_ACUTE + CJK + EMOJI).c_str())), E_ACUTE + CJK + "__");
    EXPECT_EQ(text_of(chr(&r, static_cast<std::int8_t>(128))), "\xE2\x82\xAC");
    EXPECT_EQ(text_of(chr(&r, static_cast<std::int8_t>(133))), "\xE2\x80\xA6");
    EXPECT_EQ(text_of(chr(&r, static_cast<std::int8_t>(153))), "\xE2\x84\xA2");
    EXPECT_EQ(text_of(chr(&r, static_cast<std::int8_t>(0xE9))), E_ACUTE);
    EXPECT_EQ(text_of(chr(&r, 65)), "A");
    EXPECT_EQ(text_of(chr(&r, 0)), "<NULL>");
}

TEST(StringPositions, Utf16UnitsAgainstPython) {
    const std::pair<std::string, std::string> cases[] = {
        {"abcabc", "c"},           {EMOJI, EMOJI},
        {"a" + EMOJI + "bc" + EMOJI + "c", "c"},
        {E_ACUTE + CJK + "x" + CJK, CJK},
        {EMOJI + EMOJI + "z", "z"}, {"plain", "none"}};
    std::string arguments = "positions";
    for (const auto &[text, part] : cases) arguments += " " + hex_of(text) + "," + hex_of(part);
    const auto rows = oracle_rows(arguments);
    ASSERT_EQ(rows.size(), std::size(cases));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto &[text, part] = cases[i];
        EXPECT_EQ(string_length(text.c_str()), rows[i][0]) << i;
        EXPECT_EQ(index_of(text.c_str(), part.c_str()), rows[i][1]) << i;
        EXPECT_EQ(rindex_of(text.c_str(), part.c_str()), rows[i][2]) << i;
    }
    EXPECT_EQ(string_length(EMOJI.c_str()), 2);
    EXPECT_EQ(index_of("abcabc", "c"), 3);
    EXPECT_EQ(rindex_of("abcabc", "c"), 6);
    EXPECT_EQ(index_of("", "c"), 0);
    EXPECT_EQ(index_of("abc", nullptr), 0);
    EXPECT_EQ(string_length(nullptr), 0);
}

TEST(StringSubstr, StartsAndLengths) {
    StringAllocations r;
    const struct {
        const char *text;
        std::int32_t start, length;
        const char *expected;
    } cases[] = {{"abc", 2, -1, "bc"},      {"abc", 0, 2, "ab"},       {"abc", 5, -1, "<NULL>"},
                 {"abcdef", 2, -1, "bcdef"}, {"abcdef", 0, -1, "abcdef"}, {"abcdef", 5, 10, "ef"},
                 {"abcdef", 2, -2, "<NULL>"}, {"abcdef", -3, 5, "abcde"},     {"abcdef", 7, 1, "<NULL>"},
                 {"abcdef", -2147483647 - 1, -1, "abcdef"}, {"abcdef", 2147483647, 5, "<NULL>"}};
    for (const auto &c : cases)
        EXPECT_EQ(text_of(substr(&r, c.text, c.start, c.length)), c.expected) << c.text << " " << c.start << " " << c.length;
    // An index before the start counts from 0 (the length is not shortened).
    // Positions count UTF-16 units: the emoji's two units can be cut apart only as a pair here.
    EXPECT_EQ(text_of(substr(&r, ("a" + EMOJI + "b").c_str(), 2, 2)), EMOJI);
}

TEST(StringSplit, TokenCountScanAndScanChar) {
    TestEnv t;
    StringAllocations r;
    EXPECT_EQ(token_count("a,,b", ","), 3);
    EXPECT_EQ(token_count("a b", nullptr), 2);
    EXPECT_EQ(token_count(nullptr, ","), 0);
    EXPECT_EQ(token_count(",", ","), 2);
    auto scan_of = [&](const char *text, std::int32_t index, const char *delimiters) {
        return text_of(scan(t.logger(), &r, text, index, delimiters, nullptr));
    };
    EXPECT_EQ(scan_of("a,,b", 1, ","), "a");
    EXPECT_EQ(scan_of("a,,b", 3, ","), "b");
    // An empty piece is null on the byte path and on the split path alike.
    EXPECT_EQ(scan_of("a,,b", 2, ","), "<NULL>");
    EXPECT_EQ(scan_of("a,,b", -2, ","), "<NULL>");
    EXPECT_EQ(scan_of("a,,b", -1, ","), "b");
    EXPECT_EQ(scan_of("a,,b", -3, ","), "a");
    EXPECT_EQ(scan_of("a,,b", 4, ","), "<NULL>");
    EXPECT_EQ(scan_of("a,,b", -4, ","), "<NULL>");
    EXPECT_EQ(scan_of("a,,b", 0, ","), "<NULL>");
    EXPECT_EQ(scan_of("one two", 2, nullptr), "two");
    EXPECT_EQ(scan_of(nullptr, 1, ","), "<NULL>");
    const std::string text = "x" + CJK + "y" + CJK + "z";
    EXPECT_EQ(scan_of(text.c_str(), 2, CJK.c_str()), "<NULL>"); // non-ASCII delimiters: the split path
    EXPECT_EQ(scan_of(text.c_str(), 3, CJK.c_str()), "y");
    EXPECT_EQ(scan_of(text.c_str(), -1, CJK.c_str()), "z");
    EXPECT_TRUE(t.errors().empty());
    auto scan_char_of = [&](const char *text, std::int32_t index, char delimiter) {
        return text_of(scan_char(nullptr, &r, text, index, delimiter, nullptr));
    };
    EXPECT_EQ(scan_char_of("a;;b", 1, ';'), "a");
    EXPECT_EQ(scan_char_of("a;;b", 2, ';'), "<NULL>");
    EXPECT_EQ(scan_char_of("a;;b", -1, ';'), "b");
    EXPECT_EQ(scan_char_of("a;;b", -2, ';'), "<NULL>");
    EXPECT_EQ(scan_char_of("a;;b", -3, ';'), "a");
    EXPECT_EQ(scan_char_of("a;;b", -4, ';'), "<NULL>");
    EXPECT_EQ(scan_char_of("a;;b", 0, ';'), "<NULL>");
    EXPECT_EQ(scan_char_of("a;;b", 9, ';'), "<NULL>");
    // The byte scan itself lists empty pieces as empty texts.
    EXPECT_EQ(text_of(nth_token_ascii(&r, "a,,b", 2, ",")), "");
    EXPECT_EQ(text_of(nth_token_ascii(&r, "a,,b", 5, ",")), "<NULL>");
}

TEST(DoubleMetaphone, CodesOfTheEncoder) {
    const struct {
        const char *text, *primary, *alternate;
    } cases[] = {
        {"", "", ""},           {"  12 -- ", "", ""},        {"Smith", "SM0", "XMT"},
        {"Schmidt", "XMT", "SMT"}, {"Thompson", "TMPSN", "TMPSN"}, {"Xavier", "SF", "SFR"},
        {"Michael", "MKL", "MXL"}, {"caesar", "SSR", "SSR"},  {"accident", "AKSTNT", "AKSTNT"},
        {"ach", "AX", "AK"},     {"ch", "X", "X"},            {"bach", "PK", "PK"},
        {"Witz", "ATS", "FTS"},  {"Wicz", "AKS", "FKTS"},     {"Filipowicz", "FLPTS", "FLPFX"},
        {"fa\xC3\xA7" "ade", "FST", "FST"}, {"ni\xC3\xB1o", "NN", "NN"}, {"\xC3\xA9", "", ""},
        {"Jose", "HS", "HS"},    {"San Jacinto", "SNHSNT", "SNHSNT"}, {"Rogier", "RJ", "RJR"},
        {"Gallegos", "KLKS", "KKS"}, {"tagliaro", "TKLR", "TLR"}, {"Wasserman", "ASRMN", "FSRMN"},
        {"Arnow", "ARN", "ARNF"},
    };
    for (const auto &c : cases) {
        const auto [primary, alternate] = double_metaphone(c.text);
        EXPECT_EQ(primary, c.primary) << c.text;
        EXPECT_EQ(alternate, c.alternate) << c.text;
    }
    StringAllocations r;
    EXPECT_EQ(text_of(dmetaphone_primary(&r, "Thompson")), "TMPSN");
    EXPECT_EQ(text_of(dmetaphone_alternate(&r, "Smith")), "XMT");
    EXPECT_EQ(text_of(dmetaphone_primary(&r, "123")), "<NULL>"); // an empty code is null
    EXPECT_EQ(text_of(dmetaphone_primary(&r, nullptr)), "<NULL>");
    EXPECT_EQ(dmetaphone_match("Smith", "Schmidt"), 1); // XMT is a code of both
    EXPECT_EQ(dmetaphone_match("Smith", "Jones"), 0);
    EXPECT_EQ(dmetaphone_match("123", "!!"), 1); // two empty codes
    EXPECT_EQ(dmetaphone_match(nullptr, ""), 1);
    EXPECT_EQ(dmetaphone_match(nullptr, "a"), 0);
}

TEST(Soundex, CodesInTheCLocale) {
    ASSERT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
    const std::pair<const char *, const char *> cases[] = {
        {"", ""},          {"123", ""},       {"  abc", "A120"},   {"Robert", "R163"},  {"Rupert", "R163"},
        {"Tymczak", "T522"}, {"Pfister", "P236"}, {"Jackson", "J250"}, {"Lee", "L000"},   {"Ashcraft", "A226"},
        {"Honeyman", "H555"}, {"A1b", "A000"},  {"A-b", "A100"},     {"Washington-Irving", "W252"}};
    for (const auto &[text, code] : cases) {
        char *result = soundex_code(text);
        EXPECT_STREQ(result, code) << text;
        std::free(result);
    }
    StringAllocations r;
    EXPECT_EQ(text_of(soundex(&r, "Ashcraft")), "A226");
    EXPECT_EQ(text_of(soundex(&r, "42")), "<NULL>");
    EXPECT_EQ(text_of(soundex(&r, nullptr)), "<NULL>");
}

TEST(EditDistances, AgainstAPythonReference) {
    const std::pair<std::string, std::string> pairs[] = {
        {"kitten", "sitting"}, {"ab", "ba"},         {"a", "b"},           {"abc", "abc"},
        {"abc", "xyz"},        {"ca", "abc"},        {"abcdef", "badcfe"}, {"flaw", "lawn"},
        {"a" + EMOJI, "a"},    {EMOJI, E_ACUTE},     {CJK + "ab", "ba" + CJK}, {"Saturday", "Sunday"},
        {"sitting", "kitten"}};
    std::string arguments = "distances";
    for (const auto &[a, b] : pairs) arguments += " " + hex_of(a) + "," + hex_of(b);
    const auto rows = oracle_rows(arguments);
    ASSERT_EQ(rows.size(), std::size(pairs));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(levenshtein(pairs[i].first.c_str(), pairs[i].second.c_str()), rows[i][0]) << i;
        EXPECT_EQ(damerau(pairs[i].first.c_str(), pairs[i].second.c_str()), rows[i][1]) << i;
    }
    EXPECT_EQ(levenshtein("kitten", "sitting"), 3);
    EXPECT_EQ(levenshtein("ab", "ba"), 2);
    EXPECT_EQ(damerau("ab", "ba"), 1);
    EXPECT_EQ(damerau("ca", "abc"), 3); // optimal string alignment: no second edit of a moved unit
    EXPECT_EQ(levenshtein(nullptr, EMOJI.c_str()), 2);
    EXPECT_EQ(levenshtein("abc", ""), 3);
    EXPECT_EQ(damerau("", ""), 0);
    std::vector<std::int32_t> buffer;
    const char16_t a[] = u"a";
    EXPECT_EQ(levenshtein_distance(a, a + 1, nullptr, 0, buffer), 1u);
}

TEST(Blake2, Base64DigestAgainstPython) {
    const std::string texts[] = {"", "abc", E_ACUTE + EMOJI, std::string(1000, 'q')};
    std::string arguments = "blake2";
    for (const std::string &t : texts) arguments += " " + (t.empty() ? std::string("\"\"") : hex_of(t));
    const auto lines = oracle_lines(arguments);
    ASSERT_EQ(lines.size(), std::size(texts));
    StringAllocations r;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string got = text_of(blake2_base64(&r, texts[i].c_str()));
        EXPECT_EQ(got, lines[i]) << i;
        EXPECT_EQ(got.size(), 88u);
        EXPECT_EQ(got.substr(86), "==");
    }
    EXPECT_EQ(text_of(blake2_base64(&r, nullptr)), lines[0]);
    EXPECT_EQ(base64_encode("f", 1), "Zg==");
    EXPECT_EQ(base64_encode("fo", 2), "Zm8=");
    EXPECT_EQ(base64_encode("foobar", 6), "Zm9vYmFy");
}

TEST(CollatedCompare, NullsCollationThenBytes) {
    TestEnv t;
    EXPECT_EQ(string_compare_collated(nullptr, nullptr, &t.env), 0);
    EXPECT_EQ(string_compare_collated(nullptr, "a", &t.env), -1);
    EXPECT_EQ(string_compare_collated("a", nullptr, &t.env), 1);
    EXPECT_EQ(string_compare_collated("a", "B", &t.env), -1); // collation, not bytes
    EXPECT_EQ(string_compare_collated("B", "a", &t.env), 1);
    EXPECT_EQ(string_compare_collated("file2", "file10", &t.env), -1); // digits by value
    EXPECT_EQ(string_compare_collated("abc", "abc", &t.env), 0);
    // Texts the collation finds equal are ordered by their bytes: "e" + combining acute (0x65 ...)
    // against the precomposed é (0xC3 ...).
    const std::string decomposed = "e\xCC\x81", composed = E_ACUTE;
    EXPECT_EQ(string_compare_collated(decomposed.c_str(), composed.c_str(), &t.env), -1);
    EXPECT_EQ(string_compare_collated(composed.c_str(), decomposed.c_str(), &t.env), 1);
}
