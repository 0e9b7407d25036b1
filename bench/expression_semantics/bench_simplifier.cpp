// The simplifier beside parsing the same texts in the same run: generated calcs (100, 1,000, 10,000)
// and "or" chains (1,000 and 10,000 disjuncts; 100,000 for the chain the walk cannot group). Each
// simplification runs on a fresh environment, as a request's would. Ten times the input should
// take at most about ten times as long: compare the times of the two sizes of each benchmark.
#include "expression_semantics/env.hpp"
#include "expressions/expression_parser.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::ExpressionSemantics;
using Vantrel::Expressions::Expression;

namespace {

std::string column(std::mt19937 &random) { return "value(\"c" + std::to_string(random() % 50) + "\")"; }
std::string number(std::mt19937 &random) { return std::to_string(random() % 1000); }

// One calc of a mix of the shapes the rewrites and rules take apart, the shapes in turn (so that
// the first hundred calcs have the mix of the thousand).
std::string calc(std::mt19937 &random) {
    const std::string a = column(random), b = column(random), n = number(random), m = number(random);
    static unsigned next = 0;
    switch (next++ % 10) {
    case 0: return "if(" + a + " > " + n + ", pow(" + b + ", 2), coalesce(" + a + ", 0)) + " + m;
    case 1: return "case(" + a + " > " + n + ", 1, " + b + " < " + m + ", 2, 3) * " + a;
    case 2: return "switch(" + a + ", \"north\", 1, \"south\", 2, \"east\", " + n + ", \"west\", " + b + ", 0)";
    case 3: return "concat(" + a + ", \"-\", " + b + ", \"/\", \"x\")";
    case 4: return "is_in_list(" + a + ", \"alpha, beta,gamma, delta\") and " + b + " != " + n;
    case 5:
        return "value(\"region\") = " + n + " or value(\"region\") = " + m + " or value(\"Region\") = 7 or " + a +
               " > 1";
    case 6: return "ts_current_month(value(\"day\")) and average(" + a + ") > " + n;
    case 7: return "stddev(" + a + ") + median(" + b + ")";
    case 8: return "if(" + a + " > " + n + ", 1, 0) = 0 and (" + b + " > 0 and " + a + " < " + m + ")";
    default: return "_let(\"t\", " + a + " * 2, _letref(\"t\") + if(1 = 1.000, " + b + ", " + a + "))";
    }
}

// The first `count` of 10,000 generated calcs.
std::vector<std::string> calcs(std::size_t count) {
    static const std::vector<std::string> texts = [] {
        std::mt19937 random(7);
        std::vector<std::string> all;
        for (int i = 0; i < 10000; ++i) all.push_back(calc(random));
        return all;
    }();
    return std::vector<std::string>(texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(count));
}

// An "or" chain: of comparisons value("A") = k that the walk groups into one is_in(), or of
// comparisons value("x") > k that stay operations the walk takes one by one.
std::string chain(std::size_t disjuncts, bool groups) {
    std::string text;
    for (std::size_t i = 0; i < disjuncts; ++i) {
        if (i) text += " or ";
        text += groups ? "value(\"A\") = " + std::to_string(i + 1) : "value(\"x\") > " + std::to_string(i + 1);
    }
    return text;
}

// Other work on the machine only ever slows a run down: each benchmark reports the fastest of
// its repetitions beside the median.
double fastest(const std::vector<double> &times) { return *std::min_element(times.begin(), times.end()); }

ExpressionSemantics::Env make_env() { return ExpressionSemantics::Env(Logger(Logger::discard_sink), nullptr, std::string(), nullptr); }

void BM_ParseCalcs(benchmark::State &state) {
    const std::vector<std::string> texts = calcs(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        for (const std::string &text : texts) benchmark::DoNotOptimize(Expressions::parse_expression(text));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseCalcs)
    ->Arg(100)->Arg(1000)->Arg(10000)
    ->Repetitions(7)->ReportAggregatesOnly(true)->ComputeStatistics("fastest", fastest)
    ->Unit(benchmark::kMillisecond);

void BM_ParseAndSimplifyCalcs(benchmark::State &state) {
    const std::vector<std::string> texts = calcs(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        ExpressionSemantics::Env env = make_env();
        for (const std::string &text : texts)
            benchmark::DoNotOptimize(env.simplifier.simplify(Expressions::parse_expression(text), ColumnTyper()));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseAndSimplifyCalcs)
    ->Arg(100)->Arg(1000)->Arg(10000)
    ->Repetitions(7)->ReportAggregatesOnly(true)->ComputeStatistics("fastest", fastest)
    ->Unit(benchmark::kMillisecond);

void BM_ParseOrChain(benchmark::State &state) {
    const std::string text = chain(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(Expressions::parse_expression(text));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseOrChain)
    ->ArgsProduct({{1000, 10000}, {1, 0}})
    ->Args({100000, 0})
    ->ArgNames({"disjuncts", "groups"})
    ->Repetitions(7)->ReportAggregatesOnly(true)->ComputeStatistics("fastest", fastest)
    ->Unit(benchmark::kMillisecond);

void BM_ParseAndSimplifyOrChain(benchmark::State &state) {
    const std::string text = chain(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        ExpressionSemantics::Env env = make_env();
        benchmark::DoNotOptimize(env.simplifier.simplify(Expressions::parse_expression(text), ColumnTyper()));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseAndSimplifyOrChain)
    ->ArgsProduct({{1000, 10000}, {1, 0}})
    ->Args({100000, 0})
    ->ArgNames({"disjuncts", "groups"})
    ->Repetitions(7)->ReportAggregatesOnly(true)->ComputeStatistics("fastest", fastest)
    ->Unit(benchmark::kMillisecond);

} // namespace
