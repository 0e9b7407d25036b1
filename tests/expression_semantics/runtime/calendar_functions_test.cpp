// Calendar run-time functions: extraction, periods, weekdays and ages; offsets; first and last
// days of intervals. Sweeps against Python's datetime and calendar modules
// (runtime_oracle.py) and the cases the functions' contracts single out.
#include "tests/expression_semantics/runtime/runtime_test_support.hpp"

#include "expression_semantics/runtime/calendar_functions.hpp"

#include "table/calendar/calendar_names.hpp"
#include "table/calendar/standard_calendars.hpp"

#include <sstream>

using namespace runtime_test;
using Table::Calendar::PeriodElement;

namespace {

std::string date_text(std::int32_t raw) { return DateValue::from_raw(raw).to_string(); }

// A custom calendar with year and year-quarter period calendars only.
std::unique_ptr<Table::Calendar::Calendar> quarter_calendar() {
    auto calendar = std::make_unique<Table::Calendar::Calendar>(Name("Quarters"), Name("custom"));
    calendar->add_period_calendar(std::make_shared<Table::Calendar::StandardYearQuarterPeriodCalendar>());
    calendar->add_period_calendar(std::make_shared<Table::Calendar::StandardYearPeriodCalendar>());
    return calendar;
}

// Captures what a call writes to standard error.
template <class F>
std::string stderr_of(F &&f) {
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

} // namespace

// ---- Extraction ----

TEST(DateExtractFast, EveryDayOf2000To2037AndTheEdgesAgainstPython) {
    const auto rows = oracle_rows("extract -40000 15000");
    ASSERT_EQ(rows.size(), 55001u);
    std::size_t mismatches = 0;
    std::ostringstream first;
    for (const auto &row : rows) {
        const auto d = static_cast<std::int32_t>(row[0]);
        for (int code = 1; code <= 8; ++code) {
            const std::int16_t got = date_extract_vantrel_fast(d, static_cast<std::uint8_t>(code));
            if (got != row[static_cast<std::size_t>(code)] && mismatches++ < 10)
                first << date_text(d) << " code " << code << ": " << got << " vs " << row[static_cast<std::size_t>(code)]
                      << "\n";
        }
    }
    EXPECT_EQ(mismatches, 0u) << first.str();
}

TEST(DateExtractFast, TableEdgesAndSpecialValues) {
    EXPECT_EQ(date_extract_vantrel_fast(0, 1), 2000);       // by conversion
    EXPECT_EQ(date_extract_vantrel_fast(13514, 1), 2036);   // 2036-12-31 by the year table
    EXPECT_EQ(date_extract_vantrel_fast(13515, 1), 2037);
    EXPECT_EQ(date_extract_vantrel_fast(13879, 5), 12);     // by the month table
    EXPECT_EQ(date_extract_vantrel_fast(13880, 5), 1);      // by conversion
    EXPECT_EQ(date_extract_vantrel_fast(DATE_NULL, 5), EXTRACT_NULL);
    EXPECT_EQ(date_extract_vantrel_fast(DATE_NULL, 42), EXTRACT_NULL);
    // 1400-01-01 is a Wednesday: week 1 of 1400 (no ISO week of the range lies in 1399).
    EXPECT_EQ(date_extract_vantrel_fast(DateValue::min_days, 6), 1);
    EXPECT_EQ(date_extract_vantrel_fast(DateValue::max_days, 6), 52);
    EXPECT_EQ(date_extract_vantrel_fast(DateValue::max_days, 1), 9999);
    // The unknown date's own error leaves the function.
    EXPECT_THROW(date_extract_vantrel_fast(DATE_UNKNOWN, 1), InternalError);
}

TEST(DateExtractFast, AnInvalidCodeIsReportedAndUnknownNotAPlausibleValue) {
    std::int16_t result = 0;
    const std::string report = stderr_of([&] { result = date_extract_vantrel_fast(day(2024, 5, 15), 9); });
    EXPECT_EQ(result, EXTRACT_UNKNOWN);
    EXPECT_NE(report.find("Assertion failed: 0"), std::string::npos) << report;
    stderr_of([&] { result = date_extract_vantrel_fast(day(2024, 5, 15), 0); });
    EXPECT_EQ(result, EXTRACT_UNKNOWN);
}

TEST(DateExtract, ByWord) {
    TestEnv t;
    const std::int32_t d = day(2024, 8, 20);
    EXPECT_EQ(date_extract_vantrel(t.logger(), NO_ROW, NO_COLUMN, d, "quarter"), 3);
    EXPECT_EQ(date_extract_vantrel(t.logger(), NO_ROW, NO_COLUMN, d, "year_day"), 233);
    EXPECT_EQ(date_extract_vantrel(t.logger(), NO_ROW, NO_COLUMN, DATE_NULL, "month"), EXTRACT_NULL);
    // The missing interval is tested before the date.
    EXPECT_EQ(date_extract_vantrel(t.logger(), NO_ROW, NO_COLUMN, DATE_NULL, ""), EXTRACT_UNKNOWN);
    EXPECT_EQ(date_extract_vantrel(t.logger(), NO_ROW, NO_COLUMN, DATE_NULL, nullptr), EXTRACT_UNKNOWN);
    EXPECT_TRUE(t.errors().empty());
    EXPECT_EQ(date_extract_vantrel(t.logger(), NO_ROW, NO_COLUMN, d, "Quarter"), EXTRACT_UNKNOWN);
    EXPECT_EQ(t.errors(), std::vector<std::string>{"Unknown interval \"Quarter\""});
}

TEST(DateExtractCalendar, WordsInACalendar) {
    TestEnv t;
    const auto standard = standard_calendar();
    const auto quarters = quarter_calendar();
    const std::uint64_t s = address_of(*standard), q = address_of(*quarters);
    const std::int32_t d = day(2024, 8, 20);
    EXPECT_EQ(date_extract_vantrel_calendar(t.logger(), NO_ROW, NO_COLUMN, d, "day", s), 20);
    EXPECT_EQ(date_extract_vantrel_calendar(t.logger(), NO_ROW, NO_COLUMN, d, "year_day", s), 233);
    EXPECT_EQ(date_extract_vantrel_calendar(t.logger(), NO_ROW, NO_COLUMN, d, "Month", s), 8); // case-insensitive
    EXPECT_EQ(date_extract_vantrel_calendar(t.logger(), NO_ROW, NO_COLUMN, d, "quarter", q), 3);
    EXPECT_EQ(date_extract_vantrel_calendar(t.logger(), NO_ROW, NO_COLUMN, d, "year", q), 2024);
    EXPECT_EQ(date_extract_vantrel_calendar(t.logger(), NO_ROW, NO_COLUMN, DATE_NULL, "year", q), EXTRACT_NULL);
    EXPECT_EQ(date_extract_vantrel_calendar(t.logger(), NO_ROW, NO_COLUMN, DATE_NULL, "", q), EXTRACT_UNKNOWN);
    EXPECT_TRUE(t.errors().empty());
    EXPECT_EQ(date_extract_vantrel_calendar(t.logger(), NO_ROW, NO_COLUMN, d, "month", q), EXTRACT_UNKNOWN);
    EXPECT_EQ(date_extract_vantrel_calendar(t.logger(), NO_ROW, NO_COLUMN, d, "day", q), EXTRACT_UNKNOWN);
    EXPECT_EQ(t.errors(), (std::vector<std::string>{"Calendar \"Quarters\" doesn't have interval \"year-month\"",
                                                    "Calendar \"Quarters\" doesn't have interval \"day\""}));
    // A word that names no element leaves the function with the period-type error.
    EXPECT_THROW(date_extract_vantrel_calendar(t.logger(), NO_ROW, NO_COLUMN, d, "fortnight", s), VantrelError);
}

TEST(DateExtractCalendar, ANullCalendarIsReportedAndGivesUnknown) {
    TestEnv t;
    std::int16_t result = 0;
    const std::string report =
        stderr_of([&] { result = date_extract_vantrel_calendar(t.logger(), NO_ROW, NO_COLUMN, 5, "month", 0); });
    EXPECT_EQ(result, EXTRACT_UNKNOWN);
    EXPECT_NE(report.find("Assertion failed: cal"), std::string::npos);
    const std::string pc_report =
        stderr_of([&] { result = date_extract_vantrel_calendar_pc(t.logger(), NO_ROW, NO_COLUMN, 5, 0); });
    EXPECT_EQ(result, EXTRACT_UNKNOWN);
    EXPECT_NE(pc_report.find("Assertion failed: period_calendar"), std::string::npos);
    stderr_of([&] { result = date_extract_vantrel_calendar_pe_pc(t.logger(), NO_ROW, NO_COLUMN, 5, 3, 0); });
    EXPECT_EQ(result, EXTRACT_UNKNOWN);
    std::uint8_t weekday = 0;
    stderr_of([&] { weekday = weekday_vantrel(&t.env, "", NO_ROW, NO_COLUMN, 5, 0); });
    EXPECT_EQ(weekday, 254);
    std::int32_t period = 0;
    stderr_of([&] { period = period_vantrel(t.logger(), NO_ROW, NO_COLUMN, 0, 5); });
    EXPECT_EQ(period, PERIOD_UNKNOWN);
    stderr_of([&] { period = date_offset_vantrel_calendar(t.logger(), NO_ROW, NO_COLUMN, 5, "month", 1, 0); });
    EXPECT_EQ(period, DATE_UNKNOWN);
    std::uint32_t age = 0;
    stderr_of([&] { age = age_vantrel_calendar(5, 500, 0); });
    EXPECT_EQ(age, 0xFFFFFFFEu);
}

TEST(DateExtractCalendar, PeriodCalendarVariants) {
    TestEnv t;
    const auto standard = standard_calendar();
    const auto months = standard->period_calendar(PeriodElement::YEAR_MONTH);
    const auto years = standard->period_calendar(PeriodElement::YEAR);
    const std::int32_t d = day(2024, 8, 20);
    EXPECT_EQ(date_extract_vantrel_calendar_pc(t.logger(), NO_ROW, NO_COLUMN, d, address_of(*months)), 20);
    EXPECT_EQ(date_extract_vantrel_calendar_pc(t.logger(), NO_ROW, NO_COLUMN, d, address_of(*years)), 233);
    EXPECT_EQ(date_extract_vantrel_calendar_pe_pc(t.logger(), NO_ROW, NO_COLUMN, d, 3, address_of(*months)), 3);
    EXPECT_EQ(date_extract_vantrel_calendar_pe_pc(t.logger(), NO_ROW, NO_COLUMN, DATE_NULL, 3, address_of(*months)),
              EXTRACT_NULL);
}

TEST(PeriodExtract, ByElementAndWord) {
    TestEnv t;
    const auto standard = standard_calendar();
    const auto quarters = standard->period_calendar(PeriodElement::YEAR_QUARTER);
    const std::uint64_t q = address_of(*quarters);
    const std::int32_t p = quarters->period(DateValue::from_raw(day(2024, 8, 20))).raw();
    EXPECT_EQ(period_extract_vantrel_fast(q, p, 0), 2024);
    EXPECT_EQ(period_extract_vantrel_fast(q, p, 3), 3);
    EXPECT_EQ(period_extract_vantrel_fast(q, PERIOD_NULL, 3), EXTRACT_NULL);
    EXPECT_EQ(period_extract_vantrel(t.logger(), NO_ROW, NO_COLUMN, q, p, "half"), 2);
    EXPECT_EQ(period_extract_vantrel(t.logger(), NO_ROW, NO_COLUMN, q, p, ""), EXTRACT_NULL);
    EXPECT_EQ(period_extract_vantrel(t.logger(), NO_ROW, NO_COLUMN, q, PERIOD_NULL, "half"), EXTRACT_NULL);
    EXPECT_TRUE(t.errors().empty());
    EXPECT_EQ(period_extract_vantrel(t.logger(), NO_ROW, NO_COLUMN, q, p, "day"), EXTRACT_UNKNOWN);
    EXPECT_EQ(period_extract_vantrel(t.logger(), NO_ROW, NO_COLUMN, q, p, "month"), EXTRACT_UNKNOWN);
    EXPECT_EQ(t.errors(), (std::vector<std::string>{"Unknown interval \"day\"",
                                                    "Calendar \"standard\" doesn't have interval \"year-month\""}));
    EXPECT_THROW(period_extract_vantrel_fast(q, PERIOD_UNKNOWN, 3), InternalError);
}

TEST(PeriodOfDate, PeriodsAndParsing) {
    TestEnv t;
    const auto standard = standard_calendar();
    const auto quarters = standard->period_calendar(PeriodElement::YEAR_QUARTER);
    const std::uint64_t q = address_of(*quarters);
    const std::int32_t p = period_vantrel(t.logger(), NO_ROW, NO_COLUMN, q, day(2024, 8, 20));
    EXPECT_EQ(quarters->format(PeriodIndexValue::from_raw(p)), "2024 Q3");
    EXPECT_EQ(period_vantrel(t.logger(), NO_ROW, NO_COLUMN, q, DATE_NULL), PERIOD_NULL);
    EXPECT_EQ(period_vantrel(t.logger(), NO_ROW, NO_COLUMN, q, DATE_UNKNOWN), PERIOD_UNKNOWN);
    // The calendar's own format when none is given, even when the format pointer is null.
    EXPECT_EQ(period_parse_vantrel(t.logger(), NO_ROW, NO_COLUMN, q, "2024 Q3", nullptr, nullptr, 0), p);
    EXPECT_EQ(period_parse_vantrel(t.logger(), NO_ROW, NO_COLUMN, q, "3/2024", "Q/YYYY", nullptr, 1), p);
    EXPECT_EQ(period_parse_vantrel(t.logger(), NO_ROW, NO_COLUMN, q, "3/24", "Q/YY", nullptr, 1),
              quarters->period(DateValue::from_raw(day(1924, 8, 1))).raw());
    EXPECT_EQ(period_parse_vantrel(t.logger(), NO_ROW, NO_COLUMN, q, "", "Q/YYYY", nullptr, 1), PERIOD_NULL);
    EXPECT_EQ(period_parse_vantrel(t.logger(), NO_ROW, NO_COLUMN, q, "x", "", nullptr, 1), PERIOD_UNKNOWN);
    EXPECT_EQ(period_parse_vantrel(t.logger(), NO_ROW, NO_COLUMN, q, UNKNOWN_STRING, "", nullptr, 1), PERIOD_UNKNOWN);
    EXPECT_TRUE(t.errors().empty());
    EXPECT_EQ(period_parse_vantrel(t.logger(), NO_ROW, NO_COLUMN, q, "zzz", nullptr, "when", 0), PERIOD_UNKNOWN);
    ASSERT_EQ(t.errors().size(), 1u);
    EXPECT_EQ(t.errors()[0].rfind("Error in period_parse() for column \"when\": ", 0), 0u) << t.errors()[0];
}

TEST(Weekday, EveryWeekStartAgainstPython) {
    const char *starts[] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};
    std::vector<std::unique_ptr<Table::Calendar::Calendar>> calendars;
    for (const char *start : starts) calendars.push_back(standard_calendar(start));
    TestEnv t;
    const auto rows = oracle_rows("weekdays -3000 3000");
    ASSERT_EQ(rows.size(), 6001u);
    std::size_t mismatches = 0;
    for (const auto &row : rows)
        for (std::size_t s = 0; s < 7; ++s)
            if (weekday_vantrel(&t.env, "x:1:2", NO_ROW, NO_COLUMN, static_cast<std::int32_t>(row[0]),
                                address_of(*calendars[s])) != row[s + 1])
                ++mismatches;
    EXPECT_EQ(mismatches, 0u);
    const std::int32_t sunday = day(2024, 5, 12);
    EXPECT_EQ(weekday_vantrel(&t.env, "", NO_ROW, NO_COLUMN, sunday, address_of(*calendars[0])), 1);
    EXPECT_EQ(weekday_vantrel(&t.env, "", NO_ROW, NO_COLUMN, sunday, address_of(*calendars[1])), 7);
    EXPECT_EQ(weekday_vantrel(&t.env, "", NO_ROW, NO_COLUMN, sunday + 1, address_of(*calendars[0])), 2);
    EXPECT_EQ(weekday_vantrel(&t.env, "", NO_ROW, NO_COLUMN, DATE_NULL, address_of(*calendars[0])), 255);
    EXPECT_TRUE(t.errors().empty());
    EXPECT_EQ(weekday_vantrel(&t.env, "calc:3:7", NO_ROW, NO_COLUMN, DATE_UNKNOWN, address_of(*calendars[0])), 254);
    ASSERT_EQ(t.errors().size(), 1u);
    EXPECT_EQ(t.errors()[0], "calc:3:7: weekday() error: [internal error] unknown date value");
}

TEST(Age, AnniversariesInACalendar) {
    const auto standard = standard_calendar();
    const std::uint64_t s = address_of(*standard);
    // A 29 February birthday is complete on 28 February of a common year.
    EXPECT_EQ(age_vantrel_calendar(day(2000, 2, 29), day(2001, 2, 28), s), 1u);
    EXPECT_EQ(age_vantrel_calendar(day(2000, 2, 29), day(2001, 2, 27), s), 0u);
    EXPECT_EQ(age_vantrel_calendar(day(1990, 6, 15), day(2024, 6, 14), s), 33u);
    EXPECT_EQ(age_vantrel_calendar(day(1990, 6, 15), day(2024, 6, 15), s), 34u);
    EXPECT_EQ(age_vantrel_calendar(day(2030, 1, 1), day(2024, 6, 15), s), 0u);
    EXPECT_EQ(age_vantrel_calendar(DATE_NULL, day(2024, 6, 15), s), 0xFFFFFFFFu);
    EXPECT_EQ(age_vantrel_calendar(day(2024, 6, 15), DATE_NULL, s), 0xFFFFFFFFu);
}

// ---- Offsets ----

TEST(DateOffset, MonthArithmeticAtEveryMonthEndAgainstPython) {
    TestEnv t;
    const auto rows = oracle_rows("offsets 1990 2040");
    ASSERT_GT(rows.size(), 100000u);
    static const char *words[] = {"", "year", "half", "tertile", "quarter", "month"};
    std::size_t mismatches = 0;
    std::ostringstream first;
    for (const auto &row : rows) {
        const auto d = static_cast<std::int32_t>(row[0]);
        const auto code = static_cast<std::uint8_t>(row[1]);
        const auto n = static_cast<std::int32_t>(row[2]);
        const std::int32_t fast = date_offset_vantrel_fast(t.logger(), NO_ROW, NO_COLUMN, d, code, n);
        const std::int32_t by_word = date_offset_vantrel(t.logger(), NO_ROW, NO_COLUMN, d, words[code], n);
        if ((fast != row[3] || by_word != row[3]) && mismatches++ < 10)
            first << date_text(d) << " " << words[code] << " " << n << ": " << date_text(fast) << " vs "
                  << date_text(static_cast<std::int32_t>(row[3])) << "\n";
    }
    EXPECT_EQ(mismatches, 0u) << first.str();
    EXPECT_TRUE(t.errors().empty());
}

TEST(DateOffset, ContractCases) {
    TestEnv t;
    auto offset = [&](std::int32_t d, const char *word, std::int32_t n) {
        return date_offset_vantrel(t.logger(), NO_ROW, NO_COLUMN, d, word, n);
    };
    EXPECT_EQ(offset(day(2023, 1, 31), "month", 1), day(2023, 2, 28));
    EXPECT_EQ(offset(day(2024, 1, 31), "month", 1), day(2024, 2, 29));
    EXPECT_EQ(offset(day(2024, 4, 30), "month", 1), day(2024, 5, 31)); // the last day stays last
    EXPECT_EQ(offset(day(2024, 2, 29), "year", 1), day(2025, 2, 28));
    EXPECT_EQ(offset(day(2024, 5, 15), "week", -2), day(2024, 5, 1));
    EXPECT_EQ(offset(day(2024, 5, 15), "day", 20), day(2024, 6, 4));
    EXPECT_EQ(offset(DATE_NULL, "", 1), DATE_UNKNOWN); // the interval is tested first
    EXPECT_EQ(offset(DATE_NULL, "month", 1), DATE_NULL);
    EXPECT_EQ(offset(DATE_UNKNOWN, "month", 1), DATE_UNKNOWN);
    EXPECT_EQ(offset(day(2024, 5, 15), "month", COUNT_NULL), DATE_UNKNOWN);
    EXPECT_EQ(offset(day(2024, 5, 15), UNKNOWN_STRING, 1), DATE_UNKNOWN);
    EXPECT_TRUE(t.errors().empty());
    EXPECT_EQ(offset(day(2024, 5, 15), "Month", 1), DATE_UNKNOWN);
    EXPECT_EQ(offset(day(9999, 5, 15), "year", 1), DATE_UNKNOWN);
    EXPECT_EQ(t.errors(), (std::vector<std::string>{"Unknown interval \"Month\"",
                                                    "Interval out of range: Date out of range"}));
    // A day shift out of the date range leaves the function with the date value's error.
    EXPECT_THROW(offset(day(9999, 12, 31), "day", 1), InternalError);

    EXPECT_EQ(date_offset_vantrel_fast(t.logger(), NO_ROW, NO_COLUMN, day(2024, 5, 15), 9, 3), day(2024, 5, 15));
    EXPECT_EQ(date_offset_vantrel_fast(t.logger(), NO_ROW, NO_COLUMN, DATE_NULL, 5, COUNT_NULL), DATE_NULL);
    EXPECT_EQ(date_offset_vantrel_fast(t.logger(), NO_ROW, NO_COLUMN, DATE_UNKNOWN, 5, COUNT_NULL), DATE_UNKNOWN);
    EXPECT_EQ(date_offset_vantrel_fast(t.logger(), NO_ROW, NO_COLUMN, day(9999, 12, 31), 7, 1), DATE_UNKNOWN);
}

TEST(DateOffset, InACalendar) {
    TestEnv t;
    const auto standard = standard_calendar();
    const auto quarters = quarter_calendar();
    auto offset = [&](const Table::Calendar::Calendar &c, std::int32_t d, const char *word, std::int32_t n) {
        return date_offset_vantrel_calendar(t.logger(), NO_ROW, NO_COLUMN, d, word, n, address_of(c));
    };
    EXPECT_EQ(offset(*standard, day(2024, 1, 31), "Quarter", 1), day(2024, 4, 30));
    EXPECT_EQ(offset(*standard, day(2024, 1, 31), "year-month", 1), day(2024, 2, 29));
    EXPECT_EQ(offset(*standard, day(2024, 1, 31), "day", 3), day(2024, 2, 3));
    EXPECT_EQ(offset(*standard, DATE_NULL, "month", 3), DATE_NULL);
    EXPECT_EQ(offset(*standard, day(2024, 1, 31), nullptr, 3), DATE_UNKNOWN);
    // A custom calendar keeps the day's place in its finest period (quarters here).
    // 2024-02-10 lies 40 days into its quarter; so does 2024-05-11.
    EXPECT_EQ(offset(*quarters, day(2024, 2, 10), "year-quarter", 1), day(2024, 5, 11));
    EXPECT_EQ(offset(*quarters, day(2024, 3, 31), "year", -1), day(2023, 3, 31));
    EXPECT_THROW(offset(*standard, day(2024, 1, 31), "fortnight", 1), VantrelError);
    EXPECT_THROW(offset(*standard, day(2024, 1, 31), "unknown-deprecated", 1), InternalError);
}

TEST(DatetimeOffset, TimesCarryIntoDays) {
    TestEnv t;
    const std::int64_t half_past_midnight =
        DateTimeValue::combine(DateValue::from_raw(day(2024, 5, 15)), TimeValue::from_ms_since_midnight(1800000)).raw();
    auto expect_at = [](std::int64_t raw, std::int32_t d, std::uint32_t ms) {
        EXPECT_EQ(DateTimeValue::from_raw(raw).date_part().raw(), d);
        EXPECT_EQ(DateTimeValue::from_raw(raw).time_part().raw(), ms);
    };
    expect_at(datetime_offset_vantrel(t.logger(), NO_ROW, NO_COLUMN, half_past_midnight, "hour", -1), day(2024, 5, 14),
              84600000);
    expect_at(datetime_offset_vantrel(t.logger(), NO_ROW, NO_COLUMN, half_past_midnight, "minute", 1440),
              day(2024, 5, 16), 1800000);
    expect_at(datetime_offset_vantrel(t.logger(), NO_ROW, NO_COLUMN, half_past_midnight, "month", 1), day(2024, 6, 15),
              1800000);
    expect_at(datetime_offset_vantrel_fast(t.logger(), NO_ROW, NO_COLUMN, half_past_midnight, 11, -1801),
              day(2024, 5, 14), 86399000);
    EXPECT_EQ(datetime_offset_vantrel(t.logger(), NO_ROW, NO_COLUMN, DATETIME_NULL, "hour", COUNT_NULL), DATETIME_NULL);
    EXPECT_EQ(datetime_offset_vantrel(t.logger(), NO_ROW, NO_COLUMN, half_past_midnight, "hour", COUNT_NULL),
              DATETIME_UNKNOWN);
    EXPECT_EQ(datetime_offset_vantrel(t.logger(), NO_ROW, NO_COLUMN, DATETIME_UNKNOWN, "hour", 1), DATETIME_UNKNOWN);
    EXPECT_TRUE(t.errors().empty());
    EXPECT_EQ(datetime_offset_vantrel(t.logger(), NO_ROW, NO_COLUMN, half_past_midnight, "fortnight", 1),
              DATETIME_UNKNOWN);
    EXPECT_EQ(t.errors(), std::vector<std::string>{"Unknown interval \"fortnight\""});
    EXPECT_THROW(datetime_offset_vantrel_fast(t.logger(), NO_ROW, NO_COLUMN, half_past_midnight, 12, 1), InternalError);
}

TEST(PeriodOffset, MovesWithinThePeriodCalendar) {
    TestEnv t;
    const auto standard = standard_calendar();
    const auto quarters = standard->period_calendar(PeriodElement::YEAR_QUARTER);
    const std::uint64_t q = address_of(*quarters);
    const std::int32_t p = quarters->period(DateValue::from_raw(day(2024, 8, 20))).raw();
    EXPECT_EQ(period_offset_vantrel(t.logger(), NO_ROW, NO_COLUMN, q, p, "year", 1), p + 4);
    EXPECT_EQ(period_offset_vantrel(t.logger(), NO_ROW, NO_COLUMN, q, p, "half", -1), p - 2);
    EXPECT_EQ(period_offset_vantrel(t.logger(), NO_ROW, NO_COLUMN, q, p, "quarter", 3), p + 3);
    EXPECT_EQ(period_offset_vantrel(t.logger(), NO_ROW, NO_COLUMN, q, p, "", 3), PERIOD_NULL);
    EXPECT_EQ(period_offset_vantrel(t.logger(), NO_ROW, NO_COLUMN, q, p, "year", COUNT_NULL), PERIOD_UNKNOWN);
    EXPECT_EQ(period_offset_vantrel_fast(t.logger(), NO_ROW, NO_COLUMN, q, p, 0, 2), p + 8);
    EXPECT_EQ(period_offset_vantrel_fast(t.logger(), NO_ROW, NO_COLUMN, q, PERIOD_NULL, 0, 2), PERIOD_NULL);
    EXPECT_TRUE(t.errors().empty());
    EXPECT_EQ(period_offset_vantrel(t.logger(), NO_ROW, NO_COLUMN, q, p, "day", 1), PERIOD_UNKNOWN);
    EXPECT_EQ(period_offset_vantrel(t.logger(), NO_ROW, NO_COLUMN, q, p, "month", 1), PERIOD_UNKNOWN);
    EXPECT_EQ(period_offset_vantrel_fast(t.logger(), NO_ROW, NO_COLUMN, q, PERIOD_UNKNOWN, 0, 2), PERIOD_UNKNOWN);
    const auto errors = t.errors();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "Unknown interval \"day\"");
    EXPECT_EQ(errors[1], "Calendar \"standard\" doesn't have interval \"year-month\"");
    EXPECT_EQ(errors[2].rfind("Period offset error: ", 0), 0u) << errors[2];
}

// ---- First and last days ----

TEST(IntervalBounds, EveryCodeAgainstPython) {
    TestEnv t;
    const auto rows = oracle_rows("bounds -40000 40000 7");
    ASSERT_GT(rows.size(), 10000u);
    std::size_t mismatches = 0;
    for (const auto &row : rows) {
        const auto d = static_cast<std::int32_t>(row[0]);
        for (int code = 1; code <= 6; ++code) {
            const auto c = static_cast<std::uint8_t>(code);
            if (period_start_vantrel_fast(t.logger(), "", NO_ROW, NO_COLUMN, d, c) != row[static_cast<std::size_t>(2 * code - 1)])
                ++mismatches;
            if (period_end_vantrel_fast(t.logger(), "", NO_ROW, NO_COLUMN, d, c) != row[static_cast<std::size_t>(2 * code)])
                ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_TRUE(t.errors().empty());
}

TEST(IntervalBounds, ContractCases) {
    TestEnv t;
    const std::int32_t wednesday = day(2024, 5, 15);
    EXPECT_EQ(period_start_vantrel_fast(t.logger(), "", NO_ROW, NO_COLUMN, wednesday, 6), day(2024, 5, 12));
    EXPECT_EQ(period_end_vantrel_fast(t.logger(), "", NO_ROW, NO_COLUMN, wednesday, 6), day(2024, 5, 18));
    const std::int32_t d = day(2024, 2, 10);
    EXPECT_EQ(period_end_vantrel_fast(t.logger(), "", NO_ROW, NO_COLUMN, d, 2), day(2024, 6, 30));
    EXPECT_EQ(period_end_vantrel_fast(t.logger(), "", NO_ROW, NO_COLUMN, d, 3), day(2024, 4, 30));
    EXPECT_EQ(period_end_vantrel_fast(t.logger(), "", NO_ROW, NO_COLUMN, d, 4), day(2024, 3, 31));
    EXPECT_EQ(period_start_vantrel(t.logger(), "", NO_ROW, NO_COLUMN, d, "day"), d);
    EXPECT_EQ(period_start_vantrel(t.logger(), "", NO_ROW, NO_COLUMN, d, ""), d);
    EXPECT_EQ(period_end_vantrel(t.logger(), "", NO_ROW, NO_COLUMN, d, "quarter"), day(2024, 3, 31));
    EXPECT_EQ(period_start_vantrel(t.logger(), "", NO_ROW, NO_COLUMN, DATE_NULL, "month"), DATE_NULL);
    EXPECT_EQ(period_start_vantrel(t.logger(), "", NO_ROW, NO_COLUMN, d, UNKNOWN_STRING), DATE_UNKNOWN);
    EXPECT_TRUE(t.errors().empty());
    EXPECT_EQ(period_start_vantrel(t.logger(), "", NO_ROW, NO_COLUMN, d, "hour"), DATE_UNKNOWN);
    EXPECT_EQ(period_start_vantrel(t.logger(), "calc:2:5", NO_ROW, NO_COLUMN, d, "Hour"), DATE_UNKNOWN);
    EXPECT_EQ(period_start_vantrel_fast(t.logger(), "", NO_ROW, NO_COLUMN, DATE_UNKNOWN, 5), DATE_UNKNOWN);
    const auto errors = t.errors();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "Invalid interval");
    EXPECT_EQ(errors[1], "calc:2:5: Unknown interval \"Hour\"");
    EXPECT_NE(errors[2].find("unknown date value"), std::string::npos) << errors[2];
}

TEST(IntervalBounds, InACalendarAndOfPeriods) {
    TestEnv t;
    const auto standard = standard_calendar();
    const auto quarters = quarter_calendar();
    const std::int32_t d = day(2024, 2, 10);
    EXPECT_EQ(period_start_vantrel_calendar(t.logger(), "", NO_ROW, NO_COLUMN, d, "quarter", address_of(*standard)),
              day(2024, 1, 1));
    EXPECT_EQ(period_end_vantrel_calendar(t.logger(), "", NO_ROW, NO_COLUMN, d, "year", address_of(*quarters)),
              day(2024, 12, 31));
    EXPECT_EQ(period_end_vantrel_calendar(t.logger(), "", NO_ROW, NO_COLUMN, d, "day", address_of(*quarters)), d);
    EXPECT_TRUE(t.errors().empty());
    EXPECT_EQ(period_start_vantrel_calendar(t.logger(), "", NO_ROW, NO_COLUMN, d, "month", address_of(*quarters)),
              DATE_UNKNOWN);
    EXPECT_EQ(period_start_vantrel_calendar(t.logger(), "", NO_ROW, NO_COLUMN, d, "hour", address_of(*quarters)),
              DATE_UNKNOWN);
    EXPECT_EQ(period_start_vantrel_calendar(t.logger(), "", NO_ROW, NO_COLUMN, d, "Month", address_of(*quarters)),
              DATE_UNKNOWN);
    auto errors = t.errors();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0],
              "Period calendar \"Quarters\" lookup error - specified period-type \"year-month\" does not exist");
    EXPECT_NE(errors[1].find("is not a valid period-type"), std::string::npos) << errors[1];
    EXPECT_EQ(errors[2], "Unknown interval \"Month\"");

    TestEnv u;
    const auto pq = standard->period_calendar(PeriodElement::YEAR_QUARTER);
    const std::uint64_t q = address_of(*pq);
    const std::int32_t p = pq->period(DateValue::from_raw(d)).raw();
    EXPECT_EQ(period_start_vantrel_pc_fast(u.logger(), "", NO_ROW, NO_COLUMN, q, p, 0), day(2024, 1, 1));
    EXPECT_EQ(period_end_vantrel_pc_fast(u.logger(), "", NO_ROW, NO_COLUMN, q, p, 7), day(2024, 3, 31));
    EXPECT_EQ(period_end_vantrel_pc_fast(u.logger(), "", NO_ROW, NO_COLUMN, q, p, 1), day(2024, 12, 31));
    EXPECT_EQ(period_end_vantrel_pc(u.logger(), "", NO_ROW, NO_COLUMN, q, p, ""), day(2024, 3, 31));
    EXPECT_EQ(period_end_vantrel_pc(u.logger(), "", NO_ROW, NO_COLUMN, q, PERIOD_NULL, ""), DATE_NULL);
    EXPECT_EQ(period_start_vantrel_pc(u.logger(), "", NO_ROW, NO_COLUMN, q, p, "half"), day(2024, 1, 1));
    EXPECT_TRUE(u.errors().empty());
    EXPECT_EQ(period_start_vantrel_pc_fast(u.logger(), "calc:1:1", NO_ROW, NO_COLUMN, q, p, 5), DATE_UNKNOWN);
    EXPECT_EQ(period_start_vantrel_pc(u.logger(), "", NO_ROW, NO_COLUMN, q, p, "decade"), DATE_UNKNOWN);
    EXPECT_EQ(period_start_vantrel_pc_fast(u.logger(), "", NO_ROW, NO_COLUMN, q, PERIOD_UNKNOWN, 0), DATE_UNKNOWN);
    errors = u.errors();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "calc:1:1: Calendar \"standard year-quarter\" does not have a year-month element");
    EXPECT_EQ(errors[1], "Unknown interval \"decade\"");
    EXPECT_NE(errors[2].find("unknown period index value"), std::string::npos) << errors[2];
}
