// Lookups, column edits, filters, sorts and materialization of genesis tables.
#include "tests/genesis/genesis_table_support.hpp"

#include "common/timer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace genesis_test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

RawColumn fixed100_column(const std::string &name, const std::vector<std::int64_t> &values) {
    RawColumn column{Name(name), ColumnType(Table::TypeInterpretation::FIXED100, Table::TypeWidth::EIGHT_BYTES,
                                            Table::TypeSignedness::SIGNED),
                     static_cast<std::uint32_t>(values.size())};
    std::memcpy(column.writable_head(), values.data(), values.size() * 8);
    return column;
}

RawColumn int16_column(const std::string &name, const std::vector<std::int16_t> &values) {
    RawColumn column{Name(name), ColumnType(Table::TypeInterpretation::INTEGER, Table::TypeWidth::TWO_BYTES,
                                            Table::TypeSignedness::SIGNED),
                     static_cast<std::uint32_t>(values.size())};
    std::memcpy(column.writable_head(), values.data(), values.size() * 2);
    return column;
}

std::vector<std::int32_t> column_ints(const RawColumn &column) {
    std::vector<std::int32_t> out(column.row_count());
    std::memcpy(out.data(), column.head(), out.size() * 4);
    return out;
}

std::vector<std::string> names_of(const Table::TableBase &table) {
    std::vector<std::string> out;
    for (unsigned c = 0; c < table.column_count(); ++c) out.push_back(table.column_name(c).text());
    return out;
}

// The names of the timers stopped on this thread while f runs.
std::vector<std::string> timer_names(const std::function<void()> &f) {
    TimerGuard outer;
    auto container = get_or_create_active_container();
    const std::size_t before = container->size();
    f();
    std::vector<std::string> names;
    for (std::size_t id = before; id < container->size(); ++id)
        if (container->info(id).stopped()) names.push_back(container->info(id).name);
    return names;
}

// Keeps the physical rows for which keep(row) holds, in the table's order.
Genesis::GenesisTable::RowNarrowing keep_rows(std::function<bool(std::uint32_t)> keep) {
    return [keep](const std::shared_ptr<RawTable> &, Table::WorkingSetContainer &rows) {
        Table::WorkingSet kept;
        for (std::uint32_t p = 0; p < rows.row_count(); ++p)
            if (keep(rows.row(p))) kept.push_back(rows.row(p));
        rows = Table::WorkingSetContainer(std::move(kept));
    };
}

} // namespace

// ---- lookups ----

TEST(GenesisTableLookup, FetchesTheLookupColumnsForTheSelectedPhysicalRows) {
    Genesis::GenesisTable base{table_of({int_column("K", {1, 2, 3}), int_column("X", {0, 0, 0})}), rows_of({2, 0})};
    RawTable lookup = table_of({int16_column("k", {3, 1}), int_column("V", {30, 10}), int_column("W", {300, 100})});
    std::vector<RawColumn> out = base.lookup(lookup, nullptr, {{Name("k"), Name("K")}}, {}, Table::LookupSummary{},
                                             {}, Origin(), nullptr, nullptr);
    // Every non-key column, in the lookup table's order, aligned with the physical rows.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].name().text(), "V");
    EXPECT_EQ(out[1].name().text(), "W");
    EXPECT_THAT(column_ints(out[0]), ElementsAre(10, NUL32, 30));
    EXPECT_EQ(base.column_count(), 2u);
}

TEST(GenesisTableLookup, RefusalsNameTheColumnsAndTables) {
    Genesis::GenesisTable base{table_of({int_column("K", {1}), string_column("S", {"a"}), int_column("Value", {1})})};
    RawTable lookup = table_of({fixed100_column("F", {100}), int_column("I", {1}), int_column("Lo", {0}),
                                int_column("Hi", {5}), string_column("T", {"a"}), int_column("value", {7})});
    struct Case {
        std::vector<Genesis::GenesisLookupKey> keys;
        std::vector<Genesis::GenesisLookupRangeKey> ranges;
        std::vector<Name> columns;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{{Name("Nope"), Name("I")}}, {}, {Name("Lo")}, "No such column \"Nope\" in base table."},
        {{{Name("K"), Name("Nope")}}, {}, {Name("Lo")}, "No such column \"Nope\" in lookup table."},
        {{{Name("K"), Name("F")}},
         {},
         {Name("Lo")},
         "Key column \"K\" in the base table has type integer but \"F\" in the lookup table has type fixed100."},
        {{}, {{Name("Nope"), Name("Lo"), Name("Hi")}}, {Name("I")}, "No such column \"Nope\" in base table"},
        {{}, {{Name("K"), Name("Lo"), Name("Nope")}}, {Name("I")}, "No such column \"Nope\" in lookup table"},
        {{}, {{Name("S"), Name("T"), Name("T")}}, {Name("I")}, "Cannot perform range lookups on strings (column \"S\")"},
        {{},
         {{Name("K"), Name("F"), Name("Hi")}},
         {Name("I")},
         "Key column \"K\" is of type integer in the main table, but the range start column \"F\" is of type fixed100 "
         "in the lookup table"},
        {{},
         {{Name("K"), Name("Lo"), Name("F")}},
         {Name("I")},
         "Key column \"K\" is of type integer in the main table, but the range end column \"F\" is of type fixed100 "
         "in the lookup table"},
        {{{Name("K"), Name("I")}}, {}, {Name("Nope")}, "No such column \"Nope\" in lookup table"},
        {{{Name("K"), Name("I")}}, {}, {Name("VALUE")}, "Column \"value\" already exists in base table"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(message_of<VantrelError>([&] {
                      base.lookup(lookup, nullptr, c.keys, c.ranges, Table::LookupSummary{}, c.columns, Origin(),
                                  nullptr, nullptr);
                  }),
                  c.message);
}

TEST(GenesisTableLookup, WithoutNamesRangeBoundsAreNotFetched) {
    Genesis::GenesisTable base{table_of({int_column("D", {2, 7})})};
    RawTable lookup = table_of({int_column("Lo", {0, 5}), int_column("Hi", {4, 9}), int_column("Band", {1, 2})});
    std::vector<RawColumn> out = base.lookup(lookup, nullptr, {}, {{Name("d"), Name("lo"), Name("HI")}},
                                             Table::LookupSummary{}, {}, Origin(), nullptr, nullptr);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].name().text(), "Band");
    EXPECT_THAT(column_ints(out[0]), ElementsAre(1, 2));
}

// ---- column edits ----

namespace {

// A computation giving every placement a column of row % 254 over the physical rows.
Genesis::GenesisTable::ColumnComputation small_values(std::vector<std::string> names) {
    return [names](const std::shared_ptr<RawTable> &table, const Table::WorkingSetContainer &) {
        std::vector<RawColumn> out;
        for (const std::string &name : names) {
            std::vector<std::int32_t> values;
            for (std::uint32_t r = 0; r < table->row_count(); ++r) values.push_back(static_cast<std::int32_t>(r % 254));
            out.push_back(int_column(name, values));
        }
        return out;
    };
}

Genesis::GenesisTable three_columns(std::uint32_t rows = 300) {
    std::vector<std::int32_t> values(rows, 5);
    return Genesis::GenesisTable(table_of({int_column("Price", values), int_column("Cost", values), int_column("Region", values)}));
}

} // namespace

TEST(GenesisTableEdits, AddedColumnsOfAnUnfilteredTableAreNarrowed) {
    Genesis::GenesisTable table = three_columns();
    Genesis::Env env = make_env();
    const auto timers = timer_names([&] {
        table.add_or_replace_computed_columns({{std::nullopt, Name("Small")}}, {}, small_values({"Small"}), env);
    });
    ASSERT_EQ(table.column_count(), 4u);
    EXPECT_EQ(table.column_name(3).text(), "Small");
    EXPECT_EQ(table.column_type(3).width(), 1u);
    EXPECT_FALSE(table.column_type(3).is_signed());
    EXPECT_EQ(integers_of(table, 3)[253], 253);
    EXPECT_THAT(timers, ::testing::Contains("Narrowed column \"Small\""));
}

TEST(GenesisTableEdits, AFilteredTableKeepsTheComputedWidth) {
    Genesis::GenesisTable table{table_of({int_column("Price", std::vector<std::int32_t>(300, 1))}), rows_of({1, 2})};
    Genesis::Env env = make_env();
    table.add_or_replace_computed_columns({{std::nullopt, Name("Small")}}, {}, small_values({"Small"}), env);
    EXPECT_EQ(table.column_type(1).width(), 4u);
    EXPECT_THAT(integers_of(table, 1), ElementsAre(1, 2));
}

TEST(GenesisTableEdits, ReplacementsKeepTheirPlaceAndNamesAreChecked) {
    Genesis::Env env = make_env();
    {
        Genesis::GenesisTable table = three_columns(3);
        table.add_or_replace_computed_columns({{Name("Price"), Name("price")}}, {}, small_values({"price"}), env);
        EXPECT_THAT(names_of(table), ElementsAre("price", "Cost", "Region"));
        EXPECT_THAT(integers_of(table, 0), ElementsAre(0, 1, 2));
    }
    struct Case {
        std::vector<Genesis::ColumnPlacement> placements;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{{Name("Price"), Name("Cost")}}, "There is already a column named \"Cost\""},
        {{{std::nullopt, Name("cost")}}, "There is already a column named \"cost\""},
        {{{Name("Nope"), Name("X")}}, "No such column \"Nope\""},
        // The second placement's failure stops the first one too.
        {{{std::nullopt, Name("New")}, {std::nullopt, Name("REGION")}}, "There is already a column named \"REGION\""},
    };
    for (const Case &c : cases) {
        Genesis::GenesisTable table = three_columns(3);
        bool computed = false;
        EXPECT_EQ(message_of<VantrelError>([&] {
                      table.add_or_replace_computed_columns(c.placements, {}, [&](auto &, auto &) {
                          computed = true;
                          return std::vector<RawColumn>{};
                      }, env);
                  }),
                  c.message);
        EXPECT_FALSE(computed);
        EXPECT_THAT(names_of(table), ElementsAre("Price", "Cost", "Region"));
    }
}

TEST(GenesisTableEdits, RenamesRefuseANameAnotherColumnBearsInAnyCase) {
    Genesis::GenesisTable table = three_columns(2);
    table.rename_column(Name("Price"), Name("PRICE"));
    table.rename_column(Name("Missing"), Name("Missing"));
    EXPECT_THAT(names_of(table), ElementsAre("PRICE", "Cost", "Region"));
    EXPECT_EQ(message_of<VantrelError>([&] { table.rename_column(Name("PRICE"), Name("region")); }),
              "There is already a column named \"region\"");
    EXPECT_EQ(message_of<VantrelError>([&] { table.rename_column(Name("Missing"), Name("Other")); }),
              "No such column \"Missing\"");
    table.rename_column(Name("cost"), Name("Amount"));
    EXPECT_THAT(names_of(table), ElementsAre("PRICE", "Amount", "Region"));
}

TEST(GenesisTableEdits, RemovalMovesLaterColumnsDown) {
    Genesis::GenesisTable table = three_columns(2);
    table.remove_column(Name("price"));
    EXPECT_THAT(names_of(table), ElementsAre("Cost", "Region"));
    EXPECT_EQ(table.find_column(Name("Region")), std::optional<std::uint32_t>(1));
    EXPECT_EQ(message_of<VantrelError>([&] { table.remove_column(Name("Price")); }), "No such column \"Price\"");
}

// ---- rows ----

TEST(GenesisTableRows, FiltersAndSortsChangeOnlyTheRows) {
    Genesis::GenesisTable table{table_of({int_column("A", {5, 3, 9, 1, 7}), int_column("B", {0, 1, 2, 3, 4})})};
    const void *head = table.column_head(0);
    Genesis::Env env = make_env();
    table.sort({{Name("a"), true}}, env);
    EXPECT_THAT(ints_of(table, 0), ElementsAre(9, 7, 5, 3, 1));
    EXPECT_EQ(table.column_head(0), nullptr);
    EXPECT_FALSE(table.is_filtered());
    table.filter_rows({}, keep_rows([](std::uint32_t r) { return r != 1; }));
    EXPECT_THAT(ints_of(table, 1), ElementsAre(2, 4, 0, 3));
    EXPECT_TRUE(table.is_filtered());
    EXPECT_EQ(table.lift(0).head(), head);
}

TEST(GenesisTableRows, ColumnHeadIsNullAfterAFilterOfAllRows) {
    Genesis::GenesisTable table{table_of({int_column("A", {1, 2, 3})})};
    table.filter_rows({}, keep_rows([](std::uint32_t) { return true; }));
    EXPECT_EQ(table.row_count(), 3u);
    EXPECT_EQ(table.column_head(0), nullptr);
}

TEST(GenesisTableRows, ASortByAMissingColumnMovesNothing) {
    Genesis::GenesisTable table{table_of({int_column("A", {2, 1})})};
    Genesis::Env env = make_env();
    EXPECT_EQ(message_of<VantrelError>([&] { table.sort({{Name("A"), false}, {Name("Z"), false}}, env); }),
              "No such column \"Z\"");
    EXPECT_THAT(ints_of(table, 0), ElementsAre(2, 1));
    EXPECT_NE(table.column_head(0), nullptr);
}

TEST(GenesisTableRows, MaterializingCopiesTheSelectedRowsAndNarrowsTheFlags) {
    std::vector<std::int32_t> a(10), b(10);
    for (int i = 0; i < 10; ++i) {
        a[i] = i;
        b[i] = i;
    }
    a[0] = NUL32; // not copied
    b[3] = NUL32; // copied
    std::vector<std::string> s = {"p", "q", "r", "s", "t", "u", "v", "w", "x", "y"};
    Genesis::GenesisTable table{table_of({int_column("A", a), int_column("B", b), string_column("S", s)}),
                                rows_of({7, 3, 9})};
    EXPECT_TRUE(table.column_type(0).is_nullable());
    RawTable raw = table.to_raw_table();
    ASSERT_EQ(raw.row_count(), 3u);
    EXPECT_THAT(ints_of(raw, 0), ElementsAre(7, 3, 9));
    EXPECT_FALSE(raw.column_type(0).is_nullable());
    EXPECT_TRUE(raw.column_type(1).is_nullable());
    EXPECT_EQ(*raw.column_properties(0).system().find(Table::ColumnProperties::MIN_VALUE_PROPERTY), "3");
    EXPECT_EQ(*raw.column_properties(0).system().find(Table::ColumnProperties::MAX_VALUE_PROPERTY), "9");
    EXPECT_THAT(texts_of(raw, 2), ElementsAre("w", "s", "y"));
    EXPECT_TRUE(raw.column_properties(2).string_table_may_be_sparse());
    EXPECT_EQ(raw.table_properties().locale(), "en_US");
    // The genesis table is left as it was.
    EXPECT_EQ(table.row_count(), 3u);
    EXPECT_TRUE(table.column_type(0).is_nullable());
}

TEST(GenesisTableRows, AllRowsMaterializeSharingCellsAndNoRowsIntoEmptyColumns) {
    Genesis::GenesisTable all{table_of({int_column("A", {NUL32, 1})})};
    RawTable shared = all.to_raw_table();
    EXPECT_EQ(shared.column(0).head(), all.lift(0).head());
    EXPECT_TRUE(shared.column_type(0).is_nullable());

    Genesis::GenesisTable none{table_of({int_column("A", {1, 2}), string_column("S", {"a", "b"})}), rows_of({})};
    RawTable empty = none.to_raw_table();
    EXPECT_EQ(empty.column_count(), 2u);
    EXPECT_EQ(empty.column(0).row_count(), 0u);
    EXPECT_EQ(empty.column(1).row_count(), 0u);
}

TEST(GenesisTableRows, ReleasingHandsOutAllPhysicalRowsAndTheFormerRows) {
    Genesis::GenesisTable table{table_of({int_column("A", {4, 5, 6})}), rows_of({2})};
    auto [raw, rows] = table.release_as_raw_and_working_set();
    EXPECT_THAT(ints_of(raw, 0), ElementsAre(4, 5, 6));
    ASSERT_EQ(rows.row_count(), 1u);
    EXPECT_EQ(rows.row(0), 2u);
    EXPECT_EQ(table.row_count(), 3u);
    EXPECT_FALSE(table.is_filtered());
}

TEST(GenesisTableRows, FilteringATableWithoutColumnsFailsInTheLending) {
    Genesis::GenesisTable table{RawTable()};
    EXPECT_THAT(message_of<AssertionFailureError>([&] { table.filter_rows({}, keep_rows([](std::uint32_t) { return true; })); }),
                HasSubstr("!_raw_columns.empty()"));
}
