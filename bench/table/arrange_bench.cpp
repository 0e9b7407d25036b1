// Arranging a hundred million rows, with 1 and 16 threads, beside plain C++ on the same data in
// the same run:
//   - one random 4-byte integer key, arranged and materialised (the sorted column built), beside
//     tbb::parallel_sort and std::sort of (key, row) pairs;
//   - a 4-byte key ascending then an 8-byte key descending, both columns materialised, beside
//     the same sorts of (key, key, row) records;
//   - a key of a hundred values (the pigeonhole stage), beside a plain parallel counting sort of
//     the row numbers.
#include "table/arranger.hpp"

#include "common/parallelism.hpp"

#include <benchmark/benchmark.h>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/parallel_sort.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::Table;

namespace {

constexpr std::uint32_t ROWS = 100'000'000;

struct BenchEnv : Env {
    explicit BenchEnv(std::uint64_t threads) {
        forced_sort_method.reset();
        max_threads = threads;
    }
};

template <class T>
RawColumn column_of(const ColumnType &type, const std::vector<T> &cells) {
    RawColumn column(Name("k"), type, static_cast<std::uint32_t>(cells.size()));
    std::memcpy(column.writable_head(), cells.data(), cells.size() * sizeof(T));
    column.update_min_max_properties();
    return column;
}

ColumnType signed_integer(TypeWidth width) {
    return ColumnType(TypeInterpretation::INTEGER, width, TypeSignedness::SIGNED).with_nulls();
}

const std::vector<std::int32_t> &random_int32() {
    static const std::vector<std::int32_t> values = [] {
        std::vector<std::int32_t> v(ROWS);
        std::mt19937 random(11);
        for (auto &x : v) x = static_cast<std::int32_t>(random() & 0x7FFFFFFF) - 0x3FFFFFFF;
        return v;
    }();
    return values;
}

const std::vector<std::int64_t> &random_int64() {
    static const std::vector<std::int64_t> values = [] {
        std::vector<std::int64_t> v(ROWS);
        std::mt19937_64 random(12);
        for (auto &x : v) x = static_cast<std::int64_t>(random() >> 2) - (std::int64_t(1) << 61);
        return v;
    }();
    return values;
}

const std::vector<std::uint8_t> &hundred_values() {
    static const std::vector<std::uint8_t> values = [] {
        std::vector<std::uint8_t> v(ROWS);
        std::mt19937 random(13);
        for (auto &x : v) x = static_cast<std::uint8_t>(random() % 100);
        return v;
    }();
    return values;
}

const RawColumn &int32_column() {
    static const RawColumn column = column_of(signed_integer(TypeWidth::FOUR_BYTES), random_int32());
    return column;
}
const RawColumn &int64_column() {
    static const RawColumn column = column_of(signed_integer(TypeWidth::EIGHT_BYTES), random_int64());
    return column;
}
const RawColumn &hundred_column() {
    static const RawColumn column =
        column_of(ColumnType(TypeInterpretation::INTEGER, TypeWidth::ONE_BYTE, TypeSignedness::UNSIGNED), hundred_values());
    return column;
}

// The sorted column: the cells of the arranged rows, gathered in parallel.
template <class T>
RawColumn materialise(const RawColumn &column, const WorkingSet &rows, const Env &env) {
    RawColumn out(column.name(), column.type(), rows.size());
    T *target = static_cast<T *>(out.writable_head());
    const T *cells = column.cells<T>();
    const std::uint32_t *r = rows.data();
    parallel_for_rows(rows.size(), env, [&](std::uint64_t, std::uint32_t first, std::uint32_t n) {
        for (std::uint32_t i = first; i < first + n; ++i) target[i] = cells[r[i]];
    });
    return out;
}

// Like the peer's figures, the best of a few runs: the first run of a process also pays for the
// kernel preparing fresh memory, which a long-running engine has done already.
void best_of(benchmark::internal::Benchmark *b, int runs) {
    b->Iterations(1)->Repetitions(runs)->Unit(benchmark::kMillisecond)->UseRealTime()->DisplayAggregatesOnly(true);
    b->ComputeStatistics("min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); });
}

template <class F>
void in_arena(int threads, F &&f) {
    oneapi::tbb::task_arena arena(threads);
    arena.execute(f);
}

// -----------------------------------------------------------------------------------------------
// One 4-byte key

void BM_ArrangeInt32(benchmark::State &state) {
    const BenchEnv env(static_cast<std::uint64_t>(state.range(0)));
    const RawColumn &column = int32_column();
    ArrangeRowIndirectionColumn key;
    key.column = &column;
    const std::vector<ArrangeRowIndirectionColumn> keys = {key};
    for (auto _ : state) {
        WorkingSetContainer container(ROWS);
        arrange(container, keys, env);
        RawColumn sorted = materialise<std::int32_t>(column, container.working_set(), env);
        benchmark::DoNotOptimize(sorted.head());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * ROWS);
}
BENCHMARK(BM_ArrangeInt32)->Arg(1)->Arg(16)->Apply([](auto *b) { best_of(b, 3); });

std::vector<std::pair<std::int32_t, std::uint32_t>> int32_pairs() {
    const auto &v = random_int32();
    std::vector<std::pair<std::int32_t, std::uint32_t>> pairs(ROWS);
    for (std::uint32_t i = 0; i < ROWS; ++i) pairs[i] = {v[i], i};
    return pairs;
}

void BM_TbbParallelSortInt32Pairs(benchmark::State &state) {
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto pairs = int32_pairs();
        state.ResumeTiming();
        in_arena(threads, [&] { oneapi::tbb::parallel_sort(pairs.begin(), pairs.end()); });
        benchmark::DoNotOptimize(pairs.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * ROWS);
}
BENCHMARK(BM_TbbParallelSortInt32Pairs)->Arg(1)->Arg(16)->Apply([](auto *b) { best_of(b, 3); });

void BM_StdSortInt32Pairs(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto pairs = int32_pairs();
        state.ResumeTiming();
        std::sort(pairs.begin(), pairs.end());
        benchmark::DoNotOptimize(pairs.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * ROWS);
}
BENCHMARK(BM_StdSortInt32Pairs)->Apply([](auto *b) { best_of(b, 1); });

// -----------------------------------------------------------------------------------------------
// A 4-byte key ascending, then an 8-byte key descending

void BM_ArrangeInt32AscInt64Desc(benchmark::State &state) {
    const BenchEnv env(static_cast<std::uint64_t>(state.range(0)));
    const RawColumn &first = int32_column();
    const RawColumn &second = int64_column();
    std::vector<ArrangeRowIndirectionColumn> keys(2);
    keys[0].column = &first;
    keys[1].column = &second;
    keys[1].descending = true;
    for (auto _ : state) {
        WorkingSetContainer container(ROWS);
        arrange(container, keys, env);
        RawColumn a = materialise<std::int32_t>(first, container.working_set(), env);
        RawColumn b = materialise<std::int64_t>(second, container.working_set(), env);
        benchmark::DoNotOptimize(a.head());
        benchmark::DoNotOptimize(b.head());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * ROWS);
}
BENCHMARK(BM_ArrangeInt32AscInt64Desc)->Arg(1)->Arg(16)->Apply([](auto *b) { best_of(b, 3); });

struct TwoKeyRecord {
    std::int32_t a;
    std::uint32_t row;
    std::int64_t b;
};
bool two_key_less(const TwoKeyRecord &x, const TwoKeyRecord &y) {
    if (x.a != y.a) return x.a < y.a;
    if (x.b != y.b) return x.b > y.b;
    return x.row < y.row;
}
std::vector<TwoKeyRecord> two_key_records() {
    const auto &a = random_int32();
    const auto &b = random_int64();
    std::vector<TwoKeyRecord> records(ROWS);
    for (std::uint32_t i = 0; i < ROWS; ++i) records[i] = {a[i], i, b[i]};
    return records;
}

void BM_TbbParallelSortTwoKeyRecords(benchmark::State &state) {
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto records = two_key_records();
        state.ResumeTiming();
        in_arena(threads, [&] { oneapi::tbb::parallel_sort(records.begin(), records.end(), two_key_less); });
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * ROWS);
}
BENCHMARK(BM_TbbParallelSortTwoKeyRecords)->Arg(1)->Arg(16)->Apply([](auto *b) { best_of(b, 3); });

void BM_StdSortTwoKeyRecords(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto records = two_key_records();
        state.ResumeTiming();
        std::sort(records.begin(), records.end(), two_key_less);
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * ROWS);
}
BENCHMARK(BM_StdSortTwoKeyRecords)->Apply([](auto *b) { best_of(b, 1); });

// -----------------------------------------------------------------------------------------------
// A key of a hundred values: the pigeonhole stage

void BM_ArrangeHundredValues(benchmark::State &state) {
    const BenchEnv env(static_cast<std::uint64_t>(state.range(0)));
    const RawColumn &column = hundred_column();
    ArrangeRowIndirectionColumn key;
    key.column = &column;
    const std::vector<ArrangeRowIndirectionColumn> keys = {key};
    for (auto _ : state) {
        WorkingSetContainer container(ROWS);
        arrange(container, keys, env);
        benchmark::DoNotOptimize(container.working_set().data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * ROWS);
}
BENCHMARK(BM_ArrangeHundredValues)->Arg(1)->Arg(16)->Apply([](auto *b) { best_of(b, 3); });

// A plain stable counting sort of the row numbers by the key: per-block histograms, offsets,
// then each block scatters its rows.
void BM_CountingSortHundredValues(benchmark::State &state) {
    const int threads = static_cast<int>(state.range(0));
    const auto &keys = hundred_values();
    for (auto _ : state) {
        std::unique_ptr<std::uint32_t[]> rows(new std::uint32_t[ROWS]);
        const std::size_t blocks = static_cast<std::size_t>(threads);
        const std::size_t step = (ROWS + blocks - 1) / blocks;
        std::vector<std::uint64_t> counts(blocks * 256, 0);
        in_arena(threads, [&] {
            oneapi::tbb::parallel_for(std::size_t(0), blocks, [&](std::size_t j) {
                std::uint64_t *c = counts.data() + j * 256;
                for (std::size_t i = j * step; i < std::min<std::size_t>(ROWS, (j + 1) * step); ++i) ++c[keys[i]];
            });
            std::uint64_t sum = 0;
            for (std::size_t k = 0; k < 256; ++k)
                for (std::size_t j = 0; j < blocks; ++j) {
                    const std::uint64_t c = counts[j * 256 + k];
                    counts[j * 256 + k] = sum;
                    sum += c;
                }
            oneapi::tbb::parallel_for(std::size_t(0), blocks, [&](std::size_t j) {
                std::uint64_t *c = counts.data() + j * 256;
                for (std::size_t i = j * step; i < std::min<std::size_t>(ROWS, (j + 1) * step); ++i)
                    rows[c[keys[i]]++] = static_cast<std::uint32_t>(i);
            });
        });
        benchmark::DoNotOptimize(rows.get());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * ROWS);
}
BENCHMARK(BM_CountingSortHundredValues)->Arg(1)->Arg(16)->Apply([](auto *b) { best_of(b, 3); });

} // namespace
