// Distinct counts and medians of a hundred million cells through the engine's order statistics
// (parallel radix partition and radix selection, 16 threads through oneTBB, and one thread)
// beside the plain C++ ways in the same run:
//   - the number of distinct values among 100 M int64 cells holding 1 M distinct values, beside
//     a parallel sort and unique of a copy (tbb::parallel_sort, std::unique);
//   - the median of 100 M doubles, beside std::nth_element on a copy (and the smallest value
//     after it, for the interpolation of an even count).
// Every run checks that its result equals the plain one; a difference ends it with an error.
#include "table/count_values.hpp"
#include "table/percentile.hpp"

#include "common/env.hpp"

#include <benchmark/benchmark.h>
#include <oneapi/tbb/parallel_sort.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::Table;

namespace {

constexpr std::uint32_t ROWS = 100'000'000;
constexpr std::uint32_t DISTINCT = 1'000'000;
const std::uint16_t INT64_CODE =
    ColumnType(TypeInterpretation::INTEGER, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED).code();

std::uint64_t splitmix64(std::uint64_t &state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

const std::vector<std::int64_t> &integers() {
    static const std::vector<std::int64_t> cells = [] {
        std::uint64_t state = 11;
        std::vector<std::int64_t> pool(DISTINCT);
        for (auto &v : pool) v = static_cast<std::int64_t>(splitmix64(state));
        std::vector<std::int64_t> v(ROWS);
        // Every pool value at least once, then random ones.
        for (std::uint32_t i = 0; i < ROWS; ++i) v[i] = pool[i < DISTINCT ? i : splitmix64(state) % DISTINCT];
        return v;
    }();
    return cells;
}

const std::vector<double> &doubles() {
    static const std::vector<double> cells = [] {
        std::uint64_t state = 12;
        std::vector<double> v(ROWS);
        for (auto &x : v) x = static_cast<double>(splitmix64(state) >> 11) * 0x1p-53 * 1000.0 - 250.0;
        return v;
    }();
    return cells;
}

const std::vector<std::uint32_t> &all_rows() {
    static const std::vector<std::uint32_t> rows = [] {
        std::vector<std::uint32_t> r(ROWS);
        std::iota(r.begin(), r.end(), 0);
        return r;
    }();
    return rows;
}

Env &env_with_threads(int threads) {
    static Env sixteen;
    static Env one;
    one.max_threads = 1;
    return threads == 1 ? one : sixteen;
}

std::uint32_t sort_unique_count() {
    static const std::uint32_t count = [] {
        std::vector<std::int64_t> copy = integers();
        oneapi::tbb::parallel_sort(copy.begin(), copy.end());
        return static_cast<std::uint32_t>(std::unique(copy.begin(), copy.end()) - copy.begin());
    }();
    return count;
}

double nth_element_median() {
    static const double median = [] {
        std::vector<double> copy = doubles();
        const std::size_t lo = (ROWS - 1) / 2;
        std::nth_element(copy.begin(), copy.begin() + lo, copy.end());
        const double lower = copy[lo];
        const double upper = *std::min_element(copy.begin() + lo + 1, copy.end());
        return lower + (upper - lower) * 0.5;
    }();
    return median;
}

void BM_CountDistinct_Engine(benchmark::State &state) {
    const auto &cells = integers();
    const std::uint32_t expected = sort_unique_count();
    Env &env = env_with_threads(static_cast<int>(state.range(0)));
    std::vector<std::uint32_t> rows = all_rows();
    std::uint32_t result = 0;
    for (auto _ : state) {
        result = count_unique_values(cells.data(), rows.data(), 0, ROWS, INT64_CODE, 0, 0, env);
        benchmark::DoNotOptimize(result);
    }
    if (result != expected) state.SkipWithError("the count differs from sort and unique");
    state.counters["distinct"] = result;
}
BENCHMARK(BM_CountDistinct_Engine)->ArgName("threads")->Arg(16)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CountDistinct_ParallelSortUnique(benchmark::State &state) {
    const auto &cells = integers();
    std::uint32_t result = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::int64_t> copy = cells;
        state.ResumeTiming();
        oneapi::tbb::parallel_sort(copy.begin(), copy.end());
        result = static_cast<std::uint32_t>(std::unique(copy.begin(), copy.end()) - copy.begin());
        benchmark::DoNotOptimize(result);
    }
    state.counters["distinct"] = result;
}
BENCHMARK(BM_CountDistinct_ParallelSortUnique)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Median_Engine(benchmark::State &state) {
    const auto &cells = doubles();
    const double expected = nth_element_median();
    Env &env = env_with_threads(static_cast<int>(state.range(0)));
    const ColumnType type(TypeInterpretation::DOUBLE, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED);
    double result = 0;
    for (auto _ : state) {
        result = percentile(cells.data(), nullptr, ROWS, type, 50.0, env);
        benchmark::DoNotOptimize(result);
    }
    if (result != expected) state.SkipWithError("the median differs from std::nth_element");
    state.counters["median"] = result;
}
BENCHMARK(BM_Median_Engine)->ArgName("threads")->Arg(16)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Median_NthElement(benchmark::State &state) {
    const auto &cells = doubles();
    double result = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<double> copy = cells;
        state.ResumeTiming();
        const std::size_t lo = (ROWS - 1) / 2;
        std::nth_element(copy.begin(), copy.begin() + lo, copy.end());
        const double lower = copy[lo];
        const double upper = *std::min_element(copy.begin() + lo + 1, copy.end());
        result = lower + (upper - lower) * 0.5;
        benchmark::DoNotOptimize(result);
    }
    state.counters["median"] = result;
}
BENCHMARK(BM_Median_NthElement)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
