// Call classes in batch evaluation over a hundred million rows, beside plain loops over the same
// vectors in the same run, on one thread and on sixteen:
//   - extract(d, "month") of a date column (the plain loops: the civil month of each day number,
//     and the month of each day read from a table of days);
//   - upper(s) of a string column of 50 distinct texts with 1-byte ids (the plain loop: the
//     upper-case text of each id looked up in a table of 50, the integer work the call comes down
//     to when its values are kept per string id).
// Every run checks the engine's values against the plain loop's; a difference ends it with an
// error.
#include "bench/expression_semantics/bench_support.hpp"
#include "table/raw_column.hpp"
#include "types/date_value.hpp"

#include <cstdint>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace bench_support;

namespace {

constexpr std::uint32_t ROWS = 100'000'000;
constexpr std::uint32_t TEXTS = 50;

const std::vector<std::int32_t> &days() {
    static const std::vector<std::int32_t> v = [] {
        std::vector<std::int32_t> out(ROWS);
        std::uint64_t state = 11;
        for (auto &d : out) d = static_cast<std::int32_t>(splitmix64(state) % 13880);
        return out;
    }();
    return v;
}

const std::vector<std::uint8_t> &ids() {
    static const std::vector<std::uint8_t> v = [] {
        std::vector<std::uint8_t> out(ROWS);
        std::uint64_t state = 13;
        for (auto &id : out) id = static_cast<std::uint8_t>(splitmix64(state) % TEXTS);
        return out;
    }();
    return v;
}

// "text 00" .. "text 49" (ascending) and their upper-case forms.
const std::vector<std::string> &texts(bool upper) {
    static const std::vector<std::string> lower_texts = [] {
        std::vector<std::string> out;
        for (std::uint32_t i = 0; i < TEXTS; ++i) out.push_back("text " + std::string(i < 10 ? "0" : "") + std::to_string(i));
        return out;
    }();
    static const std::vector<std::string> upper_texts = [] {
        std::vector<std::string> out;
        for (const std::string &t : lower_texts) {
            std::string u = t;
            for (char &c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            out.push_back(u);
        }
        return out;
    }();
    return upper ? upper_texts : lower_texts;
}

const Table::RawTable &table() {
    static const Table::RawTable t = [] {
        std::vector<Table::RawColumn> columns;
        columns.emplace_back(Name("d"), Table::ColumnType::date_column(4, Table::TypeSignedness::SIGNED), ROWS,
                             static_cast<const void *>(days().data()), Table::HeadOwnership::KEEP_HEAD);
        Table::RawColumn s(Name("s"), Table::ColumnType::string_column(1), ROWS, static_cast<const void *>(ids().data()),
                           Table::HeadOwnership::KEEP_HEAD);
        s.set_string_table(Table::StringTable(Table::RawStringTable(texts(false), "en_US")));
        columns.push_back(std::move(s));
        return Table::RawTable(Table::TableProperties(), std::move(columns));
    }();
    return t;
}

PreparedExpression &prepared(const char *text) {
    static std::vector<std::unique_ptr<PreparedExpression>> all;
    for (auto &p : all)
        if (p->node().expression().to_string() == Expressions::parse_expression(text).to_string()) return *p;
    all.push_back(std::make_unique<PreparedExpression>(table(), text));
    return *all.back();
}

std::vector<std::int64_t> &months() {
    static std::vector<std::int64_t> out;
    return out;
}

void BM_ExtractMonth_PlainLoop(benchmark::State &state) {
    const auto &d = days();
    run_plain_loop(state, ROWS, months(), [&](std::uint32_t i) { return std::int64_t{civil_from_days_2000(d[i]).month}; });
}
BENCHMARK(BM_ExtractMonth_PlainLoop)->ArgName("threads")->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The plain loop at its fastest: the month of each day from a table of the 13880 days.
void BM_ExtractMonth_PlainTable(benchmark::State &state) {
    static const std::vector<std::uint8_t> month_of_day = [] {
        std::vector<std::uint8_t> out(13880);
        for (int d = 0; d < 13880; ++d) out[static_cast<std::size_t>(d)] = static_cast<std::uint8_t>(civil_from_days_2000(d).month);
        return out;
    }();
    const auto &d = days();
    run_plain_loop(state, ROWS, months(), [&](std::uint32_t i) { return std::int64_t{month_of_day[static_cast<std::uint32_t>(d[i])]}; });
}
BENCHMARK(BM_ExtractMonth_PlainTable)->ArgName("threads")->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ExtractMonth_Engine(benchmark::State &state) {
    PreparedExpression &p = prepared("extract(value(\"d\"), \"month\")");
    p.env.max_threads = static_cast<std::uint64_t>(state.range(0));
    std::vector<std::int64_t> &out = months();
    out.assign(ROWS, 0);
    const AnnotatedExpression &root = p.node();
    RowRangeJob job{p.env, table(), p.baton.g, root, nullptr, nullptr, {}, out.data()};
    for (auto _ : state) {
        evaluate_rows(job, [](BatchContext &, std::uint32_t, std::uint32_t, const BatchVector &) {});
        benchmark::DoNotOptimize(out.data());
    }
    const auto &d = days();
    for (std::uint32_t i = 0; i < ROWS; ++i)
        if (out[i] != civil_from_days_2000(d[i]).month) return state.SkipWithError("extract month differs from the plain loop");
}
BENCHMARK(BM_ExtractMonth_Engine)->ArgName("threads")->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

std::vector<const char *> &uppers() {
    static std::vector<const char *> out;
    return out;
}

void BM_Upper_PlainLoop(benchmark::State &state) {
    std::vector<const char *> upper_table;
    for (const std::string &t : texts(true)) upper_table.push_back(t.c_str());
    const auto &s = ids();
    run_plain_loop(state, ROWS, uppers(), [&](std::uint32_t i) { return upper_table[s[i]]; });
}
BENCHMARK(BM_Upper_PlainLoop)->ArgName("threads")->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Upper_Engine(benchmark::State &state) {
    PreparedExpression &p = prepared("upper(value(\"s\"))");
    p.env.max_threads = static_cast<std::uint64_t>(state.range(0));
    std::vector<const char *> &out = uppers();
    out.assign(ROWS, nullptr);
    const AnnotatedExpression &root = p.node();
    RowRangeJob job{p.env, table(), p.baton.g, root, nullptr, nullptr, {}, nullptr};
    // The texts of a batch live as long as the batch: the sink takes the pointers, as a string
    // column filler takes its values.
    for (auto _ : state) {
        evaluate_rows(job, [&](BatchContext &, std::uint32_t first, std::uint32_t count, const BatchVector &values) {
            std::memcpy(out.data() + first, values.values<const char *>(), count * sizeof(const char *));
        });
        benchmark::DoNotOptimize(out.data());
    }
    // Checked outside the timing, in the sink (where the texts live).
    std::atomic<bool> same = true;
    const auto &s = ids();
    evaluate_rows(job, [&](BatchContext &, std::uint32_t first, std::uint32_t count, const BatchVector &values) {
        for (std::uint32_t i = 0; i < count; ++i)
            if (std::strcmp(values.at<const char *>(i), texts(true)[s[first + i]].c_str()) != 0) same = false;
    });
    if (!same) state.SkipWithError("upper differs from the plain loop");
}
BENCHMARK(BM_Upper_Engine)->ArgName("threads")->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
