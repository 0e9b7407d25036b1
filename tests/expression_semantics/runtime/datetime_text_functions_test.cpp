// Dates and datetimes from texts and numbers, and dates, datetimes, periods and durations as text.
#include "tests/expression_semantics/runtime/runtime_test_support.hpp"

#include "expression_semantics/runtime/calendar_functions.hpp"
#include "expression_semantics/runtime/datetime_text_functions.hpp"

#include "types/datetime_errors.hpp"

#include <set>

using namespace runtime_test;
using Table::Calendar::PeriodElement;

TEST(DateParse, TextsFormatsAndMessages) {
    TestEnv t;
    EXPECT_EQ(date_parse_vantrel(t.logger(), NO_ROW, NO_COLUMN, "2024/05/15", nullptr, nullptr), day(2024, 5, 15));
    EXPECT_EQ(date_parse_vantrel(t.logger(), NO_ROW, NO_COLUMN, "15.05.24", "DD.MM.YY", nullptr), day(1924, 5, 15));
    EXPECT_EQ(date_parse_vantrel(t.logger(), NO_ROW, NO_COLUMN, "", nullptr, nullptr), DATE_NULL);
    EXPECT_EQ(date_parse_vantrel(t.logger(), NO_ROW, NO_COLUMN, nullptr, nullptr, nullptr), DATE_NULL);
    EXPECT_TRUE(t.errors().empty());
    EXPECT_EQ(date_parse_vantrel(t.logger(), NO_ROW, NO_COLUMN, "2024/13/01", nullptr, nullptr), DATE_UNKNOWN);
    EXPECT_EQ(date_parse_vantrel(t.logger(), NO_ROW, NO_COLUMN, "2024/13/01", nullptr, "when"), DATE_UNKNOWN);
    EXPECT_EQ(date_parse_vantrel(t.logger(), NO_ROW, NO_COLUMN, "2024", "YYYY", nullptr), DATE_UNKNOWN);
    const auto errors = t.errors();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].rfind("Cannot parse date \"2024/13/01\": ", 0), 0u) << errors[0];
    EXPECT_EQ(errors[1].rfind("Cannot parse date \"2024/13/01\" in column \"when\": ", 0), 0u) << errors[1];
    EXPECT_EQ(errors[2].rfind("Bad date format \"YYYY\": ", 0), 0u) << errors[2];
    // Errors of the parser that are neither format nor parse errors leave the function.
    EXPECT_THROW(date_parse_vantrel(t.logger(), NO_ROW, NO_COLUMN, "x", "a;b;c;d", nullptr), VantrelError);
}

TEST(DatetimeParse, TextsAndMessages) {
    TestEnv t;
    EXPECT_EQ(datetime_parse_vantrel(t.logger(), NO_ROW, NO_COLUMN, "2024/05/15 05:04:03", nullptr),
              DateTimeValue::from_parts(2024, 5, 15, 5, 4, 3).raw());
    EXPECT_EQ(datetime_parse_vantrel(t.logger(), NO_ROW, NO_COLUMN, "", nullptr), DATETIME_NULL);
    EXPECT_TRUE(t.errors().empty());
    EXPECT_EQ(datetime_parse_vantrel(t.logger(), NO_ROW, NO_COLUMN, "yesterday", nullptr), DATETIME_UNKNOWN);
    ASSERT_EQ(t.errors().size(), 1u);
    EXPECT_EQ(t.errors()[0].rfind("Cannot parse datetime \"yesterday\": ", 0), 0u) << t.errors()[0];
}

TEST(DateFromParts, RangeIsCheckedBeforeNarrowing) {
    TestEnv t;
    auto date = [&](std::int64_t y, std::int64_t m, std::int64_t d) {
        return date_vantrel(t.logger(), NO_ROW, NO_COLUMN, y, m, d);
    };
    EXPECT_EQ(date(2024, 2, 29), day(2024, 2, 29));
    EXPECT_EQ(date(2023, 2, INTEGER_NULL), DATE_NULL);
    EXPECT_EQ(date(2023, INTEGER_NULL, INTEGER_UNKNOWN), DATE_UNKNOWN);
    EXPECT_TRUE(t.errors().empty());
    EXPECT_EQ(date(2023, 2, 29), DATE_UNKNOWN);
    // 67536 is 2000 plus 65536: narrowed to 16 bits first, it would pass as the year 2000.
    EXPECT_EQ(date(67536, 1, 1), DATE_UNKNOWN);
    EXPECT_EQ(date(2000, 65537, 1), DATE_UNKNOWN);
    EXPECT_EQ(date(2000, 1, 4294967297LL), DATE_UNKNOWN);
    EXPECT_EQ(t.errors(), std::vector<std::string>(4, "Date error: Date out of range"));
}

TEST(DatetimeFromParts, SecondsReachIntoNeighbouringDays) {
    TestEnv t;
    const std::int32_t d = day(2024, 5, 15);
    auto at = [&](std::int32_t date, std::int32_t seconds) {
        return DateTimeValue::from_raw(datetime_vantrel(t.logger(), NO_ROW, NO_COLUMN, date, seconds));
    };
    EXPECT_EQ(at(d, -1).date_part().raw(), d - 1);
    EXPECT_EQ(at(d, -1).time_part().raw(), 86399000u);
    EXPECT_EQ(at(d, 86400).date_part().raw(), d + 1);
    EXPECT_EQ(at(d, 86400).time_part().raw(), 0u);
    EXPECT_EQ(at(d, -2147483647 - 1).date_part().raw(), d - 24856);
    EXPECT_TRUE(t.errors().empty());
    EXPECT_TRUE(at(DateValue::max_days, 86400).is_unknown());
    EXPECT_TRUE(at(DATE_NULL, 0).is_unknown());
    EXPECT_EQ(t.errors(), std::vector<std::string>(2, "Date value out of range"));
}

TEST(FormatDate, FormatsAndFailures) {
    TestEnv t;
    StringAllocations record;
    const std::int32_t d = day(2024, 5, 15);
    EXPECT_EQ(text_of(format_date_vantrel(&t.env, NO_ROW, NO_COLUMN, &record, d, nullptr)), "2024/05/15");
    EXPECT_EQ(text_of(format_date_vantrel(&t.env, NO_ROW, NO_COLUMN, &record, d, "DD.MM.YYYY")), "15.05.2024");
    EXPECT_EQ(text_of(format_date_vantrel(&t.env, NO_ROW, NO_COLUMN, &record, DATE_NULL, nullptr)), "<NULL>");
    EXPECT_EQ(text_of(format_date_vantrel(&t.env, NO_ROW, NO_COLUMN, &record, DATE_NULL, "YYYY;none;?")), "none");
    EXPECT_EQ(text_of(format_date_vantrel(&t.env, NO_ROW, NO_COLUMN, &record, DATE_UNKNOWN, nullptr)), "<unknown>");
    const std::int64_t dt = DateTimeValue::from_parts(2024, 5, 15, 5, 4, 3).raw();
    EXPECT_EQ(text_of(format_datetime_vantrel(&t.env, NO_ROW, NO_COLUMN, &record, dt, nullptr)), "2024/05/15 05:04:03");
    EXPECT_TRUE(t.errors().empty());
    EXPECT_EQ(text_of(format_date_vantrel(&t.env, NO_ROW, NO_COLUMN, &record, d, "a;b;c;d")), "<NULL>");
    EXPECT_EQ(text_of(format_datetime_vantrel(&t.env, NO_ROW, NO_COLUMN, &record, dt, "a;b;c;d")), "<NULL>");
    const auto errors = t.errors();
    ASSERT_EQ(errors.size(), 2u);
    for (const std::string &e : errors)
        EXPECT_EQ(e, "Date formatting error: Too many semicolons in format string a;b;c;d");
}

TEST(FormatPeriod, ThroughThePeriodCalendar) {
    TestEnv t;
    StringAllocations record;
    const auto calendar = standard_calendar();
    const auto quarters = calendar->period_calendar(PeriodElement::YEAR_QUARTER);
    const std::int32_t p = quarters->period(DateValue::from_raw(day(2024, 8, 1))).raw();
    const std::uint64_t q = address_of(*quarters);
    EXPECT_EQ(text_of(format_period_vantrel(&t.env, NO_ROW, NO_COLUMN, &record, q, p, nullptr)), "2024 Q3");
    EXPECT_EQ(text_of(format_period_vantrel(&t.env, NO_ROW, NO_COLUMN, &record, q, p, "Q/YYYY")), "3/2024");
    EXPECT_EQ(text_of(format_period_vantrel(&t.env, NO_ROW, NO_COLUMN, &record, q, PERIOD_NULL, nullptr)), "<NULL>");
    EXPECT_TRUE(t.errors().empty());
    EXPECT_EQ(text_of(format_period_vantrel(&t.env, NO_ROW, NO_COLUMN, &record, q, PERIOD_UNKNOWN, nullptr)),
              "<NULL>");
    EXPECT_EQ(t.errors(), std::vector<std::string>{"Period formatting error: Error in period value"});
}

TEST(FormatTime, DurationsByPattern) {
    StringAllocations record;
    auto format = [&](const char *text, const char *pattern) {
        return text_of(format_time_vantrel(nullptr, NO_ROW, NO_COLUMN, &record, text, pattern));
    };
    EXPECT_EQ(format("1:30", "h:m"), "1:30:00");
    EXPECT_EQ(format("90", "m"), "1:30:00");
    EXPECT_EQ(format("-2d 3h", "d h"), "-51:00:00");
    EXPECT_EQ(format("12", ""), "0:00:00");
    EXPECT_EQ(format("12", nullptr), "0:00:00");
    EXPECT_EQ(format("0130", "hhmm"), "1:30:00"); // touching fields have fixed widths
    EXPECT_EQ(format("013005", "HHMMSS"), "1:30:05");
    EXPECT_EQ(format("125 s", "s"), "0:02:05");
    EXPECT_EQ(format("1:-5", "h:m"), "<NULL>"); // a negative field
    EXPECT_EQ(format("", "h:m"), "<NULL>");
    EXPECT_EQ(format(nullptr, "h:m"), "<NULL>");
    EXPECT_EQ(format("5;6", "h:m"), "5:00:00"); // the separator is missing: the walk ends
    EXPECT_EQ(format("99999999999", "h"), "2147483647:00:00"); // saturates, no overflow
}

TEST(TimeString, TimeOfDay) {
    StringAllocations record;
    const std::int64_t dt = DateTimeValue::from_parts(2024, 5, 15, 5, 4, 3).raw();
    EXPECT_EQ(text_of(time_string_vantrel(nullptr, &record, dt)), "05:04:03");
    EXPECT_EQ(text_of(time_string_vantrel(nullptr, &record, DateTimeValue::from_parts(2024, 5, 15, 17, 0, 9).raw())),
              "17:00:09");
    EXPECT_EQ(text_of(time_string_vantrel(nullptr, &record, DATETIME_UNKNOWN)), "<UNKNOWN>");
    EXPECT_EQ(text_of(time_string_vantrel(nullptr, &record, DATETIME_NULL)), "<NULL>");
    const std::int64_t null_date = DateTimeValue::combine(DateValue::null(), TimeValue::from_ms_since_midnight(5)).raw();
    EXPECT_EQ(text_of(time_string_vantrel(nullptr, &record, null_date)), "<NULL>");
}

TEST(Random, UnitIntervalNeverOne) {
    std::set<double> seen;
    for (int i = 0; i < 100000; ++i) {
        const double x = random_vantrel();
        ASSERT_GE(x, 0.0);
        ASSERT_LT(x, 1.0);
        seen.insert(x);
    }
    EXPECT_EQ(seen.size(), 100000u);
}
