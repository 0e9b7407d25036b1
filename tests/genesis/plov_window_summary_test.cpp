// Summary windows: construction with its totals aux table, the table interface, release as a raw
// table, sorting with aux tables, column edits and their log, filters, aux tables added later,
// always-sum totals, within and lookup.
#include "window_test_support.hpp"

#include "table/string_table.hpp"

#include "common/timer.hpp"

#include <gtest/gtest.h>

#include <numeric>

using namespace window_test;
using Genesis::DimensionNameSet;
using Genesis::SummaryPlovWindowTableData;

namespace {

std::vector<std::optional<std::int64_t>> ints(std::initializer_list<std::optional<std::int64_t>> values) {
    return {values.begin(), values.end()};
}

struct SummaryFixture : ::testing::Test {
    std::unique_ptr<ExpressionSemantics::Env> env = quiet_env();
    Standin standin;
    std::shared_ptr<const Genesis::WindowServices> services = standin.services();

    // 20 rows: A = i % 3 (row 19 null), B = (i / 3) % 2, C = i % 2, x = i, s = a text per A.
    static Genesis::GenesisInput input() { return Genesis::GenesisInput(input_table()); }
    static std::shared_ptr<const RawTable> input_table() {
        std::vector<std::int32_t> a, b, c, x;
        std::vector<std::string> s;
        for (int i = 0; i < 20; ++i) {
            a.push_back(i == 19 ? NUL32 : i % 3);
            b.push_back((i / 3) % 2);
            c.push_back(i % 2);
            x.push_back(i);
            s.push_back(i == 19 ? "" : std::string("s") + char('a' + i % 3));
        }
        return std::make_shared<RawTable>(table_of(
            {int_column("A", a), int_column("B", b), int_column("C", c), int_column("x", x), string_column("S", s)}));
    }

    PlovWindowTable make(std::vector<std::string> dims, std::vector<ColumnDefinition> summaries,
                         std::optional<Name> totals = std::nullopt, bool breaks = true) {
        std::vector<ColumnDefinition> dimension_definitions;
        for (const std::string &d : dims) dimension_definitions.push_back(plain(d));
        return PlovWindowTable({input()}, {}, std::move(dimension_definitions), std::move(summaries), {}, {}, breaks,
                               totals, false, *env, services);
    }
    // Dimensions A, B, C; summaries total, t2, t3 (columns 3, 4, 5).
    PlovWindowTable make3(std::optional<Name> totals = std::nullopt) {
        return make({"A", "B", "C"},
                    {calc("total", "sum(value(\"x\"))"), calc("t2", "sum(value(\"x\"))"), calc("t3", "sum(value(\"x\"))")},
                    totals);
    }
    static SummaryPlovWindowTableData &data_of(const PlovWindowTable &window) {
        return dynamic_cast<SummaryPlovWindowTableData &>(*window.data());
    }
    static const PlovWindowTable &aux_window(const PlovWindowTable &window, unsigned i) {
        return dynamic_cast<const Genesis::PlovAuxTable &>(window.aux_table(i)).table;
    }
};

TEST_F(SummaryFixture, TotalsAuxTableExistsFromConstruction) {
    PlovWindowTable window = make({"A"}, {calc("total", "sum(value(\"x\"))")}, Name("Totals"));
    EXPECT_EQ(window.row_count(), 4u); // null, 0, 1, 2
    EXPECT_EQ(window.dimension_count(), 1u);
    ASSERT_EQ(window.aux_table_count(), 1u);
    EXPECT_EQ(window.aux_table_name(0).text(), "Totals");
    EXPECT_EQ(window.aux_table(0).row_count(), 1u);
    EXPECT_EQ(window.aux_table(0).dimension_count(), 0u);
    EXPECT_EQ(window_values(window.aux_table(0), 0), ints({190}));
    EXPECT_EQ(window_values(window, 1), ints({19, 0 + 3 + 6 + 9 + 12 + 15 + 18, 1 + 4 + 7 + 10 + 13 + 16, 2 + 5 + 8 + 11 + 14 + 17}));

    PlovWindowTable no_summaries = make({"A"}, {}, Name("T"));
    ASSERT_EQ(no_summaries.aux_table_count(), 1u);
    EXPECT_EQ(no_summaries.aux_table(0).row_count(), 1u);
    EXPECT_EQ(no_summaries.aux_table(0).column_count(), 0u);
    EXPECT_EQ(make({"A"}, {}).aux_table_count(), 0u);
}

TEST_F(SummaryFixture, RowIndirectionsOfTheInputs) {
    std::vector<WorkingSetContainer> one;
    one.emplace_back(20u);
    EXPECT_EQ(error_of<AssertionFailureError>([&] {
                  PlovWindowTable({input(), input()}, std::move(one), {plain("A")}, {}, {}, {}, false, std::nullopt,
                                  false, *env, services);
              }),
              "Assertion failed: inputs.size() == row_indirections.size()");
    // Without row indirections every input shows all its rows.
    auto recording = std::make_shared<Genesis::WindowServices>(*services);
    std::vector<std::uint32_t> seen;
    recording->cross = [&](std::vector<Genesis::GenesisInputWithWorkingSetMaterializers> inputs, auto &&...) {
        for (auto &in : inputs) {
            seen.push_back(in.parent_materializer().row_count());
            seen.push_back(in.current_materializer().row_count());
        }
        return Genesis::WindowBaseTable{};
    };
    PlovWindowTable two({input(), input()}, {}, {}, {}, {}, {}, false, std::nullopt, false, *env, recording);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{20, 20, 20, 20}));
    EXPECT_EQ(two.row_count(), 0u);
    EXPECT_EQ(two.column_count(), 0u);
}

TEST_F(SummaryFixture, ExpressionFiltersSeeTheWindowsColumnsAndTheMergedFreshnessOfItsInputs) {
    auto with_freshness = [&](const std::string &file, std::int64_t today) {
        FileSystem::Freshness freshness;
        freshness.watched_files[file] = nullptr;
        freshness.today = today;
        return Genesis::GenesisInput(Name(file), input_table(), freshness, WorkingSetContainer(20u));
    };
    // Two inputs summarised into three rows of a dimension A and a summary total.
    auto two_inputs = std::make_shared<Genesis::WindowServices>(*services);
    two_inputs->cross = [](std::vector<Genesis::GenesisInputWithWorkingSetMaterializers> inputs, auto &&...) {
        Genesis::WindowBaseTable base;
        base.dimension_columns.push_back(int_column("A", {0, 1, 2}));
        base.summary_columns.push_back(int_column("total", {63, 51, 57}));
        for (auto &in : inputs) base.row_indirections.push_back(in.current_materializer());
        return base;
    };
    std::vector<std::string> lent;
    two_inputs->filter = [&, counted = two_inputs->filter](const Genesis::GenesisInput &in, WorkingSetContainer &rows,
                                                            Expressions::Expression e, ExpressionSemantics::Env &env) {
        lent = column_names(in.table());
        counted(in, rows, std::move(e), env);
    };
    PlovWindowTable window({with_freshness("/p/a.ledra", 60320), with_freshness("/p/b.ledra", 60310)}, {},
                           {plain("A")}, {calc("total", "sum(value(\"x\"))")}, {}, {}, false, std::nullopt, false,
                           *env, two_inputs);
    window.filter_by_expression(parse("value(\"total\") > 52 and value(\"a\") != 0"));
    EXPECT_EQ(window_values(window, 0), ints({2}));
    ASSERT_TRUE(standin.last_filter_input);
    const Genesis::GenesisInput &seen = *standin.last_filter_input;
    EXPECT_EQ(seen.name().text(), "");
    EXPECT_EQ(seen.freshness().today, 60310);
    EXPECT_EQ(seen.freshness().watched_files.size(), 2u);
    EXPECT_EQ(seen.top_set().index(), 1u);
    EXPECT_EQ(seen.top_set().row_count(), 3u);
    EXPECT_EQ(lent, (std::vector<std::string>{"A", "total"}));
    // The window's columns are back in place.
    EXPECT_EQ(column_names(window), (std::vector<std::string>{"A", "total"}));
    EXPECT_EQ(window.column(0).row_count(), 3u);
}

TEST_F(SummaryFixture, GetPtrThroughNarrowedRows) {
    PlovWindowTable window = make({"x"}, {});
    window.data()->row_indirection = WorkingSetContainer(WorkingSet(2, std::vector<std::uint32_t>{7, 3}.data()));
    EXPECT_EQ(window_values(window, 0), ints({7, 3}));
    EXPECT_EQ(window.get_ptr(1, 0), window.column(0).get_ptr(3));
    EXPECT_EQ(error_of<AssertionFailureError>([&] { window.get_ptr(2, 0); }), "Assertion failed: r < ws.size()");
}

TEST_F(SummaryFixture, ReleaseAsRawMovesOrCopies) {
    // Grouped by x and S, every group is one input row in row order: the window shows all input rows.
    PlovWindowTable window = make({"x", "S"}, {calc("total", "sum(value(\"x\"))")});
    const void *head = window.column(1).head();
    RawTable moved = window.release_as_raw();
    EXPECT_EQ(moved.column(1).head(), head);
    EXPECT_EQ(moved.row_count(), 20u);
    EXPECT_FALSE(moved.column(1).properties().system().has(Table::ColumnProperties::STRING_TABLE_MAY_BE_SPARSE_PROPERTY));

    PlovWindowTable filtered = make({"S"}, {calc("total", "sum(value(\"x\"))")});
    filtered.filter_by_expression(parse("value(\"total\") > 50")); // drops the null group (19)
    RawTable copied = filtered.release_as_raw();
    EXPECT_EQ(copied.row_count(), 3u);
    EXPECT_EQ(window_texts(copied, 0), (std::vector<std::string>{"sa", "sb", "sc"}));
    EXPECT_NE(copied.column(0).head(), filtered.column(0).head());
    const std::string *sparse =
        copied.column(0).properties().system().find(Table::ColumnProperties::STRING_TABLE_MAY_BE_SPARSE_PROPERTY);
    ASSERT_NE(sparse, nullptr);
    EXPECT_EQ(*sparse, "True");
    EXPECT_FALSE(copied.column(1).properties().system().has(Table::ColumnProperties::STRING_TABLE_MAY_BE_SPARSE_PROPERTY));
}

TEST_F(SummaryFixture, SortFollowedByAuxTablesWhoseDimensionsLead) {
    PlovWindowTable window = make({"A", "B"}, {calc("total", "sum(value(\"x\"))")}, Name("Totals"));
    window.add_aux_table("byA", {Name("A")}, std::nullopt);
    ASSERT_EQ(window.aux_table_count(), 2u);
    const std::size_t log_size = data_of(window).nonaux_data->operation_log.size();

    // [total, A] and [B, A] and [] do not lead with the aux table's dimension: refused, nothing moves.
    const auto rows_before = window_values(window, 2);
    const auto aux_before = window_values(window.aux_table(1), 1);
    for (const auto &sort : std::vector<std::vector<PlovWindowSortColumn>>{
             {{Name("total"), false}, {Name("A"), false}}, {{Name("B"), false}}, {}}) {
        EXPECT_EQ(error_of<VantrelError>([&] { window.sort(sort); }), "a sort is incompatible with an aux-table");
        EXPECT_EQ(window_values(window, 2), rows_before);
        EXPECT_EQ(window_values(window.aux_table(1), 1), aux_before);
        EXPECT_EQ(data_of(window).nonaux_data->operation_log.size(), log_size);
        EXPECT_FALSE(data_of(window).current_sort);
    }
    // [a, total desc]: the window by A then descending total, the aux table the same way.
    window.sort({{Name("a"), false}, {Name("total"), true}});
    EXPECT_EQ(window_values(window, 0), ints({std::nullopt, 0, 0, 1, 1, 2, 2}));
    // Within each A, descending totals: A 0 has (B 0) 36 and (B 1) 27, A 1 30 and 21, A 2 33 and 24.
    EXPECT_EQ(window_values(window, 2), ints({19, 36, 27, 30, 21, 33, 24}));
    EXPECT_EQ(window_values(window.aux_table(1), 0), ints({std::nullopt, 0, 1, 2}));
    EXPECT_EQ(data_of(window).nonaux_data->operation_log.size(), log_size + 1);
    EXPECT_EQ(window.aux_table(0).row_count(), 1u);

    EXPECT_EQ(error_of([&] { window.sort({{Name("A"), false}, {Name("x"), false}}); }),
              "The given sort column \"x\" does not exist in the window");
}

TEST_F(SummaryFixture, AuxTableAddedAfterASortComesOutSorted) {
    PlovWindowTable window = make({"A", "B"}, {calc("total", "sum(value(\"x\"))")});
    window.sort({{Name("A"), true}, {Name("B"), false}});
    window.add_aux_table("byA", {Name("A")}, std::nullopt);
    EXPECT_EQ(window_values(window.aux_table(0), 0), ints({2, 1, 0, std::nullopt}));
    PlovWindowTable refused = make({"A", "B"}, {calc("total", "sum(value(\"x\"))")});
    refused.sort({{Name("B"), false}});
    EXPECT_EQ(error_of([&] { refused.add_aux_table("byA", {Name("A")}, std::nullopt); }),
              "a sort is incompatible with an aux-table");
    EXPECT_EQ(refused.aux_table_count(), 0u);
}

TEST_F(SummaryFixture, UserErrorTexts) {
    struct Case {
        std::string expected;
        std::function<void(PlovWindowTable &)> call;
    };
    const std::vector<Case> cases = {
        {"No such column \"x\"", [](PlovWindowTable &w) { w.rename_column(Name("x"), Name("y")); }},
        {"No such column \"x\"", [](PlovWindowTable &w) { w.remove_column(Name("x")); }},
        {"There is already a column named \"a\"", [](PlovWindowTable &w) { w.add_column(calc("a", "1")); }},
        {"There is already a column named \"T2\"", [](PlovWindowTable &w) { w.rename_column(Name("t3"), Name("T2")); }},
        {"There is already a column named \"b\"",
         [](PlovWindowTable &w) { w.replace_column(Name("t3"), calc("b", "1")); }},
        {"Cannot replace dimension \"A\"", [](PlovWindowTable &w) { w.replace_column(Name("a"), calc("z", "1")); }},
        {"Cannot remove dimension \"B\"", [](PlovWindowTable &w) { w.remove_column(Name("B")); }},
        {"The given sort column \"x\" does not exist in the window",
         [](PlovWindowTable &w) { w.sort({{Name("x"), false}}); }},
        {"Column \"x\" is not a dimension.", [](PlovWindowTable &w) { w.within({Name("x")}, {}); }},
        {"Column \"total\" is not a dimension.", [](PlovWindowTable &w) { w.within({Name("total")}, {}); }},
        {"No such dimension \"x\"", [](PlovWindowTable &w) { w.add_aux_table("t", {Name("x")}, std::nullopt); }},
    };
    for (const Case &c : cases) {
        PlovWindowTable window = make3();
        const auto names = column_names(window);
        EXPECT_EQ(error_of([&] { c.call(window); }), c.expected);
        EXPECT_EQ(column_names(window), names) << c.expected;
        EXPECT_TRUE(data_of(window).nonaux_data->operation_log.empty()) << c.expected;
        EXPECT_EQ(window.aux_table_count(), 0u);
    }
}

TEST_F(SummaryFixture, EditsOfNamedColumns) {
    PlovWindowTable window = make3();
    window.rename_column(Name("T3"), Name("T3"));
    window.rename_column(Name("a"), Name("Alpha"));
    window.add_column(calc("double", "value(\"total\") * 2"));
    window.replace_column(Name("t2"), calc("t2", "value(\"total\") + 1"));
    window.remove_column(Name("t3"));
    EXPECT_EQ(column_names(window), (std::vector<std::string>{"Alpha", "B", "C", "total", "t2", "double"}));
    const auto totals = window_values(window, 3);
    const auto doubled = window_values(window, 5);
    const auto plus = window_values(window, 4);
    for (std::size_t r = 0; r < totals.size(); ++r) {
        EXPECT_EQ(*doubled[r], *totals[r] * 2);
        EXPECT_EQ(*plus[r], *totals[r] + 1);
    }
    EXPECT_EQ(data_of(window).nonaux_data->operation_log.size(), 5u);
    EXPECT_EQ(error_of<AssertionFailureError>([&] { data_of(window).rename_column(6, Name("q")); }),
              "Assertion failed: index < _named_column_count()");
}

TEST_F(SummaryFixture, LoggedRenameReachesALaterAuxTableAtItsOwnColumnNumber) {
    PlovWindowTable window = make3();
    window.rename_column(Name("t3"), Name("renamed")); // window column 5 of 3 dimensions
    window.within({Name("A")}, {calc("w", "row_number()")});
    window.add_aux_table("byB", {Name("B")}, std::nullopt);
    const Table::AuxTable &aux = window.aux_table(0);
    EXPECT_EQ(column_names(aux), (std::vector<std::string>{"B", "total", "t2", "renamed", "w"}));
    EXPECT_EQ(aux.column_name(3).text(), "renamed");
    EXPECT_EQ(aux.column_type(4), window.column_type(6));
    EXPECT_EQ(window_values(aux, 4), ints({std::nullopt, std::nullopt}));
    EXPECT_EQ(window_values(aux, 1), ints({0 + 1 + 2 + 6 + 7 + 8 + 12 + 13 + 14 + 18 + 19, 3 + 4 + 5 + 9 + 10 + 11 + 15 + 16 + 17}));
}

TEST_F(SummaryFixture, RenamingADimensionRenamesTheAuxTablesDimension) {
    PlovWindowTable window = make3();
    window.add_aux_table("byB", {Name("B")}, std::nullopt);
    window.rename_column(Name("B"), Name("Beta"));
    EXPECT_EQ(window.aux_table(0).column_name(0).text(), "Beta");
    window.rename_column(Name("A"), Name("Alpha"));
    EXPECT_EQ(column_names(window.aux_table(0)), (std::vector<std::string>{"Beta", "total", "t2", "t3"}));
    // A later aux table replays both renames onto the dimension it keeps.
    PlovWindowTable later = make3();
    later.rename_column(Name("B"), Name("Beta"));
    later.rename_column(Name("t2"), Name("second"));
    later.add_aux_table("byB", {Name("B")}, std::nullopt);
    EXPECT_EQ(column_names(later.aux_table(0)), (std::vector<std::string>{"Beta", "total", "second", "t3"}));
}

TEST_F(SummaryFixture, EditsReachEveryAuxTableOrNone) {
    PlovWindowTable window = make3(Name("Totals"));
    window.add_aux_table("byA", {Name("A")}, std::nullopt);
    window.add_column(calc("half", "value(\"total\") - 1"));
    EXPECT_EQ(column_names(window.aux_table(0)), (std::vector<std::string>{"total", "t2", "t3", "half"}));
    EXPECT_EQ(column_names(window.aux_table(1)), (std::vector<std::string>{"A", "total", "t2", "t3", "half"}));
    EXPECT_EQ(window_values(window.aux_table(0), 3), ints({189}));
    window.remove_column(Name("t2"));
    EXPECT_EQ(column_names(window.aux_table(1)), (std::vector<std::string>{"A", "total", "t3", "half"}));

    // The evaluation fails in the second aux table: the window and the first aux table keep their columns.
    const auto names = column_names(window);
    const auto aux0 = column_names(window.aux_table(0));
    const std::size_t log_size = data_of(window).nonaux_data->operation_log.size();
    standin.add_columns_calls = 0;
    standin.fail_add_columns_at = 3;
    EXPECT_EQ(error_of([&] { window.add_column(calc("more", "value(\"total\") + 2")); }), "injected evaluation failure");
    EXPECT_EQ(column_names(window), names);
    EXPECT_EQ(column_names(window.aux_table(0)), aux0);
    EXPECT_EQ(data_of(window).nonaux_data->operation_log.size(), log_size);
    standin.add_columns_calls = 0;
    standin.fail_add_columns_at = 2;
    EXPECT_EQ(error_of([&] { window.replace_column(Name("half"), calc("half", "value(\"total\") * 3")); }),
              "injected evaluation failure");
    EXPECT_EQ(window_values(window.aux_table(0), 2), ints({189}));
    EXPECT_EQ(data_of(window).nonaux_data->operation_log.size(), log_size);
}

TEST_F(SummaryFixture, ColumnsComeBackWhenEvaluationThrows) {
    PlovWindowTable window = make3(Name("Totals"));
    const auto names = column_names(window);
    const auto values = window_values(window, 3);
    EXPECT_EQ(error_of([&] { window.add_column(calc("bad", "value(\"nope\")")); }),
              "Type error in expression `value(\"nope\")`: Unknown column \"nope\".");
    EXPECT_EQ(column_names(window), names);
    EXPECT_EQ(window_values(window, 3), values);
    EXPECT_EQ(error_of([&] { window.filter_by_expression(parse("value(\"nope\") > 1")); }),
              "Type error: Unknown column \"nope\". in subexpression `value(\"nope\")` under expression "
              "`value(\"nope\") > 1`");
    EXPECT_EQ(column_names(window), names);
    EXPECT_EQ(window.row_count(), values.size());
}

TEST_F(SummaryFixture, FiltersRefusedWithSubtotals) {
    PlovWindowTable window = make3(Name("Totals"));
    window.filter_by_expression(parse("value(\"total\") > 20")); // a totals aux table does not stand in the way
    const std::uint32_t rows = window.row_count();
    window.add_aux_table("byA", {Name("A")}, std::nullopt);
    for (const auto &call : std::vector<std::function<void()>>{
             [&] { window.filter_by_expression(parse("value(\"total\") > 30")); },
             [&] { window.filter(0, int_column("v", {1}), false); },
             [&] { window.filter_out(0, int_column("v", {1}), false); },
             [&] { window.filter_range(0, IntegerValue::from_value(0), IntegerValue::from_value(1)); }})
        EXPECT_EQ(error_of<InternalError>(call), "cannot filter with subtotal");
    EXPECT_EQ(window.row_count(), rows);
    EXPECT_EQ(window.aux_table(0).row_count(), 1u);
}

TEST_F(SummaryFixture, RowsBehindTheWindowsRows) {
    PlovWindowTable window = make({"A"}, {calc("total", "sum(value(\"x\"))")});
    std::vector<WorkingSetContainer> first = window.data()->release_row_indirections();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first.front().row_count(), 20u);
    EXPECT_TRUE(window.data()->release_row_indirections().empty());

    PlovWindowTable narrowed = make({"A"}, {calc("total", "sum(value(\"x\"))")});
    narrowed.filter(0, int_column("v", {1}), false);
    std::vector<WorkingSetContainer> behind = narrowed.data()->release_row_indirections();
    ASSERT_EQ(behind.size(), 1u);
    EXPECT_EQ(rows_of(behind.front()), (std::vector<std::uint32_t>{1, 4, 7, 10, 13, 16}));
    EXPECT_FALSE(data_of(narrowed).working_set_data);

    PlovWindowTable no_breaks = make({"A"}, {calc("total", "sum(value(\"x\"))")}, std::nullopt, false);
    no_breaks.filter(0, int_column("v", {1}), false);
    EXPECT_EQ(error_of<InternalError>([&] { no_breaks.data()->release_row_indirections(); }), "no working set data");
}

TEST_F(SummaryFixture, AuxTableWithAFilterSummarisesTheKeptRowsAndRestoresTheWindow) {
    PlovWindowTable window = make({"A", "B"}, {calc("total", "sum(value(\"x\"))")});
    window.add_aux_table("big", {Name("A")}, parse("value(\"total\") > 20"));
    const auto &aux = dynamic_cast<const Genesis::PlovAuxTable &>(window.aux_table(0));
    EXPECT_FALSE(aux.unfiltered);
    EXPECT_EQ(window.row_count(), 7u);
    // Groups (A, B) with totals over 20: (0,0) 0+6+12+18=36, (0,1) 3+9+15=27, (1,0) 1+7+13=21, (1,1) 4+10+16=30,
    // (2,0) 2+8+14=24, (2,1) 5+11+17=33; the null group (19) stays out.
    EXPECT_EQ(window_values(aux, 0), ints({0, 1, 2}));
    EXPECT_EQ(window_values(aux, 1), ints({63, 51, 57}));

    // A failing summariser: the window still shows every row, and no aux table is registered.
    PlovWindowTable failing = make({"A", "B"}, {calc("total", "sum(value(\"x\"))")});
    standin.cross_calls = 0;
    standin.fail_cross_at = 1;
    EXPECT_EQ(error_of([&] { failing.add_aux_table("big", {Name("A")}, parse("value(\"total\") > 20")); }),
              "injected summariser failure");
    EXPECT_EQ(failing.row_count(), 7u);
    EXPECT_EQ(failing.data()->row_indirection.index(), 1u);
    EXPECT_EQ(failing.aux_table_count(), 0u);
}

TEST_F(SummaryFixture, AlwaysSumTotalsInAuxTables) {
    PlovWindowTable window = make({"A", "B"}, {calc("total", "sum(value(\"x\"))")}, Name("Totals"));
    window.add_aux_table("byA", {Name("A")}, std::nullopt);
    ColumnDefinition flagged = calc("marked", "value(\"total\") * 0 + 1");
    flagged.set_always_sum_total(true);
    window.add_column(flagged);
    // The totals table sums the window's 7 ones; byA sums per A: null 1, then 2 each.
    EXPECT_EQ(window_values(window.aux_table(0), 1), ints({7}));
    EXPECT_EQ(window_values(window.aux_table(1), 2), ints({1, 2, 2, 2}));
    // A later aux table replays the flagged column as sums too; one made with a filter keeps the formula.
    window.add_aux_table("byB", {Name("B")}, std::nullopt);
    EXPECT_EQ(window_values(window.aux_table(2), 2), ints({4, 3}));
}

TEST_F(SummaryFixture, WithinSortsFiltersAndComputesPerGroup) {
    PlovWindowTable window = make({"A", "B", "C"}, {calc("total", "sum(value(\"x\"))")});
    window.within({Name("A")}, {std::vector<PlovWindowSortColumn>{{Name("total"), true}},
                                calc("before", "row_number()"), parse("row_number() <= 2"),
                                calc("rank", "row_number()")});
    // Back in dimension order, two rows per A group (the null group has one), ranked by descending total.
    const auto a = window_values(window, 0);
    const auto total = window_values(window, 3);
    const auto rank = window_values(window, 5);
    EXPECT_EQ(a, ints({std::nullopt, 0, 0, 1, 1, 2, 2}));
    for (std::size_t r = 1; r < a.size(); r += 2) {
        EXPECT_EQ(rank[r].value() + rank[r + 1].value(), 3);
        EXPECT_EQ(rank[r].value() < rank[r + 1].value(), total[r].value() > total[r + 1].value());
        // Computed before the filter, the position among all rows of the group: also 1 and 2 here.
        EXPECT_EQ(window_values(window, 4)[r], rank[r]);
    }
    EXPECT_EQ(column_names(window), (std::vector<std::string>{"A", "B", "C", "total", "before", "rank"}));
    EXPECT_EQ(data_of(window).nonaux_data->operation_log.size(), 2u);
}

TEST_F(SummaryFixture, WithinStringCalcsKeepTheirTexts) {
    PlovWindowTable window = make({"S", "B"}, {calc("total", "sum(value(\"x\"))")});
    window.within({Name("S")}, {calc("label", "value(\"S\")")});
    EXPECT_EQ(window_texts(window, 3), window_texts(window, 0));
    EXPECT_EQ(window.column_type(3).interpretation(), Table::TypeInterpretation::STRING);
}

TEST_F(SummaryFixture, WithinRemovalsAndLookupsAreLoggedForLaterAuxTables) {
    PlovWindowTable window = make3(Name("Totals"));
    window.within({Name("A")}, {calc("w", "row_number()"), PlovWindowTable::WithinRemoveColumn{Name("t2")}});
    EXPECT_EQ(column_names(window), (std::vector<std::string>{"A", "B", "C", "total", "t3", "w"}));
    EXPECT_EQ(column_names(window.aux_table(0)), (std::vector<std::string>{"total", "t3", "w"}));
    const RawTable other = table_of({int_column("key", {0, 1, 2}), int_column("value", {100, 101, 102})});
    window.lookup(other, nullptr, {Genesis::GenesisLookupKey{Name("A"), Name("key")}}, {}, Table::LookupSummary::first,
                  {Name("value"), Name("value")}, Origin());
    EXPECT_EQ(column_names(window), (std::vector<std::string>{"A", "B", "C", "total", "t3", "w", "value", "value"}));
    window.add_aux_table("byC", {Name("C")}, std::nullopt);
    EXPECT_EQ(column_names(window.aux_table(1)), (std::vector<std::string>{"C", "total", "t3", "w", "value", "value"}));
    EXPECT_EQ(window_values(window.aux_table(1), 4), ints({std::nullopt, std::nullopt}));
    // Later edits keep the window and its aux tables in step.
    window.remove_column(Name("w"));
    EXPECT_EQ(column_names(window.aux_table(1)), (std::vector<std::string>{"C", "total", "t3", "value", "value"}));
    EXPECT_EQ(column_names(window.aux_table(0)), (std::vector<std::string>{"total", "t3", "value", "value"}));
}

TEST_F(SummaryFixture, WithinRemovalOfADimension) {
    PlovWindowTable window = make3();
    window.rename_column(Name("t3"), Name("third"));
    window.within({Name("A")}, {PlovWindowTable::WithinRemoveColumn{Name("C")}});
    EXPECT_EQ(column_names(window), (std::vector<std::string>{"A", "B", "total", "t2", "third"}));
    window.rename_column(Name("t2"), Name("second")); // window column 3 of 2 dimensions
    window.add_aux_table("byA", {Name("A")}, std::nullopt);
    EXPECT_EQ(column_names(window.aux_table(0)), (std::vector<std::string>{"A", "total", "second", "third"}));
    EXPECT_EQ(error_of([&] { window.within({Name("A")}, {PlovWindowTable::WithinRemoveColumn{Name("zz")}}); }),
              "Unknown column \"zz\"");
}

TEST_F(SummaryFixture, LookupAppendsColumnsForTheWindowsRows) {
    PlovWindowTable window = make({"A"}, {calc("total", "sum(value(\"x\"))")}, Name("Totals"));
    window.filter(0, int_column("v", {0, 2}), false);
    const RawTable other = table_of({int_column("key", {2, 0, 1}), int_column("value", {102, 100, 101})});
    window.lookup(other, nullptr, {Genesis::GenesisLookupKey{Name("a"), Name("KEY")}}, {},
                  Table::LookupSummary::first, {Name("value")}, Origin());
    EXPECT_EQ(window_values(window, 2), ints({100, 102}));
    for (const auto &[key, expected] : std::vector<std::pair<Genesis::GenesisLookupKey, std::string>>{
             {{Name("A"), Name("nokey")}, "Unknown column \"nokey\""},
             {{Name("nobase"), Name("key")}, "Unknown column \"nobase\""}}) {
        EXPECT_EQ(error_of([&] {
                      window.lookup(other, nullptr, {key}, {}, Table::LookupSummary::first, {Name("value")}, Origin());
                  }),
                  expected);
    }
    EXPECT_EQ(window.column_count(), 3u);
}

TEST_F(SummaryFixture, FilteredOneDimensionWindow) {
    PlovWindowTable window(input(), {parse("value(\"x\") > 4"), parse("value(\"x\") < 12")}, Name("A"), *env, services);
    EXPECT_EQ(window.dimension_count(), 1u);
    EXPECT_EQ(window_values(window, 0), ints({0, 1, 2}));
    EXPECT_EQ(window.aux_table_count(), 0u);
}

} // namespace

namespace {

TEST_F(SummaryFixture, ValueFiltersWithEmptyValueLists) {
    PlovWindowTable kept = make({"A"}, {calc("total", "sum(value(\"x\"))")});
    kept.filter(0, int_column("v", {}), false);
    EXPECT_EQ(kept.row_count(), 0u);
    EXPECT_EQ(kept.column_count(), 2u);
    PlovWindowTable all = make({"A"}, {calc("total", "sum(value(\"x\"))")});
    all.filter_out(0, int_column("v", {}), false);
    EXPECT_EQ(all.row_count(), 4u);
    all.filter_range(0, IntegerValue::from_value(1), IntegerValue::from_value(2));
    EXPECT_EQ(window_values(all, 0), ints({1, 2}));
}

TEST_F(SummaryFixture, WithinEdgeCases) {
    PlovWindowTable twice = make3();
    EXPECT_EQ(error_of([&] { twice.within({Name("A")}, {calc("w", "1"), calc("W", "2")}); }),
              "There is already a column named \"W\"");
    EXPECT_EQ(error_of([&] {
                  twice.within({Name("A")}, {std::vector<PlovWindowSortColumn>{{Name("nope"), false}}});
              }),
              "The given sort column \"nope\" does not exist in the window");
    EXPECT_EQ(column_names(twice), (std::vector<std::string>{"A", "B", "C", "total", "t2", "t3"}));
    EXPECT_EQ(twice.data()->row_indirection.index(), 1u);

    // No rows, no groups: the computed column is still appended.
    PlovWindowTable empty = make3(Name("Totals"));
    empty.filter(0, int_column("v", {}), false);
    empty.within({Name("B")}, {calc("w", "row_number()")});
    EXPECT_EQ(empty.row_count(), 0u);
    EXPECT_EQ(column_names(empty).back(), "w");

    // With a current sort the window is sorted by it again, which logs a sort.
    PlovWindowTable sorted = make3();
    sorted.sort({{Name("total"), true}});
    sorted.within({Name("A")}, {std::vector<PlovWindowSortColumn>{{Name("B"), false}}});
    const auto totals = window_values(sorted, 3);
    for (std::size_t r = 0; r + 1 < totals.size(); ++r) EXPECT_GE(*totals[r], *totals[r + 1]);
    const auto &log = data_of(sorted).nonaux_data->operation_log;
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(log.back().sort_columns);
}

TEST_F(SummaryFixture, LookupByRangeKeys) {
    PlovWindowTable window = make({"A"}, {calc("total", "sum(value(\"x\"))")});
    const RawTable other =
        table_of({int_column("lo", {0, 50}), int_column("hi", {49, 100}), int_column("band", {1, 2})});
    window.lookup(other, nullptr, {}, {Genesis::GenesisLookupRangeKey{Name("total"), Name("lo"), Name("hi")}},
                  Table::LookupSummary::first, {Name("band")}, Origin());
    // Totals: null 19, A 0 63, A 1 51, A 2 57.
    EXPECT_EQ(window_values(window, 2), ints({1, 2, 2, 2}));
    // The second bound is resolved before the first.
    EXPECT_EQ(error_of([&] {
                  window.lookup(other, nullptr, {},
                                {Genesis::GenesisLookupRangeKey{Name("total"), Name("no_lo"), Name("no_hi")}},
                                Table::LookupSummary::first, {Name("band")}, Origin());
              }),
              "Unknown column \"no_hi\"");
}

TEST_F(SummaryFixture, FilteredAuxTableIsTimedWithTheRowCounts) {
    PlovWindowTable window = make({"A", "B"}, {calc("total", "sum(value(\"x\"))")});
    TimerGuard root;
    window.add_aux_table("big", {Name("A")}, parse("value(\"total\") > 29"));
    const std::string report = timing_report();
    EXPECT_NE(report.find("Filtered 7 rows down to 3 rows"), std::string::npos) << report;
}

} // namespace

namespace {

TEST_F(SummaryFixture, ReleasingTheDimensionColumns) {
    PlovWindowTable window = make({"A"}, {calc("total", "sum(value(\"x\"))")});
    window.filter(0, int_column("v", {1}), false);
    auto [columns, rows] = window.data()->release_dimension_columns();
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_EQ(columns.front().name().text(), "A");
    EXPECT_EQ(rows.row_count(), 1u);
    EXPECT_FALSE(window.data()->row_indirection.has_value());
    EXPECT_EQ(window.row_count(), 4u); // the physical rows of the first remaining column
    EXPECT_EQ(window.column_count(), 1u);

    SummaryPlovWindowTableData empty;
    EXPECT_EQ(empty.row_count(), 0u);
    EXPECT_EQ(empty.column_count(), 0u);
    EXPECT_EQ(error_of<AssertionFailureError>([&] { empty.env(); }), "Assertion failed: nonaux_data");
}

} // namespace

namespace {

TEST_F(SummaryFixture, AlwaysSumTotalsOfSeveralAuxTablesWithDimensions) {
    PlovWindowTable window = make({"A", "B"}, {calc("total", "sum(value(\"x\"))")});
    window.add_aux_table("byA", {Name("A")}, std::nullopt);
    window.add_aux_table("byB", {Name("B")}, std::nullopt);
    ColumnDefinition flagged = calc("marked", "value(\"total\") * 0 + 1");
    flagged.set_always_sum_total(true);
    window.add_column(flagged);
    // Every aux row counts the window rows it stands for, and nothing of the other aux table.
    EXPECT_EQ(window_values(window.aux_table(0), 2), ints({1, 2, 2, 2}));
    EXPECT_EQ(window_values(window.aux_table(1), 2), ints({4, 3}));
}

} // namespace

namespace {

TEST_F(SummaryFixture, QuickviewNarrowingOfSummaryWindows) {
    PlovWindowTable window = make({"A", "B"}, {calc("total", "sum(value(\"x\"))")}, Name("Totals"));
    window.sort({{Name("total"), true}});
    const auto before = window_values(window, 2);
    EXPECT_FALSE(window.filter_unless_empty(parse("value(\"total\") > 1000")));
    EXPECT_EQ(window_values(window, 2), before);
    EXPECT_TRUE(window.filter_unless_empty(parse("value(\"total\") > 30")));
    EXPECT_EQ(window_values(window, 2), ints({36, 33}));
    EXPECT_FALSE(window.filter_values_unless_empty(int_column("v", {7}), false));
    EXPECT_EQ(window_values(window, 2), ints({36, 33}));
    window.select(1);
    EXPECT_EQ(window_values(window, 2), ints({33}));
    EXPECT_EQ(window.aux_table(0).row_count(), 1u);

    PlovWindowTable subtotals = make({"A", "B"}, {calc("total", "sum(value(\"x\"))")});
    subtotals.add_aux_table("byA", {Name("A")}, std::nullopt);
    EXPECT_EQ(error_of<InternalError>([&] { subtotals.filter_values_unless_empty(int_column("v", {1}), false); }),
              "cannot filter with subtotal");
    EXPECT_EQ(subtotals.row_count(), 7u);
}

} // namespace
