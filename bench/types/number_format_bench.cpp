// Writing numbers through the value texts and number formats, in values per second, beside a
// plain snprintf loop over the same values; reading booleans and numbers from text beside strtod.
// Number formats are write-only; the reading side measures the text-to-value steps that readers
// use (the boolean format, and from_chars into validated values).
#include "types/boolean_format.hpp"
#include "types/double_value.hpp"
#include "types/fixed100_value.hpp"
#include "types/integer_value.hpp"
#include "types/numeric_format.hpp"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace Vantrel;

namespace {

constexpr std::size_t value_count = 4096;

const std::vector<double> &doubles() {
    static const std::vector<double> values = [] {
        std::mt19937_64 random(3);
        std::uniform_real_distribution<double> spread(-1e6, 1e6);
        std::vector<double> result;
        for (std::size_t k = 0; k < value_count; ++k) result.push_back(spread(random));
        return result;
    }();
    return values;
}

const std::vector<std::int64_t> &integers() {
    static const std::vector<std::int64_t> values = [] {
        std::mt19937_64 random(4);
        std::vector<std::int64_t> result;
        for (std::size_t k = 0; k < value_count; ++k)
            result.push_back(static_cast<std::int64_t>(random() % 2000000000ull) - 1000000000);
        return result;
    }();
    return values;
}

const std::vector<std::string> &double_texts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> result;
        char buffer[64];
        for (double v : doubles()) {
            std::snprintf(buffer, sizeof buffer, "%.7f", v);
            result.emplace_back(buffer);
        }
        return result;
    }();
    return texts;
}

void finish(benchmark::State &state) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * value_count));
}

// Baselines.
void BM_snprintf_double(benchmark::State &state) {
    char buffer[64];
    for (auto _ : state)
        for (double v : doubles()) {
            std::snprintf(buffer, sizeof buffer, "%.2f", v);
            benchmark::DoNotOptimize(buffer);
        }
    finish(state);
}
BENCHMARK(BM_snprintf_double);

void BM_snprintf_integer(benchmark::State &state) {
    char buffer[32];
    for (auto _ : state)
        for (std::int64_t v : integers()) {
            std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(v));
            benchmark::DoNotOptimize(buffer);
        }
    finish(state);
}
BENCHMARK(BM_snprintf_integer);

void BM_strtod(benchmark::State &state) {
    for (auto _ : state)
        for (const std::string &text : double_texts()) benchmark::DoNotOptimize(std::strtod(text.c_str(), nullptr));
    finish(state);
}
BENCHMARK(BM_strtod);

// Default texts.
void BM_integer_to_string(benchmark::State &state) {
    for (auto _ : state)
        for (std::int64_t v : integers()) benchmark::DoNotOptimize(IntegerValue::from_raw(v).to_string());
    finish(state);
}
BENCHMARK(BM_integer_to_string);

void BM_fixed100_to_string(benchmark::State &state) {
    for (auto _ : state)
        for (std::int64_t v : integers()) benchmark::DoNotOptimize(Fixed100Value::from_raw(v).to_string());
    finish(state);
}
BENCHMARK(BM_fixed100_to_string);

void BM_double_to_string(benchmark::State &state) {
    for (auto _ : state)
        for (double v : doubles()) benchmark::DoNotOptimize(DoubleValue::from_raw(v).to_string());
    finish(state);
}
BENCHMARK(BM_double_to_string);

// User formats through the per-thread cache, one handle per cell as tables use them.
void BM_number_format_double(benchmark::State &state, const char *format) {
    for (auto _ : state)
        for (double v : doubles())
            benchmark::DoNotOptimize(NumericFormat("en_US", format).format(DoubleValue::from_raw(v)));
    finish(state);
}
BENCHMARK_CAPTURE(BM_number_format_double, grouped_two_decimals, "#,##0.00");
BENCHMARK_CAPTURE(BM_number_format_double, percent, "0.0%");
BENCHMARK_CAPTURE(BM_number_format_double, scientific, "0.00E+00");
BENCHMARK_CAPTURE(BM_number_format_double, ranges, "[>=1000000]#,##0.0,,\" M\";#,##0;(#,##0)");

void BM_number_format_integer(benchmark::State &state) {
    for (auto _ : state)
        for (std::int64_t v : integers())
            benchmark::DoNotOptimize(NumericFormat("en_US", "#,0").format(IntegerValue::from_raw(v)));
    finish(state);
}
BENCHMARK(BM_number_format_integer);

void BM_duration(benchmark::State &state) {
    const NumericFormat duration = NumericFormat::duration("en_US");
    for (auto _ : state)
        for (std::int64_t v : integers()) benchmark::DoNotOptimize(duration.format(IntegerValue::from_raw(v % 1000000)));
    finish(state);
}
BENCHMARK(BM_duration);

// Reading.
void BM_double_value_from_text(benchmark::State &state) {
    for (auto _ : state)
        for (const std::string &text : double_texts()) {
            double v = 0;
            std::from_chars(text.data(), text.data() + text.size(), v);
            benchmark::DoNotOptimize(DoubleValue::from_value(v));
        }
    finish(state);
}
BENCHMARK(BM_double_value_from_text);

void BM_boolean_parse(benchmark::State &state) {
    static const char *const texts[] = {"True", "false", "TRUE", "", "False", "<unknown>"};
    for (auto _ : state)
        for (std::size_t k = 0; k < value_count; ++k)
            benchmark::DoNotOptimize(BooleanFormat("True;False").parse(texts[k % 6]));
    finish(state);
}
BENCHMARK(BM_boolean_parse);

} // namespace
