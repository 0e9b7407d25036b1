// Detail windows: a finished table shown through a row indirection, its filters, sorts, column
// edits, the quickview narrowing and the operations only summary windows have.
#include "window_test_support.hpp"

#include <gtest/gtest.h>

using namespace window_test;

namespace {

struct DetailFixture : ::testing::Test {
    std::unique_ptr<ExpressionSemantics::Env> env = quiet_env();
    Standin standin;

    // a: 10 rows 0..9, b: 9..0, s: texts.
    PlovWindowTable make(WorkingSetContainer rows = WorkingSetContainer(10u)) {
        std::vector<std::int32_t> a, b;
        std::vector<std::string> s;
        for (int i = 0; i < 10; ++i) {
            a.push_back(i);
            b.push_back(9 - i);
            s.push_back(std::string(1, char('a' + (i * 7) % 10)));
        }
        return PlovWindowTable(table_of({int_column("a", a), int_column("b", b), string_column("s", s)}),
                               std::move(rows), *env, standin.services());
    }
};

std::vector<std::optional<std::int64_t>> ints(std::initializer_list<std::int64_t> values) {
    return {values.begin(), values.end()};
}

TEST_F(DetailFixture, GetPtrFollowsTheRowIndirection) {
    PlovWindowTable window = make(WorkingSetContainer(WorkingSet(2, std::vector<std::uint32_t>{7, 3}.data())));
    EXPECT_EQ(window.row_count(), 2u);
    EXPECT_EQ(window_values(window, 0), ints({7, 3}));
    EXPECT_EQ(window.column_head(0), nullptr);
    EXPECT_NE(window.working_set(), nullptr);
    EXPECT_EQ(window.dimension_count(), 0u);
    EXPECT_EQ(window.aux_table_count(), 0u);
    PlovWindowTable all = make();
    EXPECT_EQ(all.column_head(0), all.column(0).head());
    EXPECT_EQ(all.working_set(), nullptr);
}

TEST_F(DetailFixture, SortByColumnsInAnyLetterCase) {
    PlovWindowTable window = make();
    window.sort({PlovWindowSortColumn{Name("B"), false}});
    EXPECT_EQ(window_values(window, 0), ints({9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    window.sort({PlovWindowSortColumn{Name("a"), true}});
    EXPECT_EQ(window_values(window, 0), ints({9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    window.sort({PlovWindowSortColumn{Name("S"), false}});
    EXPECT_EQ(window_texts(window, 2), (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}));
    try {
        window.sort({PlovWindowSortColumn{Name("a"), false}, PlovWindowSortColumn{Name("Zed"), false}});
        FAIL();
    } catch (const VantrelError &e) {
        EXPECT_STREQ(e.what(), "The given sort column \"Zed\" does not exist in the window");
    }
    EXPECT_EQ(window_texts(window, 2).front(), "a");
}

TEST_F(DetailFixture, FiltersNarrowTheRowsOnly) {
    PlovWindowTable window = make();
    window.filter_by_expression(parse("value(\"a\") > 6"));
    EXPECT_EQ(window_values(window, 0), ints({7, 8, 9}));
    window.filter(1, int_column("v", {1, 2, 5}), false);
    EXPECT_EQ(window_values(window, 0), ints({7, 8}));
    window.filter_out(1, int_column("v", {2}), false);
    EXPECT_EQ(window_values(window, 0), ints({8}));
    EXPECT_EQ(window.column_count(), 3u);

    PlovWindowTable ranged = make();
    ranged.filter_range(0, IntegerValue::from_value(2), IntegerValue::from_value(4));
    EXPECT_EQ(window_values(ranged, 0), ints({2, 3, 4}));
    EXPECT_THROW(ranged.filter(3, int_column("v", {1}), false), AssertionFailureError);
}

TEST_F(DetailFixture, ColumnEditsChangeTheTable) {
    PlovWindowTable window = make(WorkingSetContainer(WorkingSet(2, std::vector<std::uint32_t>{4, 1}.data())));
    window.add_column(calc("c", "value(\"a\") * 10"));
    EXPECT_EQ(window.column_count(), 4u);
    EXPECT_EQ(window_values(window, 3), ints({40, 10}));
    window.replace_column(Name("C"), calc("c2", "value(\"b\") + 1"));
    EXPECT_EQ(column_names(window), (std::vector<std::string>{"a", "b", "s", "c2"}));
    EXPECT_EQ(window_values(window, 3), ints({6, 9}));
    window.rename_column(Name("c2"), Name("a"));
    EXPECT_EQ(column_names(window), (std::vector<std::string>{"a", "b", "s", "a"}));
    window.remove_column(Name("b"));
    EXPECT_EQ(window.column_count(), 3u);
    try {
        window.remove_column(Name("nope"));
        FAIL();
    } catch (const VantrelError &e) {
        EXPECT_STREQ(e.what(), "No such column \"nope\"");
    }
}

TEST_F(DetailFixture, OperationsOfSummaryWindowsAreRefused) {
    PlovWindowTable window = make();
    auto &data = *window.data();
    EXPECT_THROW(window.add_aux_table("t", {}, std::nullopt), InternalError);
    EXPECT_THROW(window.within({Name("a")}, {}), InternalError);
    EXPECT_THROW(data.release_dimension_columns(), InternalError);
    EXPECT_THROW(data.always_sum_total_helper(window.column(0), WorkingSetContainer(1u), {}), InternalError);
    EXPECT_EQ(error_of<AssertionFailureError>(
                  [&] { window.lookup(window, nullptr, {}, {}, Table::LookupSummary::first, {}, Origin()); }),
              "Assertion failed: false");
    std::vector<WorkingSetContainer> released = data.release_row_indirections();
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released.front().row_count(), 10u);
}

TEST_F(DetailFixture, UnmatchedRowsLeaveTheWindowAlone) {
    PlovWindowTable window = make(WorkingSetContainer(WorkingSet(3, std::vector<std::uint32_t>{1, 2, 3}.data())));
    const RawColumn other = int_column("o", {1, 5, 3, 8});
    WorkingSetContainer unmatched = window.data()->unmatched_rows(0, other, WorkingSetContainer(4u), *env);
    EXPECT_EQ(rows_of(unmatched), (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(window.row_count(), 3u);
}

// ---- quickview narrowing (any window; shown on detail windows) ----

TEST_F(DetailFixture, SelectKeepsOnePhysicalRow) {
    struct Case {
        std::vector<std::uint32_t> rows; // empty: all 10 rows
        std::uint32_t sel;
        std::int64_t physical;
    };
    for (const Case &c : {Case{{}, 0, 0}, Case{{}, 6, 6}, Case{{4, 2}, 1, 2}, Case{{4, 2}, 0, 4}}) {
        PlovWindowTable window =
            c.rows.empty() ? make() : make(WorkingSetContainer(WorkingSet(c.rows.size(), c.rows.data())));
        window.select(c.sel);
        EXPECT_EQ(window_values(window, 0), ints({c.physical}));
    }
    PlovWindowTable empty = make(WorkingSetContainer(0u));
    EXPECT_EQ(error_of<AssertionFailureError>([&] { empty.select(0); }),
              "Assertion failed: _data->row_indirection.row_count() > sel");
}

TEST_F(DetailFixture, FilterUnlessEmptyLeavesTheWindowAsItWas) {
    PlovWindowTable window = make();
    window.sort({PlovWindowSortColumn{Name("s"), false}});
    const auto before = window_values(window, 0);
    EXPECT_FALSE(window.filter_unless_empty(parse("value(\"a\") > 100")));
    EXPECT_EQ(window_values(window, 0), before);
    EXPECT_TRUE(window.filter_unless_empty(parse("value(\"a\") < 3")));
    // In the order of s: "a" (row 0), "e" (row 2), "h" (row 1).
    EXPECT_EQ(window_values(window, 0), ints({0, 2, 1}));

    PlovWindowTable values = make();
    EXPECT_FALSE(values.filter_values_unless_empty(int_column("v", {42}), false));
    EXPECT_EQ(values.row_count(), 10u);
    EXPECT_TRUE(values.filter_values_unless_empty(int_column("v", {2, 5}), false));
    EXPECT_EQ(window_values(values, 0), ints({2, 5}));
}

TEST_F(DetailFixture, QuickviewColumnIndexIsChecked) {
    PlovWindowTable window = make();
    EXPECT_EQ(error_of<AssertionFailureError>(
                  [&] { window.filter_range(3, IntegerValue::from_value(0), IntegerValue::from_value(1)); }),
              "Assertion failed: ci < column_count()");
    EXPECT_EQ(window.row_count(), 10u);
}

} // namespace
