// The worked examples of the calendar classes: periods, first and last days, element numbers
// and moves.
#include "table/calendar/calendar_utils.hpp"
#include "table/calendar/fiscal_calendars.hpp"
#include "table/calendar/iso8601_calendars.hpp"
#include "table/calendar/offset_calendars.hpp"
#include "table/calendar/standard_calendars.hpp"
#include "tests/table/calendar_test_support.hpp"
#include "types/datetime_errors.hpp"

#include <gtest/gtest.h>

using namespace Vantrel;
using namespace Vantrel::Table::Calendar;
using E = PeriodElement;

namespace {
DateValue ymd(int y, int m, int d) { return DateValue::from_date_internal(y, m, d); }
PeriodIndexValue idx(std::int32_t i) { return PeriodIndexValue::from_index(i); }
} // namespace

TEST(StandardCalendars, IndexesAroundTheEpochAndTheDayTableEnd) {
    const StandardYearPeriodCalendar year;
    const StandardYearHalfPeriodCalendar half;
    const StandardYearTertilePeriodCalendar tertile;
    const StandardYearQuarterPeriodCalendar quarter;
    const StandardYearMonthPeriodCalendar month;
    for (const PeriodCalendar *cal : std::initializer_list<const PeriodCalendar *>{&year, &half, &tertile, &quarter, &month}) {
        EXPECT_EQ(cal->period(ymd(2000, 1, 1)).index(), 0) << cal->describe();
        EXPECT_EQ(cal->period(ymd(1999, 12, 31)).index(), -1) << cal->describe();
    }
    EXPECT_EQ(month.period(ymd(2059, 12, 16)).index(), 719);
    EXPECT_EQ(month.period(ymd(2059, 12, 17)).index(), 719);
    EXPECT_EQ(quarter.period(ymd(2059, 12, 16)).index(), 239);
    EXPECT_EQ(quarter.period(ymd(2059, 12, 17)).index(), 239);
    EXPECT_EQ(period_to_yeartertile(-1), (YearAndNumber{1999, 3}));
    EXPECT_EQ(period_to_yeartertile(-3), (YearAndNumber{1999, 1}));
    EXPECT_EQ(period_to_yeartertile(-4), (YearAndNumber{1998, 3}));
    EXPECT_THROW_MESSAGE(yearquarter_to_period(2021, 5), DateTimeParseError, "Date out of range");
    EXPECT_THROW_MESSAGE(yearmonth_to_period(2021, 0), DateTimeParseError, "Date out of range");
}

TEST(StandardCalendars, FirstLastGetOffset) {
    const StandardYearQuarterPeriodCalendar quarter;
    const StandardYearMonthPeriodCalendar month;
    const StandardYearHalfPeriodCalendar half;
    const StandardYearTertilePeriodCalendar tertile;
    const StandardYearPeriodCalendar year;
    const auto q2_2021 = yearquarter_to_period(2021, 2);
    const auto q3_2021 = yearquarter_to_period(2021, 3);
    EXPECT_EQ(q3_2021.index(), 86);
    EXPECT_EQ(quarter.last(q2_2021, E::YEAR_HALF), ymd(2021, 6, 30));
    EXPECT_EQ(quarter.last(q3_2021, E::YEAR_HALF), ymd(2021, 12, 31));
    EXPECT_EQ(quarter.first(q3_2021), ymd(2021, 7, 1));
    EXPECT_EQ(quarter.last(q3_2021), ymd(2021, 9, 30));
    EXPECT_EQ(quarter.get(q3_2021, E::YEAR_HALF), 2);
    const auto june_2021 = yearmonth_to_period(2021, 6);
    EXPECT_EQ(month.last(june_2021, E::YEAR_TERTILE), ymd(2021, 8, 31));
    EXPECT_EQ(month.first(june_2021, E::YEAR_TERTILE), ymd(2021, 5, 1));
    EXPECT_EQ(month.get(june_2021, E::YEAR_TERTILE), 2);
    EXPECT_EQ(half.offset(yearhalf_to_period(2021, 2), E::YEAR_HALF, 1), yearhalf_to_period(2022, 1));
    EXPECT_EQ(tertile.offset(yeartertile_to_period(2021, 3), E::YEAR_TERTILE, 1), yeartertile_to_period(2022, 1));
    EXPECT_EQ(tertile.offset(yeartertile_to_period(2021, 1), E::YEAR_TERTILE, -2), yeartertile_to_period(2020, 2));
    EXPECT_EQ(quarter.offset(yearquarter_to_period(2021, 1), E::YEAR, -1), yearquarter_to_period(2020, 1));
    EXPECT_EQ(month.offset(june_2021, E::YEAR_QUARTER, 2), yearmonth_to_period(2021, 12));
    EXPECT_EQ(year.last(idx(21)), ymd(2021, 12, 31));
    EXPECT_TRUE(month.has_element(E::YEAR_TERTILE));
    EXPECT_FALSE(quarter.has_element(E::YEAR_TERTILE));
    EXPECT_THROW_MESSAGE(year.get(idx(21), E::YEAR_QUARTER), VantrelError,
                         "Cannot ask StandardYear calendar for a non-year period type");
    EXPECT_THROW_MESSAGE(quarter.get(q3_2021, E::YEAR_TERTILE), InternalError, internal_text("element not present"));
    EXPECT_THROW_MESSAGE(quarter.first(q3_2021, E::YEAR_MONTH), InternalError, internal_text("element not present"));
    // First days outside the date range are a parse-range error.
    EXPECT_THROW_MESSAGE(year.first(idx(8000)), DateTimeParseError, "Date out of range");
    EXPECT_THROW_MESSAGE(quarter.format(PeriodIndexValue::unknown()), PeriodValueError, "Error in period value");
    EXPECT_EQ(quarter.format(PeriodIndexValue::null()), "");
    EXPECT_EQ(quarter.parse("", "YYYY", 1900), PeriodIndexValue::null());
}

TEST(StandardCalendars, NullAndUnknownDatesRaiseTheDateErrors) {
    const StandardYearMonthPeriodCalendar month;
    EXPECT_THROW_MESSAGE(month.period(DateValue::null()), InternalError, internal_text("null date value"));
    EXPECT_THROW_MESSAGE(month.period(DateValue::unknown()), InternalError, internal_text("unknown date value"));
    EXPECT_THROW_MESSAGE(month.last(PeriodIndexValue::null()), InternalError, internal_text("null period index value"));
}

TEST(OffsetCalendars, JulyStart) {
    const OffsetYearPeriodCalendar year(7);
    const OffsetYearQuarterPeriodCalendar quarter(7);
    const OffsetYearMonthPeriodCalendar month(7);
    EXPECT_EQ(year.period(ymd(2020, 7, 1)).index(), 21);
    EXPECT_EQ(year.period(ymd(2020, 6, 30)).index(), 20);
    EXPECT_EQ(year.first(idx(21)), ymd(2020, 7, 1));
    EXPECT_EQ(year.last(idx(21)), ymd(2021, 6, 30));
    const auto q = quarter.period(ymd(2020, 8, 15));
    EXPECT_EQ(q.index(), 84);
    EXPECT_EQ(quarter.first(q), ymd(2020, 7, 1));
    EXPECT_EQ(quarter.last(q), ymd(2020, 9, 30));
    EXPECT_EQ(quarter.first(q, E::YEAR), ymd(2020, 7, 1));
    EXPECT_EQ(quarter.last(q, E::YEAR_HALF), ymd(2020, 12, 31));
    const auto july = month.period(ymd(2020, 7, 1));
    EXPECT_EQ(july.index(), 246);
    EXPECT_EQ(month.get(july, E::YEAR), 2021);
    EXPECT_EQ(month.get(july, E::YEAR_MONTH), 1);
    EXPECT_EQ(month.get(july, E::YEAR_QUARTER), 1);
    EXPECT_EQ(month.first(july, E::YEAR_QUARTER), ymd(2020, 7, 1));
    EXPECT_EQ(month.last(july, E::YEAR), ymd(2021, 6, 30));
    EXPECT_EQ(month.offset(july, E::YEAR, 1).index(), 258);
    EXPECT_THROW_MESSAGE(year.get(idx(21), E::YEAR_HALF), VantrelError,
                         "Cannot ask OffsetYear calendar for a non-year period type");
}

TEST(OffsetCalendars, JanuaryAndFebruaryStarts) {
    const OffsetYearPeriodCalendar january(1);
    EXPECT_EQ(january.period(ymd(2020, 1, 1)).index(), 21);
    EXPECT_EQ(january.period(ymd(2020, 12, 31)).index(), 21);
    EXPECT_EQ(january.first(idx(21)), ymd(2020, 1, 1));
    const OffsetYearTertilePeriodCalendar tertile(2);
    const auto p = tertile.period(ymd(2020, 1, 31));
    EXPECT_EQ(tertile.get(p, E::YEAR), 2020);
    EXPECT_EQ(tertile.get(p, E::YEAR_TERTILE), 3);
    EXPECT_EQ(tertile.first(p), ymd(2019, 10, 1));
    EXPECT_EQ(tertile.last(p, E::YEAR), ymd(2020, 1, 31));
    EXPECT_EQ(tertile.first(p, E::YEAR), ymd(2019, 2, 1));
}

TEST(OffsetCalendars, ConstructionAndEquality) {
    for (int bad : {0, 13}) {
        EXPECT_THROW_MESSAGE(OffsetYearQuarterPeriodCalendar(static_cast<std::uint8_t>(bad)), AssertionFailureError,
                             internal_text("Assertion failed: month_offset > 0 && month_offset < 13"));
    }
    const OffsetYearQuarterPeriodCalendar july(7), july2(7), august(8);
    const StandardYearQuarterPeriodCalendar standard;
    EXPECT_TRUE(july.equals(july2));
    EXPECT_FALSE(july.equals(august));
    EXPECT_FALSE(july.equals(standard));
    EXPECT_FALSE(standard.equals(july));
    EXPECT_EQ(july.describe(), "offset july year-quarter");
    EXPECT_EQ(july.calendar_name(), "offset july");
    EXPECT_EQ(july.period_type(), "year-quarter");
    EXPECT_EQ(OffsetYearMonthPeriodCalendar(7).default_format(), "YYYY \\MMM");
    EXPECT_EQ(StandardYearMonthPeriodCalendar().default_format(), "YYYY/MM");
    EXPECT_EQ(StandardYearQuarterPeriodCalendar().describe(), "standard year-quarter");
}

TEST(Iso8601Calendars, Examples) {
    namespace bg = boost::gregorian;
    EXPECT_EQ(date_weekday(bg::date(2021, 1, 4)), 1);
    EXPECT_EQ(date_weekday(bg::date(2021, 1, 10)), 7);
    const Iso8601YearWeekPeriodCalendar week;
    const Iso8601YearPeriodCalendar year;
    EXPECT_EQ(week.period(ymd(2020, 12, 31)).index(), 1112);
    EXPECT_EQ(week.period(ymd(2021, 1, 1)).index(), 1112);
    EXPECT_EQ(week.period(ymd(2021, 1, 4)).index(), 1113);
    EXPECT_EQ(week.period(ymd(2008, 12, 29)).index(), 477);
    EXPECT_EQ(week.period(ymd(2000, 1, 1)).index(), -2);
    EXPECT_EQ(year.period(ymd(2000, 1, 1)).index(), -1);
    EXPECT_EQ(year.first(idx(20)), ymd(2019, 12, 30));
    EXPECT_EQ(year.last(idx(20)), ymd(2021, 1, 3));
    EXPECT_EQ(week.first(idx(1112)), ymd(2020, 12, 28));
    EXPECT_EQ(week.last(idx(1112)), ymd(2021, 1, 3));
    EXPECT_EQ(week.last(idx(1112), E::YEAR), ymd(2021, 1, 3));
    EXPECT_EQ(week.first(idx(1112), E::YEAR), ymd(2019, 12, 30));
    EXPECT_EQ(week.offset(idx(1112), E::YEAR_WEEK, 1).index(), 1113);
    EXPECT_EQ(week.offset(idx(1112), E::YEAR, 1).index(), 1164);
    EXPECT_EQ(week.offset(yearweek_to_period(2015, 53), E::YEAR, 5).index(), 1112);
    // A week-53 slot of a 52-week year moved by 0 weeks is week 1 of the next year.
    EXPECT_EQ(week.offset(idx(1165), E::YEAR_WEEK, 0).index(), 1166);
    EXPECT_EQ(week.first(idx(1165)), week.first(idx(1166)));
    EXPECT_THROW_MESSAGE(week.get(idx(1112), E::YEAR_QUARTER), InternalError, internal_text("element not present"));
    EXPECT_THROW_MESSAGE(year.first(idx(20), E::YEAR_WEEK), VantrelError,
                         "Cannot ask Iso8601Year calendar for a non-year period type");
    EXPECT_TRUE(iso_year_has_53_weeks(2020));
    EXPECT_FALSE(iso_year_has_53_weeks(2021));
    EXPECT_THROW(year.first(idx(8000)), boost::gregorian::bad_year);
    EXPECT_EQ(week.default_format(), "YYYY-\\WWW");
    EXPECT_EQ(week.describe(), "iso 8601 year-week");
}

namespace {
template <class Cal> Cal fiscal(std::string_view pattern = "4-4-5") { return Cal("retail", pattern); }
} // namespace

TEST(FiscalCalendars, DefaultsStartOnTheFirstSundayOnOrAfterJanuaryFirst) {
    const auto year = fiscal<FiscalYearPeriodCalendar>();
    const auto week = fiscal<FiscalYearWeekPeriodCalendar>();
    EXPECT_EQ(DateValue::from_raw(year._fiscal_year_start(2023)), ymd(2023, 1, 1));
    EXPECT_TRUE(year.is_53_week_year(2023));
    EXPECT_EQ(DateValue::from_raw(year._fiscal_year_start(2024)), ymd(2024, 1, 7));
    EXPECT_EQ(year.first(idx(24)), ymd(2024, 1, 7));
    const FiscalDate f = year.date_to_fiscal(ymd(2024, 1, 3));
    EXPECT_EQ(f.year, 2023);
    EXPECT_EQ(f.week, 53);
    EXPECT_EQ(f.month, 12);
    EXPECT_EQ(f.quarter, 4);
    EXPECT_EQ(f.half, 2);
    EXPECT_EQ(week.last(week.period(ymd(2024, 1, 3)), E::YEAR), ymd(2024, 1, 6));
}

TEST(FiscalCalendars, YearBeforeWithFebruaryStart) {
    auto year = fiscal<FiscalYearPeriodCalendar>();
    year.set_fiscal_start("February", 1);
    year.set_fiscal_year_before(true);
    EXPECT_EQ(DateValue::from_raw(year._fiscal_year_start(2021)), ymd(2020, 2, 2));
    EXPECT_TRUE(year.is_53_week_year(2021));
    EXPECT_EQ(DateValue::from_raw(year._fiscal_year_start(2022)), ymd(2021, 2, 7));
}

TEST(FiscalCalendars, MonthLayouts) {
    const auto week445 = fiscal<FiscalYearWeekPeriodCalendar>("445");
    // 2023 has 53 weeks, 2024 52.
    const auto w = [](std::int32_t y, std::int32_t n) { return PeriodIndexValue::from_index(53 * (y - 2000) + n - 1); };
    EXPECT_EQ(week445.get(w(2023, 48), E::YEAR_MONTH), 11);
    EXPECT_EQ(week445.get(w(2024, 48), E::YEAR_MONTH), 12);
    EXPECT_EQ(week445._month_and_starting_week(2023, 53), (std::pair<std::int32_t, std::int32_t>{12, 49}));
    EXPECT_EQ(week445._month_and_starting_week(2024, 52), (std::pair<std::int32_t, std::int32_t>{12, 48}));
    const auto month445 = fiscal<FiscalYearMonthPeriodCalendar>("445");
    const auto dec2023 = PeriodIndexValue::from_index(12 * 23 + 11);
    EXPECT_EQ(month445.first(dec2023), week445.first(w(2023, 49)));
    EXPECT_EQ(month445.last(dec2023), DateValue::from_raw(month445._fiscal_year_start(2024)).previous_day());
    const auto week544 = fiscal<FiscalYearWeekPeriodCalendar>("5-4-4");
    EXPECT_EQ(week544.get(w(2024, 5), E::YEAR_MONTH), 1);
    EXPECT_EQ(week544.get(w(2024, 6), E::YEAR_MONTH), 2);
    EXPECT_EQ(week544.get(w(2024, 10), E::YEAR_MONTH), 3);
    for (const char *pattern : {"4-4-5", "4-5-4", "5-4-4"}) {
        const auto week = fiscal<FiscalYearWeekPeriodCalendar>(pattern);
        EXPECT_EQ(week.last(w(2023, 20), E::YEAR), week.last(w(2023, 53))) << pattern;
    }
}

TEST(FiscalCalendars, WeekElementsAndMoves) {
    const auto week = fiscal<FiscalYearWeekPeriodCalendar>();
    const auto w = [](std::int32_t y, std::int32_t n) { return PeriodIndexValue::from_index(53 * (y - 2000) + n - 1); };
    EXPECT_EQ(week.first(w(2023, 53), E::YEAR_HALF), week.first(w(2023, 27)));
    EXPECT_EQ(week.first(w(2023, 53), E::YEAR_QUARTER), week.first(w(2023, 40)));
    EXPECT_EQ(week.get(w(2023, 53), E::YEAR_HALF), 2);
    EXPECT_EQ(week.get(w(2023, 53), E::YEAR_QUARTER), 4);
    EXPECT_EQ(week.offset(w(2024, 26), E::YEAR_HALF, -1), w(2023, 52));
    EXPECT_EQ(week.offset(w(2024, 13), E::YEAR_QUARTER, -1), w(2023, 52));
    EXPECT_EQ(week.offset(w(2023, 53), E::YEAR, 1), w(2024, 52));
    EXPECT_EQ(week.offset(w(2023, 52), E::YEAR_WEEK, 1), w(2023, 53));
    EXPECT_EQ(week.offset(w(2023, 53), E::YEAR_WEEK, 1), w(2024, 1));
    EXPECT_EQ(week.offset(w(2024, 1), E::YEAR_WEEK, -1), w(2023, 53));
    EXPECT_THROW_MESSAGE(week.offset(w(2024, 1), E::YEAR_MONTH, 1), InternalError, internal_text("element not present"));
    EXPECT_THROW_MESSAGE(week.get(w(2024, 1), E::YEAR_TERTILE), InternalError, internal_text("element not present"));
    const auto year = fiscal<FiscalYearPeriodCalendar>();
    EXPECT_THROW_MESSAGE(year.first(idx(24), E::YEAR_MONTH), VantrelError,
                         "Cannot ask FiscalYear calendar for a non-year period type");
}

TEST(FiscalCalendars, SettersAndTheirErrors) {
    EXPECT_THROW_MESSAGE(fiscal<FiscalYearPeriodCalendar>("4-4-4"), VantrelError,
                         "type for fiscal calendar must be 4-4-5, 4-5-4, or 5-4-4");
    auto year = fiscal<FiscalYearPeriodCalendar>("445");
    EXPECT_EQ(year.pattern(), 1);
    EXPECT_THROW_MESSAGE(year.set_start_day_of_week("sun"), VantrelError,
                         "Unknown start-day-of-week 'sun' for fiscal calendar.");
    year.set_start_day_of_week("MONDAY");
    EXPECT_EQ(year.start_day_of_week(), 2);
    EXPECT_THROW_MESSAGE(year.set_fiscal_start("Febr", 1), VantrelError,
                         "Unknown month name 'Febr' for start of fiscal year.");
    EXPECT_THROW_MESSAGE(year.set_fiscal_start("February", 29), VantrelError,
                         "start-day 29 out of bounds for start-month February");
    EXPECT_EQ(year.start_month(), 1); // a refused start changes nothing
    EXPECT_EQ(year.start_day(), 1);
}

TEST(FiscalCalendars, DescriptionAndEquality) {
    auto month = fiscal<FiscalYearMonthPeriodCalendar>();
    // Fiscal year Y starts on or after January 1 of calendar year Y: after its calendar year begins.
    EXPECT_EQ(month.describe(),
              "fiscal 4-4-5 year-month starting on first sunday on or after january 1. Fiscal year starts after "
              "calendar year.");
    auto year = fiscal<FiscalYearPeriodCalendar>();
    year.set_fiscal_year_before(true);
    EXPECT_EQ(year.describe(),
              "fiscal 4-4-5 year starting on first sunday on or after january 1. Fiscal year starts before calendar "
              "year.");
    FiscalYearPeriodCalendar other_owner("other", "445");
    EXPECT_FALSE(year.equals(other_owner));
    other_owner.set_fiscal_year_before(true);
    EXPECT_TRUE(year.equals(other_owner)); // the owner name is not compared
    other_owner.set_start_day_of_week("monday");
    EXPECT_FALSE(year.equals(other_owner));
}

TEST(FiscalCalendars, EveryDayInExactlyOneYearWithDecemberAnchors) {
    // Years anchored on the last days of December may start in the next January; the days
    // before such a start belong to the year before, and consecutive years join without gaps.
    for (int day = 24; day <= 31; ++day) {
        for (const char *weekday : {"sunday", "wednesday", "saturday"}) {
            for (bool before : {false, true}) {
                auto year = fiscal<FiscalYearPeriodCalendar>();
                year.set_start_day_of_week(weekday);
                year.set_fiscal_start("december", day);
                year.set_fiscal_year_before(before);
                for (int y = 1990; y <= 2030; ++y) {
                    const DateValue first = year.first(idx(y - 2000));
                    const DateValue last = year.last(idx(y - 2000));
                    ASSERT_EQ(year.first(idx(y - 1999)), DateValue::from_raw(last.raw() + 1));
                    for (const DateValue d : {first, last, DateValue::from_raw(first.raw() - 1)}) {
                        const auto p = year.period(d);
                        ASSERT_LE(year.first(p).raw(), d.raw());
                        ASSERT_GE(year.last(p).raw(), d.raw());
                    }
                }
            }
        }
    }
}
