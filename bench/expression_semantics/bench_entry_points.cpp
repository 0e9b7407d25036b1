// The interpreter's entry points over a hundred million rows, beside plain loops over the same
// vectors in the same run, on one thread and on sixteen:
//   - fill_calc_column of if(a > 0, b * 2, c) into an int64 column (plain: a[i] > 0 ? b[i] * 2 : c[i]);
//   - filter of a > 0 into a working set (plain: the indexes of the positive entries);
//   - the grouped sum(x) over 100 groups given one group number per row, every group in one pass
//     (plain: acc[g[i]] += x[i]); x has 4-byte cells, the group numbers one byte.
// a, b, c are 8-byte integers. The engine keeps the value model (null, error and overflow checks,
// exact sums); the plain loops do not. Every run checks the engine's result against the plain
// loop's (the data hold no nulls and no overflow); a difference ends it with an error.
#include "expression_semantics/annotated/entry_points.hpp"
#include "expressions/expression_parser.hpp"
#include "table/raw_column.hpp"
#include "table/raw_table.hpp"
#include "table/working_set.hpp"

#include <benchmark/benchmark.h>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::ExpressionSemantics;
using namespace Vantrel::ExpressionSemantics::Evaluator;

namespace {

constexpr std::uint32_t ROWS = 100'000'000;
constexpr std::uint32_t GROUPS = 100;
constexpr std::uint32_t CHUNK = 1 << 16;

std::uint64_t splitmix64(std::uint64_t &state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

struct Data {
    std::vector<std::int64_t> a, b, c;
    std::vector<std::int32_t> x;
    std::vector<std::uint8_t> g;
};

const Data &data() {
    static const Data d = [] {
        Data d;
        d.a.resize(ROWS), d.b.resize(ROWS), d.c.resize(ROWS), d.x.resize(ROWS), d.g.resize(ROWS);
        std::uint64_t state = 11;
        for (std::uint32_t i = 0; i < ROWS; ++i) {
            d.a[i] = static_cast<std::int64_t>(splitmix64(state) % 2000001) - 1000000;
            d.b[i] = static_cast<std::int64_t>(splitmix64(state) % 2000001) - 1000000;
            d.c[i] = static_cast<std::int64_t>(splitmix64(state) % 2000001) - 1000000;
            const std::uint64_t r = splitmix64(state);
            d.x[i] = static_cast<std::int32_t>(r % 20001) - 10000;
            d.g[i] = static_cast<std::uint8_t>((r >> 32) % GROUPS);
        }
        return d;
    }();
    return d;
}

const Table::RawTable &table() {
    static const Table::RawTable t = [] {
        const Data &d = data();
        const Table::ColumnType i64(Table::TypeInterpretation::INTEGER, Table::TypeWidth::EIGHT_BYTES,
                                    Table::TypeSignedness::SIGNED);
        const Table::ColumnType i32(Table::TypeInterpretation::INTEGER, Table::TypeWidth::FOUR_BYTES,
                                    Table::TypeSignedness::SIGNED);
        std::vector<Table::RawColumn> columns;
        columns.emplace_back(Name("a"), i64, ROWS, static_cast<const void *>(d.a.data()), Table::HeadOwnership::KEEP_HEAD);
        columns.emplace_back(Name("b"), i64, ROWS, static_cast<const void *>(d.b.data()), Table::HeadOwnership::KEEP_HEAD);
        columns.emplace_back(Name("c"), i64, ROWS, static_cast<const void *>(d.c.data()), Table::HeadOwnership::KEEP_HEAD);
        columns.emplace_back(Name("x"), i32, ROWS, static_cast<const void *>(d.x.data()), Table::HeadOwnership::KEEP_HEAD);
        return Table::RawTable(Table::TableProperties(), std::move(columns));
    }();
    return t;
}

std::unique_ptr<ExpressionSemantics::Env> make_env(benchmark::State &state) {
    (void)table(); // built before the timing, whichever benchmark runs first
    auto env = std::make_unique<ExpressionSemantics::Env>(Logger(Logger::Sink()), nullptr, std::string(), nullptr);
    env->max_threads = static_cast<std::uint64_t>(state.range(0));
    return env;
}

// Runs f(begin, end) over the chunks [k x CHUNK, (k + 1) x CHUNK) of the rows on the given number of
// threads.
template <class F>
void parallel_chunks(int threads, F &&f) {
    const std::uint32_t chunks = (ROWS + CHUNK - 1) / CHUNK;
    oneapi::tbb::task_arena arena(threads);
    arena.execute([&] {
        oneapi::tbb::parallel_for(oneapi::tbb::blocked_range<std::uint32_t>(0, chunks),
                                  [&](const oneapi::tbb::blocked_range<std::uint32_t> &r) {
                                      for (std::uint32_t k = r.begin(); k < r.end(); ++k)
                                          f(k * CHUNK, std::min(ROWS, (k + 1) * CHUNK));
                                  });
    });
}

SideTableMaker no_side_tables() {
    return [](const std::vector<SideTableSpecification> &) { return std::vector<Table::RawTable>(); };
}

// ---- fill_calc_column of if(a > 0, b * 2, c) ----

std::vector<std::int64_t> &plain_cells() {
    static std::vector<std::int64_t> out;
    return out;
}

void BM_FillIf_PlainLoop(benchmark::State &state) {
    const Data &d = data();
    std::vector<std::int64_t> &out = plain_cells();
    out.assign(ROWS, 0);
    for (auto _ : state) {
        parallel_chunks(static_cast<int>(state.range(0)), [&](std::uint32_t begin, std::uint32_t end) {
            for (std::uint32_t i = begin; i < end; ++i) out[i] = d.a[i] > 0 ? d.b[i] * 2 : d.c[i];
        });
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_FillIf_PlainLoop)->ArgName("threads")->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_FillIf_Engine(benchmark::State &state) {
    auto env = make_env(state);
    const ColumnDefinition definition(Origin(), Name("r"),
                                      Expressions::parse_expression("if(value(\"a\") > 0, value(\"b\") * 2, value(\"c\"))"));
    // Made (and its pages touched) before timing, as the caller's column would be.
    static std::unique_ptr<Table::RawColumn> column;
    auto make_column = [&](const Table::ColumnType &type) -> Table::RawColumn & {
        if (!column || column->type() != type) {
            column = std::make_unique<Table::RawColumn>(Name("r"), type, ROWS);
            std::memset(column->writable_head(), 0, std::size_t(ROWS) * 8);
        }
        return *column;
    };
    const BatchSink sink = [](BatchContext &, std::uint32_t, std::uint32_t, const BatchVector &) {};
    fill_calc_column(definition, table(), nullptr, no_side_tables(), *env, nullptr, make_column, sink, {});
    for (auto _ : state) {
        fill_calc_column(definition, table(), nullptr, no_side_tables(), *env, nullptr, make_column, sink, {});
        benchmark::DoNotOptimize(column->head());
    }
    const Data &d = data();
    const auto *cells = static_cast<const std::int64_t *>(column->head());
    for (std::uint32_t i = 0; i < ROWS; ++i)
        if (cells[i] != (d.a[i] > 0 ? d.b[i] * 2 : d.c[i])) return state.SkipWithError("if(a > 0, b * 2, c) differs");
}
BENCHMARK(BM_FillIf_Engine)->ArgName("threads")->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// ---- filter of a > 0 ----

// The indexes of the positive entries: each chunk writes its rows branch-free into one slab where
// the chunk begins, then the gaps are closed in chunk order.
struct Positive {
    std::unique_ptr<std::uint32_t[]> rows;
    std::size_t count = 0;
};

Positive plain_positive(int threads) {
    const Data &d = data();
    const std::uint32_t chunks = (ROWS + CHUNK - 1) / CHUNK;
    Positive out{std::unique_ptr<std::uint32_t[]>(new std::uint32_t[ROWS]), 0};
    std::vector<std::uint32_t> counts(chunks, 0);
    std::uint32_t *slab = out.rows.get();
    const std::int64_t *a = d.a.data();
    parallel_chunks(threads, [&](std::uint32_t begin, std::uint32_t end) {
        std::uint32_t *to = slab + begin;
        std::uint32_t n = 0;
        for (std::uint32_t i = begin; i < end; ++i) {
            to[n] = i;
            n += a[i] > 0;
        }
        counts[begin / CHUNK] = n;
    });
    for (std::uint32_t c = 0; c < chunks; ++c) {
        if (out.count != std::size_t(c) * CHUNK) std::memmove(slab + out.count, slab + std::size_t(c) * CHUNK, counts[c] * sizeof(std::uint32_t));
        out.count += counts[c];
    }
    return out;
}

void BM_FilterPositive_PlainLoop(benchmark::State &state) {
    (void)data(); // built before the timing, whichever benchmark runs first
    std::size_t n = 0;
    for (auto _ : state) {
        const Positive rows = plain_positive(static_cast<int>(state.range(0)));
        n = rows.count;
        benchmark::DoNotOptimize(rows.rows.get());
    }
    state.counters["rows"] = static_cast<double>(n);
}
BENCHMARK(BM_FilterPositive_PlainLoop)->ArgName("threads")->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_FilterPositive_Engine(benchmark::State &state) {
    auto env = make_env(state);
    const Expressions::Expression e = Expressions::parse_expression("value(\"a\") > 0");
    Table::WorkingSet out;
    for (auto _ : state) {
        filter(*env, nullptr, table(), e, no_side_tables(), nullptr, out);
        benchmark::DoNotOptimize(out.data());
    }
    const Positive expected = plain_positive(16);
    if (out.size() != expected.count || !std::equal(expected.rows.get(), expected.rows.get() + expected.count, out.data()))
        state.SkipWithError("a > 0 selects other rows than the plain loop");
    state.counters["rows"] = static_cast<double>(out.size());
}
BENCHMARK(BM_FilterPositive_Engine)->ArgName("threads")->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// ---- grouped sum(x) ----

std::vector<std::int64_t> plain_group_sums(int threads) {
    const Data &d = data();
    const std::uint32_t chunks = (ROWS + CHUNK - 1) / CHUNK;
    std::vector<std::int64_t> parts(std::size_t(chunks) * GROUPS, 0);
    parallel_chunks(threads, [&](std::uint32_t begin, std::uint32_t end) {
        std::int64_t acc[GROUPS] = {};
        for (std::uint32_t i = begin; i < end; ++i) acc[d.g[i]] += d.x[i];
        std::memcpy(&parts[std::size_t(begin / CHUNK) * GROUPS], acc, sizeof acc);
    });
    std::vector<std::int64_t> sums(GROUPS, 0);
    for (std::uint32_t c = 0; c < chunks; ++c)
        for (std::uint32_t g = 0; g < GROUPS; ++g) sums[g] += parts[std::size_t(c) * GROUPS + g];
    return sums;
}

void BM_GroupedSum_PlainLoop(benchmark::State &state) {
    (void)data();
    for (auto _ : state) {
        const std::vector<std::int64_t> sums = plain_group_sums(static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(sums.data());
    }
}
BENCHMARK(BM_GroupedSum_PlainLoop)->ArgName("threads")->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_GroupedSum_Engine(benchmark::State &state) {
    auto env = make_env(state);
    InterpretedSummer summer({Expressions::parse_expression("sum(value(\"x\"))")}, nullptr, table(), {}, *env, nullptr);
    summer.prepare_for_summing(no_side_tables());
    const Table::WorkingSetContainer rows(ROWS);
    const GroupNumbers groups(data().g);
    std::vector<std::vector<Value>> result;
    for (auto _ : state) {
        result = summer.summarize_groups(rows, groups, GROUPS);
        benchmark::DoNotOptimize(result.data());
    }
    const std::vector<std::int64_t> expected = plain_group_sums(16);
    for (std::uint32_t g = 0; g < GROUPS; ++g)
        if (!(result[g][0] == Value::integer(expected[g]))) return state.SkipWithError("a group's sum differs");
}
BENCHMARK(BM_GroupedSum_Engine)->ArgName("threads")->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
