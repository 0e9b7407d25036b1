// What the interpreter benchmarks share: the random numbers of their data, the typing job of one
// expression over a benchmark table, and the plain loop they measure the engine against.
#pragma once

#include "expression_semantics/annotated/annotated_expression_graph.hpp"
#include "expression_semantics/annotated/evaluation.hpp"
#include "expressions/expression_parser.hpp"
#include "table/raw_table.hpp"
#include "table/table_info_for_calc_compiler.hpp"

#include <benchmark/benchmark.h>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bench_support {

using namespace Vantrel;
using namespace Vantrel::ExpressionSemantics;
using namespace Vantrel::ExpressionSemantics::Evaluator;

// The next number of a SplitMix64 sequence.
inline std::uint64_t splitmix64(std::uint64_t &state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// A typing job of one expression over a table: added, typed, folded and finalised, kept for the
// runs. The environment's log keeps its entries and prints nothing.
struct PreparedExpression {
    PreparedExpression(const Table::RawTable &table, const std::string &text)
        : env(Logger(Logger::Sink()), nullptr, std::string(), nullptr), info(table), baton(env, &info, specs) {
        root = add_anonymous_expression(baton, Expressions::parse_expression(text));
        baton.g.type_check(baton);
        baton.g.shared_vertices.clear();
        fold_and_prune(baton.g, baton);
        baton.g.finalize();
    }
    const AnnotatedExpression &node() const { return *baton.g.node(root); }

    ExpressionSemantics::Env env;
    Table::TableInfoForCalcCompiler info;
    std::vector<SideTableSpecification> specs;
    AnnotationBaton baton;
    Vertex root = NO_VERTEX;
};

// The plain loop out[i] = f(i) over `rows` positions, on the benchmark's thread count (its first
// argument) through oneTBB; the output is written once before timing.
template <class Out, class F>
void run_plain_loop(benchmark::State &state, std::uint32_t rows, std::vector<Out> &out, F f) {
    out.assign(rows, Out());
    oneapi::tbb::task_arena arena(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        arena.execute([&] {
            oneapi::tbb::parallel_for(oneapi::tbb::blocked_range<std::uint32_t>(0, rows, 1 << 16),
                                      [&](const oneapi::tbb::blocked_range<std::uint32_t> &r) {
                                          for (std::uint32_t i = r.begin(); i < r.end(); ++i) out[i] = f(i);
                                      });
        });
        benchmark::DoNotOptimize(out.data());
    }
}

} // namespace bench_support
