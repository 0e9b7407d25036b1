// Filters and calculated columns of genesis tables given as expressions: evaluated by the genesis
// filter and add_columns over the lent columns, on tables whose columns are lifted or still chunk
// vectors, with the name checks, the placement of the new columns and the all-or-nothing edits.
#include "tests/genesis/genesis_table_support.hpp"

#include "expression_semantics/env.hpp"
#include "expressions/expression_parser.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace genesis_test;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

namespace {

using ExpressionEnv = ExpressionSemantics::Env;
using Edit = Genesis::GenesisTable::ColumnEdit;

constexpr std::int64_t NUL64 = std::numeric_limits<std::int64_t>::min() + 1;

std::unique_ptr<ExpressionEnv> expression_env() {
    return std::make_unique<ExpressionEnv>(Logger(Logger::Sink()), nullptr, std::string(), nullptr);
}

Expressions::Expression parse(const std::string &text) {
    return Expressions::parse_expression(text, Origin("t.calc", 1, 1));
}

Genesis::ColumnDefinition calc(const std::string &name, const std::string &text) {
    return Genesis::ColumnDefinition(Origin("t.calc", 1, 1), Name(name), parse(text));
}

std::vector<std::string> names_of(const Table::TableBase &table) {
    std::vector<std::string> out;
    for (unsigned c = 0; c < table.column_count(); ++c) out.push_back(table.column_name(c).text());
    return out;
}

// The physical rows the table selects, in order.
std::vector<std::uint32_t> physical_rows(const Genesis::GenesisTable &table) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t r = 0; r < table.row_count(); ++r) out.push_back(table.row_indirection().row(r));
    return out;
}

// The names of the lifted columns (those the table lends).
std::vector<std::string> lifted_columns(Genesis::GenesisTable &table) {
    std::vector<std::string> names;
    std::lock_guard lock(table.mutex());
    table.with_temporary_raw_table([&](std::shared_ptr<RawTable> lent) { names = names_of(*lent); });
    return names;
}

// A nullable boolean column: 1, 0 or null (2).
RawColumn boolean_column(const std::string &name, const std::vector<int> &flags) {
    const ColumnType type =
        ColumnType(Table::TypeInterpretation::BOOLEAN, Table::TypeWidth::ONE_BYTE, Table::TypeSignedness::UNSIGNED)
            .as_nullable();
    RawColumn column{Name(name), type, static_cast<std::uint32_t>(flags.size())};
    for (std::uint32_t r = 0; r < flags.size(); ++r)
        *static_cast<std::uint8_t *>(column.get_writable_ptr(r)) = flags[r] == 2 ? 0xFF : std::uint8_t(flags[r]);
    return column;
}

// Price 10..60, Qty with a null in physical row 2, Region texts, Ok with nulls in rows 2 and 4.
Genesis::GenesisTable sales(bool with_flags = false) {
    std::vector<RawColumn> columns;
    columns.push_back(int_column("Price", {10, 20, 30, 40, 50, 60}));
    columns.push_back(int_column("Qty", {1, 5, NUL32, 7, 2, 9}));
    columns.push_back(string_column("Region", {"east", "west", "east", "north", "west", "east"}));
    if (with_flags) columns.push_back(boolean_column("Ok", {1, 0, 2, 1, 2, 1}));
    return Genesis::GenesisTable(table_of(std::move(columns)));
}

} // namespace

// ---- filter ----

TEST(GenesisTableFilter, KeepsThePhysicalRowsWhereTheExpressionHolds) {
    struct Case {
        const char *expression;
        // A sort by Price descending first, when set.
        bool sorted;
        std::vector<std::uint32_t> rows;
    };
    const std::vector<Case> cases = {
        {"value(\"Qty\") > 4", false, {1, 3, 5}},
        // A null filter value drops the row.
        {"value(\"Ok\")", false, {0, 3, 5}},
        {"value(\"Ok\") or value(\"Price\") = 20", false, {0, 1, 3, 5}},
        // A comparison reads the null Qty as 0 (the value model), so row 2 is kept here.
        {"value(\"Qty\") < 100", false, {0, 1, 2, 3, 4, 5}},
        {"value(\"qty\") != 7", false, {0, 1, 2, 4, 5}},
        {"value(\"Region\") = \"east\"", false, {0, 2, 5}},
        {"value(\"Region\") = \"east\" and value(\"Price\") > 20", false, {2, 5}},
        {"true", false, {0, 1, 2, 3, 4, 5}},
        {"false", false, {}},
        // The kept rows keep the order of the sort.
        {"value(\"Region\") = \"east\"", true, {5, 2, 0}},
        {"value(\"Qty\") >= 2", true, {5, 4, 3, 1}},
    };
    for (const Case &c : cases) {
        Genesis::GenesisTable table = sales(true);
        auto env = expression_env();
        if (c.sorted) table.sort({{Name("Price"), true}}, *env);
        table.filter(parse(c.expression), *env);
        EXPECT_EQ(physical_rows(table), c.rows) << c.expression;
        EXPECT_EQ(table.row_count(), c.rows.size()) << c.expression;
    }
}

TEST(GenesisTableFilter, FiltersCombineAndTheCellsStayWhereTheyAre) {
    Genesis::GenesisTable table = sales();
    auto env = expression_env();
    const void *head = table.column_head(0);
    table.filter(parse("value(\"Price\") >= 20"), *env);
    table.filter(parse("value(\"Region\") != \"north\""), *env);
    EXPECT_EQ(physical_rows(table), (std::vector<std::uint32_t>{1, 2, 4, 5}));
    EXPECT_THAT(ints_of(table, 0), ElementsAre(20, 30, 50, 60));
    EXPECT_TRUE(table.is_filtered());
    EXPECT_EQ(table.column_head(0), nullptr);
    EXPECT_EQ(table.lift(0).head(), head);
    RawTable raw = table.to_raw_table();
    EXPECT_THAT(texts_of(raw, 2), ElementsAre("west", "east", "west", "east"));
}

TEST(GenesisTableFilter, OnChunkColumnsLiftsOnlyTheColumnsTheExpressionReads) {
    Genesis::GenesisTable table = chunk_table();
    auto env = expression_env();
    EXPECT_THAT(lifted_columns(table), ElementsAre("N"));  // the lending lifts column 0 when none is
    Genesis::GenesisTable other = chunk_table();
    other.filter(parse("value(\"Key\") != \"c\""), *env);
    EXPECT_THAT(lifted_columns(other), ElementsAre("Key"));
    EXPECT_EQ(physical_rows(other), (std::vector<std::uint32_t>{0, 2}));
    EXPECT_THAT(texts_of(other, 1), ElementsAre("pear", "fig"));

    Genesis::GenesisTable numbers = chunk_table();
    numbers.filter(parse("value(\"n\") >= 2"), *env);
    EXPECT_EQ(physical_rows(numbers), (std::vector<std::uint32_t>{1, 2}));
}

TEST(GenesisTableFilter, AMissingColumnLeavesTheRowsAsTheyWere) {
    auto env = expression_env();
    // Chunk columns are lifted by name first: the table's own message.
    Genesis::GenesisTable chunks = chunk_table();
    EXPECT_EQ(message_of<VantrelError>([&] { chunks.filter(parse("value(\"Zip\") = 1"), *env); }),
              "No such column \"Zip\"");
    EXPECT_EQ(chunks.row_count(), 3u);
    // Lifted columns: the filter resolves the name and refuses it.
    Genesis::GenesisTable table = sales();
    table.filter(parse("value(\"Price\") > 10"), *env);
    EXPECT_THROW(table.filter(parse("value(\"Zip\") = 1"), *env), VantrelError);
    EXPECT_EQ(physical_rows(table), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_THAT(names_of(table), ElementsAre("Price", "Qty", "Region"));
}

TEST(GenesisTableFilter, ATableWithoutColumnsFailsInTheLending) {
    Genesis::GenesisTable table{RawTable()};
    auto env = expression_env();
    EXPECT_THAT(message_of<AssertionFailureError>([&] { table.filter(parse("true"), *env); }),
                HasSubstr("!_raw_columns.empty()"));
}

// ---- calculated columns ----

TEST(GenesisTableCalcs, AddedColumnsAreAppendedAndComputedForTheSelectedRows) {
    auto env = expression_env();
    Genesis::GenesisTable table = sales();
    table.add_column(calc("Revenue", "value(\"Price\") * value(\"Qty\")"), *env);
    EXPECT_THAT(names_of(table), ElementsAre("Price", "Qty", "Region", "Revenue"));
    EXPECT_THAT(integers_of(table, 3), ElementsAre(10, 100, NUL64, 280, 100, 540));

    // On a filtered and sorted table the new column is read through the same rows.
    Genesis::GenesisTable filtered = sales();
    filtered.sort({{Name("Price"), true}}, *env);
    filtered.filter(parse("value(\"Region\") = \"east\""), *env);
    filtered.add_column(calc("Twice", "value(\"Price\") * 2"), *env);
    EXPECT_THAT(integers_of(filtered, 3), ElementsAre(120, 60, 20));
    EXPECT_THAT(integers_of(filtered.to_raw_table(), 3), ElementsAre(120, 60, 20));
}

TEST(GenesisTableCalcs, SmallValuesOfAnUnfilteredTableAreNarrowedToOneByte) {
    auto env = expression_env();
    std::vector<std::int32_t> values(254);
    for (int i = 0; i < 254; ++i) values[i] = i;
    for (const bool filtered : {false, true}) {
        Genesis::GenesisTable table{table_of({int_column("V", values)})};
        if (filtered) table.filter(parse("value(\"V\") >= 3"), *env);
        table.add_column(calc("Copy", "value(\"V\") + 0"), *env);
        const ColumnType type = table.column_type(1);
        if (filtered) {
            EXPECT_GT(type.width(), 1u);
        } else {
            EXPECT_EQ(type.width(), 1u);
            EXPECT_FALSE(type.is_signed());
        }
        const std::vector<std::int64_t> cells = integers_of(table, 1);
        ASSERT_EQ(cells.size(), filtered ? 251u : 254u);
        EXPECT_EQ(cells.front(), filtered ? 3 : 0);
        EXPECT_EQ(cells.back(), 253);
    }
}

TEST(GenesisTableCalcs, AReplacedColumnKeepsItsPlace) {
    auto env = expression_env();
    Genesis::GenesisTable table = sales();
    table.add_or_replace_columns(*env, {Edit(Name("price"), calc("Price", "value(\"Price\") + 1")),
                                        Edit(std::nullopt, calc("Half", "value(\"Price\") / 2"))});
    EXPECT_THAT(names_of(table), ElementsAre("Price", "Qty", "Region", "Half"));
    // Both calcs read the columns as they were before the call.
    EXPECT_THAT(integers_of(table, 0), ElementsAre(11, 21, 31, 41, 51, 61));
    EXPECT_THAT(texts_of(table, 2), ElementsAre("east", "west", "east", "north", "west", "east"));

    // A string calc replacing a column in the middle.
    table.add_or_replace_columns(*env, {Edit(Name("Qty"), calc("Label", "concat(value(\"Region\"), \"!\")"))});
    EXPECT_THAT(names_of(table), ElementsAre("Price", "Label", "Region", "Half"));
    EXPECT_THAT(texts_of(table, 1), ElementsAre("east!", "west!", "east!", "north!", "west!", "east!"));
}

TEST(GenesisTableCalcs, NamesInUseAreRefusedBeforeAnythingIsComputed) {
    struct Case {
        std::vector<Edit> edits;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{Edit(std::nullopt, calc("qty", "1"))}, "There is already a column named \"qty\""},
        {{Edit(Name("Price"), calc("Region", "1"))}, "There is already a column named \"Region\""},
        {{Edit(Name("Nope"), calc("X", "1"))}, "No such column \"Nope\""},
        // A later refusal stops the earlier edits of the call too.
        {{Edit(std::nullopt, calc("New", "1")), Edit(std::nullopt, calc("PRICE", "2"))},
         "There is already a column named \"PRICE\""},
    };
    auto env = expression_env();
    for (const Case &c : cases) {
        Genesis::GenesisTable table = sales();
        EXPECT_EQ(message_of<VantrelError>([&] { table.add_or_replace_columns(*env, c.edits); }), c.message);
        EXPECT_THAT(names_of(table), ElementsAre("Price", "Qty", "Region"));
        EXPECT_THAT(ints_of(table, 0), ElementsAre(10, 20, 30, 40, 50, 60));
    }
}

TEST(GenesisTableCalcs, AFailedEvaluationLeavesTheTableAsItWas) {
    auto env = expression_env();
    const std::vector<std::vector<Edit>> failing = {
        {Edit(std::nullopt, calc("X", "value(\"Nowhere\") + 1"))},
        // The first definition could be computed; nothing is placed all the same.
        {Edit(Name("Price"), calc("Price", "value(\"Price\") + 1")),
         Edit(std::nullopt, calc("Y", "value(\"Region\") + value(\"Nowhere\")"))},
    };
    for (const std::vector<Edit> &edits : failing) {
        Genesis::GenesisTable table = sales();
        table.filter(parse("value(\"Price\") > 20"), *env);
        const void *head = table.lift(0).head();
        EXPECT_THROW(table.add_or_replace_columns(*env, edits), VantrelError);
        EXPECT_THAT(names_of(table), ElementsAre("Price", "Qty", "Region"));
        EXPECT_THAT(ints_of(table, 0), ElementsAre(30, 40, 50, 60));
        EXPECT_EQ(table.lift(0).head(), head);
        EXPECT_EQ(table.table_properties().locale(), "en_US");
        // The table still works.
        table.add_column(calc("Z", "value(\"Price\") - 30"), *env);
        EXPECT_THAT(integers_of(table, 3), ElementsAre(0, 10, 20, 30));
    }
}

TEST(GenesisTableCalcs, OnChunkColumnsTheColumnsTheCalcReadsAreLifted) {
    auto env = expression_env();
    Genesis::GenesisTable table = chunk_table();
    table.add_column(calc("M", "concat(value(\"Key\"), string(value(\"n\")))"), *env);
    EXPECT_THAT(names_of(table), ElementsAre("N", "Name", "Key", "M"));
    EXPECT_THAT(texts_of(table, 3), ElementsAre("a1", "c2", "b3"));
    // Name was not read: it is still a chunk column.
    EXPECT_THAT(lifted_columns(table), ElementsAre("N", "Key", "M"));
}
