// Sweeps of every day from 1900-01-01 through 2100-12-31 against Python's datetime module
// (tests/table/calendar_oracle.py), for every calendar kind.
#include "table/calendar/calendar_names.hpp"
#include "table/calendar/fiscal_calendars.hpp"
#include "table/calendar/iso8601_calendars.hpp"
#include "table/calendar/offset_calendars.hpp"
#include "table/calendar/standard_calendars.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::Table::Calendar;

namespace {

// Runs the oracle and returns its lines as rows of integers.
std::vector<std::vector<std::int64_t>> oracle(const std::string &arguments) {
    const char *python = std::getenv("PYTHON3");
    const std::string command = std::string(python && *python ? python : "python3") + " " + VANTREL_SOURCE_DIR +
                                "/tests/table/calendar_oracle.py " + arguments;
    std::vector<std::vector<std::int64_t>> rows;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return rows;
    std::string line;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        line += buffer;
        if (line.empty() || line.back() != '\n') continue;
        std::istringstream in(line);
        std::vector<std::int64_t> row;
        std::int64_t v;
        while (in >> v) row.push_back(v);
        rows.push_back(std::move(row));
        line.clear();
    }
    EXPECT_EQ(pclose(pipe), 0) << command;
    return rows;
}

constexpr std::size_t DAYS_1900_2100 = 73414;

// Collects mismatches and reports the first few.
struct Mismatches {
    std::size_t count = 0;
    std::ostringstream first;
    void add(std::int64_t day, const char *what, std::int64_t got, std::int64_t expected) {
        if (count++ < 10)
            first << "day " << DateValue::from_raw(static_cast<std::int32_t>(day)).to_string() << " " << what
                  << ": got " << got << ", expected " << expected << "\n";
    }
};

void check(Mismatches &m, std::int64_t day, const char *what, std::int64_t got, std::int64_t expected) {
    if (got != expected) m.add(day, what, got, expected);
}

// Index, first and last day of the period holding a day.
void check_period(Mismatches &m, const PeriodCalendar &cal, std::int64_t day, const char *what,
                  const std::int64_t *expected) {
    const DateValue date = DateValue::from_raw(static_cast<std::int32_t>(day));
    const PeriodIndexValue p = cal.period(date);
    check(m, day, what, p.index(), expected[0]);
    check(m, day, what, cal.first(p).raw(), expected[1]);
    check(m, day, what, cal.last(p).raw(), expected[2]);
}

} // namespace

TEST(CalendarOracle, StandardCalendarsEveryDay) {
    const StandardYearPeriodCalendar year;
    const StandardYearHalfPeriodCalendar half;
    const StandardYearTertilePeriodCalendar tertile;
    const StandardYearQuarterPeriodCalendar quarter;
    const StandardYearMonthPeriodCalendar month;
    const PeriodCalendar *cals[] = {&year, &half, &tertile, &quarter, &month};
    const char *names[] = {"year", "half", "tertile", "quarter", "month"};
    const auto rows = oracle("standard");
    ASSERT_EQ(rows.size(), DAYS_1900_2100);
    Mismatches m;
    for (const auto &row : rows) {
        ASSERT_EQ(row.size(), 16u);
        for (int c = 0; c < 5; ++c) check_period(m, *cals[c], row[0], names[c], &row[1 + 3 * c]);
        // The month calendar also answers for the enclosing year and quarter.
        const PeriodIndexValue p = month.period(DateValue::from_raw(static_cast<std::int32_t>(row[0])));
        check(m, row[0], "month first(quarter)", month.first(p, PeriodElement::YEAR_QUARTER).raw(), row[11]);
        check(m, row[0], "month last(quarter)", month.last(p, PeriodElement::YEAR_QUARTER).raw(), row[12]);
        check(m, row[0], "month last(year)", month.last(p, PeriodElement::YEAR).raw(), row[3]);
    }
    EXPECT_EQ(m.count, 0u) << m.first.str();
}

class OffsetOracle : public ::testing::TestWithParam<int> {};

TEST_P(OffsetOracle, EveryDay) {
    const char *names[] = {"year", "half", "tertile", "quarter", "month"};
    {
        const auto o = static_cast<std::uint8_t>(GetParam());
        const OffsetYearPeriodCalendar year(o);
        const OffsetYearHalfPeriodCalendar half(o);
        const OffsetYearTertilePeriodCalendar tertile(o);
        const OffsetYearQuarterPeriodCalendar quarter(o);
        const OffsetYearMonthPeriodCalendar month(o);
        const PeriodCalendar *cals[] = {&year, &half, &tertile, &quarter, &month};
        const auto rows = oracle("offset " + std::to_string(o));
        ASSERT_EQ(rows.size(), DAYS_1900_2100);
        Mismatches m;
        for (const auto &row : rows) {
            ASSERT_EQ(row.size(), 18u);
            for (int c = 0; c < 5; ++c) check_period(m, *cals[c], row[0], names[c], &row[1 + 3 * c]);
            const PeriodIndexValue p = month.period(DateValue::from_raw(static_cast<std::int32_t>(row[0])));
            check(m, row[0], "month get(year)", month.get(p, PeriodElement::YEAR), row[16]);
            check(m, row[0], "month get(month)", month.get(p, PeriodElement::YEAR_MONTH), row[17]);
            check(m, row[0], "month first(year)", month.first(p, PeriodElement::YEAR).raw(), row[2]);
            check(m, row[0], "month last(year)", month.last(p, PeriodElement::YEAR).raw(), row[3]);
            check(m, row[0], "month first(quarter)", month.first(p, PeriodElement::YEAR_QUARTER).raw(), row[11]);
            check(m, row[0], "month last(half)", month.last(p, PeriodElement::YEAR_HALF).raw(), row[6]);
        }
        EXPECT_EQ(m.count, 0u) << "start month " << int(o) << "\n" << m.first.str();
    }
}

INSTANTIATE_TEST_SUITE_P(StartMonths, OffsetOracle, ::testing::Range(1, 13));

TEST(CalendarOracle, Iso8601EveryDay) {
    const Iso8601YearWeekPeriodCalendar week;
    const Iso8601YearPeriodCalendar year;
    const auto rows = oracle("iso");
    ASSERT_EQ(rows.size(), DAYS_1900_2100);
    Mismatches m;
    for (const auto &row : rows) {
        ASSERT_EQ(row.size(), 9u);
        check_period(m, week, row[0], "week", &row[1]);
        check_period(m, year, row[0], "year", &row[4]);
        const PeriodIndexValue p = week.period(DateValue::from_raw(static_cast<std::int32_t>(row[0])));
        check(m, row[0], "get(year)", week.get(p, PeriodElement::YEAR), row[7]);
        check(m, row[0], "get(week)", week.get(p, PeriodElement::YEAR_WEEK), row[8]);
        check(m, row[0], "first(year)", week.first(p, PeriodElement::YEAR).raw(), row[5]);
        check(m, row[0], "last(year)", week.last(p, PeriodElement::YEAR).raw(), row[6]);
    }
    EXPECT_EQ(m.count, 0u) << m.first.str();
}

namespace {

struct FiscalRule {
    int pattern;
    int weekday; // 1 Sunday .. 7 Saturday
    int month;
    int day;
    bool before;
};

void PrintTo(const FiscalRule &r, std::ostream *out) {
    *out << fiscal_type_name(r.pattern) << " " << weekday_names[r.weekday] << " " << month_names[r.month - 1] << " "
         << r.day << (r.before ? " before" : " after");
}

template <class Cal> std::unique_ptr<Cal> make_fiscal(const FiscalRule &r) {
    auto cal = std::make_unique<Cal>("retail", fiscal_type_name(r.pattern));
    cal->set_start_day_of_week(weekday_names[r.weekday]);
    cal->set_fiscal_start(month_names[r.month - 1], r.day);
    cal->set_fiscal_year_before(r.before);
    return cal;
}

} // namespace

class FiscalOracle : public ::testing::TestWithParam<FiscalRule> {};

TEST_P(FiscalOracle, EveryDay) {
    const FiscalRule r = GetParam();
    const auto year = make_fiscal<FiscalYearPeriodCalendar>(r);
    const auto half = make_fiscal<FiscalYearHalfPeriodCalendar>(r);
    const auto quarter = make_fiscal<FiscalYearQuarterPeriodCalendar>(r);
    const auto month = make_fiscal<FiscalYearMonthPeriodCalendar>(r);
    const auto week = make_fiscal<FiscalYearWeekPeriodCalendar>(r);
    std::ostringstream args;
    args << "fiscal " << r.pattern << " " << r.weekday << " " << r.month << " " << r.day << " " << int(r.before);
    const auto rows = oracle(args.str());
    ASSERT_EQ(rows.size(), DAYS_1900_2100);
    Mismatches m;
    std::size_t long_years = 0;
    for (const auto &row : rows) {
        ASSERT_EQ(row.size(), 12u);
        const std::int64_t day = row[0];
        const DateValue date = DateValue::from_raw(static_cast<std::int32_t>(day));
        const PeriodIndexValue y = year->period(date);
        check(m, day, "year", y.index(), row[1]);
        check(m, day, "half", half->period(date).index(), row[2]);
        check(m, day, "quarter", quarter->period(date).index(), row[3]);
        const PeriodIndexValue mo = month->period(date);
        check(m, day, "month", mo.index(), row[4]);
        const PeriodIndexValue w = week->period(date);
        check(m, day, "week", w.index(), row[5]);
        check(m, day, "year first", year->first(y).raw(), row[6]);
        check(m, day, "year last", year->last(y).raw(), row[7]);
        check(m, day, "month first", month->first(mo).raw(), row[8]);
        check(m, day, "month last", month->last(mo).raw(), row[9]);
        check(m, day, "week first", week->first(w).raw(), row[10]);
        check(m, day, "week last", week->last(w).raw(), row[10] + 6);
        check(m, day, "week last(year)", week->last(w, PeriodElement::YEAR).raw(), row[7]);
        check(m, day, "53 weeks", week->is_53_week_year(year->get(y, PeriodElement::YEAR)), row[11]);
        check(m, day, "week get(month)", week->get(w, PeriodElement::YEAR_MONTH), month->get(mo, PeriodElement::YEAR_MONTH));
        if (row[11] && week->get(w, PeriodElement::YEAR_WEEK) == 53) ++long_years;
    }
    EXPECT_EQ(m.count, 0u) << args.str() << "\n" << m.first.str();
    // Every rule meets 53-week years in two centuries.
    EXPECT_GT(long_years, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, FiscalOracle,
    ::testing::Values(FiscalRule{1, 1, 1, 1, false},    // the defaults: 4-4-5, Sunday, on or after January 1
                      FiscalRule{2, 2, 2, 1, true},     // 4-5-4, Monday, February 1 of the year before
                      FiscalRule{3, 7, 9, 1, false},    // 5-4-4, Saturday, September 1
                      FiscalRule{1, 4, 12, 30, false},  // anchors late in December: years can start
                      FiscalRule{3, 1, 12, 30, false},  // in January of the next calendar year
                      FiscalRule{2, 6, 12, 31, false},
                      FiscalRule{1, 5, 12, 26, true},
                      FiscalRule{1, 3, 2, 28, false}));
