// make_filter_for_columns: the three forms (is_in of one column, or of row conditions,
// _multiselect of string columns), distinct values in first-occurrence order, periods by their
// first and last days, rows through a working set, and the refusals.
#include "genesis_test_support.hpp"

#include "genesis/table_ops.hpp"
#include "table/calendar/calendar_manager.hpp"

using namespace genesis_test;
using Vantrel::Genesis::make_filter_for_columns;

namespace {

std::string filter_text(const RawTable &table, const std::vector<std::uint32_t> &columns,
                        const WorkingSet *rows = nullptr) {
    return make_filter_for_columns(Origin("w", 2, 3), table, rows, columns).to_string();
}

} // namespace

TEST(FiltersFromCells, OneColumnGivesIsInOfTheDistinctValues) {
    const RawTable table = make_table({int64_column("Qty", {3, 5, 3, NUL, 5}), string_column("Region", {"b", "a", "", "a", "b"})});
    EXPECT_EQ(filter_text(table, {0}), "is_in(value(\"Qty\"), 3, 5, null)");
    EXPECT_EQ(filter_text(table, {1}), "is_in(value(\"Region\"), \"b\", \"a\", null)");
    // Rows of a working set, in its order.
    const WorkingSet ws = working_set({3, 1});
    EXPECT_EQ(filter_text(table, {0}, &ws), "is_in(value(\"Qty\"), null, 5)");
    // No rows: the column reference alone. Every node carries the origin.
    const WorkingSet none = working_set({});
    const Expression e = make_filter_for_columns(Origin("w", 2, 3), table, &none, {0});
    EXPECT_EQ(e.to_string(), "is_in(value(\"Qty\"))");
    EXPECT_EQ(e.origin(), Origin("w", 2, 3));
    EXPECT_EQ(e.as_function_call()->arguments()[0].origin(), Origin("w", 2, 3));
}

TEST(FiltersFromCells, MixedColumnsGiveAnOrOfDistinctRowConditions) {
    const RawTable table = make_table({string_column("Region", {"a", "b", "a", "c"}), int64_column("Qty", {1, 2, 1, NUL}),
                                       double_column("Price", {0.5, 1.5, 0.5, 2.0}), date_column("Day", {0, 1, 0, Encoding::I32_NULL})});
    EXPECT_EQ(filter_text(table, {0, 1}),
              "or(value(\"Region\") = \"a\" and value(\"Qty\") = 1, value(\"Region\") = \"b\" and value(\"Qty\") = 2, "
              "value(\"Region\") = \"c\" and value(\"Qty\") = null)");
    const WorkingSet two = working_set({0, 1, 2});
    EXPECT_EQ(filter_text(table, {0, 1}, &two),
              "(value(\"Region\") = \"a\" and value(\"Qty\") = 1) or (value(\"Region\") = \"b\" and value(\"Qty\") = 2)");
    const WorkingSet one = working_set({2, 0});
    EXPECT_EQ(filter_text(table, {1, 2}, &one), "value(\"Qty\") = 1 and value(\"Price\") = 0.500");
    // Three comparisons join in a call of and; dates are date() calls of their text.
    const WorkingSet first = working_set({0});
    EXPECT_EQ(filter_text(table, {0, 1, 3}, &first),
              "and(value(\"Region\") = \"a\", value(\"Qty\") = 1, value(\"Day\") = date(\"" +
                  DateValue::from_raw(0).to_string() + "\"))");
    const WorkingSet none = working_set({});
    EXPECT_EQ(filter_text(table, {0, 1}, &none), "or()");
}

TEST(FiltersFromCells, StringColumnsGiveMultiselectOfEveryRow) {
    const RawTable table = make_table({string_column("A", {"x", "y", "x"}), string_column("B", {"p", "", "p"})});
    EXPECT_EQ(filter_text(table, {0, 1}),
              "_multiselect(value(\"A\"), value(\"B\"), \"x\", \"p\", \"y\", null, \"x\", \"p\")");
    const WorkingSet none = working_set({});
    EXPECT_EQ(filter_text(table, {0, 1}, &none), "_multiselect(value(\"A\"), value(\"B\"))");
    EXPECT_EQ(filter_text(table, {}), "_multiselect()");
}

TEST(FiltersFromCells, PeriodsMatchTheirFirstAndLastDays) {
    Table::Calendar::CalendarManager calendars;
    const Table::PeriodCalendarPtr months = calendars.lookup(Name("Standard")).period_calendar(Table::Calendar::PeriodElement::YEAR_MONTH);
    ASSERT_NE(months, nullptr);
    const ColumnType type(type_of(TypeInterpretation::PERIOD, TypeWidth::FOUR_BYTES, TypeSignedness::SIGNED, true).code(),
                          months);
    const PeriodIndexValue jan = months->period(DateValue::from_raw(0));
    const PeriodIndexValue feb = months->offset(jan, Table::Calendar::PeriodElement::YEAR_MONTH, 1);
    const RawTable table = make_table({cell_column<std::int32_t>("M", type, {jan.raw(), feb.raw(), jan.raw(), Encoding::I32_NULL})});
    auto condition = [&](PeriodIndexValue p) {
        return "period_start(value(\"M\")) = date(\"" + months->first(p).to_string() +
               "\") and period_end(value(\"M\")) = date(\"" + months->last(p).to_string() + "\")";
    };
    const WorkingSet two = working_set({0, 1, 2});
    EXPECT_EQ(filter_text(table, {0}, &two), "(" + condition(jan) + ") or (" + condition(feb) + ")");
    EXPECT_EQ(filter_text(table, {0}),
              "or(" + condition(jan) + ", " + condition(feb) + ", value(\"M\") = null)");
}

TEST(FiltersFromCells, Refusals) {
    const RawTable table = make_table({boolean_column("B", {1, 0}), int64_column("X", {1, ERR})});
    EXPECT_EQ(message_of<InternalError>([&] { filter_text(table, {0}); }), "[internal error] column type");
    // Without rows no literal is needed.
    const WorkingSet none = working_set({});
    EXPECT_EQ(filter_text(table, {0}, &none), "is_in(value(\"B\"))");
    EXPECT_EQ(message_of<InternalError>([&] { filter_text(table, {1}); }), "[internal error] unknown integer value");
    // Error cells of fixed100 and date columns are refused as well, not turned into literals of their codes.
    const RawTable more = make_table({fixed100_column("F", {150, ERR}), date_column("D", {3, Encoding::I32_ERROR})});
    EXPECT_EQ(message_of<InternalError>([&] { filter_text(more, {0}); }), "[internal error] unknown fixed100 value");
    EXPECT_EQ(message_of<InternalError>([&] { filter_text(more, {1}); }), "[internal error] unknown date value");
    const WorkingSet first = working_set({0});
    EXPECT_EQ(filter_text(more, {0}, &first), "is_in(value(\"F\"), 1.5)");
}
