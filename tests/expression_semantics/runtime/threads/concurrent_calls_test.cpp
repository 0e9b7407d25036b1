// Sixteen threads call run-time functions through the callback table at once, as parallel tasks
// of compiled code do: shared calendars, one request log, the named counters, the random
// generator, pattern compilation, collators and number formats. Each thread's results equal those
// of the same work done alone. (Also built under the thread sanitizer.)
#include "tests/expression_semantics/runtime/runtime_test_support.hpp"

#include "expression_semantics/runtime/callback_table.hpp"
#include "expression_semantics/runtime/calendar_functions.hpp"
#include "expression_semantics/runtime/debug_functions.hpp"
#include "expression_semantics/runtime/parsing_functions.hpp"
#include "expression_semantics/runtime/string_agg.hpp"

#include "table/calendar/standard_calendars.hpp"

#include <atomic>
#include <set>
#include <thread>

using namespace runtime_test;
using Vantrel::Doziv::CallbackID;

namespace {

template <class F>
F entry(CallbackID id) {
    return reinterpret_cast<F>(Vantrel::Doziv::callback_table()[static_cast<std::size_t>(id)]);
}

struct Shared {
    TestEnv request;
    std::unique_ptr<Table::Calendar::Calendar> standard = standard_calendar("monday");
    std::unique_ptr<Table::Calendar::Calendar> quarters = [] {
        auto c = std::make_unique<Table::Calendar::Calendar>(Name("Quarters"), Name("custom"));
        c->add_period_calendar(std::make_shared<Table::Calendar::StandardYearQuarterPeriodCalendar>());
        c->add_period_calendar(std::make_shared<Table::Calendar::StandardYearPeriodCalendar>());
        return c;
    }();
};

// The work of one task: every result goes into the returned text.
std::string work(Shared &shared, int task, int rounds) {
    const Logger *log = shared.request.logger();
    const Vantrel::Env *env = &shared.request.env;
    std::string out;
    auto *record = entry<StringAllocations *(*)()>(CallbackID::string_allocations_new)();
    auto text = [&](const char *t) { out += text_of(t) + "|"; };
    auto number = [&](long long v) { out += std::to_string(v) + "|"; };

    auto *extract = entry<std::int16_t (*)(const Logger *, RowIndex, std::int32_t, std::int32_t, const char *,
                                           std::uint64_t)>(CallbackID::date_extract_vantrel_calendar);
    auto *weekday = entry<std::uint8_t (*)(const Vantrel::Env *, const char *, RowIndex, std::int32_t, std::int32_t,
                                           std::uint64_t)>(CallbackID::weekday_vantrel);
    auto *offset = entry<std::int32_t (*)(const Logger *, RowIndex, std::int32_t, std::int32_t, const char *,
                                          std::int32_t, std::uint64_t)>(CallbackID::date_offset_vantrel_calendar);
    auto *fast = entry<std::int16_t (*)(std::int32_t, std::uint8_t)>(CallbackID::date_extract_vantrel_fast);
    auto *upper = entry<const char *(*)(StringAllocations *, const char *)>(CallbackID::upper);
    auto *lpad = entry<const char *(*)(StringAllocations *, const char *, std::int32_t, const char *)>(CallbackID::lpad_string);
    auto *scan = entry<const char *(*)(const Logger *, StringAllocations *, const char *, std::int32_t, const char *,
                                       const void *)>(CallbackID::scan_fields);
    auto *soundex = entry<const char *(*)(StringAllocations *, const char *)>(CallbackID::soundex_code);
    auto *metaphone = entry<const char *(*)(StringAllocations *, const char *)>(CallbackID::dmetaphone_primary);
    auto *levenshtein = entry<std::int32_t (*)(const char *, const char *)>(CallbackID::levenshtein);
    auto *damerau = entry<std::int32_t (*)(const char *, const char *)>(CallbackID::damerau);
    auto *compare = entry<std::int32_t (*)(const char *, const char *, const Vantrel::Env *)>(CallbackID::utf8_collate_compare);
    auto *compile = entry<icu::RegexMatcher *(*)(const Logger *, const char *, std::int8_t, std::int8_t)>(CallbackID::regexp_compile);
    auto *match = entry<std::int8_t (*)(const char *, icu::RegexMatcher *)>(CallbackID::regexp_match);
    auto *regex_free = entry<void (*)(icu::RegexMatcher *)>(CallbackID::regexp_free);
    auto *formatter_new = entry<icu::NumberFormat *(*)(const Vantrel::Env *)>(CallbackID::parse_float_setup);
    auto *parse_float = entry<double (*)(const Logger *const *, icu::NumberFormat *, const char *)>(CallbackID::parse_float);
    auto *release = entry<void (*)(icu::UObject *)>(CallbackID::parse_float_teardown);
    auto *agg_new = entry<StringAggAccumulator *(*)()>(CallbackID::string_unique_set_alloc);
    auto *agg_add = entry<std::int8_t (*)(const Logger *, StringAggAccumulator *, const char *)>(CallbackID::string_unique_set_insert);
    auto *agg_finish = entry<const char *(*)(const Vantrel::Env *, StringAggAccumulator *, StringAllocations *, const char *,
                                             const char *, std::int8_t)>(CallbackID::string_unique_set_join);
    auto *agg_free = entry<void (*)(StringAggAccumulator *)>(CallbackID::string_unique_set_release);
    auto *debug = entry<void (*)(const Logger *, const char *, std::int64_t)>(CallbackID::debug_log_integer);
    auto *increment = entry<void (*)(const char *)>(CallbackID::cnt_increment);
    auto *random = entry<double (*)()>(CallbackID::random_real);
    auto *thrower = entry<std::int32_t (*)()>(CallbackID::throw_test_exception);
    auto *clear = entry<void (*)(StringAllocations *)>(CallbackID::string_allocations_clear);

    const std::uint64_t standard = address_of(*shared.standard), quarters = address_of(*shared.quarters);
    const char *words[] = {"Smith", "Schmidt", "Thompson", "Ashcraft", "Gallegos", "stra\xC3\x9F" "e", "file10", "file2"};
    for (int k = 0; k < rounds; ++k) {
        const std::int32_t d = (task * 7919 + k * 104729) % 20000 - 5000;
        number(extract(log, 0, 0, d, "month", standard));
        number(extract(log, 0, 0, d, "quarter", quarters));
        number(weekday(env, "", 0, 0, d, standard));
        number(offset(log, 0, 0, d, "month", k % 25 - 12, standard));
        number(fast(d, static_cast<std::uint8_t>(1 + k % 8)));
        const char *w = words[(task + k) % std::size(words)];
        const char *v = words[(task * 3 + k) % std::size(words)];
        text(upper(record, w));
        text(lpad(record, w, 12, "ab"));
        text(scan(log, record, "a,b,,c", 1 + k % 5, ",", nullptr));
        text(soundex(record, w));
        text(metaphone(record, w));
        number(levenshtein(w, v));
        number(damerau(w, v));
        number(compare(w, v, env));
        icu::RegexMatcher *m = compile(log, k % 2 ? "(a|e)+" : "ch", 1, 0);
        number(match(w, m));
        regex_free(m);
        if (k % 16 == 0) {
            icu::NumberFormat *f = formatter_new(env);
            const Logger *slot = log;
            out += std::to_string(parse_float(&slot, f, "1,234.5")) + "|";
            release(f);
            StringAggAccumulator *agg = agg_new();
            for (const char *x : words) agg_add(log, agg, x);
            text(agg_finish(env, agg, record, ", ", nullptr, k % 32 == 0));
            agg_free(agg);
        }
        debug(log, "k", k);
        increment("concurrent-calls");
        const double r = random();
        if (!(r >= 0.0 && r < 1.0)) out += "bad random|";
        if (k % 50 == 0) {
            // This thread's kept error stays this thread's.
            thrower();
            try {
                rethrow_runtime_error();
                out += "no error|";
            } catch (const std::logic_error &) {
            }
        }
        if (k % 100 == 99) clear(record);
    }
    entry<void (*)(const Logger *, StringAllocations *)>(CallbackID::string_allocations_free)(log, record);
    return out;
}

} // namespace

TEST(ConcurrentCalls, SixteenThreadsGiveTheResultsOfOne) {
    constexpr int THREADS = 16, ROUNDS = 400;
    Shared shared;
    std::vector<std::string> alone(THREADS);
    for (int i = 0; i < THREADS; ++i) alone[static_cast<std::size_t>(i)] = work(shared, i, ROUNDS);
    named_counter_take("concurrent-calls");

    std::vector<std::string> together(THREADS);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i)
        threads.emplace_back([&, i] {
            ++ready;
            while (ready.load() < THREADS) std::this_thread::yield();
            together[static_cast<std::size_t>(i)] = work(shared, i, ROUNDS);
        });
    for (auto &t : threads) t.join();
    for (int i = 0; i < THREADS; ++i) EXPECT_EQ(together[static_cast<std::size_t>(i)], alone[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(named_counter_take("concurrent-calls"), static_cast<std::uint32_t>(THREADS * ROUNDS));
    // Every debug line of both runs reached the one request log.
    EXPECT_EQ(shared.request.messages(LogLevel::INFO).size(), static_cast<std::size_t>(2 * THREADS * ROUNDS));
    EXPECT_TRUE(shared.request.errors().empty());
}
