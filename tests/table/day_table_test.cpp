#include "table/calendar/day_table.hpp"
#include "table/calendar/offset_calendars.hpp"
#include "table/calendar/standard_calendars.hpp"
#include "tests/table/calendar_test_support.hpp"

#include <gtest/gtest.h>

using namespace Vantrel;
using namespace Vantrel::Table::Calendar;

namespace {
DateValue ymd(int y, int m, int d) { return DateValue::from_date_internal(y, m, d); }

// Swaps another table in for the duration of a test and puts the real one back.
class SwappedDayTable {
public:
    explicit SwappedDayTable(std::vector<DayTableEntry> replacement) : _saved(std::move(replacement)) {
        day_table.swap(_saved);
    }
    ~SwappedDayTable() { day_table.swap(_saved); }

private:
    std::vector<DayTableEntry> _saved;
};
} // namespace

TEST(DayTable, BuiltBeforeMainWithExactlyItsDays) {
    ASSERT_EQ(day_table.size(), 21900u);
    EXPECT_EQ(day_table.capacity(), day_table.size());
    EXPECT_EQ(sizeof(DayTableEntry), 4u);
}

TEST(DayTable, NamedDays) {
    struct Case { std::uint32_t day; int y, m, d; };
    const Case cases[] = {{0, 2000, 1, 1},    {59, 2000, 2, 29}, {60, 2000, 3, 1},     {365, 2000, 12, 31},
                          {366, 2001, 1, 1},  {1520, 2004, 2, 29}, {21899, 2059, 12, 16}};
    for (const auto &c : cases) {
        const DayTableEntry &e = day_table[c.day];
        EXPECT_EQ(e.year, c.y) << c.day;
        EXPECT_EQ(e.month, c.m) << c.day;
        EXPECT_EQ(e.day, c.d) << c.day;
    }
}

TEST(DayTable, EveryEntryEqualsTheArithmeticConversion) {
    int leap_days = 0;
    for (std::uint32_t i = 0; i < day_table.size(); ++i) {
        const auto ymd = DateValue::from_raw(static_cast<std::int32_t>(i)).date().year_month_day();
        const DayTableEntry &e = day_table[i];
        ASSERT_EQ(e.year, ymd.year) << i;
        ASSERT_EQ(e.month, ymd.month) << i;
        ASSERT_EQ(e.day, ymd.day) << i;
        if (e.month == 2 && e.day == 29) ++leap_days;
    }
    EXPECT_EQ(leap_days, 15);
}

TEST(DayTable, LookupOutsideTheTableIsArithmetic) {
    struct Case { std::int32_t day; int y, m; };
    const Case cases[] = {{-1, 1999, 12}, {21900, 2059, 12}, {21914, 2059, 12}, {21915, 2060, 1},
                          {-219145, 1400, 1}, {2921939, 9999, 12}};
    for (const auto &c : cases) {
        const YearMonth ym = year_month_of_day(c.day);
        EXPECT_EQ(ym.year, c.y) << c.day;
        EXPECT_EQ(ym.month, c.m) << c.day;
    }
    // The reserved date values never index the table; they reach the date value's errors.
    EXPECT_THROW_MESSAGE(year_month_of_day(DateValue::null_raw), InternalError, internal_text("null date value"));
    EXPECT_THROW_MESSAGE(year_month_of_day(DateValue::unknown_raw), InternalError,
                         internal_text("unknown date value"));
}

TEST(DayTable, CalendarsReadTheTableInsideItsRangeOnly) {
    // A doctored table shows which way a lookup went: its entries claim 1990-06 for every day.
    std::vector<DayTableEntry> doctored(day_table.size(), DayTableEntry{1990, 6, 15});
    const StandardYearMonthPeriodCalendar month;
    const OffsetYearQuarterPeriodCalendar quarter(7);
    const std::int32_t inside[] = {0, 1, 366, 10000, 21899};
    const std::int32_t outside[] = {-1, -400, 21900, 30000};
    std::vector<std::int32_t> outside_before;
    for (std::int32_t d : outside) outside_before.push_back(month.period(DateValue::from_raw(d)).index());
    {
        SwappedDayTable swap(doctored);
        const std::int32_t june_1990 = 12 * (1990 - 2000) + 5;
        for (std::int32_t d : inside) {
            EXPECT_EQ(month.period(DateValue::from_raw(d)).index(), june_1990) << d;
            // June 1990 is the fourth quarter of the offset year 1990 (July 1989 to June 1990).
            EXPECT_EQ(quarter.period(DateValue::from_raw(d)).index(), 4 * (1990 - 2000) + 3) << d;
        }
        for (std::size_t i = 0; i < std::size(outside); ++i)
            EXPECT_EQ(month.period(DateValue::from_raw(outside[i])).index(), outside_before[i]) << outside[i];
    }
    EXPECT_EQ(month.period(ymd(2000, 1, 1)).index(), 0);
}

TEST(DayTable, EmptyTableGivesTheSameAnswers) {
    const StandardYearQuarterPeriodCalendar quarter;
    const StandardYearMonthPeriodCalendar month;
    const OffsetYearMonthPeriodCalendar offset_month(2);
    std::vector<std::int32_t> with_table;
    for (std::int32_t d = 0; d < 21900; ++d) {
        with_table.push_back(quarter.period(DateValue::from_raw(d)).index());
        with_table.push_back(month.period(DateValue::from_raw(d)).index());
        with_table.push_back(offset_month.period(DateValue::from_raw(d)).index());
    }
    SwappedDayTable swap({});
    ASSERT_EQ(day_table.size(), 0u);
    std::size_t i = 0;
    for (std::int32_t d = 0; d < 21900; ++d) {
        ASSERT_EQ(quarter.period(DateValue::from_raw(d)).index(), with_table[i++]) << d;
        ASSERT_EQ(month.period(DateValue::from_raw(d)).index(), with_table[i++]) << d;
        ASSERT_EQ(offset_month.period(DateValue::from_raw(d)).index(), with_table[i++]) << d;
    }
}
