// The date-to-period lookups of rolled-up keys, the date rollers of arrangement keys and the
// period value helpers they rest on.
#include "table/calendar/calendar_utils.hpp"
#include "table/calendar/custom_calendar.hpp"
#include "table/calendar/fiscal_calendars.hpp"
#include "table/calendar/iso8601_calendars.hpp"
#include "table/calendar/offset_calendars.hpp"
#include "table/calendar/standard_calendars.hpp"
#include "table/date_lookup.hpp"
#include "tests/table/calendar_test_support.hpp"
#include "tests/table/python_oracle.hpp"
#include "tests/table/table_test_support.hpp"

#include "types/datetime_errors.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>

using namespace Vantrel;
using namespace Vantrel::Table;
using namespace Vantrel::Table::Calendar;

namespace {

DateValue ymd(int y, int m, int d) { return DateValue::from_date_internal(y, m, d); }
std::int32_t day_of(int y, int m, int d) { return ymd(y, m, d).raw(); }

struct NamedCalendar {
    const char *name;
    PeriodCalendarPtr calendar;
    RollupCalendarKind kind;
};

// The twelve rule-based classes, with every month offset of the offset classes.
std::vector<NamedCalendar> rule_calendars() {
    std::vector<NamedCalendar> all = {
        {"iso week", std::make_shared<Iso8601YearWeekPeriodCalendar>(), RollupCalendarKind::ISO8601_YEAR_WEEK},
        {"iso year", std::make_shared<Iso8601YearPeriodCalendar>(), RollupCalendarKind::ISO8601_YEAR},
        {"std month", std::make_shared<StandardYearMonthPeriodCalendar>(), RollupCalendarKind::STANDARD_YEAR_MONTH},
        {"std quarter", std::make_shared<StandardYearQuarterPeriodCalendar>(), RollupCalendarKind::STANDARD_YEAR_QUARTER},
        {"std tertile", std::make_shared<StandardYearTertilePeriodCalendar>(), RollupCalendarKind::STANDARD_YEAR_TERTILE},
        {"std half", std::make_shared<StandardYearHalfPeriodCalendar>(), RollupCalendarKind::STANDARD_YEAR_HALF},
        {"std year", std::make_shared<StandardYearPeriodCalendar>(), RollupCalendarKind::STANDARD_YEAR},
    };
    for (std::uint8_t o = 1; o <= 12; ++o) {
        all.push_back({"offset month", std::make_shared<OffsetYearMonthPeriodCalendar>(o), RollupCalendarKind::OFFSET_YEAR_MONTH});
        all.push_back({"offset quarter", std::make_shared<OffsetYearQuarterPeriodCalendar>(o), RollupCalendarKind::OFFSET_YEAR_QUARTER});
        all.push_back({"offset tertile", std::make_shared<OffsetYearTertilePeriodCalendar>(o), RollupCalendarKind::OFFSET_YEAR_TERTILE});
        all.push_back({"offset half", std::make_shared<OffsetYearHalfPeriodCalendar>(o), RollupCalendarKind::OFFSET_YEAR_HALF});
        all.push_back({"offset year", std::make_shared<OffsetYearPeriodCalendar>(o), RollupCalendarKind::OFFSET_YEAR});
    }
    return all;
}

// A custom year-month calendar whose rows are the first days of the months from (y0, m0) up to
// and including the closing month (y1, m1).
std::shared_ptr<const RawCalendar> month_calendar(int y0, int m0, int y1, int m1) {
    std::vector<DateValue> dates;
    std::vector<std::int64_t> years, months;
    for (int y = y0, m = m0; y < y1 || (y == y1 && m <= m1);) {
        dates.push_back(ymd(y, m, 1));
        years.push_back(y);
        months.push_back(m);
        if (++m == 13) m = 1, ++y;
    }
    std::vector<MemoryCalendarTable::Column> columns = {MemoryCalendarTable::date_column("Date", dates),
                                                        MemoryCalendarTable::integer_column("Year", years, 2),
                                                        MemoryCalendarTable::integer_column("Month", months, 1)};
    auto table = std::make_shared<MemoryCalendarTable>(std::move(columns), static_cast<std::uint32_t>(dates.size()));
    return std::make_shared<RawCalendar>("company", table, PeriodElement::YEAR_MONTH);
}

// The calendar's own period of a day, or the unknown code where a custom calendar has none.
std::int32_t calendar_answer(const PeriodCalendar &calendar, std::int32_t day) {
    try {
        return calendar.period(DateValue::from_raw(day)).raw();
    } catch (const CustomPeriodError &) {
        return PeriodIndexValue::UNKNOWN_RAW;
    }
}

} // namespace

TEST(RollupCalendarKindTest, KindsFollowTheClassOrderAndFiscalHasNone) {
    for (const NamedCalendar &c : rule_calendars()) EXPECT_EQ(rollup_calendar_kind(*c.calendar), c.kind) << c.name;
    EXPECT_EQ(rollup_calendar_kind(*month_calendar(2010, 1, 2011, 1)), RollupCalendarKind::CUSTOM);
    const FiscalYearMonthPeriodCalendar fiscal("fiscal", "445");
    EXPECT_FALSE(rollup_calendar_kind(fiscal).has_value());
    EXPECT_THROW_MESSAGE((void)make_date_lookup(fiscal), VantrelError, "Bad derived class!");
    EXPECT_THROW_MESSAGE((void)make_roller(std::make_shared<FiscalYearQuarterPeriodCalendar>("fiscal", "4-4-5")),
                         VantrelError, "Bad derived class!");
}

// Every day of the 7,424-day window is answered from the table, the days around it by the
// calendar's rule; all of them equal the calendar's own period.
TEST(FastGenericDateLookupTest, FullRangeLookupEqualsTheCalendarOnEveryDay) {
    for (const NamedCalendar &c : rule_calendars()) {
        const RollerBox box = make_roller(c.calendar);
        ASSERT_EQ(box.kind(), RollerBox::FULL_RANGE) << c.name;
        const FastGenericDateLookup<1> &lookup = *box.full_range();
        EXPECT_EQ(lookup.first_day(), 1827) << c.name; // 2005-01-01
        EXPECT_EQ(lookup.window_end(), 9251) << c.name; // 2025-04-30, the first day after the table
        EXPECT_EQ(lookup.period_offset(), c.calendar->period(DateValue::from_raw(1827)).raw()) << c.name;
        std::size_t mismatches = 0;
        for (std::int32_t day = 1700; day < 9400; ++day)
            if (lookup.lookup(day) != c.calendar->period(DateValue::from_raw(day)).raw() && mismatches++ < 5)
                ADD_FAILURE() << c.name << " day " << day;
        // The slow path and the table agree where they meet.
        EXPECT_EQ(lookup.lookup(1826), lookup.compute_index(1826)) << c.name;
        EXPECT_EQ(lookup.lookup(9251), lookup.compute_index(9251)) << c.name;
        EXPECT_EQ(lookup.lookup(9250), lookup.compute_index(9250)) << c.name;
        EXPECT_EQ(box.lookup(1827), lookup.lookup(1827));
    }
}

TEST(FastGenericDateLookupTest, FullRangeLookupIsOnlyBuiltForTheWholeDateRange) {
    const StandardYearMonthPeriodCalendar months;
    EXPECT_EQ(table_test::internal_message([&] { FastGenericDateLookup<1>(months, ymd(2010, 1, 1), DateValue::max()); }),
              "Assertion failed: minimum_date == DateValue::min()");
    EXPECT_EQ(table_test::internal_message([&] { FastGenericDateLookup<1>(months, DateValue::min(), ymd(2010, 1, 1)); }),
              "Assertion failed: maximum_date == DateValue::max()");
}

TEST(FastGenericDateLookupTest, CustomCalendarLookupIsBoundedByItsTable) {
    const auto calendar = month_calendar(2010, 1, 2012, 1); // closing row 2012-01-01
    const RollerBox box = make_roller(calendar);
    ASSERT_EQ(box.kind(), RollerBox::BOUNDED);
    const FastGenericDateLookup<0> &lookup = *box.bounded();
    EXPECT_EQ(lookup.first_day(), 3653); // 2010-01-01
    EXPECT_EQ(lookup.end_day(), day_of(2012, 1, 1));
    EXPECT_EQ(lookup.period_offset(), 0);
    EXPECT_EQ(lookup.minimum_day(), 3653);
    EXPECT_EQ(lookup.maximum_day(), day_of(2012, 1, 1));
    for (std::int32_t day = 3600; day < day_of(2012, 3, 1); ++day)
        ASSERT_EQ(lookup.lookup(day), calendar_answer(*calendar, day)) << day;
    // The last table day is the last day of 2011-12; the closing day has no period.
    EXPECT_EQ(lookup.lookup(day_of(2011, 12, 31)), 23);
    EXPECT_EQ(lookup.lookup(day_of(2012, 1, 1)), PeriodIndexValue::UNKNOWN_RAW);
    EXPECT_EQ(lookup.lookup(3652), PeriodIndexValue::UNKNOWN_RAW);
}

TEST(FastGenericDateLookupTest, CustomCalendarBefore2005HasAnEmptyTable) {
    const auto calendar = month_calendar(2001, 1, 2003, 1);
    const RollerBox box = make_roller(calendar);
    const FastGenericDateLookup<0> &lookup = *box.bounded();
    EXPECT_EQ(lookup.first_day(), 1827);
    EXPECT_LT(lookup.end_day(), lookup.first_day());
    EXPECT_EQ(lookup.period_offset(), 0);
    EXPECT_EQ(lookup.lookup(day_of(2001, 1, 1)), 0);
    EXPECT_EQ(lookup.lookup(day_of(2002, 12, 31)), 23);
    EXPECT_EQ(lookup.lookup(day_of(2006, 1, 1)), PeriodIndexValue::UNKNOWN_RAW);
}

// The period rules computed without the calendar, against Python's datetime over the whole date
// range (inside and outside the precomputed day table).
TEST(FastGenericDateLookupTest, RulesMatchPythonOverTheDateRange) {
    std::vector<std::pair<RollupCalendarKind, PeriodCalendarPtr>> kinds = {
        {RollupCalendarKind::STANDARD_YEAR, std::make_shared<StandardYearPeriodCalendar>()},
        {RollupCalendarKind::STANDARD_YEAR_HALF, std::make_shared<StandardYearHalfPeriodCalendar>()},
        {RollupCalendarKind::STANDARD_YEAR_TERTILE, std::make_shared<StandardYearTertilePeriodCalendar>()},
        {RollupCalendarKind::STANDARD_YEAR_QUARTER, std::make_shared<StandardYearQuarterPeriodCalendar>()},
        {RollupCalendarKind::STANDARD_YEAR_MONTH, std::make_shared<StandardYearMonthPeriodCalendar>()},
        {RollupCalendarKind::ISO8601_YEAR, std::make_shared<Iso8601YearPeriodCalendar>()},
        {RollupCalendarKind::ISO8601_YEAR_WEEK, std::make_shared<Iso8601YearWeekPeriodCalendar>()},
    };
    for (std::uint8_t o = 1; o <= 12; ++o)
        kinds.push_back({RollupCalendarKind::OFFSET_YEAR, std::make_shared<OffsetYearPeriodCalendar>(o)});

    std::istringstream lines(table_test::run_python_oracle("rollup_oracle.py", ""));
    std::size_t rows = 0, mismatches = 0, named = 0;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::int64_t day;
        in >> day;
        for (const auto &[kind, calendar] : kinds) {
            std::int64_t expected;
            in >> expected;
            const RollupCalendar rollup{calendar.get(), kind};
            const std::int32_t got = rollup_period_index(rollup, static_cast<std::int32_t>(day));
            if (got != expected && mismatches++ < 10)
                ADD_FAILURE() << "day " << day << " kind " << int(kind) << ": " << got << " != " << expected;
            // The named days, as Python gives them.
            if (day == day_of(2010, 1, 1) && kind == RollupCalendarKind::ISO8601_YEAR) {
                EXPECT_EQ(expected, 9);
                ++named;
            }
            if (kind == RollupCalendarKind::OFFSET_YEAR &&
                static_cast<const Calendar::OffsetYearPeriodCalendar &>(*calendar).month_offset() == 7) {
                if (day == day_of(2005, 6, 30)) {
                    EXPECT_EQ(expected, 5);
                    ++named;
                }
                if (day == day_of(2005, 7, 1)) {
                    EXPECT_EQ(expected, 6);
                    ++named;
                }
            }
        }
        ++rows;
    }
    EXPECT_GT(rows, 84900u);
    EXPECT_EQ(named, 3u);
    EXPECT_EQ(mismatches, 0u);
}

TEST(FastGenericDateLookupTest, EdgeDaysOfTheRules) {
    const auto months = std::make_shared<StandardYearMonthPeriodCalendar>();
    const auto iso_year = std::make_shared<Iso8601YearPeriodCalendar>();
    const auto offset7 = std::make_shared<OffsetYearPeriodCalendar>(7);
    const auto rollup = [](const PeriodCalendarPtr &c) { return RollupCalendar{c.get(), *rollup_calendar_kind(*c)}; };
    for (auto c : std::vector<PeriodCalendarPtr>{months, std::make_shared<StandardYearQuarterPeriodCalendar>(),
                                                 std::make_shared<StandardYearTertilePeriodCalendar>(),
                                                 std::make_shared<StandardYearHalfPeriodCalendar>(),
                                                 std::make_shared<StandardYearPeriodCalendar>()}) {
        EXPECT_EQ(rollup_period_index(rollup(c), 0), 0);
        EXPECT_EQ(rollup_period_index(rollup(c), -1), -1);
    }
    EXPECT_EQ(rollup_period_index(rollup(months), day_of(2059, 12, 31)), 719); // past the day table
    EXPECT_EQ(rollup_period_index(rollup(iso_year), day_of(2010, 1, 1)), 9);
    EXPECT_EQ(rollup_period_index(rollup(offset7), day_of(2005, 6, 30)), 5);
    EXPECT_EQ(rollup_period_index(rollup(offset7), day_of(2005, 7, 1)), 6);
}

TEST(FastGenericDateLookupTest, ANullPeriodWhileTheTableIsFilledIsAnInternalError) {
    // A calendar whose rule gives the null period for one day of the window.
    class NullSomewhere : public CustomCalendarBase {
    public:
        explicit NullSomewhere(std::shared_ptr<const RawCalendar> inner)
            : CustomCalendarBase("odd"), _inner(std::move(inner)) {}
        const CalendarTable &table() const override { return _inner->table(); }
        std::string display_name() const override { return ""; }
        std::string default_format() const override { return "YYYY-MM"; }
        PeriodIndexValue period(DateValue date) const override {
            if (date.raw() == day_of(2010, 2, 3)) return PeriodIndexValue::null();
            return _inner->period(date);
        }

    private:
        std::shared_ptr<const RawCalendar> _inner;
    };
    auto inner = month_calendar(2010, 1, 2011, 1);
    NullSomewhere odd(inner);
    odd.setup(PeriodElement::YEAR_MONTH);
    EXPECT_EQ(table_test::internal_message([&] { (void)make_date_lookup(odd); }), "null period index value");
}

TEST(RollerBoxTest, CopiesAreDeepAndMovedFromHoldersAreEmpty) {
    const RollerBox identity;
    EXPECT_TRUE(identity.is_identity());
    EXPECT_EQ(identity.lookup(1234), 1234);

    RollerBox a = make_roller(std::make_shared<StandardYearQuarterPeriodCalendar>());
    RollerBox b = a;
    ASSERT_NE(a.full_range(), b.full_range());
    EXPECT_EQ(std::memcmp(a.full_range(), b.full_range(), sizeof(FastGenericDateLookup<1>)), 0);
    EXPECT_EQ(sizeof(FastGenericDateLookup<1>), 14888u);
    // Replacing one leaves the other answering as before.
    a = make_roller(std::make_shared<StandardYearMonthPeriodCalendar>());
    EXPECT_EQ(a.lookup(day_of(2021, 8, 1)), 12 * 21 + 7);
    EXPECT_EQ(b.lookup(day_of(2021, 8, 1)), 4 * 21 + 2);
    b = identity;
    EXPECT_TRUE(b.is_identity());

    RollerBox c = std::move(a);
    EXPECT_EQ(a.kind(), RollerBox::EMPTY);
    EXPECT_THROW((void)a.lookup(0), std::bad_variant_access);
    EXPECT_EQ(c.lookup(day_of(2021, 8, 1)), 12 * 21 + 7);

    // The holder keeps its calendar alive.
    RollerBox kept = make_roller(month_calendar(2010, 1, 2012, 1));
    EXPECT_EQ(kept.lookup(day_of(2011, 3, 15)), 14);
    EXPECT_EQ(make_roller(nullptr).kind(), RollerBox::IDENTITY);
}

TEST(PeriodValueTest, YearQuarterIndexes) {
    EXPECT_EQ(yearquarter_to_period(2000, 1).raw(), 0);
    EXPECT_EQ(yearquarter_to_period(1999, 4).raw(), -1);
    EXPECT_EQ(yearquarter_to_period(2001, 3).raw(), 6);
    EXPECT_THROW_MESSAGE(yearquarter_to_period(2001, 5), DateTimeParseError, "Date out of range");
    EXPECT_THROW_MESSAGE(yearquarter_to_period(2001, 0), DateTimeParseError, "Date out of range");
    // (year - 2000) x 4 + quarter - 1 = -2,147,483,647 (the null code) and -2,147,483,648.
    EXPECT_EQ(table_test::internal_message([] { (void)yearquarter_to_period(-536868912, 2); }),
              "period index value out of range");
    EXPECT_EQ(table_test::internal_message([] { (void)yearquarter_to_period(-536868912, 1); }),
              "period index value out of range");
    EXPECT_EQ(yearquarter_to_period(-536868912, 3).raw(), -2147483646);
    // Beyond 32 bits the index is refused rather than wrapped.
    EXPECT_EQ(table_test::internal_message([] { (void)yearquarter_to_period(600000000, 1); }),
              "period index value out of range");
    EXPECT_THROW_MESSAGE(StandardYearQuarterPeriodCalendar().format(PeriodIndexValue::unknown()), PeriodValueError,
                         "Error in period value");
    EXPECT_EQ(StandardYearQuarterPeriodCalendar().format(PeriodIndexValue::null()), "");
}
