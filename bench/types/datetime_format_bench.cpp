// Writing and reading dates and datetimes through the format objects, in values per second, beside
// a plain snprintf/strtod loop over the same count of values.
#include "types/date_format.hpp"
#include "types/datetime_format.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace Vantrel;

namespace {

constexpr std::size_t value_count = 4096;

const std::vector<DateValue> &dates() {
    static const std::vector<DateValue> values = [] {
        std::mt19937 random(1);
        std::vector<DateValue> result;
        for (std::size_t k = 0; k < value_count; ++k)
            result.push_back(DateValue::from_raw(DateValue::min_days +
                                                 static_cast<int>(random() % (DateValue::max_days - DateValue::min_days))));
        return result;
    }();
    return values;
}

const std::vector<DateTimeValue> &datetimes() {
    static const std::vector<DateTimeValue> values = [] {
        std::mt19937 random(2);
        std::vector<DateTimeValue> result;
        for (const DateValue date : dates())
            result.push_back(DateTimeValue::combine(date, TimeValue::from_raw(random() % 86400000u / 1000u * 1000u)));
        return result;
    }();
    return values;
}

template <class Parser, class Values>
std::vector<std::string> texts_of(const Parser &parser, const Values &values) {
    std::vector<std::string> texts;
    for (const auto value : values) {
        if constexpr (std::is_same_v<Parser, DateParser>)
            texts.push_back(parser.format_date(value));
        else
            texts.push_back(parser.format_datetime(value));
    }
    return texts;
}

void report(benchmark::State &state) { state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * value_count)); }

// Baselines: the C library writing and reading numbers, one per value.
void BM_Baseline_snprintf(benchmark::State &state) {
    char buffer[32];
    for (auto _ : state) {
        for (const DateValue date : dates()) {
            const int n = std::snprintf(buffer, sizeof buffer, "%d", date.raw());
            benchmark::DoNotOptimize(n);
        }
    }
    report(state);
}
BENCHMARK(BM_Baseline_snprintf);

void BM_Baseline_snprintf_ymd(benchmark::State &state) {
    char buffer[32];
    for (auto _ : state) {
        for (const DateValue date : dates()) {
            const YearMonthDay ymd = date.year_month_day();
            const int n = std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d", ymd.year, ymd.month, ymd.day);
            benchmark::DoNotOptimize(n);
        }
    }
    report(state);
}
BENCHMARK(BM_Baseline_snprintf_ymd);

void BM_Baseline_strtod(benchmark::State &state) {
    std::vector<std::string> texts;
    for (const DateValue date : dates()) texts.push_back(std::to_string(date.raw()));
    for (auto _ : state) {
        for (const auto &text : texts) benchmark::DoNotOptimize(std::strtod(text.c_str(), nullptr));
    }
    report(state);
}
BENCHMARK(BM_Baseline_strtod);

void BM_FormatDate(benchmark::State &state, const char *format) {
    const DateParser parser(format);
    for (auto _ : state) {
        for (const DateValue date : dates()) benchmark::DoNotOptimize(parser.format_date(date));
    }
    report(state);
}
BENCHMARK_CAPTURE(BM_FormatDate, default, "");
BENCHMARK_CAPTURE(BM_FormatDate, dd_mm_yyyy, "DD.MM.YYYY");
BENCHMARK_CAPTURE(BM_FormatDate, names, "AAAA, MMMM D, YYYY");

void BM_ParseDate(benchmark::State &state, const char *format) {
    const DateParser parser(format);
    const auto texts = texts_of(parser, dates());
    for (auto _ : state) {
        for (const auto &text : texts) benchmark::DoNotOptimize(parser.parse_date(text));
    }
    report(state);
}
BENCHMARK_CAPTURE(BM_ParseDate, default, "");
BENCHMARK_CAPTURE(BM_ParseDate, dd_mm_yyyy, "DD.MM.YYYY");
BENCHMARK_CAPTURE(BM_ParseDate, names, "AAAA, MMMM D, YYYY");

void BM_FormatDateTime(benchmark::State &state, const char *format) {
    const DateTimeParser parser(format);
    for (auto _ : state) {
        for (const DateTimeValue value : datetimes()) benchmark::DoNotOptimize(parser.format_datetime(value));
    }
    report(state);
}
BENCHMARK_CAPTURE(BM_FormatDateTime, default, "");
BENCHMARK_CAPTURE(BM_FormatDateTime, dd_mm_yyyy_hh_mm_ss_uuu, "DD.MM.YYYY hh:mm:ss.uuu");
BENCHMARK_CAPTURE(BM_FormatDateTime, twelve_hour, "MMM D, YYYY ii:mm pp");
BENCHMARK_CAPTURE(BM_FormatDateTime, percent, "%Y-%m-%d %H:%M:%S");

void BM_ParseDateTime(benchmark::State &state, const char *format) {
    const DateTimeParser parser(format);
    const auto texts = texts_of(parser, datetimes());
    for (auto _ : state) {
        for (const auto &text : texts) benchmark::DoNotOptimize(parser.parse_datetime(text));
    }
    report(state);
}
BENCHMARK_CAPTURE(BM_ParseDateTime, default, "");
BENCHMARK_CAPTURE(BM_ParseDateTime, dd_mm_yyyy_hh_mm_ss_uuu, "DD.MM.YYYY hh:mm:ss.uuu");
BENCHMARK_CAPTURE(BM_ParseDateTime, twelve_hour, "MMM D, YYYY ii:mm pp");
BENCHMARK_CAPTURE(BM_ParseDateTime, percent, "%Y-%m-%d %H:%M:%S");

// A zone costs a calendar per value.
void BM_FormatDateTimeInZone(benchmark::State &state) {
    const DateTimeParser parser("YYYY-MM-DD hh:mm {zone}", "Europe/Paris");
    std::size_t k = 0;
    for (auto _ : state) benchmark::DoNotOptimize(parser.format_datetime(datetimes()[k++ % value_count]));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_FormatDateTimeInZone);

} // namespace
