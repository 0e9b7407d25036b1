// Building string columns of ten million rows (mostly distinct texts, and few texts repeated)
// on one and on sixteen threads beside std::vector<std::string>::push_back of the same texts,
// and summing a column of a hundred million integer cells through the typed accessors beside a
// plain loop over a std::vector of the same numbers.
#include "table/cell_dispatch.hpp"
#include "table/raw_column.hpp"

#include "common/parallelism.hpp"

#include "bench/string_baseline.hpp"

#include <benchmark/benchmark.h>
#include <oneapi/tbb/global_control.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::Table;

namespace {

constexpr std::uint32_t STRING_ROWS = 10'000'000;
constexpr std::uint32_t INTEGER_ROWS = 100'000'000;

// Texts such as "Customer 4711 Nord", in random order; `distinct` different ones.
const std::vector<std::string> &texts(std::uint32_t distinct) {
    static std::vector<std::string> cache;
    static std::uint32_t cached_distinct = 0;
    if (cached_distinct != distinct) {
        const char *regions[] = {"Nord", "S\xC3\xBC" "d", "Ost", "West", "\xC3\x89tang"};
        std::mt19937 random(7);
        cache.assign(STRING_ROWS, std::string());
        for (std::uint32_t r = 0; r < STRING_ROWS; ++r) {
            const std::uint32_t k = distinct == STRING_ROWS ? r : static_cast<std::uint32_t>(random() % distinct);
            cache[r] = "Customer " + std::to_string(k) + " " + regions[k % 5];
        }
        std::shuffle(cache.begin(), cache.end(), random);
        cached_distinct = distinct;
    }
    return cache;
}

void BM_StdVectorPushBackStrings(benchmark::State &state) {
    bench_support::push_back_strings(state, texts(static_cast<std::uint32_t>(state.range(0))));
}
BENCHMARK(BM_StdVectorPushBackStrings)->Arg(STRING_ROWS)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MakeStringColumn(benchmark::State &state) {
    const auto distinct = static_cast<std::uint32_t>(state.range(0));
    const auto threads = static_cast<std::uint32_t>(state.range(1));
    const std::vector<std::string> &input = texts(distinct);
    // The process believes it has `threads` cores, and oneTBB runs at most that many threads.
    Vantrel::detail::override_core_count(threads);
    oneapi::tbb::global_control allowed(oneapi::tbb::global_control::max_allowed_parallelism, threads);
    for (auto _ : state) {
        auto column = std::make_unique<RawColumn>(make_column(Name("Customer"), input, "de_DE"));
        benchmark::DoNotOptimize(column->head());
        state.counters["strings"] = column->string_table().string_count();
        // Freed outside the timing, as the baseline frees its strings.
        state.PauseTiming();
        column.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * STRING_ROWS);
    Vantrel::detail::clear_core_count_override();
}
// Distinct-heavy (every text different) and repeat-heavy (a thousand texts), on 1 and 16 threads.
BENCHMARK(BM_MakeStringColumn)
    ->ArgsProduct({{STRING_ROWS, 1000}, {1, 16}})
    ->ArgNames({"distinct", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same numbers in a std::vector and in a 4-byte signed integer column.
const std::vector<std::int32_t> &plain_numbers() {
    static const std::vector<std::int32_t> numbers = [] {
        std::vector<std::int32_t> v(INTEGER_ROWS);
        std::mt19937 random(3);
        for (auto &x : v) x = static_cast<std::int32_t>(random() % 2000001) - 1000000;
        return v;
    }();
    return numbers;
}

const RawColumn &integer_column() {
    static const RawColumn column = [] {
        RawColumn c(Name("Amount"), ColumnType(0x35), INTEGER_ROWS);
        std::memcpy(c.writable_head(), plain_numbers().data(), std::size_t(INTEGER_ROWS) * 4);
        return c;
    }();
    return column;
}

// Baseline: a plain loop over the vector.
void BM_SumPlainVector(benchmark::State &state) {
    const std::vector<std::int32_t> &numbers = plain_numbers();
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (std::int32_t x : numbers) sum += x;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * INTEGER_ROWS);
}
BENCHMARK(BM_SumPlainVector)->Unit(benchmark::kMillisecond);

// One typed read per row: the row check, the encoding branch and the sentinel mapping.
void BM_SumRowAccessor(benchmark::State &state) {
    const RawColumn &column = integer_column();
    for (auto _ : state) {
        std::int64_t sum = 0;
        const std::uint32_t rows = column.row_count();
        for (std::uint32_t r = 0; r < rows; ++r) {
            const IntegerValue v = column.get_integer(r);
            if (v.raw() >= IntegerValue::min_value) sum += v.raw();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * INTEGER_ROWS);
}
BENCHMARK(BM_SumRowAccessor)->Unit(benchmark::kMillisecond);

// The column dispatched once to a loop over its own cell type, sentinels skipped.
void BM_SumTypedCells(benchmark::State &state) {
    const RawColumn &column = integer_column();
    for (auto _ : state) {
        std::int64_t sum = dispatch_integer_cells(column.type(), "invalid column type", [&]<class Cell>(std::type_identity<Cell>) {
            const Cell *cells = column.cells<Cell>();
            std::int64_t s = 0;
            for (std::uint32_t r = 0, n = column.row_count(); r < n; ++r)
                if (!CellSentinels<Cell>::is_sentinel(cells[r])) s += cells[r];
            return s;
        });
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * INTEGER_ROWS);
}
BENCHMARK(BM_SumTypedCells)->Unit(benchmark::kMillisecond);

} // namespace
