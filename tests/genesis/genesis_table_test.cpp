// The genesis table's core: construction, rows through the row indirection, lifting, the table
// interface and the lending of its columns.
#include "tests/genesis/genesis_table_support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace genesis_test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

Genesis::GenesisTable ten_rows() {
    std::vector<std::int32_t> a, b;
    for (int i = 0; i < 10; ++i) {
        a.push_back(i * 10);
        b.push_back(100 + i);
    }
    return Genesis::GenesisTable(table_of({int_column("A", a), int_column("B", b)}));
}

} // namespace

TEST(GenesisTable, BuiltFromARawTableSelectsAllItsRows) {
    Genesis::GenesisTable table = ten_rows();
    EXPECT_EQ(table.column_count(), 2u);
    EXPECT_EQ(table.row_count(), 10u);
    EXPECT_EQ(table.column_name(1).text(), "B");
    EXPECT_FALSE(table.is_filtered());
    EXPECT_EQ(table.table_properties().locale(), "en_US");
    EXPECT_NE(table.column_head(0), nullptr);
    EXPECT_EQ(ints_of(table, 1)[9], 109);
}

TEST(GenesisTable, WithoutColumnsItHasNoRowsAndLendsNothing) {
    Genesis::GenesisTable table{RawTable()};
    EXPECT_EQ(table.row_count(), 0u);
    EXPECT_EQ(table.column_count(), 0u);
    EXPECT_FALSE(table.is_filtered());
    std::lock_guard lock(table.mutex());
    EXPECT_THAT(message_of<AssertionFailureError>([&] { table.with_temporary_raw_table([](auto) {}); }),
                HasSubstr("Assertion failed: !_raw_columns.empty()"));
}

TEST(GenesisTable, RowsGoThroughTheRowIndirection) {
    Genesis::GenesisTable table{table_of({int_column("A", {0, 10, 20, 30, 40, 50, 60, 70})}), rows_of({5, 2})};
    EXPECT_EQ(table.row_count(), 2u);
    // Row 1 of the table is physical row 2.
    EXPECT_EQ(*static_cast<const std::int32_t *>(table.get_ptr(1, 0)), 20);
    EXPECT_THAT(ints_of(table, 0), ElementsAre(50, 20));
    EXPECT_THAT(message_of<AssertionFailureError>([&] { table.get_ptr(2, 0); }),
                HasSubstr("Assertion failed: r < _row_indirection.row_count()"));
    // Heads are only handed out while all rows are selected in order.
    EXPECT_EQ(table.column_head(0), nullptr);
    EXPECT_TRUE(table.is_filtered());
}

TEST(GenesisTable, AReorderingOfEveryRowIsNotFiltered) {
    Genesis::GenesisTable table{table_of({int_column("A", {1, 2, 3})}), rows_of({2, 0, 1})};
    EXPECT_FALSE(table.is_filtered());
    EXPECT_EQ(table.column_head(0), nullptr);
}

TEST(GenesisTable, ColumnsAreFoundCaseInsensitively) {
    Genesis::GenesisTable table{table_of({int_column("Region", {1}), int_column("Sales", {2})})};
    EXPECT_EQ(table.find_column(Name("sales")), std::optional<std::uint32_t>(1));
    EXPECT_EQ(table.find_column(Name("cost")), std::nullopt);
    std::lock_guard lock(table.mutex());
    EXPECT_EQ(message_of<VantrelError>([&] { table.lift_unlocked(Name("cost")); }), "No such column \"cost\"");
}

TEST(GenesisTable, MovesTakeEverythingAndLeaveTheSourceWithoutRows) {
    Genesis::GenesisTable source = ten_rows();
    Genesis::GenesisTable moved(std::move(source));
    EXPECT_EQ(moved.row_count(), 10u);
    EXPECT_FALSE(source.row_indirection().has_value());
    Genesis::GenesisTable assigned{RawTable()};
    assigned = std::move(moved);
    EXPECT_EQ(assigned.row_count(), 10u);
    EXPECT_EQ(assigned.column_count(), 2u);
    assigned = std::move(assigned);
    EXPECT_EQ(assigned.row_count(), 10u);
}

TEST(GenesisTable, TheTemporaryTableSharesCellsAndGivesBackColumnsAndProperties) {
    Genesis::GenesisTable table{table_of({int_column("A", {1, 2, 3}), int_column("B", {4, 5, 6})}), rows_of({2})};
    const void *head_a = nullptr;
    Table::ReleasedRawTable back;
    {
        std::lock_guard lock(table.mutex());
        back = table.with_temporary_raw_table([&](std::shared_ptr<RawTable> t) {
            // All physical rows; the table's properties travel with it.
            EXPECT_EQ(t->row_count(), 3u);
            EXPECT_EQ(t->table_properties().locale(), "en_US");
            EXPECT_TRUE(table.table_properties().system().empty());
            head_a = t->column(0).head();
            t->add_column(int_column("C", {7, 8, 9}));
        });
    }
    EXPECT_EQ(head_a, table.lift(0).head());
    EXPECT_EQ(table.table_properties().locale(), "en_US");
    EXPECT_TRUE(back.table_properties.system().empty());
    ASSERT_EQ(back.columns.size(), 3u);
    EXPECT_EQ(back.columns[2].name().text(), "C");
    EXPECT_EQ(table.column_count(), 2u);
}

TEST(GenesisTable, ColumnsComeBackWhenTheLenderThrows) {
    Genesis::GenesisTable table{table_of({int_column("A", {1, 2, 3})})};
    std::lock_guard lock(table.mutex());
    EXPECT_THROW(table.with_temporary_raw_table([](std::shared_ptr<RawTable>) { throw VantrelError("boom"); }),
                 VantrelError);
    EXPECT_EQ(table.table_properties().locale(), "en_US");
    EXPECT_EQ(table.lift_unlocked(0).row_count(), 3u);
}

TEST(GenesisTable, UnnamedColumnsAreNotLentUnlessAllAreUnnamed) {
    Genesis::GenesisTable table{table_of({int_column("", {1, 2}), int_column("B", {3, 4})})};
    std::lock_guard lock(table.mutex());
    std::vector<std::string> lent;
    table.with_temporary_raw_table([&](std::shared_ptr<RawTable> t) {
        for (const RawColumn &c : t->columns()) lent.push_back(c.name().text());
    });
    EXPECT_THAT(lent, ElementsAre("B"));

    Genesis::GenesisTable unnamed{table_of({int_column("", {1, 2}), int_column("", {3, 4})})};
    std::lock_guard lock2(unnamed.mutex());
    std::size_t count = 0;
    unnamed.with_temporary_raw_table([&](std::shared_ptr<RawTable> t) { count = t->column_count(); });
    EXPECT_EQ(count, 1u);
}

// ---- unlifted columns ----

TEST(GenesisTable, UnliftedColumnsAreDescribedWithoutLiftingAndLiftedOnFirstUse) {
    Genesis::GenesisTable table = chunk_table();
    EXPECT_EQ(table.row_count(), 3u);
    EXPECT_TRUE(table.column_type(1).is_string());
    EXPECT_TRUE(table.column_properties(1).system().has(Table::ColumnProperties::SORT_BY_PROPERTY));
    EXPECT_EQ(table.column_name(2).text(), "Key");
    EXPECT_THAT(integers_of(table, 0), ElementsAre(1, 2, 3));
    // Lifting Name lifts Key first and orders Name's strings by Key: pear (a), fig (b), apple (c).
    EXPECT_THAT(texts_of(table, 1), ElementsAre("pear", "apple", "fig"));
    const Table::StringTable &strings = table.string_table(1);
    ASSERT_EQ(strings.string_count(), 3u);
    EXPECT_STREQ(strings.get(0), "pear");
    EXPECT_STREQ(strings.get(1), "fig");
    EXPECT_STREQ(strings.get(2), "apple");
    EXPECT_FALSE(table.column_properties(1).system().has(Table::ColumnProperties::SORT_BY_PROPERTY));
}

TEST(GenesisTable, AnAlternateSortColumnThatDoesNotExistFailsWhileLifting) {
    Genesis::GenesisTable table = chunk_table(true);
    EXPECT_EQ(message_of<VantrelError>([&] { table.lift(1); }),
              "Alternate sort column \"Nowhere\" for column \"Name\" not found.");
}

// ---- summary support ----

TEST(SummarySupport, GenerateCutsTheSetToTheRowsWritten) {
    Table::WorkingSet none = Table::WorkingSet::generate(0, [](Table::WorkingSet &, std::uint32_t &) {});
    EXPECT_EQ(none.size(), 0u);
    EXPECT_EQ(none.capacity(), 1u);
    Table::WorkingSet three = Table::WorkingSet::generate(10, [](Table::WorkingSet &s, std::uint32_t &ri) {
        for (std::uint32_t r : {4u, 1u, 7u}) s[ri++] = r;
    });
    EXPECT_EQ(three.size(), 3u);
    EXPECT_EQ(three.capacity(), 3u);
    EXPECT_EQ(three[2], 7u);
    EXPECT_THROW(Table::WorkingSet::generate(1, {}), std::bad_function_call);
}

TEST(SummarySupport, SelectedGroupsComeOutGroupByGroup) {
    const std::vector<std::uint32_t> offsets{0, 3, 5, 9};
    Table::WorkingSet groups(2);
    groups[0] = 2;
    groups[1] = 0;
    struct Case {
        Table::WorkingSetContainer rows;
        std::vector<std::uint32_t> expected;
    };
    Case cases[] = {
        {Table::WorkingSetContainer(9u), {5, 6, 7, 8, 0, 1, 2}},
        {rows_of({7, 3, 9, 1, 4, 8, 2, 6, 5}), {8, 2, 6, 5, 7, 3, 9}},
    };
    for (const Case &c : cases) {
        const Table::WorkingSet out = Genesis::rows_of_selected_groups(c.rows, groups, offsets);
        EXPECT_EQ(std::vector<std::uint32_t>(out.data(), out.data() + out.size()), c.expected);
    }
}

TEST(SummarySupport, OutputColumnsDropInternalPropertiesAndTakeTheGivenOnes) {
    RawColumn like = string_column("Region", {"east", "west"});
    like.properties().set_label("Area");
    like.properties().system().set(Table::ColumnProperties::MIN_VALUE_PROPERTY, "0");
    like.properties().custom().set(Name("Owner"), "me");
    Table::ColumnProperties given;
    given.set_format("x");
    given.system().set(Table::ColumnProperties::LABEL_PROPERTY, "Zone");
    RawColumn out = Genesis::make_summary_output_column(like, given, 5);
    EXPECT_EQ(out.row_count(), 5u);
    EXPECT_EQ(out.name().text(), "Region");
    EXPECT_EQ(out.type(), like.type());
    EXPECT_TRUE(out.string_table().shares_data_with(like.string_table()));
    EXPECT_EQ(*out.properties().system().find(Table::ColumnProperties::LABEL_PROPERTY), "Zone");
    EXPECT_EQ(*out.properties().system().find(Table::ColumnProperties::FORMAT_PROPERTY), "x");
    EXPECT_FALSE(out.properties().system().has(Table::ColumnProperties::MIN_VALUE_PROPERTY));
    EXPECT_FALSE(out.properties().system().has(Table::ColumnProperties::STRING_TABLE_MAY_BE_SPARSE_PROPERTY));
    EXPECT_EQ(*out.properties().custom().find(Name("Owner")), "me");
}
