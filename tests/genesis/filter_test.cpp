// filter over genesis inputs: the constant and empty shortcuts, the route (interpreter or the
// compiled route) by shape and row count, kept rows in selection order with the selection's
// ascending flag, the timers, top() and side tables; fold_reduce and the
// runner of compiled filter functions closing the gaps between parallel parts.
#include "genesis_test_support.hpp"

#include "genesis/table_ops.hpp"

#include <numeric>

using namespace genesis_test;
using Vantrel::Genesis::FilterRoute;
using Vantrel::Genesis::filter;
using Vantrel::Genesis::filter_route;

namespace {

RawTable sample_table() {
    return make_table({string_column("Region", {"east", "west", "east", "north", "", "west"}),
                       int64_column("Qty", {5, 1, 7, NUL, 3, 9})});
}

} // namespace

TEST(GenesisFilter, Routes) {
    const GenesisInput input = input_of(sample_table());
    auto env = quiet_env();
    struct Case {
        const char *expression;
        std::uint32_t rows;
        FilterRoute route;
    };
    const auto I = FilterRoute::INTERPRETER;
    const auto C = FilterRoute::COMPILED;
    const Case cases[] = {
        // Shape A: value(...) = a text.
        {"value(\"Region\") = \"east\"", 4999999, I},
        {"value(\"Region\") = \"east\"", 5000000, C},
        {"value(\"Nowhere\") = \"east\"", 10, I},
        {"value(\"Region\") = 3", 10, C},
        {"\"east\" = value(\"Region\")", 10, C},
        // Shape B: is_in over a column of the table with literal members.
        {"is_in(value(\"Qty\"), 1, 5, null)", 4999999, I},
        {"is_in(value(\"Qty\"), 1, 5, null)", 5000000, C},
        {"is_in(value(\"qty\"))", 10, I},
        {"is_in(value(\"Missing\"), 1)", 10, C},
        {"is_in(value(\"Qty\"), 1, value(\"Qty\"))", 10, C},
        // _parse_as members of the same column qualify over a string column only.
        {"is_in(value(\"Region\"), \"east\", _parse_as(\"west\", \"Region\"))", 10, I},
        {"is_in(value(\"Qty\"), 1, _parse_as(\"5\", \"Qty\"))", 10, C},
        {"is_in(value(\"Region\"), _parse_as(\"west\", \"Qty\"))", 10, C},
        {"is_in(value(\"Region\"), _parse_as(\"west\", \"Region\", 1))", 10, C},
        // Anything else is compiled.
        {"value(\"Qty\") > 3", 10, C},
        {"value(\"Region\") = \"east\" and value(\"Qty\") > 3", 10, C},
    };
    for (const Case &c : cases) {
        const WorkingSetContainer rows(c.rows);
        EXPECT_EQ(filter_route(input, rows, parse(c.expression), *env), c.route) << c.expression << " " << c.rows;
    }
    // The environment may ask for the interpreter whatever the shape and size.
    env->use_interpreter = true;
    EXPECT_EQ(filter_route(input, WorkingSetContainer(5000000u), parse("value(\"Qty\") > 3"), *env), I);
    // Shape B reads its arguments: an is_in without any is the call's own internal error.
    env->use_interpreter = false;
    EXPECT_THROW(filter_route(input, WorkingSetContainer(3u), parse("is_in()"), *env), InternalError);
}

TEST(GenesisFilter, ConstantsAndEmptySelections) {
    const GenesisInput input = input_of(sample_table());
    auto env = quiet_env();
    WorkingSetContainer rows(6u);
    filter(input, rows, parse("true"), *env);
    EXPECT_EQ(rows.index(), 1u);
    EXPECT_EQ(rows.row_count(), 6u);
    filter(input, rows, parse("false"), *env);
    // A row count of 0, not an empty working set.
    EXPECT_EQ(rows.index(), 1u);
    EXPECT_EQ(rows.row_count(), 0u);
    // A true filter leaves a working set exactly as it was.
    auto shared = std::make_shared<const WorkingSet>(working_set({4, 2}));
    WorkingSetContainer listed(shared);
    filter(input, listed, parse("true"), *env);
    EXPECT_EQ(&listed.working_set(), shared.get());
    // An empty selection is returned as it is, whatever the expression (even one that fails).
    WorkingSetContainer none(std::make_shared<const WorkingSet>(working_set({})));
    const WorkingSet *before = &none.working_set();
    TimerNames timers;
    filter(input, none, parse("value(\"Nowhere\") > 1"), *env);
    EXPECT_EQ(&none.working_set(), before);
    EXPECT_TRUE(timers.names().empty());
}

TEST(GenesisFilter, KeptRowsInSelectionOrderInAnOwnedSet) {
    const GenesisInput input = input_of(sample_table());
    for (const bool interpret : {false, true}) {
        auto env = quiet_env();
        env->use_interpreter = interpret;
        // A shared selection in descending order, marked not ascending.
        WorkingSet selection = working_set({5, 4, 3, 2, 1, 0});
        selection.set_ascending(false);
        WorkingSetContainer rows(std::make_shared<const WorkingSet>(std::move(selection)));
        filter(input, rows, parse("value(\"Qty\") > 2"), *env);
        EXPECT_EQ(rows.index(), 3u) << "an owned working set";
        EXPECT_EQ(rows_of(rows), (std::vector<std::uint32_t>{5, 4, 2, 0}));
        EXPECT_FALSE(rows.working_set().ascending());
        // All rows kept: still an owned set, ascending for a row count.
        WorkingSetContainer all(6u);
        filter(input, all, parse("value(\"Qty\") > -100 or isnull(value(\"Qty\"))"), *env);
        EXPECT_EQ(all.index(), 3u);
        EXPECT_EQ(rows_of(all), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
        EXPECT_TRUE(all.working_set().ascending());
        // The simple shapes.
        WorkingSetContainer east(6u);
        filter(input, east, parse("value(\"region\") = \"east\""), *env);
        EXPECT_EQ(rows_of(east), (std::vector<std::uint32_t>{0, 2}));
        WorkingSetContainer some(6u);
        filter(input, some, parse("is_in(value(\"Qty\"), 1, null, 9)"), *env);
        EXPECT_EQ(rows_of(some), (std::vector<std::uint32_t>{1, 3, 5}));
    }
}

TEST(GenesisFilter, TimersOfEachRoute) {
    const GenesisInput input = input_of(sample_table());
    auto env = quiet_env();
    {
        TimerNames timers;
        WorkingSetContainer rows(6u);
        filter(input, rows, parse("value(\"Region\") = \"west\""), *env);
        // In the order they started.
        EXPECT_EQ(timers.names(), (std::vector<std::string>{"Ran 1 filter expression", "Filtering using interpreter"}));
    }
    {
        TimerNames timers;
        WorkingSetContainer rows(6u);
        filter(input, rows, parse("value(\"Qty\") < 6"), *env);
        EXPECT_EQ(timers.names(), (std::vector<std::string>{"Ran 1 filter expression", "Ran filter expression"}));
        // The same rows as the interpreter's route.
        auto interpreting = quiet_env();
        interpreting->use_interpreter = true;
        WorkingSetContainer interpreted(6u);
        filter(input, interpreted, parse("value(\"Qty\") < 6"), *interpreting);
        EXPECT_EQ(rows_of(rows), rows_of(interpreted));
        EXPECT_EQ(rows_of(rows).size(), 4u);
    }
}

// Five million rows take the compiled route for the simple shapes too; both routes keep the same
// rows.
TEST(GenesisFilter, FiveMillionRowsTakeTheCompiledRoute) {
    const std::uint32_t n = 5000000;
    std::vector<std::int64_t> qty(n);
    for (std::uint32_t r = 0; r < n; ++r) qty[r] = r % 7 == 3 ? NUL : std::int64_t(r % 11);
    RawColumn column = int64_column("Qty", qty);
    column.properties().system()[Table::ColumnProperties::MIN_VALUE_PROPERTY] = "0";
    column.properties().system()[Table::ColumnProperties::MAX_VALUE_PROPERTY] = "10";
    std::vector<RawColumn> columns;
    columns.push_back(std::move(column));
    const GenesisInput input = input_of(make_table(std::move(columns)));
    std::vector<std::uint32_t> expected;
    for (std::uint32_t r = 0; r < n; ++r)
        if (qty[r] == NUL || qty[r] == 4) expected.push_back(r);
    for (const std::uint32_t selected : {n, n - 1}) {
        auto env = quiet_env();
        TimerNames timers;
        WorkingSetContainer rows(selected);
        filter(input, rows, parse("is_in(value(\"Qty\"), 4, null)"), *env);
        const std::vector<std::uint32_t> want(expected.begin(),
                                              std::lower_bound(expected.begin(), expected.end(), selected));
        EXPECT_EQ(rows_of(rows), want);
        EXPECT_EQ(timers.has("Ran filter expression"), selected == n);
        EXPECT_EQ(timers.has("Filtering using interpreter"), selected != n);
    }
}

// top() reads the input's whole top set, never the narrower selection; other side tables
// summarise the selection being filtered; parent() has no window to summarise by.
TEST(GenesisFilter, TopCallsAndSideTables) {
    const GenesisInput input = input_of(sample_table()); // Qty 5, 1, 7, null, 3, 9
    for (const bool interpret : {false, true}) {
        auto env = quiet_env();
        env->use_interpreter = interpret;
        struct Case {
            const char *expression;
            std::vector<std::uint32_t> selected; // empty: all six rows
            std::vector<std::uint32_t> kept;
        };
        const Case cases[] = {
            // The largest value of all rows is 9 (row 5, not selected): Qty >= 7. Over the selected
            // rows alone it would be 7 and keep row 0 too.
            {"value(\"Qty\") >= top(max(value(\"Qty\"))) - 2", {0, 1, 2, 3, 4}, {2}},
            {"value(\"Qty\") >= top(max(value(\"Qty\"))) - 2", {}, {2, 5}},
            // The sum of all rows is 25: Qty > 5. Over rows 0-2 alone (13) rows 0 and 2 would pass.
            {"value(\"Qty\") * 5 > top(sum(value(\"Qty\")))", {0, 1, 2}, {2}},
            {"value(\"Qty\") * 5 > top(sum(value(\"Qty\")))", {}, {2, 5}},
            // An expression over extremes is computed once over the top set: (9 - 1) / 2 = 4.
            {"value(\"Qty\") > top(max(value(\"Qty\")) - min(value(\"Qty\"))) / 2", {0, 1, 4}, {0}},
            // A side table over the selection: its largest value is 7 among rows 0, 1, 2, 4.
            {"value(\"Qty\") = _squashmax(value(\"Qty\"))", {0, 1, 2, 4}, {2}},
            {"value(\"Qty\") = _squashmax(value(\"Qty\"))", {}, {5}},
        };
        for (const Case &c : cases) {
            WorkingSetContainer rows = c.selected.empty() ? WorkingSetContainer(6u) : WorkingSetContainer(working_set(c.selected));
            filter(input, rows, parse(c.expression), *env);
            EXPECT_EQ(rows_of(rows), c.kept) << c.expression << " interpret " << interpret;
        }
        WorkingSetContainer side(6u);
        EXPECT_EQ(message_of([&] { filter(input, side, parse("value(\"Qty\") > parent(sum(value(\"Qty\")))"), *env); }),
                  "This expression summarises rows by the dimensions of a window (as parent() does), but it is "
                  "evaluated where there is no window");
    }
}

TEST(FoldReduce, OneAccumulatorPerPartReducedInOrder) {
    for (const std::uint64_t threads : {1, 16}) {
        auto env = quiet_env();
        env->max_threads = threads;
        const std::uint32_t n = 3000001;
        std::vector<std::uint64_t> reduced;
        int inits = 0;
        fold_reduce<std::uint64_t>(
            n, *env, [&](std::uint64_t &a) { a = 1; ++inits; },
            [&](std::uint32_t start, std::uint32_t length, std::uint64_t &a) {
                for (std::uint64_t p = start; p < std::uint64_t(start) + length && p < n; ++p) a += p;
            },
            [&](std::vector<std::uint64_t> &accumulators) { reduced = accumulators; });
        EXPECT_EQ(std::size_t(inits), reduced.size());
        EXPECT_EQ(reduced.size(), max_thread_count(*env));
        std::uint64_t total = 0;
        for (const std::uint64_t a : reduced) total += a - 1;
        EXPECT_EQ(total, std::uint64_t(n) * (n - 1) / 2);
        if (threads == 1) {
            EXPECT_EQ(reduced[0] - 1, total);
        }
    }
}

// Parts that keep nothing and parts that keep everything: the kept rows end up in input order
// without gaps, the same on one thread and on many.
TEST(FilterFunctionRunner, ClosesTheGapsBetweenParts) {
    const std::uint32_t n = 2500000;
    std::vector<std::uint32_t> input(n);
    for (std::uint32_t p = 0; p < n; ++p) input[p] = n - 1 - p;
    const auto keep = [](std::uint32_t row) { return row % 3 == 0 && (row < 400000 || row > 2100000); };
    Genesis::WorkingSetFilterFunction function;
    function.can_parallelize = true;
    std::atomic<int> calls{0};
    function.entry = [&](const std::uint32_t *rows, std::uint32_t *out, std::uint32_t start, std::uint32_t count,
                         std::uint32_t total) {
        EXPECT_EQ(total, n);
        ++calls;
        std::uint32_t kept = 0;
        for (std::uint32_t p = start; p < start + count; ++p) {
            const std::uint32_t row = rows ? rows[p] : p;
            if (keep(row)) out[start + kept++] = row;
        }
        return kept;
    };
    for (const bool listed : {false, true}) {
        std::vector<std::uint32_t> expected;
        for (std::uint32_t p = 0; p < n; ++p)
            if (keep(listed ? input[p] : p)) expected.push_back(listed ? input[p] : p);
        for (const std::uint64_t threads : {1, 16}) {
            auto env = quiet_env();
            env->max_threads = threads;
            calls = 0;
            const WorkingSet kept = Genesis::run_filter_function(function, listed ? input.data() : nullptr, n, *env);
            EXPECT_EQ(std::vector<std::uint32_t>(kept.data(), kept.data() + kept.size()), expected);
            EXPECT_EQ(kept.capacity(), kept.size());
            EXPECT_EQ(calls.load(), threads == 1 ? 1 : int(std::min<std::uint64_t>(max_thread_count(*env), (n + rows_per_thread(n, *env) - 1) / rows_per_thread(n, *env))));
        }
    }
    // A function that cannot run in parts is called once.
    function.can_parallelize = false;
    auto env = quiet_env();
    calls = 0;
    const WorkingSet kept = Genesis::run_filter_function(function, nullptr, n, *env);
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(kept.size(), std::uint32_t(std::count_if(input.begin(), input.end(), keep)));
}
