// Crossed summary windows: the place of the cross columns among the window's columns, the null
// cross columns an aux table gets for tuples its rows lack, rows mapped back through the cross
// tuples, always-sum totals of cross summaries, and the DEBUG rendering of the base tables.
#include "window_test_support.hpp"

#include <gtest/gtest.h>

using namespace window_test;
using Genesis::SummaryPlovWindowTableData;

namespace {

std::vector<std::optional<std::int64_t>> ints(std::initializer_list<std::optional<std::int64_t>> values) {
    return {values.begin(), values.end()};
}

struct CrossFixture : ::testing::Test {
    std::unique_ptr<ExpressionSemantics::Env> env = quiet_env();
    Standin standin;
    std::shared_ptr<const Genesis::WindowServices> services = standin.services();

    // A: 1 1 2 2, K: 0 1 0 0, x: 1 2 3 4.
    static Genesis::GenesisInput input() {
        return Genesis::GenesisInput(std::make_shared<RawTable>(
            table_of({int_column("A", {1, 1, 2, 2}), int_column("K", {0, 1, 0, 0}), int_column("x", {1, 2, 3, 4})})));
    }
    PlovWindowTable make(std::vector<ColumnDefinition> summaries, std::vector<ColumnDefinition> cross_summaries) {
        return PlovWindowTable({input()}, {}, {plain("A")}, std::move(summaries), {plain("K")},
                               std::move(cross_summaries), true, std::nullopt, false, *env, services);
    }
    static SummaryPlovWindowTableData &data_of(const PlovWindowTable &window) {
        return dynamic_cast<SummaryPlovWindowTableData &>(*window.data());
    }
};

TEST_F(CrossFixture, CrossColumnsComeAfterTheNamedColumns) {
    PlovWindowTable window = make({calc("total", "sum(value(\"x\"))")}, {calc("cx", "sum(value(\"x\"))")});
    EXPECT_EQ(column_names(window), (std::vector<std::string>{"A", "total", "cx|0", "cx|1"}));
    EXPECT_EQ(window_values(window, 2), ints({1, 7}));
    EXPECT_EQ(window_values(window, 3), ints({2, std::nullopt}));

    window.add_column(calc("cx|0", "value(\"cx|1\") + 1")); // a cross column's name is not taken
    EXPECT_EQ(column_names(window), (std::vector<std::string>{"A", "total", "cx|0", "cx|0", "cx|1"}));
    // A null counts as 0 in "+".
    EXPECT_EQ(window_values(window, 2), ints({3, 1}));
    // A replacement sees the named columns only.
    EXPECT_EQ(error_of([&] { window.replace_column(Name("total"), calc("total", "value(\"cx|1\")")); }),
              "Type error in expression `value(\"cx|1\")`: Unknown column \"cx|1\". Did you mean \"cx|0\"?");
    EXPECT_EQ(error_of<AssertionFailureError>([&] { data_of(window).rename_column(4, Name("q")); }),
              "Assertion failed: index < _named_column_count()");
    EXPECT_EQ(error_of<AssertionFailureError>([&] { data_of(window).remove_column(4); }),
              "Assertion failed: index < _named_column_count()");
    EXPECT_EQ(error_of([&] { window.sort({{Name("cx|1"), false}}); }),
              "The given sort column \"cx|1\" does not exist in the window");
    EXPECT_EQ(error_of<AssertionFailureError>([&] { data_of(window).column(5); }),
              "Assertion failed: index < dimension_columns.size() + summary_columns.size() + cross_columns.size()");
    EXPECT_EQ(error_of<AssertionFailureError>([&] { window.release_as_raw(); }),
              "Assertion failed: summary_data->cross_columns.empty()");
}

TEST_F(CrossFixture, AuxTableGetsNullColumnsForTuplesItsRowsLack) {
    PlovWindowTable window = make({calc("total", "sum(value(\"x\"))")}, {calc("cx", "sum(value(\"x\"))")});
    window.add_aux_table("big", {}, parse("value(\"total\") > 5")); // only A = 2, which has no K = 1
    const Table::AuxTable &aux = window.aux_table(0);
    EXPECT_EQ(column_names(aux), (std::vector<std::string>{"total", "cx|0", "cx|1"}));
    EXPECT_EQ(window_values(aux, 1), ints({7}));
    EXPECT_EQ(window_values(aux, 2), ints({std::nullopt}));
    const Table::ColumnProperties &added = aux.column_properties(2);
    EXPECT_EQ(*added.system().find(Table::ColumnProperties::CROSS_SUMMARY_NAME_PROPERTY), "cx");
    EXPECT_EQ(*added.system().find(Table::ColumnProperties::CROSS_TUPLE_ID_PROPERTY), "1");
    EXPECT_EQ(added.ordered_properties(), window.column_properties(3).ordered_properties());
    EXPECT_TRUE(aux.column_type(2).is_nullable());
    EXPECT_EQ(*aux.column_properties(1).system().find(Table::ColumnProperties::CROSS_TUPLE_ID_PROPERTY), "0");
    EXPECT_EQ(window.row_count(), 2u);
}

TEST_F(CrossFixture, RowsBehindACrossedWindowWithoutSummaries) {
    PlovWindowTable window = make({}, {calc("cx", "sum(value(\"x\"))")});
    window.filter(0, int_column("v", {2}), false);
    std::vector<WorkingSetContainer> behind = window.data()->release_row_indirections();
    EXPECT_EQ(rows_of(behind.at(0)), (std::vector<std::uint32_t>{2, 3}));
    EXPECT_EQ(standin.last_breaks->cross_calls, 1);
    EXPECT_EQ(standin.last_breaks->join_calls, 0);

    PlovWindowTable with_summary = make({calc("total", "sum(value(\"x\"))")}, {calc("cx", "sum(value(\"x\"))")});
    with_summary.filter(0, int_column("v", {1}), false);
    behind = with_summary.data()->release_row_indirections();
    EXPECT_EQ(rows_of(behind.at(0)), (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(standin.last_breaks->cross_calls, 0);
    EXPECT_EQ(standin.last_breaks->join_calls, 1);

    PlovWindowTable without_id = make({}, {calc("cx", "sum(value(\"x\"))")});
    data_of(without_id).cross_columns[1].properties().system().remove(Table::ColumnProperties::CROSS_TUPLE_ID_PROPERTY);
    without_id.filter(0, int_column("v", {2}), false);
    EXPECT_EQ(error_of<InternalError>([&] { without_id.data()->release_row_indirections(); }), "no cross tuple id");
}

TEST_F(CrossFixture, AlwaysSumTotalsOfCrossSummaries) {
    ColumnDefinition flagged = calc("mx", "max(value(\"x\"))");
    flagged.set_always_sum_total(true);
    PlovWindowTable window = make({calc("total", "sum(value(\"x\"))")}, {flagged});
    EXPECT_EQ(window_values(window, 2), ints({1, 4}));
    window.add_aux_table("T", {}, std::nullopt);
    // The totals row holds the sum of the window's maxima (1 + 4), not the maximum of all rows (4).
    EXPECT_EQ(window_values(window.aux_table(0), 1), ints({5}));
    EXPECT_EQ(window_values(window.aux_table(0), 2), ints({2}));

    PlovWindowTable plain_max = make({calc("total", "sum(value(\"x\"))")}, {calc("mx", "max(value(\"x\"))")});
    plain_max.add_aux_table("T", {}, std::nullopt);
    EXPECT_EQ(window_values(plain_max.aux_table(0), 1), ints({4}));
}

TEST_F(CrossFixture, AlwaysSumSummaryTotalsOverTheCurrentRows) {
    ColumnDefinition flagged = calc("mx", "max(value(\"x\"))");
    flagged.set_always_sum_total(true);
    PlovWindowTable window =
        PlovWindowTable({input()}, {}, {plain("A"), plain("K")}, {flagged}, {}, {}, true, std::nullopt, false, *env,
                        services);
    // Window rows (A, K): (1,0) 1, (1,1) 2, (2,0) 4.
    window.add_aux_table("byA", {Name("A")}, std::nullopt);
    EXPECT_EQ(window_values(window.aux_table(0), 1), ints({3, 4}));
    window.add_aux_table("T", {}, std::nullopt);
    EXPECT_EQ(window_values(window.aux_table(1), 0), ints({7}));
}

TEST_F(CrossFixture, BaseTablesAreRenderedOnlyAtDebugLevel) {
    make({calc("total", "sum(value(\"x\"))")}, {});
    EXPECT_EQ(standin.print_calls, 0);
    env->logger.set_level(LogLevel::DEBUG);
    PlovWindowTable window = make({calc("total", "sum(value(\"x\"))")}, {});
    EXPECT_EQ(standin.print_calls, 1);
    window.add_aux_table("T", {}, std::nullopt);
    EXPECT_EQ(standin.print_calls, 2);
}

} // namespace
