// Hash joins of two tables of ten million rows each on random 32-bit integer keys in
// 0 .. 10,000,000 (so every row finds about one match), output the key and one value column of
// each side, beside a plain oneTBB hash join of the same keys over std::vectors (a concurrent
// multimap filled in parallel, then counting, offsets and filling in parallel). The join runs
// under the request's thread limit (16 and 1) with the process-wide parallelism control in place;
// releasing the results is not timed. Each case reports the best of a few runs.
#include "table/join.hpp"
#include "table/raw_table.hpp"

#include "common/env.hpp"
#include "common/parallelism.hpp"

#include <benchmark/benchmark.h>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/concurrent_unordered_map.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::Table;

namespace {

constexpr std::uint32_t ROWS = 10'000'000;
constexpr int RUNS = 5;

struct Side {
    std::vector<std::int32_t> keys;
    std::vector<std::int32_t> values;
    RawTable table;
};

Side make_side(std::uint64_t seed, const char *key_name, const char *value_name) {
    Side side;
    std::mt19937_64 random(seed);
    side.keys.resize(ROWS);
    side.values.resize(ROWS);
    for (std::uint32_t r = 0; r < ROWS; ++r) {
        side.keys[r] = static_cast<std::int32_t>(random() % ROWS);
        side.values[r] = static_cast<std::int32_t>(r);
    }
    const ColumnType integer(TypeInterpretation::INTEGER, TypeWidth::FOUR_BYTES, TypeSignedness::SIGNED);
    RawColumn keys(Name(key_name), integer, ROWS), values(Name(value_name), integer, ROWS);
    std::memcpy(keys.writable_head(), side.keys.data(), std::size_t(ROWS) * 4);
    std::memcpy(values.writable_head(), side.values.data(), std::size_t(ROWS) * 4);
    side.table = RawTable(TableProperties(), {std::move(keys), std::move(values)});
    return side;
}

const Side &left_side() {
    static const Side side = make_side(1, "k", "l");
    return side;
}
const Side &right_side() {
    static const Side side = make_side(2, "k", "r");
    return side;
}

ParallelismControl &parallelism() {
    static ParallelismControl control;
    return control;
}

void best_of_runs(benchmark::internal::Benchmark *b) {
    b->Iterations(1)->Repetitions(RUNS)->Unit(benchmark::kMillisecond)->UseRealTime()->DisplayAggregatesOnly(true);
    b->ComputeStatistics("min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); });
}

void BM_Join(benchmark::State &state) {
    parallelism();
    const Side &left = left_side(), &right = right_side();
    Env env;
    env.max_threads = static_cast<std::uint64_t>(state.range(0));
    const JoinType type = static_cast<JoinType>(state.range(1));
    std::uint64_t rows = 0;
    for (auto _ : state) {
        RawTable out = join(left.table, nullptr, right.table, nullptr, LookupSummary::cross, LookupSummary::cross,
                            {{LookupKey{0, 0}, Name("k")}}, {"l", "r"}, false, false, type, &env);
        rows = out.row_count();
        benchmark::DoNotOptimize(out.column_head(0));
        state.PauseTiming();
        out = RawTable();
        state.ResumeTiming();
    }
    state.counters["output_rows"] = static_cast<double>(rows);
}
// Arguments: the thread limit, the join type (2 inner, 3 full outer).
BENCHMARK(BM_Join)->ArgNames({"threads", "type"})->Args({16, 2})->Args({16, 3})->Args({1, 2})->Apply(best_of_runs);

// The plain join: a concurrent multimap of the right keys filled in parallel, then per block of
// left rows the number of matches, the offsets, and the output vectors filled in parallel.
void BM_PlainTbbJoin(benchmark::State &state) {
    parallelism();
    const Side &left = left_side(), &right = right_side();
    oneapi::tbb::task_arena arena(static_cast<int>(state.range(0)));
    constexpr std::uint32_t BLOCK = 16384;
    const std::uint32_t blocks = (ROWS + BLOCK - 1) / BLOCK;
    std::uint64_t rows = 0;
    for (auto _ : state) {
        std::vector<std::int32_t> out_key, out_left, out_right;
        arena.execute([&] {
            oneapi::tbb::concurrent_unordered_multimap<std::int32_t, std::uint32_t> map(ROWS);
            oneapi::tbb::parallel_for(oneapi::tbb::blocked_range<std::uint32_t>(0, ROWS),
                                      [&](const oneapi::tbb::blocked_range<std::uint32_t> &range) {
                                          for (std::uint32_t r = range.begin(); r != range.end(); ++r)
                                              map.emplace(right.keys[r], r);
                                      });
            std::vector<std::uint64_t> counts(blocks + 1, 0);
            oneapi::tbb::parallel_for(std::uint32_t(0), blocks, [&](std::uint32_t b) {
                std::uint64_t n = 0;
                for (std::uint32_t r = b * BLOCK; r < std::min(ROWS, (b + 1) * BLOCK); ++r) n += map.count(left.keys[r]);
                counts[b + 1] = n;
            });
            std::partial_sum(counts.begin(), counts.end(), counts.begin());
            out_key.resize(counts[blocks]);
            out_left.resize(counts[blocks]);
            out_right.resize(counts[blocks]);
            oneapi::tbb::parallel_for(std::uint32_t(0), blocks, [&](std::uint32_t b) {
                std::uint64_t at = counts[b];
                for (std::uint32_t r = b * BLOCK; r < std::min(ROWS, (b + 1) * BLOCK); ++r) {
                    const auto [first, last] = map.equal_range(left.keys[r]);
                    for (auto it = first; it != last; ++it, ++at) {
                        out_key[at] = left.keys[r];
                        out_left[at] = left.values[r];
                        out_right[at] = right.values[it->second];
                    }
                }
            });
        });
        rows = out_key.size();
        benchmark::DoNotOptimize(out_key.data());
        state.PauseTiming();
        out_key = {};
        out_left = {};
        out_right = {};
        state.ResumeTiming();
    }
    state.counters["output_rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_PlainTbbJoin)->ArgNames({"threads"})->Arg(16)->Arg(1)->Apply(best_of_runs);

} // namespace
