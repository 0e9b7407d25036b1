// Date -> period conversions per second for each calendar kind. The standard and offset
// calendars take the day table for days 2000-01-01 .. 2059-12-16 (fast path) and Gregorian
// arithmetic elsewhere (slow path); the other kinds always compute. A plain loop that only
// splits day numbers into year and month runs beside them as the baseline.
#include "table/calendar/calendar.hpp"
#include "table/calendar/custom_calendar.hpp"
#include "table/calendar/day_table.hpp"
#include "table/calendar/fiscal_calendars.hpp"
#include "table/calendar/iso8601_calendars.hpp"
#include "table/calendar/offset_calendars.hpp"
#include "table/calendar/standard_calendars.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::Table::Calendar;

namespace {

constexpr std::size_t DAYS = 1 << 16;

// Random day numbers: inside the day table, or in 1900..1999 outside it.
const std::vector<DateValue> &days(bool inside_table) {
    static const auto make = [](std::int32_t lo, std::int32_t hi) {
        std::mt19937 random(42);
        std::uniform_int_distribution<std::int32_t> pick(lo, hi);
        std::vector<DateValue> out(DAYS);
        for (auto &d : out) d = DateValue::from_raw(pick(random));
        return out;
    };
    static const std::vector<DateValue> inside = make(0, 21899);
    static const std::vector<DateValue> outside = make(-36524, -1);
    return inside_table ? inside : outside;
}

void run(benchmark::State &state, const PeriodCalendar &calendar, bool inside_table) {
    const auto &input = days(inside_table);
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (const DateValue d : input) sum += calendar.period(d).raw();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * DAYS);
}

void BM_Baseline_YearMonthArithmetic(benchmark::State &state) {
    const auto &input = days(state.range(0) != 0);
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (const DateValue d : input) {
            const auto ymd = civil_from_days_2000(d.raw());
            sum += 12 * (ymd.year - 2000) + ymd.month - 1;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * DAYS);
}
BENCHMARK(BM_Baseline_YearMonthArithmetic)->Arg(1)->Arg(0);

void BM_StandardMonth(benchmark::State &state) { run(state, StandardYearMonthPeriodCalendar(), state.range(0) != 0); }
BENCHMARK(BM_StandardMonth)->Arg(1)->Arg(0);

void BM_StandardQuarter(benchmark::State &state) {
    run(state, StandardYearQuarterPeriodCalendar(), state.range(0) != 0);
}
BENCHMARK(BM_StandardQuarter)->Arg(1)->Arg(0);

void BM_StandardYear(benchmark::State &state) { run(state, StandardYearPeriodCalendar(), state.range(0) != 0); }
BENCHMARK(BM_StandardYear)->Arg(1)->Arg(0);

void BM_OffsetQuarter(benchmark::State &state) { run(state, OffsetYearQuarterPeriodCalendar(7), state.range(0) != 0); }
BENCHMARK(BM_OffsetQuarter)->Arg(1)->Arg(0);

void BM_OffsetMonth(benchmark::State &state) { run(state, OffsetYearMonthPeriodCalendar(7), state.range(0) != 0); }
BENCHMARK(BM_OffsetMonth)->Arg(1)->Arg(0);

void BM_Iso8601Week(benchmark::State &state) { run(state, Iso8601YearWeekPeriodCalendar(), state.range(0) != 0); }
BENCHMARK(BM_Iso8601Week)->Arg(1)->Arg(0);

void BM_FiscalWeek(benchmark::State &state) {
    run(state, FiscalYearWeekPeriodCalendar("retail", "4-4-5"), state.range(0) != 0);
}
BENCHMARK(BM_FiscalWeek)->Arg(1)->Arg(0);

void BM_FiscalMonth(benchmark::State &state) {
    run(state, FiscalYearMonthPeriodCalendar("retail", "4-4-5"), state.range(0) != 0);
}
BENCHMARK(BM_FiscalMonth)->Arg(1)->Arg(0);

// A custom month calendar over 1900..2059 (1,920 periods).
void BM_CustomMonth(benchmark::State &state) {
    std::vector<DateValue> dates;
    std::vector<std::int64_t> years, months;
    for (int y = 1900; y <= 2060; ++y)
        for (int m = 1; m <= 12; ++m) {
            dates.push_back(DateValue::from_date_internal(y, m, 1));
            years.push_back(y);
            months.push_back(m);
        }
    const auto table = std::make_shared<MemoryCalendarTable>(
        std::vector<MemoryCalendarTable::Column>{MemoryCalendarTable::date_column("date", dates),
                                                 MemoryCalendarTable::integer_column("year", years),
                                                 MemoryCalendarTable::integer_column("month", months)},
        static_cast<std::uint32_t>(dates.size()));
    run(state, RawCalendar("months", table, PeriodElement::YEAR_MONTH), state.range(0) != 0);
}
BENCHMARK(BM_CustomMonth)->Arg(1)->Arg(0);

} // namespace
