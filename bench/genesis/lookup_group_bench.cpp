// A hundred million rows grouped by a name looked up through an int key: the base table holds an
// int32 key (100 values) and an int64 value; a 100-row dimension table maps every key to a name
// (string cells, names not in key order). The engine looks the name up for every base row
// (table/lookup), groups by it and sums the value (the summariser's built-in summaries), on 16
// threads through oneTBB and on one; beside it a plain C++ loop over std::vectors reads the
// name's string index through a 100-entry array and sums per index, with the same thread counts.
// The interpreter's time is measured beside. Every engine run checks its sums against the plain
// loop's; a difference ends it with an error.
#include "common/parallelism.hpp"
#include "expressions/expression_parser.hpp"
#include "genesis/summarize/summarize.hpp"
#include "table/lookup.hpp"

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
constexpr std::uint32_t KEYS = 100;

std::uint64_t splitmix64(std::uint64_t &state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

struct Data {
    std::vector<std::int64_t> values;
    std::vector<std::int32_t> keys;
    // The string index of the name of every key (what the plain loop reads).
    std::vector<std::uint32_t> name_index_of_key;
    std::shared_ptr<Table::RawTable> base;
    std::shared_ptr<Table::RawTable> dimension;
};

const Data &data() {
    static const Data d = [] {
        Data d;
        std::uint64_t state = 11;
        d.values.resize(ROWS);
        d.keys.resize(ROWS);
        for (std::uint32_t r = 0; r < ROWS; ++r) {
            const std::uint64_t x = splitmix64(state);
            d.values[r] = static_cast<std::int64_t>(x % 2000001) - 1000000;
            d.keys[r] = static_cast<std::int32_t>((x >> 24) % KEYS);
        }
        // Key i is named "city <(i * 37) mod 100 + 100>": the names' collation order is not the keys'.
        std::vector<std::int32_t> ids(KEYS);
        std::vector<std::string> names(KEYS);
        for (std::uint32_t i = 0; i < KEYS; ++i) {
            ids[i] = static_cast<std::int32_t>(i);
            names[i] = "city " + std::to_string((i * 37) % KEYS + 100);
        }
        const ColumnType int32(TypeInterpretation::INTEGER, TypeWidth::FOUR_BYTES, TypeSignedness::SIGNED);
        RawColumn id("id", int32, KEYS);
        std::memcpy(id.writable_head(), ids.data(), KEYS * 4);
        RawColumn name = Table::make_column(Name("name"), names, "en_US");
        for (std::uint32_t i = 0; i < KEYS; ++i) {
            std::uint32_t index;
            std::memcpy(&index, name.get_ptr(i), 4);
            d.name_index_of_key.push_back(index);
        }
        d.dimension = std::make_shared<Table::RawTable>(Table::TableProperties(), std::vector<RawColumn>{id, name});
        RawColumn k("k", int32, ROWS, static_cast<const void *>(d.keys.data()), Table::HeadOwnership::KEEP_HEAD);
        RawColumn v("v", ColumnType(TypeInterpretation::INTEGER, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED), ROWS,
                    static_cast<const void *>(d.values.data()), Table::HeadOwnership::KEEP_HEAD);
        d.base = std::make_shared<Table::RawTable>(Table::TableProperties(), std::vector<RawColumn>{k, v});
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

// The name of every base row's key.
RawColumn looked_up_names(ExpressionSemantics::Env &env) {
    const Data &d = data();
    std::vector<RawColumn> looked_up =
        Table::lookup(*d.base, nullptr, *d.dimension, nullptr, Table::LookupSummary::first, {Table::LookupKey{0, 0}},
                      {}, {1}, Origin(), nullptr, &env);
    return std::move(looked_up.at(0));
}

// The name looked up for every base row, then grouped by with the sum of v.
SummarizeResult engine(int threads, bool interpreter = false) {
    const Data &d = data();
    ExpressionSemantics::Env &env = env_for(threads, interpreter);
    RawColumn names = looked_up_names(env);
    auto table = std::make_shared<Table::RawTable>(
        Table::TableProperties(), std::vector<RawColumn>{std::move(names), d.base->column(1)});
    GenesisInput input(Name("t"), std::move(table), Table::WorkingSetContainer(ROWS));
    const std::vector<ColumnDefinition> dims{ColumnDefinition(Origin(), Name("name"), std::nullopt)};
    const std::vector<ColumnDefinition> sums{
        ColumnDefinition(Origin(), Name("total"), Expressions::parse_expression(R"(sum(value("v")))"))};
    return summarize({{input, nullptr, [input] { return input.top_set(); }}}, 0, WorkingSetBehavior::CURRENT, dims, sums,
                     false, false, false, false, env);
}

// Per name index: the sums of v, through the key-to-name array.
std::vector<std::int64_t> plain(int threads) {
    const Data &d = data();
    const std::uint32_t *name_of = d.name_index_of_key.data();
    const std::int32_t *k = d.keys.data();
    const std::int64_t *v = d.values.data();
    if (threads == 1) {
        std::vector<std::int64_t> sums(KEYS, 0);
        for (std::uint32_t r = 0; r < ROWS; ++r) sums[name_of[k[r]]] += v[r];
        return sums;
    }
    oneapi::tbb::enumerable_thread_specific<std::vector<std::int64_t>> partial(
        [] { return std::vector<std::int64_t>(KEYS, 0); });
    oneapi::tbb::parallel_for(oneapi::tbb::blocked_range<std::uint32_t>(0, ROWS, 1 << 16), [&](const auto &range) {
        std::vector<std::int64_t> &sums = partial.local();
        for (std::uint32_t r = range.begin(); r < range.end(); ++r) sums[name_of[k[r]]] += v[r];
    });
    std::vector<std::int64_t> sums(KEYS, 0);
    for (const auto &p : partial)
        for (std::uint32_t g = 0; g < KEYS; ++g) sums[g] += p[g];
    return sums;
}

// The engine's sums in name-index order (its groups follow the names' collation order, which is
// their string-index order).
bool same(const SummarizeResult &r, const std::vector<std::int64_t> &expected) {
    if (r.row_count != KEYS) return false;
    for (std::uint32_t g = 0; g < KEYS; ++g) {
        std::uint32_t index;
        std::int64_t sum;
        std::memcpy(&index, r.dimension_columns[0].get_ptr(g), 4);
        std::memcpy(&sum, r.summary_columns[0].get_ptr(g), 8);
        if (index >= KEYS || expected[index] != sum) return false;
    }
    return true;
}

void BM_LookupGroupSum_Engine(benchmark::State &state) {
    const auto expected = plain(16);
    engine(static_cast<int>(state.range(0))); // warm-up: the first run pays for the thread pool and fresh pages
    for (auto _ : state)
        if (!same(engine(static_cast<int>(state.range(0))), expected))
            state.SkipWithError("the engine's result differs from the plain loop's");
}
void BM_LookupGroupSum_PlainLoop(benchmark::State &state) {
    for (auto _ : state) benchmark::DoNotOptimize(plain(static_cast<int>(state.range(0))));
}
// The lookup's share of the engine's time.
void BM_LookupOnly_Engine(benchmark::State &state) {
    looked_up_names(env_for(static_cast<int>(state.range(0)))); // warm-up
    for (auto _ : state) {
        RawColumn names = looked_up_names(env_for(static_cast<int>(state.range(0))));
        benchmark::DoNotOptimize(names.head());
    }
}
void BM_LookupGroupSum_Interpreter(benchmark::State &state) {
    const auto expected = plain(16);
    for (auto _ : state)
        if (!same(engine(16, true), expected)) state.SkipWithError("the engine's result differs from the plain loop's");
}

ParallelismControl parallelism;

} // namespace

BENCHMARK(BM_LookupGroupSum_Engine)->Arg(16)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LookupGroupSum_PlainLoop)->Arg(16)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LookupOnly_Engine)->Arg(16)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LookupGroupSum_Interpreter)->Unit(benchmark::kMillisecond)->UseRealTime();
