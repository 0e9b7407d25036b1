// Time values (seconds) and their "hours:minutes:seconds" texts.
#include "tests/expression_semantics/runtime/runtime_test_support.hpp"

#include "expression_semantics/runtime/time_values.hpp"

using namespace runtime_test;

TEST(TimeValueParse, Texts) {
    const std::pair<const char *, std::int64_t> cases[] = {
        {"1:30:15", 5415},
        {"-1:30:00", -5400},
        {"0:-30:00", -1800},
        // The sign in front of a zero hour part is kept.
        {"-0:30:00", -1800},
        {"-00:00:05", -5},
        {"+1:00:00", 3600},
        // 100 * 3600 + 59 * 60 + 59.
        {"100:59:59", 363599},
        {"1:60:00", INTEGER_UNKNOWN},
        {"1:00:60", INTEGER_UNKNOWN},
        {"1:30", INTEGER_UNKNOWN},
        {"1:2:3:4", INTEGER_UNKNOWN},
        {"1::2", INTEGER_UNKNOWN},
        {"a:b:c", INTEGER_UNKNOWN},
        {" 1:2:3", INTEGER_UNKNOWN},
        {"1:2:3 ", INTEGER_UNKNOWN},
        {"+-1:2:3", INTEGER_UNKNOWN},
        {"--1:2:3", INTEGER_UNKNOWN},
        {"2147483648:0:0", INTEGER_UNKNOWN},
        {"2147483647:0:0", 2147483647LL * 3600},
        {"", INTEGER_UNKNOWN},
    };
    for (const auto &[text, value] : cases) EXPECT_EQ(timevalue_parse(text), value) << text;
    EXPECT_EQ(timevalue_parse(nullptr), INTEGER_UNKNOWN);
}

TEST(TimeValueFormat, PatternsAndSigns) {
    StringAllocations record;
    auto format = [&](std::int64_t seconds, const char *pattern) {
        return text_of(timevalue_format(nullptr, &record, seconds, pattern));
    };
    EXPECT_EQ(format(5415, nullptr), "01:30:15");
    EXPECT_EQ(format(5415, ""), "01:30:15");
    EXPECT_EQ(format(-5400, nullptr), "-" + format(5400, nullptr));
    EXPECT_EQ(format(-1800, nullptr), "-00:30:00");
    EXPECT_EQ(format(-5, "H:MM:SS"), "-0:00:05");
    EXPECT_EQ(format(5415, "M:SS"), "90:15");
    EXPECT_EQ(format(362399, "H h"), "100 h");
    EXPECT_EQ(format(INTEGER_NULL, UNKNOWN_STRING), "<NULL>");
    EXPECT_EQ(format(INTEGER_UNKNOWN, nullptr), "<UNKNOWN>");
    EXPECT_EQ(format(5, UNKNOWN_STRING), "<UNKNOWN>");
    // Large values print without overflow.
    EXPECT_EQ(format(9223372036854775807LL, "H:MM:SS"), "2562047788015215:30:07");
    // Every negative value printed with the default pattern parses back to itself.
    for (std::int64_t v : {-1LL, -59LL, -60LL, -1800LL, -3599LL, -3600LL, -5400LL, -90061LL, 0LL, 7LL, 86399LL})
        EXPECT_EQ(timevalue_parse(timevalue_format(nullptr, &record, v, nullptr)), v) << v;
}
