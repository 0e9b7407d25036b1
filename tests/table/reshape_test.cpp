// Rotate, expand, breaks and break squashing.
#include "table/break_squash.hpp"
#include "table/breaks.hpp"
#include "table/expand.hpp"
#include "table/rotate.hpp"

#include "table/calendar/standard_calendars.hpp"

#include "tests/table/lookup_test_support.hpp"
#include "tests/table/table_test_support.hpp"

#include "common/env.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lookup_test;

namespace {

std::string error_text(const std::function<void()> &f) { return table_test::message_of<VantrelError>(f); }

TableProperties with_locale() {
    TableProperties p;
    p.set_locale("en_US");
    return p;
}

std::vector<std::int64_t> ints(const RawColumn &c) {
    std::vector<std::int64_t> out;
    for (std::uint32_t r = 0; r < c.row_count(); ++r) out.push_back(c.get_integer(r).raw());
    return out;
}

std::vector<std::string> texts(const RawColumn &c) {
    std::vector<std::string> out;
    for (std::uint32_t r = 0; r < c.row_count(); ++r) {
        const StringValue v = c.get_string(r);
        out.push_back(v.is_null() ? "<null>" : v.raw());
    }
    return out;
}

constexpr std::int64_t NUL = IntegerValue::null_raw;

// ---------------------------------------------------------------------------------------------
// Rotate

// Id (int32), Q1 (int16), Q2 (int32), Note (string).
RawTable quarters() {
    return RawTable(with_locale(), {cells_column<std::int32_t>("Id", integer_type(4, true), {1, 2, 3}),
                                    cells_column<std::int16_t>("Q1", integer_type(2, true), {10, 20, -30}),
                                    cells_column<std::int32_t>("Q2", integer_type(4, true).with_nulls(), {11, INT32_MIN + 1, 31}),
                                    cells_column<std::uint8_t>("Note", ColumnType::string_column(1), {0, 1, 0},
                                                               strings_table({"x", "y"}))});
}

RotateTask quarter_task(bool script_order = true) {
    RotateTask task;
    task.dimension_column_name = Name("Quarter");
    task.value_column_names = {Name("Sales")};
    task.use_script_order = script_order;
    task.row_specs = {RotateRow{"Q2", {2}}, RotateRow{"Q1", {1}}};
    return task;
}

TEST(Rotate, RowOrderAndColumns) {
    Env env;
    const RawTable input = quarters();
    const RawTable out = rotate(Origin(), quarter_task(), input, env, WorkingSetContainer(3u));
    ASSERT_EQ(out.column_count(), 4u);
    EXPECT_EQ(out.column_name(0).text(), "Id");
    EXPECT_EQ(out.column_name(1).text(), "Note");
    EXPECT_EQ(out.column_name(2).text(), "Quarter");
    EXPECT_EQ(out.column_name(3).text(), "Sales");
    // Output row s x R + k: input row s with rotate row k.
    EXPECT_EQ(ints(out.column(0)), (std::vector<std::int64_t>{1, 1, 2, 2, 3, 3}));
    EXPECT_EQ(texts(out.column(1)), (std::vector<std::string>{"x", "x", "y", "y", "x", "x"}));
    EXPECT_EQ(texts(out.column(2)), (std::vector<std::string>{"Q2", "Q1", "Q2", "Q1", "Q2", "Q1"}));
    EXPECT_EQ(ints(out.column(3)), (std::vector<std::int64_t>{11, 10, NUL, 20, 31, -30}));
    // Filled as 8-byte integers, then narrowed to what the cells hold.
    EXPECT_EQ(out.column_type(3).width(), 1u);
    EXPECT_TRUE(out.column_type(3).is_signed());
    EXPECT_EQ(out.table_properties().locale(), "en_US");
    // Script order: Q2 sorts before Q1 in the dimension column's string table.
    EXPECT_EQ(std::string(out.column(2).string_table().get(0)), "Q2");
    const RawTable locale_order = rotate(Origin(), quarter_task(false), input, env, WorkingSetContainer(3u));
    EXPECT_EQ(std::string(locale_order.column(2).string_table().get(0)), "Q1");
}

TEST(Rotate, ScriptOrderWithRepeatedValues) {
    Env env;
    RotateTask task = quarter_task();
    task.row_specs = {RotateRow{"b", {1}}, RotateRow{"a", {2}}, RotateRow{"b", {2}}};
    const RawTable out = rotate(Origin(), task, quarters(), env, WorkingSetContainer(1u));
    EXPECT_EQ(texts(out.column(2)), (std::vector<std::string>{"b", "a", "b"}));
    EXPECT_EQ(std::string(out.column(2).string_table().get(0)), "b");
    EXPECT_EQ(std::string(out.column(2).string_table().get(1)), "a");
}

TEST(Rotate, WorkingSetsAndEmptySelections) {
    Env env;
    const RawTable input = quarters();
    const RawTable out = rotate(Origin(), quarter_task(), input, env, WorkingSetContainer(working_set({2, 0})));
    EXPECT_EQ(ints(out.column(0)), (std::vector<std::int64_t>{3, 3, 1, 1}));
    EXPECT_TRUE(out.column(1).properties().string_table_may_be_sparse());
    const RawTable none = rotate(Origin(), quarter_task(), input, env, WorkingSetContainer(working_set({})));
    EXPECT_EQ(none.column_count(), 4u);
    EXPECT_EQ(none.row_count(), 0u);
    EXPECT_TRUE(none.column(1).properties().string_table_may_be_sparse());
    const RawTable all = rotate(Origin(), quarter_task(), input, env, WorkingSetContainer(3u));
    EXPECT_FALSE(all.column(1).properties().string_table_may_be_sparse());
}

TEST(Rotate, AutoRows) {
    Env env;
    RotateTask task = quarter_task();
    task.row_specs = {RotateAutoRows{1, 2}};
    const RawTable out = rotate(Origin(), task, quarters(), env, WorkingSetContainer(1u));
    EXPECT_EQ(texts(out.column(2)), (std::vector<std::string>{"Q1", "Q2"}));
    EXPECT_EQ(ints(out.column(3)), (std::vector<std::int64_t>{10, 11}));
    task.row_specs = {RotateAutoRows{2, 1}};
    EXPECT_EQ(rotate(Origin(), task, quarters(), env, WorkingSetContainer(1u)).row_count(), 0u);
    task.value_column_names = {Name("A"), Name("B")};
    task.row_specs = {RotateAutoRows{1, 2}};
    EXPECT_EQ(table_test::internal_message([&] { rotate(Origin(), task, quarters(), env, WorkingSetContainer(1u)); }),
              "Assertion failed: _task.value_column_names.size() == 1");
}

TEST(Rotate, IncompatibleSources) {
    Env env;
    RotateTask task = quarter_task();
    task.row_specs = {RotateRow{"a", {1}}, RotateRow{"b", {3}}};
    const Origin origin("script.plov", 4, 2);
    const std::string message = error_text([&] { rotate(origin, task, quarters(), env, WorkingSetContainer(1u)); });
    EXPECT_EQ(message, "The column \"Note\" does not have a compatible type for the rotate.");
    try {
        rotate(origin, task, quarters(), env, WorkingSetContainer(1u));
    } catch (const VantrelError &e) {
        EXPECT_EQ(e.origin(), origin);
    }
}

TEST(Rotate, StringValueColumnsMergeTheirTables) {
    Env env;
    const RawTable input(with_locale(),
                         {cells_column<std::uint8_t>("A", ColumnType::string_column(1), {0, 1}, strings_table({"k", "z"})),
                          cells_column<std::uint16_t>("B", ColumnType::string_column(2).with_nulls(), {65535, 0},
                                                      strings_table({"b"}))});
    RotateTask task = quarter_task();
    task.row_specs = {RotateRow{"A", {0}}, RotateRow{"B", {1}}};
    const RawTable out = rotate(Origin(), task, input, env, WorkingSetContainer(2u));
    ASSERT_EQ(out.column_count(), 2u);
    EXPECT_EQ(texts(out.column(1)), (std::vector<std::string>{"k", "<null>", "z", "b"}));
    EXPECT_EQ(out.column(1).string_table().string_count(), 3u);
    EXPECT_TRUE(out.column(1).properties().string_table_may_be_sparse());
    EXPECT_EQ(out.column_type(1).width(), 1u);
    RawTable lexical(with_locale(), {input.column_copy(0), cells_column<std::uint8_t>("B", ColumnType::string_column(1), {0, 0},
                                                                                      strings_table({"b"}, StringOrdering::lexical))});
    EXPECT_EQ(error_text([&] { rotate(Origin(), task, lexical, env, WorkingSetContainer(2u)); }),
              "String tables in rotate disagree about string ordering");
}

TEST(Rotate, MoreRowsThanATableHoldsAreRefused) {
    // 65,536 rotate rows over 65,536 input rows: 2^32 rows, refused before anything is made.
    Env env;
    const RawTable input(with_locale(), {RawColumn(Name("v"), integer_type(1, true), 65536)});
    RotateTask task = quarter_task();
    task.row_specs.assign(65536, RotateRow{"x", {0}});
    EXPECT_EQ(error_text([&] { rotate(Origin(), task, input, env, WorkingSetContainer(65536u)); }),
              "The rotated table would have 4,294,967,296 rows, which is more than the maximum of 4,294,967,293 rows");
}

// ---------------------------------------------------------------------------------------------
// Expand

TEST(Expand, RowsPerValue) {
    const RawColumn start = cells_column<std::int8_t>("S", integer_type(1, true).with_nulls(), {3, 7, 9, -127, 1});
    const RawColumn end = cells_column<std::int32_t>("E", integer_type(4, true).with_unknowns(), {5, 7, 8, 4, INT32_MIN});
    const RawColumn carried = cells_column<std::uint8_t>("C", ColumnType::string_column(1), {0, 1, 2, 3, 4},
                                                         strings_table({"a", "b", "c", "d", "e"}));
    const auto [out, copies] = expand(Origin(), start, end, Name("V"), {&carried}, WorkingSetContainer(5u));
    EXPECT_EQ(out.name().text(), "V");
    EXPECT_EQ(out.type().width(), 4u);
    // 3..5 gives three rows, 7..7 one, 9..8 none; a null start or an unknown end drops the row.
    EXPECT_EQ(ints(out), (std::vector<std::int64_t>{3, 4, 5, 7}));
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(texts(copies[0]), (std::vector<std::string>{"a", "a", "a", "b"}));
    // A working set: its rows only, in its order.
    const auto [picked, picked_copies] = expand(Origin(), start, end, Name("V"), {&carried}, WorkingSetContainer(working_set({1, 0})));
    EXPECT_EQ(ints(picked), (std::vector<std::int64_t>{7, 3, 4, 5}));
    EXPECT_EQ(texts(picked_copies[0]), (std::vector<std::string>{"b", "a", "a", "a"}));
}

TEST(Expand, Refusals) {
    const RawColumn a = cells_column<std::int32_t>("A", integer_type(4, true), {1});
    const RawColumn d = cells_column<std::int32_t>("D", ColumnType::date_column(4, TypeSignedness::SIGNED), {1});
    const RawColumn t = cells_column<std::int64_t>("T", ColumnType::datetime_column(8, TypeSignedness::SIGNED), {1});
    const Origin origin("flow.dfg", 9, 1);
    EXPECT_EQ(error_text([&] { expand(origin, a, d, Name("V"), {}, WorkingSetContainer(1u)); }),
              "Cannot derive a consistent type for the output column.");
    EXPECT_EQ(error_text([&] { expand(origin, t, t, Name("V"), {}, WorkingSetContainer(1u)); }),
              "`expand` does not work for datetime columns.");
    const RawColumn s1 = cells_column<std::uint8_t>("S", ColumnType::string_column(1), {0}, strings_table({"a", "b"}));
    const RawColumn s2 = cells_column<std::uint8_t>("E", ColumnType::string_column(1), {1}, strings_table({"b", "a"}));
    EXPECT_EQ(error_text([&] { expand(origin, s1, s2, Name("V"), {}, WorkingSetContainer(1u)); }),
              "The start and end columns must have the same universe of strings.");
    const RawColumn s3 = cells_column<std::uint8_t>("E", ColumnType::string_column(1), {1}, strings_table({"a", "b"}));
    const auto [strings, none] = expand(origin, s1, s3, Name("V"), {}, WorkingSetContainer(1u));
    EXPECT_EQ(texts(strings), (std::vector<std::string>{"a", "b"}));
    // 0 .. 1,000,000,001 adds 1,000,000,001 rows: refused before anything is allocated.
    const RawColumn from = cells_column<std::int32_t>("S", integer_type(4, true), {0, 5});
    const RawColumn to = cells_column<std::int32_t>("E", integer_type(4, true), {1000000001, 5});
    EXPECT_EQ(error_text([&] { expand(origin, from, to, Name("V"), {}, WorkingSetContainer(2u)); }),
              "This `expand` would add 1000000001 rows. This is above the safety limit of one billion rows.");
    // The whole range of 8-byte values: the exact count, beyond 64-bit signed arithmetic.
    const RawColumn low = cells_column<std::int64_t>("S", integer_type(8, true), {INT64_MIN + 2});
    const RawColumn high = cells_column<std::int64_t>("E", integer_type(8, true), {INT64_MAX});
    EXPECT_EQ(error_text([&] { expand(origin, low, high, Name("V"), {}, WorkingSetContainer(1u)); }),
              "This `expand` would add 18446744073709551613 rows. This is above the safety limit of one billion rows.");
    const RawColumn to_limit = cells_column<std::int32_t>("E", integer_type(4, true), {1000000001, 6});
    EXPECT_EQ(error_text([&] { expand(origin, from, to_limit, Name("V"), {}, WorkingSetContainer(2u)); }),
              "This `expand` would add 1000000002 rows. This is above the safety limit of one billion rows.");
}

TEST(Expand, PeriodColumns) {
    auto calendar = std::make_shared<Table::Calendar::StandardYearMonthPeriodCalendar>();
    const ColumnType month(ColumnType::period_column(4, TypeSignedness::SIGNED).code(), calendar);
    const RawColumn start = cells_column<std::int32_t>("S", month, {10});
    const RawColumn end = cells_column<std::int32_t>("E", month, {13});
    const auto [out, copies] = expand(Origin(), start, end, Name("P"), {}, WorkingSetContainer(1u));
    EXPECT_EQ(out.type().code(), month.code());
    std::vector<std::int64_t> raw;
    for (std::uint32_t r = 0; r < out.row_count(); ++r) raw.push_back(_get_raw(out.type(), out.get_ptr(r)));
    EXPECT_EQ(raw, (std::vector<std::int64_t>{10, 11, 12, 13}));
}

// ---------------------------------------------------------------------------------------------
// Breaks

TEST(Breaks, FirstLastIndexLevel) {
    const std::vector<RawColumn> keys = {cells_column<std::uint8_t>("K", ColumnType::string_column(1), {0, 0, 1, 1, 1},
                                                                    strings_table({"a", "b"}))};
    const std::vector<RawColumn> out = breaks(keys, WorkingSetContainer(5u), Name("first"), Name("last"), Name("index"), Name("level"));
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(ints(out[0]), (std::vector<std::int64_t>{1, 0, 1, 0, 0}));
    EXPECT_EQ(ints(out[1]), (std::vector<std::int64_t>{0, 1, 0, 0, 1}));
    EXPECT_EQ(ints(out[2]), (std::vector<std::int64_t>{1, 2, 1, 2, 3}));
    EXPECT_EQ(ints(out[3]), (std::vector<std::int64_t>{0, 1, 0, 1, 1}));
    EXPECT_TRUE(out[0].type().is_boolean());
    EXPECT_FALSE(out[2].type().is_nullable());
    EXPECT_EQ(*out[2].properties().system().find(ColumnProperties::MAX_VALUE_PROPERTY), "3");
    EXPECT_EQ(*out[3].properties().system().find(ColumnProperties::MIN_VALUE_PROPERTY), "0");
    EXPECT_TRUE(breaks(keys, WorkingSetContainer(5u), std::nullopt, std::nullopt, std::nullopt, std::nullopt).empty());
    const std::vector<RawColumn> only_index = breaks(keys, WorkingSetContainer(5u), std::nullopt, std::nullopt, Name("i"), std::nullopt);
    ASSERT_EQ(only_index.size(), 1u);
    EXPECT_EQ(only_index[0].name().text(), "i");
}

TEST(Breaks, TwoColumnsAndWorkingSets) {
    const std::vector<RawColumn> keys = {cells_column<std::int16_t>("A", integer_type(2, true), {1, 1, 1, 2}),
                                         cells_column<std::int64_t>("B", integer_type(8, true), {5, 5, 6, 6})};
    const std::vector<RawColumn> out = breaks(keys, WorkingSetContainer(4u), Name("f"), std::nullopt, Name("i"), Name("l"));
    // Row 2 differs in the second column only: level 1, a new group.
    EXPECT_EQ(ints(out[0]), (std::vector<std::int64_t>{1, 0, 1, 1}));
    EXPECT_EQ(ints(out[1]), (std::vector<std::int64_t>{1, 2, 1, 1}));
    EXPECT_EQ(ints(out[2]), (std::vector<std::int64_t>{0, 2, 1, 0}));
    // In working-set order equal values apart form separate groups; rows outside: false, null.
    const std::vector<RawColumn> ws = breaks(keys, WorkingSetContainer(working_set({0, 3, 1})), Name("f"), Name("t"),
                                             Name("i"), Name("l"));
    EXPECT_EQ(ints(ws[0]), (std::vector<std::int64_t>{1, 1, 0, 1}));
    EXPECT_EQ(ints(ws[1]), (std::vector<std::int64_t>{1, 1, 0, 1}));
    EXPECT_EQ(ints(ws[2]), (std::vector<std::int64_t>{1, 1, NUL, 1}));
    EXPECT_EQ(ints(ws[3]), (std::vector<std::int64_t>{0, 0, NUL, 0}));
    EXPECT_TRUE(ws[2].type().is_nullable());
    const std::vector<RawColumn> none = breaks(keys, WorkingSetContainer(working_set({})), Name("f"), Name("t"), Name("i"), Name("l"));
    EXPECT_EQ(ints(none[0]), (std::vector<std::int64_t>{0, 0, 0, 0}));
    EXPECT_EQ(ints(none[1]), (std::vector<std::int64_t>{0, 0, 0, 0}));
    EXPECT_EQ(ints(none[2]), (std::vector<std::int64_t>{NUL, NUL, NUL, NUL}));
    EXPECT_EQ(ints(none[3]), (std::vector<std::int64_t>{NUL, NUL, NUL, NUL}));
    EXPECT_EQ(table_test::internal_message([] { breaks({}, WorkingSetContainer(0u), Name("f"), {}, {}, {}); }),
              "Assertion failed: !break_columns.empty()");
}

// ---------------------------------------------------------------------------------------------
// Break squashing

TEST(BreakSquash, MergesAgreeingGroups) {
    const RawColumn a = cells_column<std::uint8_t>("K", ColumnType::string_column(1), {0, 0, 0, 1, 1},
                                                   strings_table({"a", "b"}));
    const WorkingSetBreaks squashed = break_squash(WorkingSetContainer(5u), WorkingSetBreaks({0, 2, 3, 5}), {&a});
    EXPECT_EQ(squashed.data(), (std::vector<std::uint32_t>{0, 3, 5}));
    EXPECT_EQ(break_squash(WorkingSetContainer(5u), WorkingSetBreaks({0, 2, 3, 5}), {}).data(),
              (std::vector<std::uint32_t>{0, 5}));
    EXPECT_EQ(break_squash(WorkingSetContainer(0u), WorkingSetBreaks({0}), {&a}).data(), (std::vector<std::uint32_t>{0}));
    // Through a working set: positions 0 and 2 hold rows 4 and 1 (b and a): no merge.
    EXPECT_EQ(break_squash(WorkingSetContainer(working_set({4, 3, 1})), WorkingSetBreaks({0, 2, 3}), {&a}).data(),
              (std::vector<std::uint32_t>{0, 2, 3}));
    EXPECT_EQ(table_test::internal_message(
                  [&] { break_squash(WorkingSetContainer(5u), WorkingSetBreaks({0, 2, 4}), {&a}); }),
              "Assertion failed: _data.back() == working_set_size");
}

TEST(BreakSquash, DoublesAndWidths) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const RawColumn d = cells_column<double>("D", double_type(), {nan, nan, 0.0, -0.0});
    EXPECT_EQ(break_squash(WorkingSetContainer(4u), WorkingSetBreaks({0, 1, 2, 3, 4}), {&d}).data(),
              (std::vector<std::uint32_t>{0, 1, 2, 4}));
    const RawColumn narrow = cells_column<std::int8_t>("N", integer_type(1, true), {1, 1, 1});
    const RawColumn wide = cells_column<std::int64_t>("W", integer_type(8, true), {7, 7, 1LL << 40});
    EXPECT_EQ(break_squash(WorkingSetContainer(3u), WorkingSetBreaks({0, 1, 2, 3}), {&narrow, &wide}).data(),
              (std::vector<std::uint32_t>{0, 2, 3}));
    const auto equal = row_equality({&narrow, &wide});
    EXPECT_TRUE(equal(0, 1));
    EXPECT_FALSE(equal(1, 2));
    EXPECT_TRUE(row_equality({})(0, 2));
    EXPECT_FALSE(row_equality({&d})(0, 1));
    EXPECT_TRUE(row_equality({&d})(2, 3));
}

} // namespace
