// The interpreter's batch evaluation through the row-range driver, over a hundred million int64
// rows, beside plain loops over the same vectors in the same run:
//   - b * 2 + c into an int64 output (the plain loop: out[i] = b[i] * 2 + c[i]);
//   - a > 0 into a boolean output (the plain loop: out[i] = a[i] > 0).
// Each runs on one thread and on sixteen (the plain loops through oneTBB with the same limit).
// The engine keeps the value model (null, error and overflow checks); the plain loops do not.
// Every run checks that the engine's cells equal the plain loop's (the data hold no nulls and no
// overflow); a difference ends it with an error.
#include "bench/expression_semantics/bench_support.hpp"
#include "table/raw_column.hpp"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using namespace bench_support;

namespace {

constexpr std::uint32_t ROWS = 100'000'000;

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

template <class Out>
void run_engine(benchmark::State &state, const char *text, std::vector<Out> &out) {
    static std::unique_ptr<PreparedExpression> prepared;
    if (!prepared || prepared->node().expression().to_string() != Expressions::parse_expression(text).to_string())
        prepared = std::make_unique<PreparedExpression>(table(), text);
    prepared->env.max_threads = static_cast<std::uint64_t>(state.range(0));
    const AnnotatedExpression &root = prepared->node();
    // Written once before timing, so that no run pays for first touches of the pages.
    out.assign(ROWS, Out());
    // The values go straight into the output, as a column filler's do.
    RowRangeJob job{prepared->env, table(), prepared->baton.g, root, nullptr, nullptr, {}, out.data()};
    for (auto _ : state) {
        evaluate_rows(job, [](BatchContext &, std::uint32_t, std::uint32_t, const BatchVector &) {});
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
    run_plain_loop(state, ROWS, plain_sums(), [&](std::uint32_t i) { return b[i] * 2 + c[i]; });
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
    run_plain_loop(state, ROWS, plain_signs(), [&](std::uint32_t i) { return static_cast<std::uint8_t>(a[i] > 0); });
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
