// Looking up a string column of a 100-row lookup table with unique keys into a base table of a
// hundred million rows, by an integer key and by a string key, beside a plain oneTBB gather of
// the same cells through a dense key -> row array (into plain pages, and into huge pages as the
// lookup's large output columns are). The lookup runs under the request's thread limit (16 and
// 1) with the process-wide parallelism control in place; the grouped road (which every lookup
// with repeated keys takes) is run once for reference. Releasing the results is not timed.
#include "table/lookup.hpp"
#include "table/raw_table.hpp"

#include "common/env.hpp"
#include "common/parallelism.hpp"
#include "common/system_services.hpp"

#include <benchmark/benchmark.h>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::Table;

namespace {

constexpr std::uint32_t BASE_ROWS = 100'000'000;
constexpr std::uint32_t LOOKUP_ROWS = 100;

std::vector<std::string> names(const char *prefix) {
    std::vector<std::string> texts;
    for (std::uint32_t i = 0; i < LOOKUP_ROWS; ++i) {
        std::string number = std::to_string(i);
        texts.push_back(prefix + std::string(3 - number.size(), '0') + number);
    }
    return texts;
}

template <class Cell>
RawColumn column_of(const std::string &name, ColumnType type, const std::vector<Cell> &cells,
                    StringTable strings = StringTable()) {
    RawColumn column(Name(name), type, static_cast<std::uint32_t>(cells.size()), std::move(strings));
    std::memcpy(column.writable_head(), cells.data(), cells.size() * sizeof(Cell));
    return column;
}

struct Tables {
    // Base: an integer key (0..99) and a string key (the same number as a product name).
    RawTable base;
    // Lookup: unique integer keys and string keys in shuffled order, and the string column
    // brought over.
    RawTable look;
    // For the plain gather: the integer keys, and the lookup row of every key.
    const std::int32_t *keys = nullptr;
    std::vector<std::uint32_t> row_of_key;
    const std::uint32_t *values = nullptr;
};

const Tables &tables() {
    static const Tables t = [] {
        Tables t;
        std::mt19937 random(11);
        std::vector<std::int32_t> keys(BASE_ROWS);
        std::vector<std::uint32_t> string_keys(BASE_ROWS);
        for (std::uint32_t r = 0; r < BASE_ROWS; ++r) {
            keys[r] = static_cast<std::int32_t>(random() % LOOKUP_ROWS);
            string_keys[r] = static_cast<std::uint32_t>(keys[r]);
        }
        const ColumnType integer(TypeInterpretation::INTEGER, TypeWidth::FOUR_BYTES, TypeSignedness::SIGNED);
        const ColumnType string = ColumnType::string_column(4);
        t.base = RawTable(TableProperties(), {column_of("Key", integer, keys),
                                              column_of("Product", string, string_keys, StringTable(RawStringTable(names("P"), "en_US")))});
        std::vector<std::int32_t> lookup_keys(LOOKUP_ROWS);
        std::iota(lookup_keys.begin(), lookup_keys.end(), 0);
        std::shuffle(lookup_keys.begin(), lookup_keys.end(), random);
        std::vector<std::uint32_t> lookup_strings(lookup_keys.begin(), lookup_keys.end());
        std::vector<std::uint32_t> values(LOOKUP_ROWS);
        for (std::uint32_t i = 0; i < LOOKUP_ROWS; ++i) values[i] = (i * 37) % LOOKUP_ROWS;
        t.look = RawTable(TableProperties(), {column_of("Key", integer, lookup_keys),
                                              column_of("Product", string, lookup_strings, StringTable(RawStringTable(names("P"), "en_US"))),
                                              column_of("Region", string, values, StringTable(RawStringTable(names("R"), "en_US")))});
        t.keys = static_cast<const std::int32_t *>(t.base.column_head(0));
        t.values = static_cast<const std::uint32_t *>(t.look.column_head(2));
        t.row_of_key.assign(LOOKUP_ROWS, 0);
        for (std::uint32_t i = 0; i < LOOKUP_ROWS; ++i) t.row_of_key[lookup_keys[i]] = i;
        return t;
    }();
    return t;
}

ParallelismControl &parallelism() {
    static ParallelismControl control;
    return control;
}

void BM_PlainGather(benchmark::State &state) {
    parallelism();
    const Tables &t = tables();
    const auto threads = static_cast<int>(state.range(0));
    const bool huge_pages = state.range(1) != 0;
    oneapi::tbb::task_arena arena(threads);
    const std::int32_t *keys = t.keys;
    const std::uint32_t *row_of_key = t.row_of_key.data();
    const std::uint32_t *values = t.values;
    for (auto _ : state) {
        std::unique_ptr<std::uint32_t[]> out(new std::uint32_t[BASE_ROWS]);
        std::uint32_t *cells = out.get();
        // The advice the lookup gives its large output columns, for comparison.
        if (huge_pages) advise_huge_pages(cells, std::size_t(BASE_ROWS) * sizeof(std::uint32_t));
        arena.execute([&] {
            oneapi::tbb::parallel_for(oneapi::tbb::blocked_range<std::uint32_t>(0, BASE_ROWS),
                                      [=](const oneapi::tbb::blocked_range<std::uint32_t> &range) {
                                          for (std::uint32_t r = range.begin(); r != range.end(); ++r)
                                              cells[r] = values[row_of_key[static_cast<std::uint32_t>(keys[r])]];
                                      });
        });
        benchmark::DoNotOptimize(cells);
        benchmark::ClobberMemory();
        // Releasing the result is its user's business, not the gather's.
        state.PauseTiming();
        out.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * BASE_ROWS);
}
BENCHMARK(BM_PlainGather)->ArgNames({"threads", "huge_pages"})->Args({16, 0})->Args({16, 1})->Args({1, 0})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LookupUniqueKeys(benchmark::State &state) {
    parallelism();
    const Tables &t = tables();
    const auto key = static_cast<std::uint32_t>(state.range(0));
    Env env;
    env.max_threads = static_cast<std::uint64_t>(state.range(1));
    // The string column alone, or with the other two columns of the lookup table.
    const std::vector<unsigned> columns = state.range(2) == 1 ? std::vector<unsigned>{2} : std::vector<unsigned>{2, 0, 1};
    for (auto _ : state) {
        std::vector<RawColumn> out = lookup(t.base, nullptr, t.look, nullptr, LookupSummary::default_strict,
                                            {LookupKey{key, key}}, {}, columns, Origin(), nullptr, &env);
        benchmark::DoNotOptimize(out.front().head());
        state.PauseTiming();
        out.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * BASE_ROWS);
}
// Arguments: the key (0 integer, 1 string), the thread limit, the number of columns brought over.
BENCHMARK(BM_LookupUniqueKeys)
    ->ArgNames({"string_key", "threads", "columns"})
    ->Args({0, 16, 1})
    ->Args({1, 16, 1})
    ->Args({0, 1, 1})
    ->Args({1, 1, 1})
    ->Args({0, 16, 3})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The grouped road on the same tables, once, for reference.
void BM_LookupGroupedRoad(benchmark::State &state) {
    parallelism();
    const Tables &t = tables();
    Env env;
    env.max_threads = 16;
    for (auto _ : state) {
        std::vector<RawColumn> out =
            Table::detail::lookup_by_road(Table::detail::LookupRoad::grouped, t.base, nullptr, t.look, nullptr, LookupSummary::default_strict,
                                   {LookupKey{0, 0}}, {}, {2}, Origin(), nullptr, &env);
        benchmark::DoNotOptimize(out.front().head());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * BASE_ROWS);
}
BENCHMARK(BM_LookupGroupedRoad)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
