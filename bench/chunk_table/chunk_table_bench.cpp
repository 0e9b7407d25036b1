// Appending to columns under construction: a hundred million integers and ten million strings,
// each kept in memory and spilled to the compressed cache file under a small memory budget,
// beside std::vector::push_back of the same values in the same run. Items per second are cells
// appended per second.
#include "chunk_table/dynamic_chunk_vector.hpp"
#include "chunk_table/integer_chunk_vector.hpp"
#include "chunk_table/raw_chunk_vector.hpp"
#include "chunk_table/string_chunk_vector.hpp"

#include "bench/string_baseline.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::ChunkTable;

namespace {

constexpr std::uint64_t INTEGER_ROWS = 100'000'000;
constexpr std::uint32_t STRING_ROWS = 10'000'000;
// Spilling: 1 MiB chunks, 8 MiB of them in memory, the rest in the cache file.
constexpr std::uint64_t SPILL_BUDGET = 8 << 20;

ChunkVectorCacheSettings spill_settings() {
    return ChunkVectorCacheSettings{std::filesystem::temp_directory_path().string(), 0, SPILL_BUDGET};
}

// Order numbers up to a million in a scrambled order: the column settles at 4-byte cells early.
inline std::int64_t integer_at(std::uint64_t i) { return static_cast<std::int64_t>((i * 2654435761u) % 1000000); }

void BM_StdVectorPushBackIntegers(benchmark::State &state) {
    for (auto _ : state) {
        std::vector<std::int64_t> v;
        for (std::uint64_t i = 0; i < INTEGER_ROWS; ++i) v.push_back(integer_at(i));
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * INTEGER_ROWS));
}
BENCHMARK(BM_StdVectorPushBackIntegers)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawChunkVectorPushBackIntegers(benchmark::State &state) {
    for (auto _ : state) {
        RawChunkVector<std::int64_t> v;
        for (std::uint64_t i = 0; i < INTEGER_ROWS; ++i) v.push_back(integer_at(i));
        benchmark::DoNotOptimize(v.size());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * INTEGER_ROWS));
}
BENCHMARK(BM_RawChunkVectorPushBackIntegers)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arg 0: in memory; arg 1: spilling beyond the budget.
void BM_IntegerChunkVectorAdd(benchmark::State &state) {
    const bool spill = state.range(0) != 0;
    for (auto _ : state) {
        IntegerChunkVector v;
        if (spill) v.setup_cache(spill_settings());
        for (std::uint64_t i = 0; i < INTEGER_ROWS; ++i) v.add(integer_at(i));
        benchmark::DoNotOptimize(v.size());
        state.PauseTiming();
        v.remove_cache();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * INTEGER_ROWS));
}
BENCHMARK(BM_IntegerChunkVectorAdd)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Appending, then releasing every cell back (the spilled chunks come back from the file).
void BM_IntegerChunkVectorAddAndRelease(benchmark::State &state) {
    const bool spill = state.range(0) != 0;
    for (auto _ : state) {
        IntegerChunkVector v;
        if (spill) v.setup_cache(spill_settings());
        for (std::uint64_t i = 0; i < INTEGER_ROWS; ++i) v.add(integer_at(i));
        std::uint64_t bytes = 0;
        v.release_raw([&](void *, unsigned size) { bytes += size; });
        benchmark::DoNotOptimize(bytes);
        v.remove_cache();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * INTEGER_ROWS));
}
BENCHMARK(BM_IntegerChunkVectorAddAndRelease)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Texts such as "Customer 4711 Nord" in random order; `distinct` different ones.
const std::vector<std::string> &texts(std::uint32_t distinct) {
    static std::vector<std::string> cache;
    static std::uint32_t cached_distinct = 0;
    if (cached_distinct != distinct) {
        const char *regions[] = {"Nord", "S\xC3\xBC" "d", "Ost", "West", "\xC3\x89tang"};
        std::mt19937 random(7);
        cache.assign(STRING_ROWS, std::string());
        for (std::uint32_t r = 0; r < STRING_ROWS; ++r) {
            const std::uint32_t k = static_cast<std::uint32_t>(random() % distinct);
            cache[r] = "Customer " + std::to_string(k) + " " + regions[k % 5];
        }
        cached_distinct = distinct;
    }
    return cache;
}

void BM_StdVectorPushBackStrings(benchmark::State &state) {
    bench_support::push_back_strings(state, texts(static_cast<std::uint32_t>(state.range(0))));
}
BENCHMARK(BM_StdVectorPushBackStrings)->Arg(1000)->Arg(STRING_ROWS)->Unit(benchmark::kMillisecond)->UseRealTime();

// Args: number of distinct texts; 0 in memory, 1 spilling the index chunks.
void BM_StringChunkVectorAdd(benchmark::State &state) {
    const std::vector<std::string> &input = texts(static_cast<std::uint32_t>(state.range(0)));
    const bool spill = state.range(1) != 0;
    for (auto _ : state) {
        // The strings are freed outside the timing: a released column hands them on instead.
        auto v = std::make_unique<StringChunkVector>("en_US", StringOrdering::natural, false);
        if (spill) v->setup_cache(spill_settings());
        for (const std::string &s : input) v->add(s);
        benchmark::DoNotOptimize(v->size());
        state.PauseTiming();
        state.counters["strings"] = v->string_count();
        v.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * STRING_ROWS);
}
BENCHMARK(BM_StringChunkVectorAdd)
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({STRING_ROWS, 0})
    ->Args({STRING_ROWS, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The sort of the release: collation keys and a parallel sort of the distinct strings.
void BM_StringChunkVectorPrepareRelease(benchmark::State &state) {
    const std::vector<std::string> &input = texts(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        StringChunkVector v("en_US", StringOrdering::natural, false);
        for (const std::string &s : input) v.add(s);
        state.ResumeTiming();
        v.prepare_release({});
        benchmark::DoNotOptimize(v.string_count());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * STRING_ROWS);
}
BENCHMARK(BM_StringChunkVectorPrepareRelease)->Arg(STRING_ROWS)->Unit(benchmark::kMillisecond)->UseRealTime();

// Untyped text tokens settling on integers, as a reader of delimited text adds them.
void BM_DynamicChunkVectorIntegerTokens(benchmark::State &state) {
    std::vector<std::string> tokens(1 << 16);
    for (std::size_t i = 0; i < tokens.size(); ++i) tokens[i] = std::to_string(integer_at(i));
    constexpr std::uint32_t rows = 20'000'000;
    for (auto _ : state) {
        DynamicChunkVector v("en_US", StringOrdering::natural, false, true);
        for (std::uint32_t i = 0; i < rows; ++i) v.add(tokens[i & 0xFFFF], {});
        benchmark::DoNotOptimize(v.size());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * rows);
}
BENCHMARK(BM_DynamicChunkVectorIntegerTokens)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
