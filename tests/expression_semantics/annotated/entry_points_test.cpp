// The interpreter's entry points: the row filter (its fast paths against the general path), the
// calc column filler, previous-row slots and previous output cells, column typing, interpreted
// summaries (group by group and in one pass), and the translation of computed strings.
#include "annotated_test_support.hpp"

#include "expression_semantics/annotated/entry_points.hpp"
#include "expression_semantics/annotated/previous_row_calls.hpp"
#include "expression_semantics/annotated/string_translator.hpp"

#include <unicode/coll.h>

#include <random>

namespace annotated_test {
namespace {

// A side-table function for jobs without side tables: it must be called once, with none.
struct NoSideTables {
    int calls = 0;
    SideTableMaker maker() {
        return [this](const std::vector<SideTableSpecification> &specs) {
            ++calls;
            EXPECT_TRUE(specs.empty());
            return std::vector<RawTable>();
        };
    }
};

std::vector<std::uint32_t> rows_of(const Table::WorkingSet &ws) { return std::vector<std::uint32_t>(ws.data(), ws.data() + ws.size()); }

std::vector<std::uint32_t> filtered(Env &env, const RawTable &table, const std::string &text,
                                    const Table::WorkingSet *rows = nullptr, bool general = false,
                                    bool *took_general = nullptr) {
    NoSideTables side;
    Table::WorkingSet out;
    if (general) filter_general_path(env, nullptr, table, parse(text), side.maker(), rows, out);
    else filter(env, nullptr, table, parse(text), side.maker(), rows, out);
    // Only the general path asks for side tables.
    if (took_general) *took_general = side.calls > 0;
    return rows_of(out);
}

TEST(EntryPoints, FilterMessagesAndNulls) {
    auto env = quiet_env();
    const RawTable table = make_table({int64_column("x", {1, 2, 3, NUL}), boolean_column("b", {1, 255, 0, 254})});
    EXPECT_EQ(message_of([&] { filtered(*env, table, "value(\"x\") + 1"); }),
              "Filter expressions must be boolean.  This expression's type is integer");
    // A null or error filter value drops the row, like false.
    EXPECT_EQ(filtered(*env, table, "value(\"b\")"), std::vector<std::uint32_t>{0});
    EXPECT_EQ(filtered(*env, table, "value(\"x\") > 1"), (std::vector<std::uint32_t>{1, 2}));
    // Given and empty: nothing evaluated, the side-table function still asked once.
    NoSideTables side;
    Table::WorkingSet none(0, nullptr), out;
    filter(*env, nullptr, table, parse("value(\"x\") / 0 > 1"), side.maker(), &none, out);
    EXPECT_EQ(out.size(), 0u);
    EXPECT_EQ(side.calls, 1);
    EXPECT_TRUE(sorted_log(env->logger).empty());
    const Table::WorkingSet some(2, std::vector<std::uint32_t>{3, 1}.data());
    EXPECT_EQ(filtered(*env, table, "value(\"x\") > 1", &some), std::vector<std::uint32_t>{1});
}

// Randomised string tables with null and error cells: fast path C gives the general path's rows,
// over all rows and over working sets.
TEST(EntryPoints, FastPathCGivesTheGeneralPathsRows) {
    std::mt19937 random(17);
    const char *words[] = {"apple", "pear", "fig", "kiwi", "", "<error>"};
    for (int round = 0; round < 20; ++round) {
        auto env = quiet_env();
        std::vector<std::string> cells(300);
        for (auto &c : cells) c = words[random() % 6];
        const RawTable table = make_table({string_column("s", cells)});
        std::vector<std::uint32_t> picked;
        for (std::uint32_t r = 0; r < cells.size(); ++r)
            if (random() % 2) picked.push_back(r);
        const Table::WorkingSet ws(picked.size(), picked.data());
        for (const char *text : {"value(\"s\") = \"pear\"", "value(\"S\") = \"fig\"", "value(\"s\") = \"plum\"",
                                 "value(\"s\") = _parse_as(\"kiwi\", \"s\")", "value(\"s\") = \"\""}) {
            for (const Table::WorkingSet *rows : {static_cast<const Table::WorkingSet *>(nullptr), &ws}) {
                const auto fast = filtered(*env, table, text, rows);
                EXPECT_EQ(fast, filtered(*env, table, text, rows, true)) << text;
            }
        }
    }
}

RawColumn with_bounds(RawColumn column, std::int64_t low, std::int64_t high) {
    column.properties().system()[Table::ColumnProperties::MIN_VALUE_PROPERTY] = std::to_string(low);
    column.properties().system()[Table::ColumnProperties::MAX_VALUE_PROPERTY] = std::to_string(high);
    return column;
}

// Randomised tables of string and integer columns with bounds, null and error cells: fast paths
// A (value lists) and B (conjunctions of string tests) give the general path's rows, over all rows
// and over working sets; bounds that a cell breaks send the filter to the general path.
TEST(EntryPoints, FastPathsAAndBGiveTheGeneralPathsRows) {
    std::mt19937 random(29);
    const char *words[] = {"red", "green", "blue", "grey", "", "<error>"};
    for (int round = 0; round < 15; ++round) {
        auto env = quiet_env();
        const std::uint32_t n = 400;
        std::vector<std::string> s(n), t(n);
        std::vector<std::int32_t> k(n);
        for (std::uint32_t r = 0; r < n; ++r) {
            s[r] = words[random() % 6];
            t[r] = words[random() % 6];
            const std::uint32_t pick = random() % 20;
            k[r] = pick == 0 ? Encoding::I32_NULL : pick == 1 ? Encoding::I32_ERROR : static_cast<std::int32_t>(10 + random() % 11);
        }
        // Round 0 breaks the integer bounds: one cell lies outside them.
        if (round == 0) k[n / 2] = 99;
        RawColumn strings = string_column("s", s);
        const std::int64_t ids = strings.string_table().string_count();
        const RawTable table = make_table(
            {with_bounds(std::move(strings), 0, ids - 1), string_column("t", t),
             with_bounds(cell_column("k", type_of(TypeInterpretation::INTEGER, TypeWidth::FOUR_BYTES, TypeSignedness::SIGNED,
                                                  true, true),
                                     k),
                         10, 20)});
        // The working set holds the cell that breaks the bounds in round 0.
        std::vector<std::uint32_t> picked;
        for (std::uint32_t r = 0; r < n; ++r)
            if (random() % 3 || r == n / 2) picked.push_back(r);
        const Table::WorkingSet ws(picked.size(), picked.data());
        // Each case with whether a fast path answers it (the integer ones not when a cell breaks
        // the bounds).
        const std::pair<const char *, bool> cases[] = {
            {"is_in(value(\"s\"), \"red\", \"blue\")", true},
            {"is_in(value(\"S\"), \"grey\", \"\", \"violet\")", true},
            {"is_in(value(\"s\"), _parse_as(\"green\", \"s\"))", true},
            {"is_in(value(\"s\"), _parse_as(\"green\", \"t\"))", false},
            {"is_in(value(\"k\"), 5, 15, 20)", round != 0},
            {"is_in(value(\"k\"), 15, 2.5)", round != 0},
            {"is_in(value(\"k\"), 12, value(\"k\"))", false},
            {"and(is_in(value(\"s\"), \"red\"), is_in(value(\"t\"), \"blue\"), true)", true},
            {"and(is_in(value(\"s\"), \"red\"), is_in(value(\"t\"), \"violet\"))", false},
            {"and(is_in(value(\"s\"), \"grey\"), value(\"k\") > 12)", false},
        };
        for (const auto &[text, fast] : cases) {
            for (const Table::WorkingSet *rows : {static_cast<const Table::WorkingSet *>(nullptr), &ws}) {
                bool took_general = false;
                EXPECT_EQ(filtered(*env, table, text, rows, false, &took_general), filtered(*env, table, text, rows, true))
                    << text;
                EXPECT_EQ(took_general, !fast) << text;
            }
        }
        // A string column tested against a number: the fast path leaves it to the general path,
        // which refuses it.
        EXPECT_NE(message_of<TypeError>([&] { filtered(*env, table, "is_in(value(\"s\"), 3)"); })
                      .find("Arguments are not convertible to a common type"),
                  std::string::npos);
    }
}

// The general path over many rows: the same rows with one thread and sixteen.
TEST(EntryPoints, FilterAndFillerGiveTheSameResultsOnEveryThreadCount) {
    std::mt19937_64 random(9);
    const std::uint32_t n = 50 * BATCH_ROWS + 17;
    std::vector<std::int64_t> a(n), b(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        a[i] = random() % 97 == 0 ? NUL : static_cast<std::int64_t>(random() % 2001) - 1000;
        b[i] = static_cast<std::int64_t>(random() % 2001) - 1000;
    }
    const RawTable table = make_table({int64_column("a", a), int64_column("b", b)});
    std::vector<std::uint32_t> expected;
    for (std::uint32_t i = 0; i < n; ++i)
        if (a[i] != NUL && a[i] > 0) expected.push_back(i);
    std::vector<Value> one_thread;
    for (std::uint64_t threads : {1, 16}) {
        auto env = quiet_env();
        env->max_threads = threads;
        EXPECT_EQ(filtered(*env, table, "value(\"a\") > 0"), expected);
        const ColumnDefinition definition(Origin(), Name("c"), parse("value(\"a\") * 3 - value(\"b\") / 7"));
        RawColumn column;
        std::vector<Value> values(n);
        std::vector<std::uint32_t> order;
        NoSideTables side;
        fill_calc_column(
            definition, table, nullptr, side.maker(), *env, nullptr,
            [&](const ColumnType &type) -> RawColumn & { return column = RawColumn(Name("c"), type, n); },
            [&](unsigned row, const Value &v) {
                order.push_back(row);
                values[row] = v;
            },
            {});
        // The stores come in row order, one at a time.
        ASSERT_EQ(order.size(), n);
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
        if (threads == 1) one_thread = values;
        else EXPECT_TRUE(values == one_thread);
    }
}

// ---- fill_calc_column ----

struct Filled {
    RawColumn column;
    std::vector<std::pair<unsigned, Value>> stored;
    int columns_made = 0;
};

Filled fill(Env &env, const RawTable &table, const std::string &name, const std::string &text,
            const Table::WorkingSet *rows = nullptr, SideTableMaker maker = {}) {
    Filled f;
    NoSideTables side;
    fill_calc_column(
        ColumnDefinition(Origin(), Name(name), parse(text)), table, rows, maker ? maker : side.maker(), env, nullptr,
        [&](const ColumnType &type) -> RawColumn & {
            ++f.columns_made;
            return f.column = RawColumn(Name(name), type, table.row_count());
        },
        [&](unsigned row, const Value &v) {
            f.stored.emplace_back(row, v);
            // Written into the column, as a column filler's store does.
            if (v.interpretation() == TypeInterpretation::INTEGER && f.column.type().width() == 8) {
                const std::int64_t raw = v.to_i64();
                std::memcpy(f.column.get_writable_ptr(row), &raw, 8);
            }
        },
        {});
    return f;
}

TEST(EntryPoints, FillCalcColumnSummaries) {
    auto env = quiet_env();
    const RawTable table = make_table({int64_column("x", {1, 2, 3, 4})});
    EXPECT_EQ(message_of([&] { fill(*env, table, "c", "sum(value(\"x\"))"); }),
              "This expression is a raw, top-level summary. It would fill the column with the single result of it, "
              "over and over. If you really want this you must wrap it with `top()`.");
    const Filled top = fill(*env, table, "c", "top(sum(value(\"x\")))");
    ASSERT_EQ(top.stored.size(), 4u);
    for (const auto &[row, v] : top.stored) EXPECT_EQ(v, Value::integer(10));
    // A constant summary is accepted.
    EXPECT_EQ(fill(*env, table, "c", "sum(1) + 0").stored.size(), 4u);
    // Over a working set the summary covers the working set's rows.
    const Table::WorkingSet ws(2, std::vector<std::uint32_t>{1, 3}.data());
    const Filled share = fill(*env, table, "c", "value(\"x\") * 100 / sum(value(\"x\"))", &ws);
    ASSERT_EQ(share.stored.size(), 2u);
    EXPECT_EQ(share.stored[0], std::make_pair(1u, Value::from_double(2 * 100.0 / 6)));
    EXPECT_EQ(share.stored[1], std::make_pair(3u, Value::from_double(4 * 100.0 / 6)));
    // An empty table: the column is made, nothing is stored.
    const RawTable empty = make_table({int64_column("x", {})});
    const Filled none = fill(*env, empty, "c", "value(\"x\") + 1");
    EXPECT_EQ(none.columns_made, 1);
    EXPECT_TRUE(none.stored.empty());
}

// A side-table call in a calc column reads its side table at each row's position.
TEST(EntryPoints, FillCalcColumnReadsSideTablesByPosition) {
    auto env = quiet_env();
    const RawTable table = make_table({int64_column("x", {1, 2, 3})});
    std::vector<SideTableSpecification> seen;
    SideTableMaker maker = [&](const std::vector<SideTableSpecification> &specs) {
        seen = specs;
        std::vector<RawTable> tables;
        // One row per position of the window: the total of x.
        tables.push_back(make_table({int64_column("E0", {6, 6, 6})}));
        return tables;
    };
    const Table::WorkingSet ws(3, std::vector<std::uint32_t>{0, 1, 2}.data());
    const Filled f = fill(*env, table, "c", "top(sum(value(\"x\"))) - value(\"x\")", &ws, maker);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].working_set_behavior, WorkingSetBehavior::TOP);
    ASSERT_EQ(f.stored.size(), 3u);
    EXPECT_EQ(f.stored[2].second, Value::integer(3));
}

TEST(EntryPoints, RunningSumThroughAPreviousRowSlot) {
    auto env = quiet_env();
    env->max_threads = 16;
    const RawTable table = make_table({int64_column("amount", {5, 1, NUL, 10, 2})});
    // previous(c, 0) + amount, as compute plans write it: the calc one level above the call.
    const Filled f = fill(*env, table, "c", "_previous(value(\"c\"), 0, 1) + value(\"amount\")");
    std::vector<Value> values;
    for (const auto &[row, v] : f.stored) values.push_back(v);
    EXPECT_EQ(values, (std::vector<Value>{Value::integer(5), Value::integer(6), Value::integer(6), Value::integer(16),
                                          Value::integer(18)}));
    // The slot: the calc boundary gets slot 0; two calls in one calc share it; another calc gets 1.
    Table::TableInfoForCalcCompiler info(table);
    std::vector<SideTableSpecification> specs;
    AnnotationBaton baton(*env, &info, specs);
    add_root_expression(baton, 0, Name("c"), parse("_previous(value(\"c\"), 0, 1) + _previous(value(\"c\"), 1, 1)"));
    add_root_expression(baton, 1, Name("d"), parse("_previous(value(\"d\"), 0, 1) * 2"));
    baton.g.type_check(baton);
    ASSERT_EQ(baton.slot_map.size(), 2u);
    std::set<std::int64_t> slots;
    for (const auto &[v, s] : baton.slot_map) slots.insert(s);
    EXPECT_EQ(slots, (std::set<std::int64_t>{0, 1}));
    EXPECT_EQ(baton.slot_map.at(baton.g.roots[0]), 0);
    // Messages.
    Job oops(*env, &table);
    EXPECT_NE(message_of<TypeError>([&] { oops.prepare("_previous(value(\"amount\"), 0, value(\"amount\")) + 1"); }).find("Oops"),
              std::string::npos);
    Job slot(*env, &table);
    EXPECT_NE(message_of<TypeError>([&] { slot.prepare("_previous_slot(0)"); }).find("Oops"), std::string::npos);
    Job user(*env, &table);
    EXPECT_EQ(message_of([&] { user.prepare("previous(value(\"amount\"), 0)"); }), "previous() cannot be used in this context.");
}

TEST(EntryPoints, PreviousWithoutBoundaryAndStartConversion) {
    auto env = quiet_env();
    const RawTable table = make_table({fixed100_column("f", {150, 200, 250})});
    const Filled f = fill(*env, table, "p", "_previous(value(\"f\"), 3)");
    ASSERT_EQ(f.stored.size(), 3u);
    // An integer start with a fixed100 expression: fixed100, 3 reads as 3.00.
    EXPECT_EQ(f.stored[0].second, Value::fixed100(300));
    EXPECT_EQ(f.stored[1].second, Value::fixed100(150));
    EXPECT_EQ(f.stored[2].second, Value::fixed100(200));
}

TEST(EntryPoints, OnPreviousRowReadsThePreviousOutputCell) {
    auto env = quiet_env();
    const RawTable table = make_table({int64_column("x", {7, 8, 9, 10})});
    const Filled f = fill(*env, table, "c", "on_previous_row(value(\"c\") + 1, 0)");
    ASSERT_EQ(f.stored.size(), 4u);
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(f.stored[i].second, Value::integer(i)) << i;
    EXPECT_EQ(f.column.type().interpretation(), TypeInterpretation::INTEGER);
    // An input column is read on the input row before.
    const Filled g = fill(*env, table, "d", "on_previous_row(value(\"x\"))");
    EXPECT_TRUE(g.stored[0].second.is_null());
    EXPECT_EQ(g.stored[3].second, Value::integer(9));
    // Constraints without a solution.
    EXPECT_NE(message_of<TypeError>([&] { fill(*env, table, "c", "on_previous_row(value(\"c\") + 1, 0) = true"); })
                  .find("Cannot derive a consistent type for `on_previous_row()`"),
              std::string::npos);
    EXPECT_NE(message_of<TypeError>([&] { fill(*env, table, "c", "on_previous_row(sum(value(\"x\")))"); })
                  .find("on_previous_row() only works in row contexts"),
              std::string::npos);
    // The type of the output value: a nullable integer that may hold errors.
    Table::TableInfoForCalcCompiler info(table);
    const ColumnType type = compute_column_type(*env, &info, {}, Name("c"), parse("on_previous_row(value(\"c\") + 1, 0)"));
    EXPECT_EQ(type.interpretation(), TypeInterpretation::INTEGER);
    EXPECT_EQ(choose_interpretation({64, 96}), TypeInterpretation::FIXED100);
    EXPECT_EQ(choose_interpretation({128, 160}), TypeInterpretation::STRING);
    EXPECT_EQ(choose_interpretation({96, 128}), TypeInterpretation::DOUBLE);
    EXPECT_FALSE(choose_interpretation({}));
}

// The first-row value takes the common type of the two arguments: an integer 0 beside a double
// expression is the double 0. The calc's own name matches in any letter case.
TEST(EntryPoints, OnPreviousRowFirstRowValueAndNameCase) {
    auto env = quiet_env();
    const RawTable table = make_table({double_column("d", {1.5, 2.5, 3.5}), int64_column("other", {4, 5, 6})});
    const Filled f = fill(*env, table, "p", "on_previous_row(value(\"d\"), 0)");
    ASSERT_EQ(f.stored.size(), 3u);
    EXPECT_EQ(f.stored[0].second, Value::from_double(0.0));
    EXPECT_EQ(f.stored[2].second, Value::from_double(2.5));
    // value("Total") inside the calc "TOTAL" reads the previous output cell; value("Other") the
    // input row before.
    const Filled total = fill(*env, table, "TOTAL", "on_previous_row(value(\"Total\"), 0) + 1");
    std::vector<Value> counted;
    for (const auto &[row, v] : total.stored) counted.push_back(v);
    EXPECT_EQ(counted, (std::vector<Value>{Value::integer(1), Value::integer(2), Value::integer(3)}));
    const Filled other = fill(*env, table, "TOTAL", "on_previous_row(value(\"Other\"), 0) + 1");
    EXPECT_EQ(other.stored[2].second, Value::integer(6));
}

// A string calc reading its own previous output cell: the cell holds the translator's provisional
// id, which the context's string lookup turns back into the text.
TEST(EntryPoints, OnPreviousRowOfAStringOutputReadsThroughTheTranslator) {
    auto env = quiet_env();
    const RawTable table = make_table({int64_column("x", {1, 2, 3, 4})});
    StringTranslator translator;
    RawColumn column;
    std::vector<std::string> texts;
    NoSideTables side;
    fill_calc_column(
        ColumnDefinition(Origin(), Name("c"), parse("on_previous_row(value(\"c\") + \"x\", \"a\")")), table, nullptr,
        side.maker(), *env, nullptr,
        [&](const ColumnType &type) -> RawColumn & {
            EXPECT_TRUE(type.is_string());
            return column = RawColumn(Name("c"), type, table.row_count());
        },
        [&](unsigned row, const Value &v) {
            texts.push_back(v.to_string());
            const std::uint32_t id = translator.use_string(v.is_normal() ? v.string_value().c_str() : "");
            std::memcpy(column.get_writable_ptr(row), &id, sizeof id);
        },
        [&](unsigned id) { return std::string(translator.get_string(id)); });
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "ax", "axx", "axxx"}));
}

// A _previous call under a filter evaluates the filtered expression over the previous group.
TEST(EntryPoints, PreviousUnderAFilterReadsTheFilteredPreviousGroup) {
    auto env = quiet_env();
    const RawTable table = make_table({int64_column("x", {1, 2, 3, 4, 5})});
    InterpretedSummer summer({parse("filter(_previous(sum(value(\"x\")), 0), value(\"x\") > 1)"),
                              parse("_previous(sum(value(\"x\")), 0)")},
                             nullptr, table, {}, *env, nullptr);
    const Table::WorkingSetContainer all(5);
    const std::vector<unsigned> breaks{0, 2, 5};
    EXPECT_EQ(summer.summarize_group(all, breaks, 0), (std::vector<Value>{Value::integer(0), Value::integer(0)}));
    // The group before holds 1 and 2: filtered 2, unfiltered 3.
    EXPECT_EQ(summer.summarize_group(all, breaks, 1), (std::vector<Value>{Value::integer(2), Value::integer(3)}));
}

TEST(EntryPoints, ColumnTypes) {
    auto env = quiet_env();
    EXPECT_EQ(compute_column_type(*env, nullptr, {}, Name("_"), parse("1 + 2")).interpretation(), TypeInterpretation::INTEGER);
    EXPECT_NE(message_of<TypeError>([&] { compute_column_type(*env, nullptr, {}, Name("_"), parse("value(\"x\")")); })
                  .find("Unknown column \"x\""),
              std::string::npos);
    const auto with_callback = make_column_type_function(env.get(), nullptr, [](const Name &name) -> std::optional<ColumnType> {
        if (name == Name("x")) return type_of(TypeInterpretation::DOUBLE, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED);
        return std::nullopt;
    });
    EXPECT_EQ(with_callback(nullptr, parse("value(\"x\") * 2")).interpretation(), TypeInterpretation::DOUBLE);
}

// ---- interpreted summaries ----

TEST(EntryPoints, InterpretedSummerGroupByGroupAndInOnePass) {
    auto env = quiet_env();
    const RawTable table = make_table({int64_column("x", {1, 2, 3, 4, 5, NUL}), int64_column("y", {9, 1, 7, 3, 5, 6})});
    InterpretedSummer summer({parse("sum(value(\"x\"))"), parse("max(value(\"y\"))"), parse("sum(value(\"x\"))")}, nullptr,
                             table, {}, *env, nullptr);
    ASSERT_EQ(summer.result_types.size(), 3u);
    int calls = 0;
    summer.prepare_for_summing([&](const std::vector<SideTableSpecification> &) {
        ++calls;
        return std::vector<RawTable>();
    });
    EXPECT_EQ(calls, 0);
    const Table::WorkingSetContainer all(6);
    const std::vector<unsigned> breaks{0, 2, 2, 6};
    EXPECT_EQ(summer.summarize_group(all, breaks, 0), (std::vector<Value>{Value::integer(3), Value::integer(9), Value::integer(3)}));
    const std::vector<Value> empty_group = summer.summarize_group(all, breaks, 1);
    EXPECT_TRUE(empty_group[0].is_null() && empty_group[1].is_null());
    EXPECT_EQ(summer.summarize_group(all, breaks, 2), (std::vector<Value>{Value::integer(12), Value::integer(7), Value::integer(12)}));
    // One group number per row: every group in one pass, the same values.
    const std::vector<std::uint8_t> groups{2, 0, 2, 1, 0, 1};
    const auto by_number = summer.summarize_groups(all, GroupNumbers(groups), 4);
    EXPECT_EQ(by_number[0], (std::vector<Value>{Value::integer(7), Value::integer(5), Value::integer(7)}));
    EXPECT_EQ(by_number[1], (std::vector<Value>{Value::integer(4), Value::integer(6), Value::integer(4)}));
    EXPECT_EQ(by_number[2], (std::vector<Value>{Value::integer(4), Value::integer(9), Value::integer(4)}));
    EXPECT_TRUE(by_number[3][0].is_null());
    // A summary that is not a plain fold goes group by group, with the same answers.
    InterpretedSummer mixed({parse("sum(value(\"x\")) + 1"), parse("max(value(\"y\") * 2)")}, nullptr, table, {}, *env, nullptr);
    const auto mixed_groups = mixed.summarize_groups(all, GroupNumbers(groups), 4);
    EXPECT_EQ(mixed_groups[0], (std::vector<Value>{Value::integer(8), Value::integer(10)}));
    EXPECT_EQ(mixed_groups[2], (std::vector<Value>{Value::integer(5), Value::integer(18)}));
    EXPECT_EQ(mixed_groups[3], (std::vector<Value>{Value::integer(1), Value::null_of(TypeInterpretation::INTEGER)}));
    // A per-row root that reads no column becomes any() of itself: row_number() is the group's.
    InterpretedSummer wrapped({parse("row_number() * 2")}, nullptr, table, {}, *env, nullptr);
    EXPECT_EQ(wrapped.summarize_group(all, breaks, 2), std::vector<Value>{Value::integer(6)});
    // A root that reads a column outside any summary.
    EXPECT_EQ(message_of([&] { InterpretedSummer({parse("value(\"x\")")}, nullptr, table, {}, *env, nullptr); }),
              "Expression `value(\"x\")` is not a summary or constant");
}

TEST(EntryPoints, InterpretedSummerOverAWorkingSetInOnePassWithThreads) {
    std::mt19937_64 random(4);
    const std::uint32_t n = 4 * FOLD_BLOCK_ROWS + 5;
    std::vector<std::int64_t> x(n);
    std::vector<double> d(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        x[i] = static_cast<std::int64_t>(random() % 1000);
        d[i] = static_cast<double>(random() % 100000) / 3.0;
    }
    const RawTable table = make_table({int64_column("x", x), double_column("d", d)});
    std::vector<std::uint32_t> rows;
    for (std::uint32_t r = 0; r < n; ++r)
        if (r % 3) rows.push_back(r);
    std::vector<std::uint16_t> groups(rows.size());
    for (auto &g : groups) g = static_cast<std::uint16_t>(random() % 100);
    std::vector<std::vector<Value>> first;
    for (std::uint64_t threads : {1, 16}) {
        auto env = quiet_env();
        env->max_threads = threads;
        InterpretedSummer summer({parse("sum(value(\"x\"))"), parse("sum(value(\"d\"))"), parse("min(value(\"d\"))")},
                                 nullptr, table, {}, *env, nullptr);
        const Table::WorkingSetContainer container(Table::WorkingSet(rows.size(), rows.data()));
        const auto all = summer.summarize_groups(container, GroupNumbers(groups), 100);
        if (threads == 1) {
            first = all;
            // Against each group's own fold.
            std::vector<std::int64_t> sums(100, 0);
            for (std::size_t p = 0; p < rows.size(); ++p) sums[groups[p]] += x[rows[p]];
            for (std::uint32_t g = 0; g < 100; ++g) EXPECT_EQ(all[g][0], Value::integer(sums[g]));
        } else {
            for (std::uint32_t g = 0; g < 100; ++g)
                for (std::size_t k = 0; k < 3; ++k) {
                    EXPECT_EQ(all[g][k], first[g][k]);
                    if (k > 0) {
                        EXPECT_EQ(std::bit_cast<std::uint64_t>(all[g][k].as_double()),
                                  std::bit_cast<std::uint64_t>(first[g][k].as_double()));
                    }
                }
        }
    }
}

// Side-table summaries read their table at the group number: parent() the same total for every
// group, _squashmax the single row of its table for every group.
TEST(EntryPoints, InterpretedSummerReadsSideTables) {
    auto env = quiet_env();
    const RawTable table = make_table({string_column("g", {"a", "a", "b", "c"}), int64_column("x", {1, 2, 3, 4})});
    InterpretedSummer summer({parse("sum(value(\"x\")) * 100 / parent(sum(value(\"x\")))"), parse("_squashmax(value(\"x\"))")},
                             nullptr, table, {0}, *env, nullptr);
    std::vector<SideTableSpecification> seen;
    summer.prepare_for_summing([&](const std::vector<SideTableSpecification> &specs) {
        seen = specs;
        std::vector<RawTable> tables;
        for (const SideTableSpecification &spec : specs) {
            const std::string &name = side_table_column_name(spec.columns.front()).text();
            // The parent's table: over the parent working set.
            if (spec.working_set_behavior == WorkingSetBehavior::PARENT) {
                // Reshaped to the window: the window's column, then the total on each of its 3 rows.
                tables.push_back(make_table({string_column("g", {"a", "b", "c"}), int64_column(name, {10, 10, 10})}));
            } else {
                // Reshaped likewise; the call reads its first row.
                tables.push_back(make_table({string_column("g", {"a", "b", "c"}), int64_column(name, {4, 0, 0})}));
            }
        }
        return tables;
    });
    ASSERT_EQ(seen.size(), 2u);
    const Table::WorkingSetContainer all(4);
    const std::vector<unsigned> breaks{0, 2, 3, 4};
    EXPECT_EQ(summer.summarize_group(all, breaks, 0), (std::vector<Value>{Value::from_double(30.0), Value::integer(4)}));
    EXPECT_EQ(summer.summarize_group(all, breaks, 2), (std::vector<Value>{Value::from_double(40.0), Value::integer(4)}));
    // The function must give one table per request.
    InterpretedSummer short_of_tables({parse("parent(sum(value(\"x\")))")}, nullptr, table, {0}, *env, nullptr);
    EXPECT_NE(message_of<InternalError>([&] {
                  short_of_tables.prepare_for_summing(
                      [](const std::vector<SideTableSpecification> &) { return std::vector<RawTable>(); });
              }).find("side_tables.size() == _data->side_table_specs.size()"),
              std::string::npos);
}

// The typed-batch filler writes the cells themselves: the same values as the per-row stores.
TEST(EntryPoints, FillCalcColumnInTypedBatches) {
    std::mt19937_64 random(21);
    const std::uint32_t n = 7 * BATCH_ROWS + 3;
    std::vector<std::int64_t> x(n);
    for (auto &v : x) v = random() % 50 == 0 ? NUL : static_cast<std::int64_t>(random() % 1000) - 500;
    const RawTable table = make_table({int64_column("x", x)});
    auto env = quiet_env();
    env->max_threads = 8;
    const Filled by_rows = fill(*env, table, "c", "value(\"x\") * 3 + sum(value(\"x\"))");
    RawColumn column;
    std::atomic<std::uint32_t> delivered{0};
    NoSideTables side;
    fill_calc_column(
        ColumnDefinition(Origin(), Name("c"), parse("value(\"x\") * 3 + sum(value(\"x\"))")), table, nullptr, side.maker(),
        *env, nullptr, [&](const ColumnType &type) -> RawColumn & { return column = RawColumn(Name("c"), type, n); },
        BatchSink([&](BatchContext &, std::uint32_t, std::uint32_t count, const BatchVector &) { delivered += count; }), {});
    EXPECT_EQ(delivered.load(), n);
    ASSERT_EQ(by_rows.stored.size(), n);
    for (std::uint32_t r = 0; r < n; ++r) EXPECT_EQ(Value::from_cell(column, r), by_rows.stored[r].second) << r;
}

// ---- computed strings ----

TEST(EntryPoints, StringTranslatorFollowsTheCollation) {
    auto env = quiet_env();
    StringTranslator translator;
    EXPECT_EQ(translator.use_string(""), 4294967295u);
    const std::vector<std::string> texts{"pear", "Apple", "apple", "Äpfel", "zebra", "Zebra", "banana"};
    std::vector<std::uint32_t> provisional;
    for (const std::string &t : texts) provisional.push_back(translator.use_string(t.c_str()));
    EXPECT_EQ(translator.use_string("pear"), provisional[0]);
    EXPECT_EQ(provisional, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_STREQ(translator.get_string(3), "Äpfel");
    EXPECT_NE(message_of<InternalError>([&] { translator.get_string(7); }).find("Assertion failed: id < "), std::string::npos);
    // A column of the provisional ids, a null and an error cell, in a row order of its own.
    std::vector<std::uint32_t> cells{3, 0, 0xFFFFFFFFu, 6, 1, 0xFFFFFFFEu, 2, 5, 4};
    RawColumn column = cell_column("s", ColumnType::string_column(4).with_nulls(), cells);
    RawColumn second = cell_column("t", ColumnType::string_column(4), std::vector<std::uint32_t>{6, 0});
    finalize_string_column(*env, translator, column, nullptr, &second, "en_US");
    EXPECT_EQ(translator.size(), 0u);
    // The oracle: ICU's collator of the locale, ties by bytes.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale("en_US"), status));
    ASSERT_TRUE(U_SUCCESS(status));
    std::vector<std::string> expected = texts;
    std::sort(expected.begin(), expected.end(), [&](const std::string &a, const std::string &b) {
        UErrorCode s = U_ZERO_ERROR;
        const UCollationResult r = collator->compareUTF8(a, b, s);
        return r == UCOL_LESS || (r == UCOL_EQUAL && a < b);
    });
    ASSERT_EQ(column.string_table().string_count(), expected.size());
    for (std::uint32_t i = 0; i < expected.size(); ++i) EXPECT_EQ(column.string_table().get(i), expected[i]) << i;
    for (std::uint32_t r = 0; r < cells.size(); ++r) {
        const std::uint32_t now = *static_cast<const std::uint32_t *>(column.get_ptr(r));
        if (cells[r] >= 0xFFFFFFFEu) EXPECT_EQ(now, cells[r]);
        else EXPECT_EQ(column.string_table().get(now), texts[cells[r]]) << r;
    }
    EXPECT_EQ(std::string(second.string_table().get(*static_cast<const std::uint32_t *>(second.get_ptr(0)))), "banana");
    // Only the listed rows are rewritten.
    StringTranslator again;
    again.use_string("b");
    again.use_string("a");
    RawColumn partial = cell_column("s", ColumnType::string_column(4), std::vector<std::uint32_t>{0, 1, 0});
    const Table::WorkingSet first_two(2, std::vector<std::uint32_t>{0, 1}.data());
    finalize_string_column(*env, again, partial, &first_two, nullptr, "en_US");
    EXPECT_EQ(*static_cast<const std::uint32_t *>(partial.get_ptr(0)), 1u);
    EXPECT_EQ(*static_cast<const std::uint32_t *>(partial.get_ptr(1)), 0u);
    EXPECT_EQ(*static_cast<const std::uint32_t *>(partial.get_ptr(2)), 0u);
    // An empty translator: the column gets an empty string table, its reserved cells stay.
    StringTranslator nothing;
    RawColumn reserved = cell_column("s", ColumnType::string_column(4).with_nulls(), std::vector<std::uint32_t>{0xFFFFFFFFu, 0xFFFFFFFEu});
    finalize_string_column(*env, nothing, reserved, nullptr, nullptr, "en_US");
    EXPECT_EQ(reserved.string_table().string_count(), 0u);
    EXPECT_EQ(*static_cast<const std::uint32_t *>(reserved.get_ptr(0)), 0xFFFFFFFFu);
    EXPECT_EQ(*static_cast<const std::uint32_t *>(reserved.get_ptr(1)), 0xFFFFFFFEu);
    // 8-byte cells, and an id never given out.
    StringTranslator wide;
    RawColumn eight = int64_column("e", {0});
    EXPECT_EQ(message_of<InternalError>([&] { finalize_string_column(*env, wide, eight, nullptr, nullptr, "en_US"); }),
              "[internal error] Bad column size");
    StringTranslator small;
    small.use_string("x");
    RawColumn stray = cell_column("s", ColumnType::string_column(4), std::vector<std::uint32_t>{0, 9});
    EXPECT_THROW(finalize_string_column(*env, small, stray, nullptr, nullptr, "en_US"), InternalError);
}

} // namespace
} // namespace annotated_test
