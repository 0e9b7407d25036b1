#include "table/raw_table.hpp"
#include "table/table_info_for_calc_compiler.hpp"

#include <gtest/gtest.h>

using namespace Vantrel;
using namespace Vantrel::Table;

namespace {

RawTable three_column_table() {
    RawColumn amount(Name("Amount"), ColumnType(TypeInterpretation::INTEGER, TypeWidth::FOUR_BYTES, TypeSignedness::SIGNED), 2);
    amount.properties().set_format("#,##0");
    RawColumn day(Name("Day"), ColumnType::date_column(4, TypeSignedness::SIGNED), 2);
    // Same name as the first column but for the letter case: the first keeps the name.
    RawColumn again(Name("AMOUNT"), ColumnType(TypeInterpretation::DOUBLE, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED), 2);
    return RawTable(TableProperties(), {amount, day, again});
}

} // namespace

TEST(TableInfoForCalcCompiler, FromTableDescribesEveryColumnAndFindsNamesIgnoringCase) {
    const RawTable table = three_column_table();
    const TableInfoForCalcCompiler info(table, Name("Sales"));
    ASSERT_TRUE(info.name());
    EXPECT_EQ(info.name()->text(), "Sales");
    ASSERT_EQ(info.column_count(), 3u);
    EXPECT_EQ(info.source_table(), &table);
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(info.column(i).name.text(), table.column_name(i).text());
        EXPECT_EQ(info.column_type(i), table.column_type(i));
        EXPECT_EQ(info.source_column(i), &table.column(i));
    }
    ASSERT_NE(info.column_properties(0).system().find(ColumnProperties::FORMAT_PROPERTY), nullptr);
    EXPECT_EQ(*info.column_properties(0).system().find(ColumnProperties::FORMAT_PROPERTY), "#,##0");

    struct Case {
        const char *name;
        std::optional<std::uint32_t> position;
    };
    for (const Case &c : {Case{"day", 1u}, Case{"DAY", 1u}, Case{"Day", 1u}, Case{"amount", 0u}, Case{"AMOUNT", 0u},
                          Case{"Days", std::nullopt}, Case{"", std::nullopt}})
        EXPECT_EQ(info.find(Name(c.name)), c.position) << c.name;
}

TEST(TableInfoForCalcCompiler, EmptyTableStillRemembersTheTable) {
    const RawTable table;
    const TableInfoForCalcCompiler info(table);
    EXPECT_FALSE(info.name());
    EXPECT_EQ(info.column_count(), 0u);
    EXPECT_EQ(info.source_table(), &table);
    EXPECT_FALSE(info.find(Name("x")));
}

TEST(TableInfoForCalcCompiler, FromColumnsAndAfterAMoveAnswersAsBefore) {
    std::vector<TableInfoForCalcCompiler::Column> columns;
    columns.push_back({Name("a"), ColumnType::string_column(4), ColumnProperties(), nullptr});
    columns.push_back({Name("b"), ColumnType::date_column(4, TypeSignedness::SIGNED), ColumnProperties(), nullptr});
    TableInfoForCalcCompiler from_columns(std::move(columns));
    EXPECT_EQ(from_columns.source_table(), nullptr);
    EXPECT_FALSE(from_columns.name());
    EXPECT_EQ(from_columns.find(Name("B")), 1u);

    const RawTable table = three_column_table();
    TableInfoForCalcCompiler target(table);
    target = std::move(from_columns);
    EXPECT_EQ(target.column_count(), 2u);
    EXPECT_EQ(target.find(Name("A")), 0u);
    EXPECT_EQ(target.find(Name("b")), 1u);
    EXPECT_FALSE(target.find(Name("Amount")));
    EXPECT_TRUE(target.column_type(1).is_date());
    EXPECT_EQ(target.source_table(), nullptr);
}
