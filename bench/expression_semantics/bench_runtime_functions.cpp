// Run-time functions of compiled expressions beside plain C++ loops over the same data in the same
// run: the month of a date (direct and through the callback table) against a read of the
// precomputed day table; the byte path of scan against a string_view split; string_agg of 10 M
// texts with 1 M distinct against an unordered_set and a sort. The counter `news` is the number of
// operator-new calls per call of the function (the listed texts themselves come from malloc).
#include "expression_semantics/runtime/calendar_functions.hpp"
#include "expression_semantics/runtime/callback_table.hpp"
#include "expression_semantics/runtime/string_agg.hpp"
#include "expression_semantics/runtime/string_functions.hpp"

#include "table/calendar/day_table.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {
std::atomic<std::uint64_t> new_calls{0};
}

// Counting replacements of the global operator new and delete (both on malloc and free, which the
// compiler cannot see pair up across the replacement).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void *operator new(std::size_t size) {
    new_calls.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

using namespace Vantrel;
using namespace Vantrel::ExpressionSemantics;

namespace {

constexpr std::int64_t CALLS = 100'000'000;

// The day numbers of the calls: every day of 2000-2037 in a scattered order.
const std::vector<std::int32_t> &dates() {
    static const std::vector<std::int32_t> days = [] {
        std::vector<std::int32_t> d(MONTH_TABLE_DAYS);
        for (std::int32_t i = 0; i < MONTH_TABLE_DAYS; ++i) d[static_cast<std::size_t>(i)] = i;
        std::shuffle(d.begin(), d.end(), std::mt19937(1));
        return d;
    }();
    return days;
}

template <class F>
void run_dates(benchmark::State &state, F &&f) {
    const auto &d = dates();
    const std::int64_t calls = CALLS / state.threads();
    const std::uint64_t news_before = new_calls.load();
    for (auto _ : state) {
        std::int64_t sum = 0;
        std::size_t i = 0;
        for (std::int64_t k = 0; k < calls; ++k) {
            sum += f(d[i]);
            if (++i == d.size()) i = 0;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * calls);
    state.counters["news"] = static_cast<double>(new_calls.load() - news_before) / static_cast<double>(state.iterations() * calls);
}

void BM_DayTableMonth_PlainLoop(benchmark::State &state) {
    run_dates(state, [](std::int32_t d) { return static_cast<std::int64_t>(Table::Calendar::year_month_of_day(d).month); });
}
BENCHMARK(BM_DayTableMonth_PlainLoop)->Threads(1)->Threads(16)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_DateExtractMonth_Direct(benchmark::State &state) {
    run_dates(state, [](std::int32_t d) { return static_cast<std::int64_t>(date_extract_vantrel_fast(d, 5)); });
}
BENCHMARK(BM_DateExtractMonth_Direct)->Threads(1)->Threads(16)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_DateExtractMonth_CallbackTable(benchmark::State &state) {
    using Fast = std::int16_t (*)(std::int32_t, std::uint8_t);
    // As compiled code does: the entry's address is loaded from the table the function receives.
    void *const *volatile table = Doziv::callback_table().data();
    run_dates(state, [table](std::int32_t d) {
        const auto f = reinterpret_cast<Fast>(table[static_cast<std::size_t>(Doziv::CallbackID::date_extract_vantrel_fast)]);
        return static_cast<std::int64_t>(f(d, 5));
    });
}
BENCHMARK(BM_DateExtractMonth_CallbackTable)->Threads(1)->Threads(16)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---- scan ----

const char *const SCAN_TEXT = "alpha,beta,gamma,delta,epsilon,zeta";

void BM_Scan_StringViewSplit_PlainLoop(benchmark::State &state) {
    const std::int64_t calls = CALLS / state.threads();
    for (auto _ : state) {
        std::size_t total = 0;
        for (std::int64_t k = 0; k < calls; ++k) {
            std::string_view rest(SCAN_TEXT);
            for (std::int64_t skip = k % 6; skip > 0; --skip) rest.remove_prefix(rest.find(',') + 1);
            total += rest.substr(0, rest.find(',')).size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * calls);
}
BENCHMARK(BM_Scan_StringViewSplit_PlainLoop)->Threads(1)->Threads(16)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Scan_BytePath(benchmark::State &state) {
    const std::int64_t calls = CALLS / state.threads();
    StringAllocations record;
    record.allocations.reserve(10000);
    const std::uint64_t news_before = new_calls.load();
    for (auto _ : state) {
        std::size_t total = 0;
        for (std::int64_t k = 0; k < calls; ++k) {
            const char *piece = scan(nullptr, &record, SCAN_TEXT, static_cast<std::int32_t>(k % 6 + 1), ",", nullptr);
            total += piece[0];
            // Compiled row loops free their texts every 10,000 rows.
            if (record.allocations.size() == 10000) string_allocations_clear(&record);
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * calls);
    state.counters["news"] = static_cast<double>(new_calls.load() - news_before) / static_cast<double>(state.iterations() * calls);
}
BENCHMARK(BM_Scan_BytePath)->Threads(1)->Threads(16)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---- string_agg ----

struct AggData {
    std::vector<std::string> distinct;
    std::vector<const char *> rows;
};

const AggData &agg_data() {
    static const AggData data = [] {
        AggData d;
        std::mt19937 random(3);
        for (int i = 0; i < 1'000'000; ++i) d.distinct.push_back("t" + std::to_string(10'000'000 + random() % 90'000'000));
        d.rows.reserve(10'000'000);
        for (int i = 0; i < 10'000'000; ++i) d.rows.push_back(d.distinct[random() % d.distinct.size()].c_str());
        return d;
    }();
    return data;
}

void BM_StringAgg_UnorderedSetAndSort_PlainLoop(benchmark::State &state) {
    const AggData &data = agg_data();
    for (auto _ : state) {
        std::unordered_set<std::string> set;
        for (const char *row : data.rows) set.emplace(row);
        std::vector<std::string_view> sorted(set.begin(), set.end());
        std::sort(sorted.begin(), sorted.end());
        std::string joined;
        for (std::string_view s : sorted) {
            if (!joined.empty()) joined += ", ";
            joined += s;
        }
        benchmark::DoNotOptimize(joined.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(data.rows.size()));
}
BENCHMARK(BM_StringAgg_UnorderedSetAndSort_PlainLoop)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_StringAgg(benchmark::State &state) {
    const AggData &data = agg_data();
    const Vantrel::Env env{Logger(Logger::Sink())};
    for (auto _ : state) {
        StringAllocations record;
        StringAggAccumulator *accumulator = string_agg_new();
        for (const char *row : data.rows) string_agg_add(&env.logger, accumulator, row);
        const char *joined = string_agg_finish(&env, accumulator, &record, nullptr, nullptr, 0);
        benchmark::DoNotOptimize(joined);
        string_agg_free(accumulator);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(data.rows.size()));
}
BENCHMARK(BM_StringAgg)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
