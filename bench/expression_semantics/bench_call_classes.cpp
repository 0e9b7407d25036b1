// Call classes over a hundred million rows, beside plain loops over the same vectors in the same
// run, on one thread and on sixteen:
//   - is_in(k, 1, 5, 9, ..., 97) through the row-range driver into a boolean output, beside a
//     plain test of a bitmap of the members (out[i] = bit k[i] of the bitmap);
//   - percentile(x, 50) per group of a million rows (100 groups), one column context per group
//     on oneTBB, beside a plain median per group by std::nth_element over a copy of its values.
// Every run checks its values against the plain loop's (membership) or the one-thread run's
// (percentile: the same values whatever the thread count, and equal to the plain median).
#include "expression_semantics/annotated/annotated_expression_graph.hpp"
#include "expression_semantics/annotated/evaluation.hpp"
#include "expression_semantics/annotated/interpreter_context.hpp"
#include "expressions/expression_parser.hpp"
#include "table/raw_column.hpp"
#include "table/raw_table.hpp"
#include "table/table_info_for_calc_compiler.hpp"

#include <benchmark/benchmark.h>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::ExpressionSemantics;
using namespace Vantrel::ExpressionSemantics::Evaluator;

namespace {

constexpr std::uint32_t ROWS = 100'000'000;
constexpr std::uint32_t GROUPS = 100;
constexpr std::uint32_t GROUP_ROWS = ROWS / GROUPS;

std::uint64_t splitmix64(std::uint64_t &state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// k: integers 0 .. 99; x: doubles.
const std::vector<std::int64_t> &keys() {
    static const std::vector<std::int64_t> k = [] {
        std::vector<std::int64_t> v(ROWS);
        std::uint64_t state = 17;
        for (auto &x : v) x = static_cast<std::int64_t>(splitmix64(state) % 100);
        return v;
    }();
    return k;
}

const std::vector<double> &numbers() {
    static const std::vector<double> x = [] {
        std::vector<double> v(ROWS);
        std::uint64_t state = 29;
        for (auto &d : v) d = static_cast<double>(splitmix64(state) % 100'000'000) / 1000.0;
        return v;
    }();
    return x;
}

const Table::RawTable &table() {
    static const Table::RawTable t = [] {
        std::vector<Table::RawColumn> columns;
        columns.emplace_back(Name("k"),
                             Table::ColumnType(Table::TypeInterpretation::INTEGER, Table::TypeWidth::EIGHT_BYTES,
                                               Table::TypeSignedness::SIGNED),
                             ROWS, static_cast<const void *>(keys().data()), Table::HeadOwnership::KEEP_HEAD);
        columns.emplace_back(Name("x"),
                             Table::ColumnType(Table::TypeInterpretation::DOUBLE, Table::TypeWidth::EIGHT_BYTES,
                                               Table::TypeSignedness::SIGNED),
                             ROWS, static_cast<const void *>(numbers().data()), Table::HeadOwnership::KEEP_HEAD);
        return Table::RawTable(Table::TableProperties(), std::move(columns));
    }();
    return t;
}

// A typing job of one expression over the table, kept for the runs.
struct Prepared {
    explicit Prepared(const std::string &text)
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

std::string membership_text() {
    std::string text = "is_in(value(\"k\")";
    for (int m = 1; m <= 97; m += 4) text += ", " + std::to_string(m);
    return text + ")";
}

std::vector<std::uint8_t> &membership_output() {
    static std::vector<std::uint8_t> out;
    return out;
}

void BM_IsIn_PlainBitmap(benchmark::State &state) {
    std::vector<std::uint8_t> &out = membership_output();
    out.assign(ROWS, 0);
    std::uint64_t bits[2] = {0, 0};
    for (int m = 1; m <= 97; m += 4) bits[m >> 6] |= std::uint64_t{1} << (m & 63);
    const std::int64_t *k = keys().data();
    oneapi::tbb::task_arena arena(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        arena.execute([&] {
            oneapi::tbb::parallel_for(oneapi::tbb::blocked_range<std::uint32_t>(0, ROWS, 1 << 16),
                                      [&](const oneapi::tbb::blocked_range<std::uint32_t> &r) {
                                          for (std::uint32_t i = r.begin(); i < r.end(); ++i) {
                                              const auto v = static_cast<std::uint64_t>(k[i]);
                                              out[i] = static_cast<std::uint8_t>((bits[v >> 6] >> (v & 63)) & 1);
                                          }
                                      });
        });
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_IsIn_PlainBitmap)->ArgName("threads")->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_IsIn_Engine(benchmark::State &state) {
    static std::unique_ptr<Prepared> prepared;
    if (!prepared) prepared = std::make_unique<Prepared>(membership_text());
    prepared->env.max_threads = static_cast<std::uint64_t>(state.range(0));
    std::vector<std::uint8_t> out(ROWS, 0);
    const AnnotatedExpression &root = *prepared->baton.g.node(prepared->root);
    RowRangeJob job{prepared->env, table(), prepared->baton.g, root, nullptr, nullptr, {}, out.data()};
    for (auto _ : state) {
        evaluate_rows(job, [](BatchContext &, std::uint32_t, std::uint32_t, const BatchVector &) {});
        benchmark::DoNotOptimize(out.data());
    }
    const std::vector<std::int64_t> &k = keys();
    for (std::uint32_t i = 0; i < ROWS; ++i)
        if (out[i] != ((k[i] % 4 == 1) ? 1 : 0)) return state.SkipWithError("is_in differs from the bitmap test");
}
BENCHMARK(BM_IsIn_Engine)->ArgName("threads")->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The medians of the plain loop, for the engine runs to match.
std::vector<double> &plain_medians() {
    static std::vector<double> medians;
    return medians;
}

void BM_GroupMedian_PlainNthElement(benchmark::State &state) {
    const std::vector<double> &x = numbers();
    std::vector<double> medians(GROUPS);
    oneapi::tbb::task_arena arena(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        arena.execute([&] {
            oneapi::tbb::parallel_for(std::uint32_t{0}, GROUPS, [&](std::uint32_t g) {
                std::vector<double> values(x.begin() + std::size_t(g) * GROUP_ROWS,
                                           x.begin() + std::size_t(g + 1) * GROUP_ROWS);
                // The interpolated median of an even count: the mean of the two middle values.
                const std::size_t mid = values.size() / 2;
                std::nth_element(values.begin(), values.begin() + mid, values.end());
                const double upper = values[mid];
                const double lower = *std::max_element(values.begin(), values.begin() + mid);
                medians[g] = lower + (upper - lower) * 0.5;
            });
        });
        benchmark::DoNotOptimize(medians.data());
    }
    plain_medians() = medians;
}
BENCHMARK(BM_GroupMedian_PlainNthElement)->ArgName("threads")->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

std::vector<Value> &engine_medians() {
    static std::vector<Value> medians;
    return medians;
}

void BM_GroupMedian_Engine(benchmark::State &state) {
    static std::unique_ptr<Prepared> prepared;
    if (!prepared) prepared = std::make_unique<Prepared>("percentile(value(\"x\"), 50)");
    const int threads = static_cast<int>(state.range(0));
    prepared->env.max_threads = static_cast<std::uint64_t>(threads);
    const AnnotatedExpression &root = *prepared->baton.g.node(prepared->root);
    std::vector<Value> medians(GROUPS);
    oneapi::tbb::task_arena arena(threads);
    for (auto _ : state) {
        arena.execute([&] {
            oneapi::tbb::parallel_for(std::uint32_t{0}, GROUPS, [&](std::uint32_t g) {
                InterpreterColumnContext context(prepared->env, table(), prepared->baton.g);
                context.first_position = static_cast<std::int32_t>(g * GROUP_ROWS);
                context.position_count = static_cast<std::int32_t>(GROUP_ROWS);
                context.current_index = static_cast<std::int32_t>(g);
                medians[g] = root.evaluate(context);
            });
        });
        benchmark::DoNotOptimize(medians.data());
    }
    if (engine_medians().empty()) engine_medians() = medians;
    for (std::uint32_t g = 0; g < GROUPS; ++g) {
        if (!(medians[g] == engine_medians()[g]))
            return state.SkipWithError("percentile differs between thread counts");
        if (!plain_medians().empty() && medians[g].as_double() != plain_medians()[g])
            return state.SkipWithError("percentile differs from the plain median");
    }
}
BENCHMARK(BM_GroupMedian_Engine)->ArgName("threads")->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace
