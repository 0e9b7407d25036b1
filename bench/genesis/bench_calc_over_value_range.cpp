// A calc of one string column with 50 strings over a hundred million rows, through add_columns,
// which evaluates it once per string and maps the results to the rows by their codes; beside a
// plain loop mapping the same codes through a 50-entry table (its output allocated in the loop, as
// add_columns allocates its column), on one thread and on sixteen. Every engine run checks its
// cells against the plain mapping and the sixteen-thread cells against the one-thread cells; a
// difference ends it with an error.
//
// The same calc evaluated row by row by the interpreter (the column's bounds removed, ten million
// rows) gives the interpreter's time per row, the figure compiled calcs are to beat.
//
// The calc is if(value("Region") = "region07", "SEVEN", value("Region")): the text functions of
// the interpreter are not part of the engine yet; any calc of the one column takes the same road.
#include "expressions/expression_parser.hpp"
#include "genesis/table_ops.hpp"
#include "table/raw_column.hpp"
#include "table/raw_table.hpp"
#include "table/string_table.hpp"

#include <benchmark/benchmark.h>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Vantrel;

namespace {

constexpr std::uint32_t ROWS = 100'000'000;
constexpr std::uint32_t INTERPRETED_ROWS = 10'000'000;
constexpr std::uint32_t STRINGS = 50;
constexpr std::uint32_t CHUNK = 1 << 16;
const char *const CALC = "if(value(\"Region\") = \"region07\", \"SEVEN\", value(\"Region\"))";

std::uint64_t splitmix64(std::uint64_t &state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::vector<std::string> region_names() {
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < STRINGS; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "region%02u", i);
        names.push_back(text);
    }
    return names;
}

const std::vector<std::uint8_t> &codes() {
    static const std::vector<std::uint8_t> c = [] {
        std::vector<std::uint8_t> c(ROWS);
        std::uint64_t state = 5;
        for (std::uint32_t i = 0; i < ROWS; ++i) c[i] = static_cast<std::uint8_t>(splitmix64(state) % STRINGS);
        return c;
    }();
    return c;
}

// The 1-byte string column over the codes; with its bounds, or (for row-by-row evaluation) without.
Genesis::GenesisInput region_input(std::uint32_t rows, bool bounds) {
    Table::RawColumn column(Name("Region"), Table::ColumnType::string_column(1), rows,
                            static_cast<const void *>(codes().data()), Table::HeadOwnership::KEEP_HEAD);
    column.set_string_table(Table::StringTable(Table::RawStringTable(region_names(), "en_US")));
    if (bounds) {
        column.properties().system().set(Table::ColumnProperties::MIN_VALUE_PROPERTY, "0");
        column.properties().system().set(Table::ColumnProperties::MAX_VALUE_PROPERTY, std::to_string(STRINGS - 1));
    }
    std::vector<Table::RawColumn> columns;
    columns.push_back(std::move(column));
    return Genesis::GenesisInput(std::make_shared<const Table::RawTable>(Table::TableProperties(), std::move(columns)));
}

std::unique_ptr<ExpressionSemantics::Env> make_env(std::int64_t threads) {
    auto env = std::make_unique<ExpressionSemantics::Env>(Logger(Logger::Sink()), nullptr, std::string(), nullptr);
    env->max_threads = static_cast<std::uint64_t>(threads);
    env->use_interpreter = true;
    return env;
}

template <class F>
void parallel_chunks(int threads, std::uint32_t rows, F &&f) {
    const std::uint32_t chunks = (rows + CHUNK - 1) / CHUNK;
    oneapi::tbb::task_arena arena(threads);
    arena.execute([&] {
        oneapi::tbb::parallel_for(oneapi::tbb::blocked_range<std::uint32_t>(0, chunks),
                                  [&](const oneapi::tbb::blocked_range<std::uint32_t> &r) {
                                      for (std::uint32_t k = r.begin(); k < r.end(); ++k)
                                          f(k * CHUNK, std::min(rows, (k + 1) * CHUNK));
                                  });
    });
}

std::vector<Table::RawColumn> add_calc(const Genesis::GenesisInput &input, std::uint32_t rows,
                                       ExpressionSemantics::Env &env) {
    const std::vector<ExpressionSemantics::Evaluator::ColumnDefinition> calcs{
        ExpressionSemantics::Evaluator::ColumnDefinition(Origin(), Name("Shout"), Expressions::parse_expression(CALC))};
    return Genesis::add_columns(input, Table::WorkingSetContainer(rows), calcs, env);
}

// The cell codes of a string column of any width.
std::uint32_t code_at(const Table::RawColumn &column, std::uint32_t row) {
    std::uint32_t code = 0;
    std::memcpy(&code, column.get_ptr(row), column.width());
    return code;
}

void BM_CalcOverValueRange_PlainLoop(benchmark::State &state) {
    const std::vector<std::uint8_t> &c = codes();
    std::uint32_t table[STRINGS];
    for (std::uint32_t i = 0; i < STRINGS; ++i) table[i] = (i * 7 + 3) % STRINGS;
    for (auto _ : state) {
        std::unique_ptr<std::uint32_t[]> out(new std::uint32_t[ROWS]);
        parallel_chunks(static_cast<int>(state.range(0)), ROWS, [&](std::uint32_t begin, std::uint32_t end) {
            for (std::uint32_t i = begin; i < end; ++i) out[i] = table[c[i]];
        });
        benchmark::DoNotOptimize(out.get());
    }
}
BENCHMARK(BM_CalcOverValueRange_PlainLoop)->ArgName("threads")->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

std::vector<std::uint32_t> &one_thread_cells() {
    static std::vector<std::uint32_t> cells;
    return cells;
}

void BM_CalcOverValueRange_Engine(benchmark::State &state) {
    auto env = make_env(state.range(0));
    const Genesis::GenesisInput input = region_input(ROWS, true);
    std::vector<Table::RawColumn> result;
    for (auto _ : state) {
        result = add_calc(input, ROWS, *env);
        benchmark::DoNotOptimize(result.front().head());
    }
    // Every cell: the text the calc gives for the row's region.
    const Table::RawColumn &column = result.front();
    const std::vector<std::string> names = region_names();
    std::uint32_t expected[STRINGS];
    for (std::uint32_t i = 0; i < STRINGS; ++i) {
        const std::string text = names[i] == "region07" ? "SEVEN" : names[i];
        const std::optional<std::uint32_t> index = column.string_table().find(text);
        if (!index) return state.SkipWithError("a string is missing from the result");
        expected[i] = *index;
    }
    const std::vector<std::uint8_t> &c = codes();
    std::vector<std::uint32_t> cells(ROWS);
    for (std::uint32_t i = 0; i < ROWS; ++i) {
        cells[i] = code_at(column, i);
        if (cells[i] != expected[c[i]]) return state.SkipWithError("the calc's cells differ from the plain mapping");
    }
    if (state.range(0) == 1) one_thread_cells() = std::move(cells);
    else if (!one_thread_cells().empty() && cells != one_thread_cells())
        return state.SkipWithError("sixteen threads give other cells than one");
}
BENCHMARK(BM_CalcOverValueRange_Engine)->ArgName("threads")->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Row by row: the column has no recorded bounds.
void BM_CalcRowByRow_Interpreter(benchmark::State &state) {
    auto env = make_env(state.range(0));
    const Genesis::GenesisInput input = region_input(INTERPRETED_ROWS, false);
    std::vector<Table::RawColumn> result;
    for (auto _ : state) {
        result = add_calc(input, INTERPRETED_ROWS, *env);
        benchmark::DoNotOptimize(result.front().head());
    }
    state.counters["seconds_per_row"] = benchmark::Counter(
        static_cast<double>(INTERPRETED_ROWS) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    const std::vector<std::uint8_t> &c = codes();
    const std::vector<std::string> names = region_names();
    for (std::uint32_t i = 0; i < INTERPRETED_ROWS; i += 9973) {
        const std::string want = names[c[i]] == "region07" ? "SEVEN" : names[c[i]];
        if (want != result.front().string_table().get(code_at(result.front(), i)))
            return state.SkipWithError("row-by-row cells differ");
    }
}
BENCHMARK(BM_CalcRowByRow_Interpreter)->ArgName("threads")->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace
