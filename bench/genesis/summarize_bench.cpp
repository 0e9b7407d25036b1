// Summaries of a hundred million rows through the summarising engine (built-in summaries, 16
// threads through oneTBB, and one thread) beside plain C++ loops over the same std::vectors in the
// same run:
//   - the sum of an int64 column;
//   - an int32 key of 100 values, grouped, with the sum of an int64 column per group;
//   - a string key of 50 strings (4-byte string cells), grouped, with the same sum.
// The plain loops: one thread, and oneTBB over 16 threads with one array of partial sums per part.
// The interpreter's time for the same requests is measured beside (it arranges the rows first).
// Every engine run checks its result against the plain one; a difference ends it with an error.
#include "common/parallelism.hpp"
#include "expressions/expression_parser.hpp"
#include "genesis/summarize/summarize.hpp"

#include <benchmark/benchmark.h>
#include <oneapi/tbb/enumerable_thread_specific.h>
#include <oneapi/tbb/parallel_for.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::Genesis;
using Table::ColumnType;
using Table::RawColumn;
using Table::TypeInterpretation;
using Table::TypeSignedness;
using Table::TypeWidth;

namespace {

constexpr std::uint32_t ROWS = 100'000'000;

std::uint64_t splitmix64(std::uint64_t &state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

struct Data {
    std::vector<std::int64_t> values;
    std::vector<std::int32_t> int_keys;
    std::vector<std::uint32_t> string_keys;
    std::shared_ptr<Table::RawTable> table;
};

const Data &data() {
    static const Data d = [] {
        Data d;
        std::uint64_t state = 5;
        d.values.resize(ROWS);
        d.int_keys.resize(ROWS);
        d.string_keys.resize(ROWS);
        for (std::uint32_t r = 0; r < ROWS; ++r) {
            const std::uint64_t x = splitmix64(state);
            d.values[r] = static_cast<std::int64_t>(x % 2000001) - 1000000;
            d.int_keys[r] = static_cast<std::int32_t>((x >> 24) % 100);
            d.string_keys[r] = static_cast<std::uint32_t>((x >> 40) % 50);
        }
        std::vector<std::string> names;
        for (int i = 0; i < 50; ++i) names.push_back("key " + std::to_string(100 + i));
        const RawColumn strings = Table::make_column(Name("s"), names, "en_US");
        RawColumn v("v", ColumnType(TypeInterpretation::INTEGER, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED), ROWS,
                    static_cast<const void *>(d.values.data()), Table::HeadOwnership::KEEP_HEAD);
        RawColumn k("k", ColumnType(TypeInterpretation::INTEGER, TypeWidth::FOUR_BYTES, TypeSignedness::SIGNED), ROWS,
                    static_cast<const void *>(d.int_keys.data()), Table::HeadOwnership::KEEP_HEAD);
        k.properties().system().set(Table::ColumnProperties::MIN_VALUE_PROPERTY, "0");
        k.properties().system().set(Table::ColumnProperties::MAX_VALUE_PROPERTY, "99");
        RawColumn s("s", ColumnType::string_column(4), ROWS, static_cast<const void *>(d.string_keys.data()),
                    Table::HeadOwnership::KEEP_HEAD);
        s.set_string_table(strings.string_table());
        d.table = std::make_shared<Table::RawTable>(Table::TableProperties(), std::vector<RawColumn>{k, s, v});
        return d;
    }();
    return d;
}

ExpressionSemantics::Env &env_for(int threads, bool interpreter = false) {
    static ExpressionSemantics::Env one(Logger(Logger::Sink()), nullptr, std::string(), nullptr);
    static ExpressionSemantics::Env all(Logger(Logger::Sink()), nullptr, std::string(), nullptr);
    static ExpressionSemantics::Env interpreting(Logger(Logger::Sink()), nullptr, std::string(), nullptr);
    one.max_threads = 1;
    interpreting.use_interpreter = true;
    if (interpreter) return interpreting;
    return threads == 1 ? one : all;
}

SummarizeResult engine(const char *key, int threads, bool interpreter = false) {
    const Data &d = data();
    GenesisInput input(Name("t"), d.table, Table::WorkingSetContainer(ROWS));
    std::vector<ColumnDefinition> dims;
    if (key) dims.emplace_back(Origin(), Name(key), std::nullopt);
    const std::vector<ColumnDefinition> sums{
        ColumnDefinition(Origin(), Name("total"), Expressions::parse_expression(R"(sum(value("v")))"))};
    return summarize({{input, nullptr, [input] { return input.top_set(); }}}, 0, WorkingSetBehavior::CURRENT, dims, sums,
                     false, false, false, false, env_for(threads, interpreter));
}

// Plain per-key sums: one thread, or oneTBB with one partial array per worker.
template <class Key>
std::vector<std::int64_t> plain_grouped(const std::vector<Key> &keys, std::size_t groups, int threads) {
    const std::vector<std::int64_t> &v = data().values;
    if (threads == 1) {
        std::vector<std::int64_t> sums(groups, 0);
        for (std::size_t r = 0; r < keys.size(); ++r) sums[keys[r]] += v[r];
        return sums;
    }
    oneapi::tbb::enumerable_thread_specific<std::vector<std::int64_t>> partial([&] { return std::vector<std::int64_t>(groups, 0); });
    oneapi::tbb::parallel_for(oneapi::tbb::blocked_range<std::size_t>(0, keys.size(), 1 << 16), [&](const auto &range) {
        std::vector<std::int64_t> &sums = partial.local();
        for (std::size_t r = range.begin(); r < range.end(); ++r) sums[keys[r]] += v[r];
    });
    std::vector<std::int64_t> sums(groups, 0);
    for (const auto &p : partial)
        for (std::size_t g = 0; g < groups; ++g) sums[g] += p[g];
    return sums;
}

std::int64_t plain_sum(int threads) {
    const std::vector<std::int64_t> &v = data().values;
    if (threads == 1) {
        std::int64_t s = 0;
        for (std::int64_t x : v) s += x;
        return s;
    }
    oneapi::tbb::enumerable_thread_specific<std::int64_t> partial(0);
    oneapi::tbb::parallel_for(oneapi::tbb::blocked_range<std::size_t>(0, v.size(), 1 << 16), [&](const auto &range) {
        std::int64_t s = 0;
        for (std::size_t r = range.begin(); r < range.end(); ++r) s += v[r];
        partial.local() += s;
    });
    std::int64_t s = 0;
    for (std::int64_t p : partial) s += p;
    return s;
}

std::vector<std::int64_t> sums_of(const SummarizeResult &r) {
    std::vector<std::int64_t> out(r.row_count);
    std::memcpy(out.data(), r.summary_columns[0].head(), out.size() * 8);
    return out;
}

void check(benchmark::State &state, bool ok) {
    if (!ok) state.SkipWithError("the engine's result differs from the plain loop's");
}

void BM_SumInt64_Engine(benchmark::State &state) {
    const std::int64_t expected = plain_sum(16);
    for (auto _ : state) {
        SummarizeResult r = engine(nullptr, static_cast<int>(state.range(0)));
        check(state, sums_of(r) == std::vector<std::int64_t>{expected});
    }
}
void BM_SumInt64_PlainLoop(benchmark::State &state) {
    for (auto _ : state) benchmark::DoNotOptimize(plain_sum(static_cast<int>(state.range(0))));
}

void BM_GroupInt32Key_Engine(benchmark::State &state) {
    const auto expected = plain_grouped(data().int_keys, 100, 16);
    for (auto _ : state) check(state, sums_of(engine("k", static_cast<int>(state.range(0)))) == expected);
}
void BM_GroupInt32Key_PlainLoop(benchmark::State &state) {
    for (auto _ : state) benchmark::DoNotOptimize(plain_grouped(data().int_keys, 100, static_cast<int>(state.range(0))));
}

void BM_GroupStringKey_Engine(benchmark::State &state) {
    const auto expected = plain_grouped(data().string_keys, 50, 16);
    for (auto _ : state) check(state, sums_of(engine("s", static_cast<int>(state.range(0)))) == expected);
}
void BM_GroupStringKey_PlainLoop(benchmark::State &state) {
    for (auto _ : state) benchmark::DoNotOptimize(plain_grouped(data().string_keys, 50, static_cast<int>(state.range(0))));
}

// The same requests through the interpreter (group by group over the arranged rows), 16 threads.
void BM_SumInt64_Interpreter(benchmark::State &state) {
    const std::int64_t expected = plain_sum(16);
    for (auto _ : state) check(state, sums_of(engine(nullptr, 16, true)) == std::vector<std::int64_t>{expected});
}
void BM_GroupInt32Key_Interpreter(benchmark::State &state) {
    const auto expected = plain_grouped(data().int_keys, 100, 16);
    for (auto _ : state) check(state, sums_of(engine("k", 16, true)) == expected);
}
void BM_GroupStringKey_Interpreter(benchmark::State &state) {
    const auto expected = plain_grouped(data().string_keys, 50, 16);
    for (auto _ : state) check(state, sums_of(engine("s", 16, true)) == expected);
}

ParallelismControl parallelism;

} // namespace

BENCHMARK(BM_SumInt64_Engine)->Arg(16)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SumInt64_PlainLoop)->Arg(16)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GroupInt32Key_Engine)->Arg(16)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GroupInt32Key_PlainLoop)->Arg(16)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GroupStringKey_Engine)->Arg(16)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GroupStringKey_PlainLoop)->Arg(16)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SumInt64_Interpreter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GroupInt32Key_Interpreter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GroupStringKey_Interpreter)->Unit(benchmark::kMillisecond)->UseRealTime();
