// Range and value filters: accepted types, bound encoding, the range rule with open and unknown
// bounds, the row-count form, and the value filter's four modes.
#include "table/range_filters.hpp"

#include "tests/table/lookup_test_support.hpp"
#include "tests/table/table_test_support.hpp"

#include "common/env.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace lookup_test;
using table_test::internal_message;
using table_test::message_of;
using table_test::timer_names;

namespace {

constexpr std::int32_t NULL32 = std::numeric_limits<std::int32_t>::min() + 1;
constexpr std::int32_t UNKNOWN32 = std::numeric_limits<std::int32_t>::min();

std::vector<std::uint32_t> rows_of(const WorkingSetContainer &c) {
    std::vector<std::uint32_t> rows;
    for (std::uint32_t i = 0; i < c.row_count(); ++i) rows.push_back(c.row(i));
    return rows;
}

IntegerValue v(std::int64_t x) { return IntegerValue::from_value(x); }

TEST(RangeFilter, OnlyIntegralTypes) {
    const Env env;
    const WorkingSetContainer all(1);
    const std::pair<ColumnType, const char *> refused[] = {
        {ColumnType::string_column(4), "Bad integral filter_range type: string"},
        {double_type(), "Bad integral filter_range type: double"},
        {ColumnType(TypeInterpretation::BOOLEAN, TypeWidth::ONE_BYTE, TypeSignedness::UNSIGNED), "Bad integral filter_range type: boolean"},
    };
    for (const auto &[type, message] : refused) {
        RawColumn one(Name("c"), type, 1);
        std::memset(one.writable_head(), 0, type.width());
        EXPECT_EQ(internal_message([&] { filter_range(one, all, v(0), v(1), env); }), message);
    }
}

TEST(RangeFilter, BoundCellEncoding) {
    const ColumnType u8 = integer_type(1, false), i32 = integer_type(4, true), i64 = integer_type(8, true);
    unsigned char byte = 0;
    EXPECT_EQ(internal_message([&] { make_int_range_column<unsigned char>(u8, v(254), &byte, Name("LHS")); }), "OUT OF RANGE -- max!");
    EXPECT_EQ(internal_message([&] { make_int_range_column<unsigned char>(u8, v(-1), &byte, Name("LHS")); }), "OUT OF RANGE -- min!");
    const RawColumn top = make_int_range_column<unsigned char>(u8, v(253), &byte, Name("LHS"));
    EXPECT_EQ(byte, 253);
    EXPECT_EQ(top.head(), &byte);
    EXPECT_EQ(top.row_count(), 1u);
    EXPECT_EQ(top.name().text(), "LHS");
    EXPECT_EQ(top.head_ownership(), HeadOwnership::KEEP_HEAD);
    make_int_range_column<unsigned char>(u8, IntegerValue::null(), &byte, Name("LHS"));
    EXPECT_EQ(byte, 255);
    make_int_range_column<unsigned char>(u8, IntegerValue::unknown(), &byte, Name("LHS"));
    EXPECT_EQ(byte, 254);
    int word = 0;
    EXPECT_EQ(internal_message([&] { make_int_range_column<int>(i32, v(2147483648), &word, Name("RHS")); }), "OUT OF RANGE -- max!");
    EXPECT_EQ(internal_message([&] { make_int_range_column<int>(i32, v(-2147483647), &word, Name("RHS")); }), "OUT OF RANGE -- min!");
    make_int_range_column<int>(i32, v(-2147483646), &word, Name("RHS"));
    EXPECT_EQ(word, -2147483646);
    make_int_range_column<int>(i32, IntegerValue::null(), &word, Name("RHS"));
    EXPECT_EQ(word, NULL32);
    std::int64_t wide = 0;
    make_int_range_column<std::int64_t>(i64, IntegerValue::unknown(), &wide, Name("RHS"));
    EXPECT_EQ(wide, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(internal_message([&] { make_int_range_column<int>(i64, v(1), &word, Name("RHS")); }),
              "Assertion failed: t.width() == sizeof(T)");
    EXPECT_EQ(internal_message([&] { make_int_range_column<int>(integer_type(4, false), v(1), &word, Name("RHS")); }),
              "Assertion failed: t.is_signed() == std::is_signed<T>::value");
}

TEST(RangeFilter, KeepsRowsBetweenTheBounds) {
    const Env env;
    // Rows: 1, 3, null, 5, unknown, 7, 3, -2
    const RawColumn column = cells_column<std::int16_t>(
        "c", integer_type(2, false).as_signed().with_nulls().with_unknowns(),
        {1, 3, std::int16_t(0x8001), 5, std::int16_t(0x8000), 7, 3, -2});
    const WorkingSetContainer all(8);
    struct Case {
        const char *what;
        IntegerValue low, high;
        std::vector<std::uint32_t> rows;
    };
    const Case cases[] = {
        {"3 to 5", v(3), v(5), {1, 3, 6}},
        {"equal bounds", v(3), v(3), {1, 6}},
        {"null low", IntegerValue::null(), v(3), {0, 1, 6, 7}},
        {"null high", v(5), IntegerValue::null(), {3, 5}},
        {"both null", IntegerValue::null(), IntegerValue::null(), {0, 1, 3, 5, 6, 7}},
        {"unknown low", IntegerValue::unknown(), v(9), {}},
        {"unknown high", v(0), IntegerValue::unknown(), {}},
        {"low above high", v(5), v(3), {}},
    };
    for (const Case &c : cases) {
        const WorkingSetContainer kept = filter_range(column, all, c.low, c.high, env);
        EXPECT_EQ(kept.index(), 3u) << c.what;
        EXPECT_EQ(rows_of(kept), c.rows) << c.what;
    }
    // A range that cannot hold a value runs no lookup.
    for (auto [low, high] : {std::pair(v(5), v(3)), std::pair(IntegerValue::unknown(), v(3))}) {
        const std::vector<std::string> names = timer_names([&] { filter_range(column, all, low, high, env); });
        EXPECT_EQ(std::count(names.begin(), names.end(), "Perform lookup."), 0);
    }
    const std::vector<std::string> names = timer_names([&] { filter_range(column, all, v(3), v(5), env); });
    EXPECT_EQ(std::count(names.begin(), names.end(), "Perform lookup."), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Extracted workingset from lookup output"), 1);
}

TEST(RangeFilter, RowCountFormOnlyWhenEveryRowIsKept) {
    const Env env;
    const RawColumn column = cells_column<std::int32_t>("c", integer_type(4, true), {4, 5, 6});
    const WorkingSetContainer everything = filter_range(column, WorkingSetContainer(3), v(0), v(9), env);
    EXPECT_EQ(everything.index(), 1u);
    EXPECT_EQ(everything.row_count(), 3u);
    // A smaller selection whose rows are all kept is still a working set.
    const WorkingSetContainer some(working_set({2, 0}));
    const WorkingSetContainer kept = filter_range(column, some, v(0), v(9), env);
    EXPECT_EQ(kept.index(), 3u);
    EXPECT_EQ(rows_of(kept), (std::vector<std::uint32_t>{0, 2}));
    // A bare count below the column's rows selects the first rows.
    EXPECT_EQ(rows_of(filter_range(column, WorkingSetContainer(2), v(5), v(9), env)), (std::vector<std::uint32_t>{1}));
    // No rows at all: the row-count form of 0.
    const RawColumn none = cells_column<std::int32_t>("c", integer_type(4, true), {});
    EXPECT_EQ(filter_range(none, WorkingSetContainer(0), v(0), v(1), env).index(), 1u);
}

TEST(RangeFilter, DatesAndFixed100InTheirEncoding) {
    const Env env;
    const RawColumn days = cells_column<std::int16_t>("d", ColumnType::date_column(2, TypeSignedness::SIGNED), {100, 200, 300});
    EXPECT_EQ(rows_of(filter_range(days, WorkingSetContainer(3), v(150), v(300), env)), (std::vector<std::uint32_t>{1, 2}));
    const ColumnType money(TypeInterpretation::FIXED100, TypeWidth::FOUR_BYTES, TypeSignedness::SIGNED);
    const RawColumn cents = cells_column<std::int32_t>("m", money, {150, 250, 999});
    EXPECT_EQ(rows_of(filter_range(cents, WorkingSetContainer(3), v(200), v(250), env)), (std::vector<std::uint32_t>{1}));
}

TEST(ValueFilter, ZerosColumnName) {
    EXPECT_EQ(Vantrel::Table::detail::zeros_column_name(Name("ZEROS")).text(), "_ZEROS");
    EXPECT_EQ(Vantrel::Table::detail::zeros_column_name(Name("zeros")).text(), "_ZEROS");
    EXPECT_EQ(Vantrel::Table::detail::zeros_column_name(Name("zero")).text(), "ZEROS");
}

TEST(ValueFilter, NegateAndKeepErrors) {
    const Env env;
    const ColumnType t = integer_type(4, true).with_nulls().with_unknowns();
    // Rows: 1, 2, 3, unknown, null, 2 against the values 2, null, 9.
    const RawColumn column = cells_column<std::int32_t>("c", t, {1, 2, 3, UNKNOWN32, NULL32, 2});
    const RawColumn values = cells_column<std::int32_t>("zeros", t, {2, NULL32, 9});
    const WorkingSetContainer all(6), all_values(3);
    struct Case {
        bool negate, keep_errors;
        std::vector<std::uint32_t> rows, rows_of_selection;
    };
    // The selection 5, 3, 0, 1: kept rows ascend, or (negated) follow the selection's order.
    const Case cases[] = {
        {false, false, {1, 4, 5}, {1, 5}},
        {false, true, {1, 3, 4, 5}, {1, 3, 5}},
        {true, false, {0, 2}, {0}},
        {true, true, {0, 2, 3}, {3, 0}},
    };
    const WorkingSetContainer selection(working_set({5, 3, 0, 1}));
    for (const Case &c : cases) {
        auto filter = [&](const WorkingSetContainer &rows) {
            return c.negate ? filter_out_by_value_column(values, all_values, c.keep_errors, column, rows, "en_US", &env)
                            : filter_by_value_column(column, rows, values, all_values, c.keep_errors, "en_US", &env);
        };
        EXPECT_EQ(rows_of(filter(all)), c.rows) << c.negate << c.keep_errors;
        EXPECT_EQ(rows_of(filter(selection)), c.rows_of_selection) << c.negate << c.keep_errors;
    }
    // Only the selected value rows count; every row kept gives the row-count form.
    const WorkingSetContainer nine(working_set({2}));
    EXPECT_EQ(rows_of(filter_out_by_value_column(values, nine, false, column, all, "en_US", nullptr)),
              (std::vector<std::uint32_t>{0, 1, 2, 4, 5}));
    const RawColumn twos = cells_column<std::int32_t>("c", t, {2, 2});
    const WorkingSetContainer both = filter_by_value_column(twos, WorkingSetContainer(2), values, all_values, false, "en_US", &env);
    EXPECT_EQ(both.index(), 1u);
    const std::vector<std::string> names = timer_names(
        [&] { filter_by_value_column(column, all, values, all_values, false, "en_US", &env); });
    EXPECT_NE(std::find(names.begin(), names.end(), "Filtered based on value column from 6 to 3 rows"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Initialized zeros vector of size 3"), names.end());
}

TEST(ValueFilter, StringsAcrossStringTables) {
    const Env env;
    const RawColumn column = cells_column<std::uint8_t>("c", ColumnType::string_column(1), {0, 1, 2, 1},
                                                        strings_table({"apple", "fig", "pear"}));
    const RawColumn values = cells_column<std::uint32_t>("v", ColumnType::string_column(4), {1, 0},
                                                         strings_table({"fig", "kiwi"}));
    EXPECT_EQ(rows_of(filter_by_value_column(column, WorkingSetContainer(4), values, WorkingSetContainer(2), false, "en_US", &env)),
              (std::vector<std::uint32_t>{1, 3}));
    // Keys the lookup refuses stay refused here.
    const RawColumn doubles = cells_column<double>("d", double_type(), {1.0});
    EXPECT_EQ(message_of<VantrelError>([&] {
                  filter_by_value_column(doubles, WorkingSetContainer(1), doubles, WorkingSetContainer(1), false, "en_US", &env);
              }),
              "Exact lookup key column \"d\" cannot be a double column");
}

} // namespace
