// Expression parse throughput (bytes per second) beside the lexer alone over the same text, and
// the cost of printing and of a breadth-first walk.
#include "expressions/expression_lexer.hpp"
#include "expressions/expression_parser.hpp"
#include "expressions/expression_walks.hpp"

#include <benchmark/benchmark.h>

#include <random>

using namespace Vantrel;
using namespace Vantrel::Expressions;

namespace {

// A filter-like text: an "or" call over comparisons, calls, strings and numbers.
std::string sample_text(int terms) {
    std::mt19937 random(1);
    std::string text = "or(";
    for (int i = 0; i < terms; ++i) {
        if (i) text += ", ";
        switch (random() % 4) {
        case 0: text += "lower(name()) = \"customer " + std::to_string(random() % 1000) + "\""; break;
        case 1: text += "amount() * 1.25 >= " + std::to_string(random() % 100000); break;
        case 2: text += "not is_null(region()) and index(city(), \"a\\tb\") != 0"; break;
        default: text += "-(price() - cost()) / 3.14159 < 0.5"; break;
        }
    }
    return text + ")";
}

const std::string &text() {
    static const std::string t = sample_text(2000);
    return t;
}

void BM_LexOnly(benchmark::State &state) {
    for (auto _ : state) {
        ExpressionLexer lexer(text(), Origin("bench", 1, 1), nullptr);
        std::size_t tokens = 0;
        while (lexer.next().type() != ExpressionTokenType::TOKEN_END) ++tokens;
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text().size()));
}
BENCHMARK(BM_LexOnly);

void BM_Parse(benchmark::State &state) {
    for (auto _ : state) {
        Expression e = parse_expression(text(), Origin("bench", 1, 1));
        benchmark::DoNotOptimize(e);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text().size()));
}
BENCHMARK(BM_Parse);

void BM_Print(benchmark::State &state) {
    const Expression e = parse_expression(text());
    for (auto _ : state) benchmark::DoNotOptimize(e.to_string());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text().size()));
}
BENCHMARK(BM_Print);

void BM_BreadthFirstWalk(benchmark::State &state) {
    const Expression e = parse_expression(text());
    for (auto _ : state) {
        std::size_t nodes = 0;
        bfs(e, [&](const Expression &) {
            ++nodes;
            return BfsHowToProceed::CONTINUE;
        });
        benchmark::DoNotOptimize(nodes);
    }
}
BENCHMARK(BM_BreadthFirstWalk);

} // namespace
