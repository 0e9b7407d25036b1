// Interval words, time texts, number parsing, regular expressions and elapsed times.
#include "tests/expression_semantics/runtime/runtime_test_support.hpp"

#include "expression_semantics/runtime/parsing_functions.hpp"

#include <cmath>
#include <stdexcept>

using namespace runtime_test;

namespace {

std::string hex_of(const std::string &text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out.empty() ? "-" : out;
}

} // namespace

TEST(IntervalWords, CodesAndPeriodTypes) {
    const std::pair<const char *, int> words[] = {
        {"year", 1}, {"half", 2}, {"tertile", 3}, {"quarter", 4},  {"month", 5},  {"week", 6},
        {"day", 7},  {"year_day", 8}, {"hour", 9}, {"minute", 10}, {"second", 11}, {"Quarter", 0},
        {"", 0},     {"years", 0}, {"yea", 0},   {"year-month", 0}, {"secondS", 0}};
    for (const auto &[word, code] : words) EXPECT_EQ(interval_code(word), code) << word;
    for (int code = 1; code <= 6; ++code) EXPECT_EQ(interval_period_index(code), code - 1);
    for (int code : {0, 7, 11, -1}) {
        try {
            interval_period_index(code);
            FAIL() << code;
        } catch (const std::invalid_argument &error) {
            EXPECT_STREQ(error.what(), "Invalid interval");
        }
    }
}

TEST(TimeTexts, HmsAndPatterns) {
    EXPECT_EQ(hms_text(5, 4, 3), "5:04:03");
    EXPECT_EQ(hms_text(100, 0, 0), "100:00:00");
    EXPECT_EQ(format_hms(1, 2, 3, "HH:MM:SS"), "01:02:03");
    EXPECT_EQ(format_hms(1, 2, 3, "M:SS"), "62:03");
    EXPECT_EQ(format_hms(-1, 2, 3, "H:MM"), "-1:02");
    EXPECT_EQ(format_hms(1, 2, 3, "hh.mm.ss"), "01.02.03");
    EXPECT_EQ(format_hms(0, 0, 75, "S"), "75");
    EXPECT_EQ(format_hms(1, 0, 5, "SS"), "3605"); // hours and minutes both carried into seconds
    EXPECT_EQ(format_hms(12, 34, 56, "H h"), "12 h"); // only the first placeholder is filled
    EXPECT_EQ(format_hms(3, 0, 0, "--:--"), "--:--");
}

TEST(ParseInteger, DecimalTextsAndSentinels) {
    const std::pair<const char *, std::int64_t> cases[] = {
        {"12", 12},
        {"12x", INTEGER_UNKNOWN},
        {" 7", 7},
        {"7 ", INTEGER_UNKNOWN},
        {"-42", -42},
        {"+3", 3},
        {"", INTEGER_NULL},
        {"-", INTEGER_UNKNOWN},
        {"9223372036854775807", 9223372036854775807LL},
        // Beyond 64 bits, and the words of the two sentinels, name no integer value.
        {"9223372036854775808", INTEGER_UNKNOWN},
        {"-9223372036854775809", INTEGER_UNKNOWN},
        {"-9223372036854775807", INTEGER_UNKNOWN},
        {"-9223372036854775808", INTEGER_UNKNOWN},
        {"-9223372036854775806", -9223372036854775806LL},
    };
    for (const auto &[text, value] : cases) EXPECT_EQ(parse_integer(text), value) << text;
    EXPECT_EQ(parse_integer(nullptr), INTEGER_NULL);
}

TEST(ParseFixed100, ContractCases) {
    const std::pair<const char *, std::int64_t> cases[] = {
        {"12", 1200}, {"12.", 1200}, {"12.5", 1250}, {"12.34", 1234}, {"1.234", INTEGER_UNKNOWN},
        {"-.5", -50}, {"5", 500},    {".", INTEGER_UNKNOWN}, {"", INTEGER_NULL}, {"1.2.3", INTEGER_UNKNOWN},
        {"92233720368547759", INTEGER_UNKNOWN}, {"92233720368547758.07", 9223372036854775807LL}};
    for (const auto &[text, value] : cases) EXPECT_EQ(parse_fixed100(text), value) << text;
}

TEST(ParseFixed100, GeneratedTextsAgainstPythonDecimal) {
    std::vector<std::string> texts;
    const char *signs[] = {"", "-", "+", " ", " -"};
    const char *bodies[] = {"", "0", "5", "12", "907", "1234567"};
    for (const char *sign : signs)
        for (const char *whole : bodies)
            for (const char *dot : {"", "."})
                for (const char *fraction : {"", "0", "5", "05", "50", "123"})
                    for (const char *tail : {"", "x", " "})
                        texts.push_back(std::string(sign) + whole + dot + fraction + tail);
    std::string arguments = "fixed100";
    for (const std::string &text : texts) arguments += " " + hex_of(text);
    const auto lines = oracle_lines(arguments);
    ASSERT_EQ(lines.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::int64_t got = parse_fixed100(texts[i].c_str());
        const std::string expected = lines[i];
        const std::string actual =
            got == INTEGER_NULL ? "N" : got == INTEGER_UNKNOWN ? "U" : std::to_string(got);
        EXPECT_EQ(actual, expected) << "'" << texts[i] << "'";
    }
}

TEST(ParseFloat, LocaleFormatThenCLocale) {
    TestEnv t;
    std::unique_ptr<icu::NumberFormat> english(parse_float_formatter_new(&t.env));
    ASSERT_TRUE(english);
    const Logger *slot = t.logger();
    EXPECT_EQ(parse_float(&slot, english.get(), "2.5"), 2.5);
    EXPECT_EQ(parse_float(&slot, english.get(), "1,234.5"), 1234.5);
    EXPECT_EQ(parse_float(&slot, english.get(), "1e3"), 1000.0); // the C library reads what ICU leaves
    EXPECT_EQ(parse_float(&slot, english.get(), ""), DOUBLE_NULL);
    EXPECT_TRUE(t.errors().empty());
    EXPECT_TRUE(std::isnan(parse_float(&slot, english.get(), "2.5abc")));
    EXPECT_EQ(t.errors(), std::vector<std::string>{"Parse error in parse_float()"});

    {
        // The session locale decides the decimal separator.
        struct LocaleEnv : Vantrel::Env {
            LocaleEnv() : Vantrel::Env(Logger(Logger::Sink())) { _locale = "de_DE"; }
        } de;
        std::unique_ptr<icu::NumberFormat> formatter(parse_float_formatter_new(&de));
        const Logger *de_slot = &de.logger;
        EXPECT_EQ(parse_float(&de_slot, formatter.get(), "1.234,5"), 1234.5);
        // Without a formatter only the C library's reading remains.
        EXPECT_EQ(parse_float(&de_slot, nullptr, "2.5"), 2.5);
    }
    release_runtime_object(english.release());
}

TEST(Regex, CompileMatchValueSubst) {
    TestEnv t;
    StringAllocations record;
    icu::RegexMatcher *plain = regex_compile(t.logger(), "a(b)", 0, 0);
    icu::RegexMatcher *legacy = regex_compile(t.logger(), "a(b)", 0, 1);
    ASSERT_TRUE(plain && legacy);
    EXPECT_EQ(regexp_match("xaby", plain), 1);
    EXPECT_EQ(regexp_match("a(b)", plain), 0);
    EXPECT_EQ(regexp_match("a(b)", legacy), 1);
    EXPECT_EQ(regexp_match("ab", legacy), 0);
    icu::RegexMatcher *folded = regex_compile(t.logger(), "abc", 1, 0);
    EXPECT_EQ(regexp_match("xABCx", folded), 1);
    EXPECT_EQ(text_of(regexp_value(&record, "zzabzz", plain)), "ab");
    EXPECT_EQ(text_of(regexp_value(&record, "zzz", plain)), "<NULL>");
    icu::RegexMatcher *empty = regex_compile(t.logger(), "x*", 0, 0);
    EXPECT_EQ(text_of(regexp_value(&record, "abc", empty)), "<NULL>"); // an empty match
    EXPECT_EQ(text_of(regexp_subst(&record, "ab-ab", plain, "[$1]")), "[b]-[b]");
    EXPECT_EQ(text_of(regexp_subst(&record, "ab-ab", plain, nullptr)), "-");
    EXPECT_EQ(text_of(regexp_subst(&record, "", plain, "x")), "<NULL>");
    EXPECT_EQ(regex_compile(t.logger(), nullptr, 0, 0), nullptr);
    EXPECT_TRUE(t.errors().empty());
    // An invalid pattern gives no matcher and says so once, where it is compiled.
    icu::RegexMatcher *invalid = regex_compile(t.logger(), "a(", 0, 0);
    EXPECT_EQ(invalid, nullptr);
    ASSERT_EQ(t.errors().size(), 1u);
    EXPECT_EQ(t.errors()[0].rfind("Invalid regular expression \"a(\": U_REGEX_", 0), 0u) << t.errors()[0];
    EXPECT_EQ(regexp_match("a(", invalid), BOOLEAN_UNKNOWN);
    EXPECT_EQ(text_of(regexp_value(&record, "a(", invalid)), "<UNKNOWN>");
    EXPECT_EQ(text_of(regexp_subst(&record, "a(", invalid, "x")), "a(");
    EXPECT_EQ(t.errors().size(), 1u);
    for (icu::RegexMatcher *m : {plain, legacy, folded, empty}) regex_free(m);
    regex_free(nullptr);
}

TEST(Regex, RunawayPatternsStopAndGiveUnknown) {
    TestEnv t;
    StringAllocations record;
    // Exponential backtracking: without a limit this would run for ages.
    icu::RegexMatcher *runaway = regex_compile(t.logger(), "(a+)+$", 0, 0);
    ASSERT_TRUE(runaway);
    const std::string text = std::string(40, 'a') + "!";
    EXPECT_EQ(regexp_match(text.c_str(), runaway), BOOLEAN_UNKNOWN);
    EXPECT_EQ(text_of(regexp_value(&record, text.c_str(), runaway)), "<UNKNOWN>");
    EXPECT_EQ(text_of(regexp_subst(&record, text.c_str(), runaway, "b")), "<UNKNOWN>");
    regex_free(runaway);
}

TEST(ElapsedTime, DateAndTimeTexts) {
    TestEnv t;
    StringAllocations record;
    auto elapsed = [&](const char *d1, const char *t1, const char *d2, const char *t2) {
        return text_of(elapsed_time(&t.env, NO_ROW, NO_COLUMN, &record, d1, t1, d2, t2));
    };
    EXPECT_EQ(elapsed("", "08:00:00", "", "09:30:05"), "01:30:05");
    EXPECT_EQ(elapsed("", "09:30:05", "", "08:00:00"), "-01:30:05");
    EXPECT_EQ(elapsed("", "08:00:00", "", "08:00:00"), "00:00:00");
    EXPECT_EQ(elapsed("2024/02/28", "23:00:00", "2024-03-01", " 1:00:00 "), "26:00:00");
    EXPECT_EQ(elapsed("2000/01/01", "0:0:0", "2000/01/06", "4:0:0"), "124:00:00");
    EXPECT_EQ(elapsed("2024/01/01", "08:00:00", "", "09:00:00"), "<NULL>"); // one date only
    EXPECT_EQ(elapsed("", "", "", "09:00:00"), "<NULL>");
    EXPECT_EQ(elapsed(nullptr, "08:00:00", nullptr, nullptr), "<NULL>");
    EXPECT_TRUE(t.errors().empty());
    // A date that does not exist: unknown without a message.
    EXPECT_EQ(elapsed("2023/02/29", "1:0:0", "2023/03/01", "1:0:0"), "<UNKNOWN>");
    // A year beyond an int is no date, not some other year.
    EXPECT_EQ(elapsed("4294969296/01/01", "1:0:0", "2000/01/01", "1:0:0"), "<UNKNOWN>");
    EXPECT_TRUE(t.errors().empty());
    EXPECT_EQ(elapsed("", "08-00-00", "", "09:00:00"), "<UNKNOWN>");
    EXPECT_EQ(elapsed("2024.01.01", "08:00:00", "2024.01.01", "09:00:00"), "<UNKNOWN>");
    EXPECT_EQ(elapsed("2024/01/01x", "08:00:00", "2024/01/01", "09:00:00"), "<UNKNOWN>");
    EXPECT_EQ(elapsed("", "08:00:00", "", "09:00:00x"), "<UNKNOWN>");
    EXPECT_EQ(t.errors(), (std::vector<std::string>{"Error parsing end year", "Error parsing start year",
                                                    "Error parsing start day", "Error parsing end day"}));
}

TEST(ElapsedTime, DatetimesHundredHoursApart) {
    StringAllocations record;
    const std::int64_t a = DateTimeValue::from_parts(2024, 1, 1, 0, 0, 0).raw();
    const std::int64_t b = DateTimeValue::from_parts(2024, 1, 5, 4, 0, 0).raw();
    EXPECT_EQ(text_of(datetime_elapsed_text(&record, a, b)), "100:00:00");
    EXPECT_EQ(text_of(datetime_elapsed_text(&record, b, a)), "-100:00:00");
    EXPECT_EQ(text_of(datetime_elapsed_text(&record, a, a)), "00:00:00");
    EXPECT_EQ(text_of(datetime_elapsed_text(&record, DATETIME_NULL, a)), "<NULL>");
    EXPECT_EQ(text_of(datetime_elapsed_text(&record, DATETIME_UNKNOWN, DATETIME_NULL)), "<UNKNOWN>");
}
