// Reading and writing period texts in each calendar's formats.
#include "table/calendar/calendar_utils.hpp"
#include "table/calendar/custom_calendar.hpp"
#include "table/calendar/fiscal_calendars.hpp"
#include "table/calendar/iso8601_calendars.hpp"
#include "table/calendar/offset_calendars.hpp"
#include "table/calendar/standard_calendars.hpp"
#include "tests/table/calendar_test_support.hpp"
#include "types/datetime_errors.hpp"

#include <gtest/gtest.h>

using namespace Vantrel;
using namespace Vantrel::Table::Calendar;

namespace {
constexpr std::int32_t PIVOT = 1900;
PeriodIndexValue idx(std::int32_t i) { return PeriodIndexValue::from_index(i); }
DateValue ymd(int y, int m, int d) { return DateValue::from_date_internal(y, m, d); }
} // namespace

TEST(PeriodText, StandardWorkedExamples) {
    const StandardYearQuarterPeriodCalendar quarter;
    const StandardYearMonthPeriodCalendar month;
    EXPECT_EQ(quarter.parse("2021 Q3", "YYYY \\QQ", PIVOT).index(), 86);
    EXPECT_EQ(quarter.format(idx(86)), "2021 Q3");
    EXPECT_EQ(month.parse("2021/07", "YYYY/MM", PIVOT).index(), 258);
    EXPECT_EQ(month.format(idx(258), "YYYY/MM"), "2021/07");
    EXPECT_EQ(month.format(idx(258)), "2021/07");
    EXPECT_EQ(month.format(idx(258), "YYYY \\QQ"), "2021 Q3"); // the month calendar also fills the quarter
    EXPECT_EQ(StandardYearHalfPeriodCalendar().format(idx(42)), "2021 H1");
    EXPECT_EQ(StandardYearTertilePeriodCalendar().format(idx(64)), "2021 T2");
    EXPECT_EQ(StandardYearPeriodCalendar().format(idx(-1)), "1999");
    EXPECT_EQ(StandardYearTertilePeriodCalendar().parse("1999 T3", "YYYY \\TT", PIVOT).index(), -1);
    // A stored format is the effective one.
    month.set_format("MM.YYYY");
    EXPECT_EQ(month.format(idx(258)), "07.2021");
    EXPECT_EQ(month.parse("07.2021", nullptr, PIVOT).index(), 258);
    // Month by calendar year and month name.
    EXPECT_EQ(StandardYearMonthPeriodCalendar().parse("July 2021", "MMMM GYYYY", PIVOT).index(), 258);
}

TEST(PeriodText, StandardErrors) {
    const StandardYearQuarterPeriodCalendar quarter;
    EXPECT_THROW_MESSAGE(quarter.parse("2021 Q5", "YYYY \\QQ", PIVOT), DateTimeParseError, "Quarter 5 out of range");
    EXPECT_THROW_MESSAGE(quarter.parse("1499 Q1", "YYYY \\QQ", PIVOT), DateTimeParseError,
                         "Year 1499 out of expected range, perhaps this isn't a date?");
    EXPECT_THROW_MESSAGE(quarter.parse("4000 Q1", "YYYY \\QQ", PIVOT), DateTimeParseError,
                         "Year 4000 out of expected range, perhaps this isn't a date?");
    EXPECT_EQ(quarter.parse("1500 Q1", "YYYY \\QQ", PIVOT).index(), 4 * (1500 - 2000));
    EXPECT_EQ(quarter.parse("3999 Q4", "YYYY \\QQ", PIVOT).index(), 4 * 1999 + 3);
    EXPECT_THROW_MESSAGE(quarter.parse("2021", "YYYY", PIVOT), DateTimeFormatError, "No quarter element");
    EXPECT_THROW_MESSAGE(quarter.parse("Q2", "\\QQ", PIVOT), DateTimeFormatError, "No year element");
    EXPECT_EQ(quarter.parse("", "YYYY", PIVOT), PeriodIndexValue::null());
    EXPECT_THROW_MESSAGE(quarter.check_format("YYYY"), DateTimeFormatError, "No quarter element");
    EXPECT_THROW_MESSAGE(quarter.check_format("\\QQ"), DateTimeFormatError, "No year element");
    EXPECT_THROW(quarter.check_format("YYYY-MM"), DateTimeFormatError); // M is no quarter token
    EXPECT_THROW(quarter.check_format("YYYY \\QQ DD"), DateTimeFormatError);
    EXPECT_THROW_MESSAGE(quarter.check_format(nullptr), AssertionFailureError, internal_text("Assertion failed: format"));
    EXPECT_NO_THROW(quarter.check_format("YYYY \\QQ (\\HH)"));
    EXPECT_THROW_MESSAGE(StandardYearHalfPeriodCalendar().parse("2021 H3", "YYYY \\HH", PIVOT), DateTimeParseError,
                         "Half 3 out of range");
    EXPECT_THROW_MESSAGE(StandardYearTertilePeriodCalendar().parse("2021 T0", "YYYY \\TT", PIVOT), DateTimeParseError,
                         "Tertile 0 out of range");
    EXPECT_THROW_MESSAGE(StandardYearMonthPeriodCalendar().parse("2021/13", "YYYY/MM", PIVOT), DateTimeParseError,
                         "Month 13 out of range");
    EXPECT_THROW_MESSAGE(StandardYearMonthPeriodCalendar().check_format("YYYY"), DateTimeFormatError,
                         "No month element");
    EXPECT_THROW(quarter.parse("2021 X3", "YYYY \\QQ", PIVOT), DateTimeParseError);
    EXPECT_THROW(quarter.parse("2021 Q3 and more", "YYYY \\QQ", PIVOT), DateTimeParseError);
}

TEST(PeriodText, OffsetMonths) {
    const OffsetYearMonthPeriodCalendar month(7);
    EXPECT_EQ(month.parse("2021 M01", "YYYY \\MMM", PIVOT).index(), 246);
    EXPECT_EQ(month.format(idx(246)), "2021 M01");
    EXPECT_EQ(month.format(idx(246), "MMMM GYYYY"), "July 2020");
    EXPECT_EQ(month.parse("July 2020", "MMMM GYYYY", PIVOT).index(), 246);
    EXPECT_EQ(month.parse("January 2021", "MMMM GYYYY", PIVOT).index(), 252);
    EXPECT_EQ(month.parse("2021 M07", "YYYY \\MMM", PIVOT).index(), 252);
    EXPECT_THROW_MESSAGE(month.parse("2021 M13", "YYYY \\MMM", PIVOT), DateTimeParseError, "Month 13 out of range");
    const OffsetYearMonthPeriodCalendar january(1);
    EXPECT_EQ(january.parse("March 2020", "MMMM GYYYY", PIVOT), january.period(ymd(2020, 3, 1)));
    EXPECT_EQ(january.format(january.period(ymd(2020, 3, 1))), "2021 M03");
    const OffsetYearQuarterPeriodCalendar quarter(7);
    EXPECT_EQ(quarter.parse("2021 Q1", "YYYY \\QQ", PIVOT).index(), 84);
    EXPECT_EQ(quarter.format(idx(84)), "2021 Q1");
}

TEST(PeriodText, Iso8601Weeks) {
    const Iso8601YearWeekPeriodCalendar week;
    EXPECT_EQ(week.format(idx(1113)), "2021-W01");
    EXPECT_EQ(week.parse("2020-W53", "YYYY-\\WWW", PIVOT).index(), 1112);
    EXPECT_EQ(week.parse("2021-W52", "YYYY-\\WWW", PIVOT).index(), 1164);
    EXPECT_THROW_MESSAGE(week.parse("2021-W54", "YYYY-\\WWW", PIVOT), DateTimeParseError,
                         "Week 54 out of range, ISO 8601 weeks start at 1 and may go up to 53");
    EXPECT_THROW_MESSAGE(week.parse("2021-W00", "YYYY-\\WWW", PIVOT), DateTimeParseError,
                         "Week 0 out of range, ISO 8601 weeks start at 1 and may go up to 53");
    // 2021 has 52 weeks: its week 53 would be the first week of 2022 under another name.
    EXPECT_THROW_MESSAGE(week.parse("2021-W53", "YYYY-\\WWW", PIVOT), DateTimeParseError,
                         "Week 53 out of range, ISO 8601 year 2021 has only 52 weeks");
    EXPECT_EQ(week.parse("", "YYYY", PIVOT), PeriodIndexValue::null());
    EXPECT_THROW_MESSAGE(week.check_format("YYYY"), DateTimeFormatError, "No week element");
    EXPECT_THROW_MESSAGE(week.check_format("\\WWW"), DateTimeFormatError, "No year element");
    const Iso8601YearPeriodCalendar year;
    EXPECT_EQ(year.parse("2020", "YYYY", PIVOT).index(), 20);
    EXPECT_EQ(year.format(idx(20)), "2020");
    EXPECT_THROW(year.check_format("YYYY-\\WWW"), DateTimeFormatError);
}

TEST(PeriodText, FiscalWeeksAndMonths) {
    const FiscalYearWeekPeriodCalendar week("retail", "4-4-5");
    // 2023 has 53 weeks, 2024 52.
    EXPECT_EQ(week.parse("2023 W53", nullptr, PIVOT).index(), 53 * 23 + 52);
    EXPECT_EQ(week.format(idx(53 * 23 + 52)), "2023 W53");
    EXPECT_THROW_MESSAGE(week.parse("2024 W53", nullptr, PIVOT), DateTimeParseError,
                         "Week 53 out of range, fiscal year 2024 has only 52 weeks");
    EXPECT_THROW_MESSAGE(week.parse("2024 W54", nullptr, PIVOT), DateTimeParseError,
                         "Week 54 out of range, fiscal weeks start at 1 and may go up to 53");
    EXPECT_EQ(week.format(week.period(ymd(2024, 1, 3)), "YYYY \\QQ \\MMM \\WWW"), "2023 Q4 M12 W53");
    const FiscalYearMonthPeriodCalendar month("retail", "445");
    EXPECT_EQ(month.parse("2024 M03", nullptr, PIVOT).index(), 12 * 24 + 2);
    EXPECT_EQ(month.parse("2024 M03 W09", "YYYY \\MMM \\WWW", PIVOT).index(), 12 * 24 + 2); // the week is ignored
    EXPECT_THROW(month.check_format("YYYY \\MMM \\WWW"), DateTimeFormatError);
    EXPECT_THROW_MESSAGE(month.check_format("YYYY \\QQ"), DateTimeFormatError, "No month element");
    EXPECT_THROW_MESSAGE(month.parse("2024 M13", nullptr, PIVOT), DateTimeParseError, "Month 13 out of range");
    const FiscalYearQuarterPeriodCalendar quarter("retail", "445");
    EXPECT_EQ(quarter.format(idx(4 * 24 + 1), "YYYY \\HH \\QQ"), "2024 H1 Q2");
    EXPECT_THROW_MESSAGE(quarter.parse("2024 Q0", nullptr, PIVOT), DateTimeParseError, "Quarter 0 out of range");
    EXPECT_THROW_MESSAGE(FiscalYearHalfPeriodCalendar("r", "445").parse("2024 H3", nullptr, PIVOT), DateTimeParseError,
                         "Half 3 out of range");
    EXPECT_EQ(FiscalYearPeriodCalendar("r", "445").format(idx(24)), "2024");
}

TEST(PeriodText, CustomCalendars) {
    std::vector<DateValue> dates;
    std::vector<std::int64_t> years, months;
    for (int m = 1; m <= 13; ++m) {
        dates.push_back(m <= 12 ? ymd(2024, m, 1) : ymd(2025, 1, 1));
        years.push_back(m <= 12 ? 2024 : 2025);
        months.push_back(m <= 12 ? m : 1);
    }
    const auto table = std::make_shared<MemoryCalendarTable>(
        std::vector<MemoryCalendarTable::Column>{MemoryCalendarTable::date_column("date", dates),
                                                 MemoryCalendarTable::integer_column("year", years),
                                                 MemoryCalendarTable::integer_column("month", months)},
        13);
    const RawCalendar cal("fy", table, PeriodElement::YEAR_MONTH);
    EXPECT_EQ(cal.parse("2024 M05", nullptr, PIVOT).index(), 4);
    EXPECT_EQ(cal.format(idx(4)), "2024 M05");
    EXPECT_EQ(cal.format(idx(4), "MMMM GYYYY (\\MMM)"), "May 2024 (M05)");
    EXPECT_THROW_MESSAGE(cal.parse("2025 M01", nullptr, PIVOT), CustomPeriodError, "Period not found"); // closing row
    EXPECT_THROW_MESSAGE(cal.parse("2023 M05", nullptr, PIVOT), CustomPeriodError, "Period not found");
    EXPECT_THROW_MESSAGE(cal.check_format("YYYY"), DateTimeFormatError, "No month element");
    EXPECT_EQ(cal.parse("", "YYYY", PIVOT), PeriodIndexValue::null());
    // A calendar read back from a record requires no element.
    const RawCalendar all("fy", table, PeriodElement::UNKNOWN_DEPRECATED);
    EXPECT_NO_THROW(all.check_format("YYYY"));
    EXPECT_EQ(all.parse("2024", "YYYY", PIVOT).index(), 0);
}
