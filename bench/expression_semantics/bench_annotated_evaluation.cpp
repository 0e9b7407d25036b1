// The interpreter's batch evaluation through the row-range driver, over a hundred million int64
// rows, beside plain loops over the same vectors in the same run:
//   - b * 2 + c into an int64 output (the plain loop: out[i] = b[i] * 2 + c[i]);
//   - a > 0 into a boolean output (the plain loop: out[i] = a[i] > 0).
// Each runs on one thread and on sixteen (the plain loops through oneTBB with the same limit).
// The engine keeps the value model (null, error and overflow checks); the plain loops do not.
// Every run checks that the engine's cells equal the plain loop's (the data hold no nulls and no
// overflow); a difference ends it with an error.
#include "expression_semantics/annotated/annotated_expression_graph.hpp"
#include "expression_semantics/annotated/evaluation.hpp"
#include "expressions/expression_parser.hpp"
#include "table/raw_column.hpp"
#include "table/raw_table.hpp"
#include "table/table_info_for_calc_compiler.hpp"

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

std::uint64_t splitmix64(std::uint64_t &state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

const std::vector<std::int64_t> &column(int which) {
    static std::vector<std::vector<std::int64_t>> all = [] {
        std::vector<std::vector<std::int64_t>> v(3, std::vector<std::int64_t>(ROWS));
        std::uint64_t state = 7;
        for (auto &c : v)
            for (auto &x : c) x = static_cast<std::int64_t>(splitmix64(state) % 2000001) - 1000000;
        return v;
    }();
    return all[which];
}

const Table::RawTable &table() {
    static const Table::RawTable t = [] {
        const Table::ColumnType type(Table::TypeInterpretation::INTEGER, Table::TypeWidth::EIGHT_BYTES,
                                     Table::TypeSignedness::SIGNED);
        std::vector<Table::RawColumn> columns;
        const char *names[] = {"a", "b", "c"};
        for (int i = 0; i < 3; ++i)
            columns.emplace_back(Name(names[i]), type, ROWS, static_cast<const void *>(column(i).data()),
                                 Table::HeadOwnership::KEEP_HEAD);
        return Table::RawTable(Table::TableProperties(), std::move(columns));
    }();
    return t;
}

// A typing job of one expression over the table, kept for the runs.
struct Prepared {
    explicit Prepared(const char *text)
        : env(Logger(Logger::Sink()), nullptr, std::string(), nullptr), info(table()), baton(env, &info, specs) {
        root = add_anonymous_expression(baton, Expressions::parse_expression(text));
        baton.g.type_check(baton);
        baton.g.shared_vertices.clear();
        fold_and_prune(baton.g, baton);
        baton.g.finalize();
    }
    ExpressionSemantics::Env env;
    Table::TableInfoForCalcCompiler info;
    std::vector<SideTableSpecification> specs;
    AnnotationBaton baton;
    Vertex root = NO_VERTEX;
};

template <class Out>
void run_engine(benchmark::State &state, const char *text, std::vector<Out> &out) {
    static std::unique_ptr<Prepared> prepared;
    if (!prepared || prepared->baton.g.node(prepared->root)->expression().to_string() !=
                         Expressions::parse_expression(text).to_string())
        prepared = std::make_unique<Prepared>(text);
    prepared->env.max_threads = static_cast<std::uint64_t>(state.range(0));
    const AnnotatedExpression &root = *prepared->baton.g.node(prepared->root);
    // Written once before timing, so that no run pays for first touches of the pages.
    out.assign(ROWS, Out());
    // The values go straight into the output, as a column filler's do.
    RowRangeJob job{prepared->env, table(), prepared->baton.g, root, nullptr, nullptr, {}, out.data()};
    for (auto _ : state) {
        evaluate_rows(job, [](BatchContext &, std::uint32_t, std::uint32_t, const BatchVector &) {});
        benchmark::DoNotOptimize(out.data());
    }
}

template <class Out, class F>
void run_plain(benchmark::State &state, std::vector<Out> &out, F f) {
    out.assign(ROWS, Out());
    const int threads = static_cast<int>(state.range(0));
    oneapi::tbb::task_arena arena(threads);
    for (auto _ : state) {
        arena.execute([&] {
            oneapi::tbb::parallel_for(oneapi::tbb::blocked_range<std::uint32_t>(0, ROWS, 1 << 16),
                                      [&](const oneapi::tbb::blocked_range<std::uint32_t> &r) {
                                          for (std::uint32_t i = r.begin(); i < r.end(); ++i) out[i] = f(i);
                                      });
        });
        benchmark::DoNotOptimize(out.data());
    }
}

std::vector<std::int64_t> &plain_sums() {
    static std::vector<std::int64_t> out;
    return out;
}
std::vector<std::uint8_t> &plain_signs() {
    static std::vector<std::uint8_t> out;
    return out;
}

void BM_TimesTwoPlus_PlainLoop(benchmark::State &state) {
    const auto &b = column(1), &c = column(2);
    run_plain(state, plain_sums(), [&](std::uint32_t i) { return b[i] * 2 + c[i]; });
}
BENCHMARK(BM_TimesTwoPlus_PlainLoop)->ArgName("threads")->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_TimesTwoPlus_Engine(benchmark::State &state) {
    std::vector<std::int64_t> &out = plain_sums();
    run_engine(state, "value(\"b\") * 2 + value(\"c\")", out);
    const auto &b = column(1), &c = column(2);
    for (std::uint32_t i = 0; i < ROWS; ++i)
        if (out[i] != b[i] * 2 + c[i]) return state.SkipWithError("b * 2 + c differs from the plain loop");
}
BENCHMARK(BM_TimesTwoPlus_Engine)->ArgName("threads")->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Positive_PlainLoop(benchmark::State &state) {
    const auto &a = column(0);
    run_plain(state, plain_signs(), [&](std::uint32_t i) { return static_cast<std::uint8_t>(a[i] > 0); });
}
BENCHMARK(BM_Positive_PlainLoop)->ArgName("threads")->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Positive_Engine(benchmark::State &state) {
    std::vector<std::uint8_t> &out = plain_signs();
    run_engine(state, "value(\"a\") > 0", out);
    const auto &a = column(0);
    for (std::uint32_t i = 0; i < ROWS; ++i)
        if (out[i] != (a[i] > 0 ? 1 : 0)) return state.SkipWithError("a > 0 differs from the plain loop");
}
BENCHMARK(BM_Positive_Engine)->ArgName("threads")->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
