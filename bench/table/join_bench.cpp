// Hash joins of two tables of ten million rows each on random 32-bit integer keys in
// 0 .. 10,000,000 (so every row finds about one match), output the key and one value column of
// each side, beside a plain oneTBB hash join of the same keys over std::vectors (a partitioned
// hash join: both sides scattered by key hash, then std::unordered_multimaps per partition, probed
// to count and to fill, all in parallel). The join runs under the request's thread limit (16 and
// 1) with the process-wide parallelism control in place; releasing the results is not timed. Each
// case reports the best of a few runs.
#include "table/join.hpp"
#include "table/raw_table.hpp"

#include "common/env.hpp"
#include "common/parallelism.hpp"

#include <benchmark/benchmark.h>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <unordered_map>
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

// The partition of a key in the plain join: the top byte of a multiplicative hash.
std::uint32_t partition_of(std::int32_t key) {
    return static_cast<std::uint32_t>((static_cast<std::uint32_t>(key) * 0x9E3779B97F4A7C15ull) >> 56);
}

// A plain partitioned hash join over std::vectors: both sides scattered by key hash into 256
// partitions (counts per block, offsets, scatter, all in parallel), then per partition an
// std::unordered_multimap of the right rows probed by the left rows, once to count and once to
// fill the output vectors at their offsets.
void BM_PlainTbbJoin(benchmark::State &state) {
    parallelism();
    const Side &left = left_side(), &right = right_side();
    oneapi::tbb::task_arena arena(static_cast<int>(state.range(0)));
    constexpr std::uint32_t PARTS = 256, BLOCK = 65536;
    const std::uint32_t blocks = (ROWS + BLOCK - 1) / BLOCK;
    std::uint64_t rows = 0;
    for (auto _ : state) {
        std::vector<std::int32_t> out_key, out_left, out_right;
        arena.execute([&] {
            // Scatter of one side: (key, row) pairs grouped by partition; part_start per partition.
            auto scatter = [&](const Side &side, std::vector<std::pair<std::int32_t, std::uint32_t>> &pairs,
                               std::vector<std::uint64_t> &part_start) {
                std::vector<std::uint64_t> counts(std::size_t(blocks) * PARTS, 0);
                oneapi::tbb::parallel_for(std::uint32_t(0), blocks, [&](std::uint32_t b) {
                    for (std::uint32_t r = b * BLOCK; r < std::min(ROWS, (b + 1) * BLOCK); ++r)
                        ++counts[std::size_t(b) * PARTS + partition_of(side.keys[r])];
                });
                part_start.assign(PARTS + 1, 0);
                std::uint64_t running = 0;
                for (std::uint32_t p = 0; p < PARTS; ++p) {
                    part_start[p] = running;
                    for (std::uint32_t b = 0; b < blocks; ++b) {
                        const std::uint64_t n = counts[std::size_t(b) * PARTS + p];
                        counts[std::size_t(b) * PARTS + p] = running;
                        running += n;
                    }
                }
                part_start[PARTS] = running;
                pairs.resize(ROWS);
                oneapi::tbb::parallel_for(std::uint32_t(0), blocks, [&](std::uint32_t b) {
                    for (std::uint32_t r = b * BLOCK; r < std::min(ROWS, (b + 1) * BLOCK); ++r)
                        pairs[counts[std::size_t(b) * PARTS + partition_of(side.keys[r])]++] = {side.keys[r], r};
                });
            };
            std::vector<std::pair<std::int32_t, std::uint32_t>> lpairs, rpairs;
            std::vector<std::uint64_t> lstart, rstart;
            scatter(left, lpairs, lstart);
            scatter(right, rpairs, rstart);
            std::vector<std::unordered_multimap<std::int32_t, std::uint32_t>> maps(PARTS);
            std::vector<std::uint64_t> out_start(PARTS + 1, 0);
            oneapi::tbb::parallel_for(std::uint32_t(0), PARTS, [&](std::uint32_t p) {
                auto &map = maps[p];
                map.reserve(rstart[p + 1] - rstart[p]);
                for (std::uint64_t i = rstart[p]; i < rstart[p + 1]; ++i) map.emplace(rpairs[i].first, rpairs[i].second);
                std::uint64_t n = 0;
                for (std::uint64_t i = lstart[p]; i < lstart[p + 1]; ++i) n += map.count(lpairs[i].first);
                out_start[p + 1] = n;
            });
            std::partial_sum(out_start.begin(), out_start.end(), out_start.begin());
            out_key.resize(out_start[PARTS]);
            out_left.resize(out_start[PARTS]);
            out_right.resize(out_start[PARTS]);
            oneapi::tbb::parallel_for(std::uint32_t(0), PARTS, [&](std::uint32_t p) {
                std::uint64_t at = out_start[p];
                for (std::uint64_t i = lstart[p]; i < lstart[p + 1]; ++i) {
                    const auto [first, last] = maps[p].equal_range(lpairs[i].first);
                    for (auto it = first; it != last; ++it, ++at) {
                        out_key[at] = lpairs[i].first;
                        out_left[at] = left.values[lpairs[i].second];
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
