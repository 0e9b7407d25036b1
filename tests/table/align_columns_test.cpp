// Column alignment: the common type narrowed to the values the columns hold, integer cells
// re-encoded with their null and unknown codes, string columns moved onto one merged table at the
// narrowest index width, and the messages of sets that cannot be aligned.
#include "table/align_columns.hpp"

#include "table/calendar/offset_calendars.hpp"
#include "table/calendar/standard_calendars.hpp"
#include "table/key_cells.hpp"

#include "tests/table/lookup_test_support.hpp"
#include "tests/table/table_test_support.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace lookup_test;

namespace {

constexpr std::int64_t NO_LOWEST = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t NO_HIGHEST = std::numeric_limits<std::int64_t>::min() + 2;

ColumnType date_type(unsigned width) {
    return ColumnType(TypeInterpretation::DATE, ColumnType::convert_width(static_cast<std::uint8_t>(width)),
                      TypeSignedness::SIGNED);
}

std::string error_text(const std::function<void()> &f) { return table_test::message_of<VantrelError>(f); }

// ---------------------------------------------------------------------------------------------
// Common type narrowing

TEST(CommonTypeNarrowing, Cases) {
    struct Case {
        std::vector<ColumnType> types;
        std::int64_t lowest, highest;
        ColumnType expected;
    };
    const auto i8 = integer_type(1, true), i16 = integer_type(2, true), i32 = integer_type(4, true),
               i64 = integer_type(8, true), u8 = integer_type(1, false), u16 = integer_type(2, false),
               u32 = integer_type(4, false);
    const Case cases[] = {
        {{i32, i32}, 0, 10, i32},
        {{i16, u8}, 0, 200, u8},
        {{i16, u8}, -5, 200, i16},
        {{i16, i32}, -127, 100, i16},
        {{i16, i32}, -126, 100, i8},
        {{u8, u16}, 0, 254, u16},
        {{u8, u16}, 0, 65532, u16},
        {{u8, u16}, 0, 65533, u32},
        {{u16, u32}, 0, 4294967293, u32},
        {{i64, i32}, 0, 100, i8},
        {{date_type(4), date_type(2)}, 0, 100, date_type(1)},
        {{date_type(4), date_type(2)}, 0, 30000, date_type(2)},
        {{i16, u8}, NO_LOWEST, NO_HIGHEST, u8},
        {{i32.with_nulls(), i8.with_unknowns()}, NO_LOWEST, NO_HIGHEST, u8.with_nulls().with_unknowns()},
        {{i16, u8}, -3, NO_HIGHEST, i8},
    };
    for (const Case &c : cases) {
        const std::optional<ColumnType> got = accommodating_type_for_range(c.types, c.lowest, c.highest);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->describe(), c.expected.describe()) << c.types[0].describe() << " + " << c.types[1].describe()
                                                          << " over " << c.lowest << " .. " << c.highest;
    }
    EXPECT_FALSE(accommodating_type_for_range({i32, double_type()}, 0, 1));
}

TEST(CommonTypeNarrowing, EqualCodesKeepTheFirstCalendar) {
    auto a = std::make_shared<Table::Calendar::OffsetYearMonthPeriodCalendar>(4);
    auto b = std::make_shared<Table::Calendar::StandardYearMonthPeriodCalendar>();
    const std::uint16_t code = ColumnType::period_column(4, TypeSignedness::SIGNED).code();
    const std::optional<ColumnType> got = accommodating_type_for_range({ColumnType(code, a), ColumnType(code, b)}, 0, 5);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->period_calendar().get(), a.get());
    EXPECT_EQ(got->width(), 4u);
}

// ---------------------------------------------------------------------------------------------
// Integer alignment

template <class Cell>
std::vector<std::int64_t> raw_cells(const RawColumn &c) {
    std::vector<std::int64_t> out;
    for (std::uint32_t r = 0; r < c.row_count(); ++r) out.push_back(static_cast<std::int64_t>(load_cell<Cell>(c.head(), r)));
    return out;
}

TEST(AlignColumns, NarrowsBothColumnsToTheValues) {
    // -5 .. 40 (int8) with 0 .. 100 (int32): both int8; the int32 null becomes -127.
    RawColumn a = cells_column<std::int8_t>("A", integer_type(1, true).with_nulls(), {-5, 40, -127});
    RawColumn b = cells_column<std::int32_t>("A", integer_type(4, true).with_nulls(), {0, 100, INT32_MIN + 1});
    b.properties().set_label("kept");
    align_columns(nullptr, {{&a, nullptr}, {&b, nullptr}}, "en_US");
    EXPECT_EQ(a.type().code(), integer_type(1, true).with_nulls().code());
    EXPECT_EQ(b.type().code(), integer_type(1, true).with_nulls().code());
    EXPECT_EQ(raw_cells<std::int8_t>(a), (std::vector<std::int64_t>{-5, 40, -127}));
    EXPECT_EQ(raw_cells<std::int8_t>(b), (std::vector<std::int64_t>{0, 100, -127}));
    EXPECT_EQ(*b.properties().system().find(ColumnProperties::LABEL_PROPERTY), "kept");

    // 0 .. 200 in int8 and int32: unsigned one byte; -127 -> 255 (null), -128 -> 254 (unknown).
    RawColumn c = cells_column<std::int8_t>("B", integer_type(1, true).with_nulls().with_unknowns(), {0, -127, -128});
    RawColumn d = cells_column<std::int32_t>("B", integer_type(4, true), {200, 7});
    align_columns(nullptr, {{&c, nullptr}, {&d, nullptr}}, "en_US");
    const ColumnType u8 = integer_type(1, false).with_nulls().with_unknowns();
    EXPECT_EQ(c.type().code(), u8.code());
    EXPECT_EQ(d.type().code(), u8.code());
    EXPECT_EQ(raw_cells<std::uint8_t>(c), (std::vector<std::int64_t>{0, 255, 254}));
    EXPECT_EQ(raw_cells<std::uint8_t>(d), (std::vector<std::int64_t>{200, 7}));
}

TEST(AlignColumns, UnsignedWidthsFromTheMaximum) {
    const std::pair<std::uint32_t, unsigned> cases[] = {{253, 1}, {254, 2}, {65532, 2}, {65533, 4}, {4294967292u, 4}};
    for (const auto &[max, width] : cases) {
        RawColumn a = cells_column<std::uint32_t>("A", integer_type(4, false), {0, max});
        RawColumn b = cells_column<std::uint8_t>("A", integer_type(1, false), {3});
        align_columns(nullptr, {{&a, nullptr}, {&b, nullptr}}, "en_US");
        EXPECT_EQ(a.type().width(), width) << max;
        EXPECT_EQ(b.type().width(), width) << max;
        EXPECT_EQ(a.get_integer(1).raw(), static_cast<std::int64_t>(max));
        EXPECT_EQ(b.get_integer(0).raw(), 3);
    }
}

TEST(AlignColumns, EqualCodesAndSingleColumnsStayAsTheyAre) {
    RawColumn a = cells_column<std::int32_t>("A", integer_type(4, true), {1, 2});
    RawColumn b = cells_column<std::int32_t>("A", integer_type(4, true), {3});
    const void *head = a.head();
    align_columns(nullptr, {{&a, nullptr}, {&b, nullptr}}, "en_US");
    EXPECT_EQ(a.head(), head);
    EXPECT_EQ(a.type().width(), 4u);
    RawColumn c = cells_column<std::int16_t>("C", integer_type(2, true), {1});
    align_columns(nullptr, {{&c, nullptr}}, "en_US");
    align_columns(nullptr, {}, "en_US");
    EXPECT_EQ(c.type().width(), 2u);
}

TEST(AlignColumns, RowsOutsideTheWorkingSetKeepTheirValues) {
    // The working set lists rows 0 and 1 (values 1 and 2), but row 2 holds 1000: every row is
    // re-encoded, so the common type must hold 1000 too.
    RawColumn a = cells_column<std::int16_t>("A", integer_type(2, true), {1, 2, 1000});
    RawColumn b = cells_column<std::int32_t>("A", integer_type(4, true), {5});
    const WorkingSet ws = working_set({0, 1});
    align_columns(nullptr, {{&a, &ws}, {&b, nullptr}}, "en_US");
    EXPECT_EQ(a.type().width(), 2u);
    EXPECT_EQ(a.get_integer(2).raw(), 1000);
    EXPECT_EQ(b.get_integer(0).raw(), 5);
}

TEST(AlignColumns, FlagsAndDoubles) {
    RawColumn a = cells_column<double>("D", double_type(), {1.5});
    RawColumn b = cells_column<double>("D", double_type().with_nulls(), {2.5});
    align_columns(nullptr, {{&a, nullptr}, {&b, nullptr}}, "en_US");
    EXPECT_TRUE(a.type().is_nullable());
    EXPECT_EQ(a.get_double(0).raw(), 1.5);
}

TEST(AlignColumns, NoCommonType) {
    RawColumn a = cells_column<std::int32_t>("Amount", integer_type(4, true), {1});
    RawColumn b = cells_column<double>("Amount", double_type(), {1.0});
    RawColumn c = cells_column<std::int8_t>("Amount", integer_type(1, true), {1});
    RawColumn d = cells_column<std::uint8_t>("Amount", ColumnType::string_column(1), {0}, strings_table({"x"}));
    EXPECT_EQ(error_text([&] { align_columns(nullptr, {{&a, nullptr}, {&b, nullptr}, {&c, nullptr}, {&d, nullptr}}, "en_US"); }),
              "Column \"Amount\" does not have the same type in all inputs. Column \"Amount\" has type integer in the "
              "first input but has type double in input 2, type string in input 4.");
    EXPECT_EQ(a.type().width(), 4u);
    EXPECT_EQ(c.type().width(), 1u);
    // Periods of two calendars (and two widths): no interpretation differs, and the text ends with
    // one full stop.
    RawColumn p = cells_column<std::int32_t>(
        "P", ColumnType(ColumnType::period_column(4, TypeSignedness::SIGNED).code(),
                        std::make_shared<Table::Calendar::OffsetYearMonthPeriodCalendar>(4)), {1});
    RawColumn q = cells_column<std::int16_t>(
        "P", ColumnType(ColumnType::period_column(2, TypeSignedness::SIGNED).code(),
                        std::make_shared<Table::Calendar::StandardYearQuarterPeriodCalendar>()), {1});
    EXPECT_EQ(error_text([&] { align_columns(nullptr, {{&p, nullptr}, {&q, nullptr}}, "en_US"); }),
              "Column \"P\" does not have the same type in all inputs.");
}

// ---------------------------------------------------------------------------------------------
// String alignment

std::vector<std::string> texts(const RawColumn &c) {
    std::vector<std::string> out;
    for (std::uint32_t r = 0; r < c.row_count(); ++r) {
        const StringValue v = c.get_string(r);
        out.push_back(v.is_null() ? "<null>" : v.is_unknown() ? "<unknown>" : v.raw());
    }
    return out;
}

std::vector<std::string> numbered(const std::string &prefix, std::uint32_t n) {
    std::vector<std::string> out;
    for (std::uint32_t i = 0; i < n; ++i) {
        std::string digits = std::to_string(i);
        out.push_back(prefix + std::string(6 - digits.size(), '0') + digits);
    }
    return out;
}

TEST(AlignStrings, MergedTableAndIndexWidth) {
    // 126 + 126 strings merge to 252 (1-byte cells), 126 + 127 to 253 (2 bytes), 32,766 +
    // 32,767 to 65,533 (4 bytes).
    const std::tuple<std::uint32_t, std::uint32_t, unsigned> cases[] = {{126, 126, 1}, {126, 127, 2}, {32766, 32767, 4}};
    for (const auto &[na, nb, width] : cases) {
        SCOPED_TRACE(na + nb);
        RawColumn a = cells_column<std::uint16_t>("S", ColumnType::string_column(2).with_nulls(), {0, 65535, 1},
                                                  strings_table(numbered("a", na)));
        RawColumn b = cells_column<std::uint8_t>("S", ColumnType::string_column(1).with_unknowns(), {1, 254},
                                                 strings_table(numbered("b", nb)));
        Env env;
        align_columns(&env, {{&a, nullptr}, {&b, nullptr}}, "en_US");
        EXPECT_EQ(a.type().width(), width);
        EXPECT_EQ(b.type().width(), width);
        EXPECT_TRUE(a.string_table().shares_data_with(b.string_table()));
        EXPECT_EQ(a.string_table().string_count(), na + nb);
        EXPECT_TRUE(a.type().is_nullable() && a.type().is_unknowable());
        EXPECT_EQ(texts(a), (std::vector<std::string>{"a000000", "<null>", "a000001"}));
        EXPECT_EQ(texts(b), (std::vector<std::string>{"b000001", "<unknown>"}));
        EXPECT_EQ(*a.properties().system().find(ColumnProperties::MIN_VALUE_PROPERTY), "0");
        EXPECT_EQ(*b.properties().system().find(ColumnProperties::MAX_VALUE_PROPERTY), std::to_string(na + nb - 1));
    }
}

TEST(AlignStrings, NullAndUnknownCodesWiden) {
    RawColumn a = cells_column<std::uint8_t>("S", ColumnType::string_column(1).with_nulls().with_unknowns(), {255, 254, 0},
                                             strings_table(numbered("a", 200)));
    RawColumn b = cells_column<std::uint8_t>("S", ColumnType::string_column(1), {0}, strings_table(numbered("b", 200)));
    align_columns(nullptr, {{&a, nullptr}, {&b, nullptr}}, "en_US");
    ASSERT_EQ(a.type().width(), 2u);
    EXPECT_EQ(load_cell<std::uint16_t>(a.head(), 0), 65535);
    EXPECT_EQ(load_cell<std::uint16_t>(a.head(), 1), 65534);
    EXPECT_EQ(load_cell<std::uint16_t>(b.head(), 0), 200);
}

TEST(AlignStrings, IdenticalTablesOnlyNarrow) {
    RawColumn a = cells_column<std::uint8_t>("S", ColumnType::string_column(1), {1, 0}, strings_table({"x", "y"}));
    RawColumn b = cells_column<std::uint16_t>("S", ColumnType::string_column(2).with_nulls(), {0, 65535},
                                              strings_table({"x", "y"}));
    b.properties().set_label("gone");
    const StringTable before = b.string_table();
    align_columns(nullptr, {{&a, nullptr}, {&b, nullptr}}, "en_US");
    EXPECT_EQ(b.type().width(), 1u);
    EXPECT_TRUE(b.string_table().shares_data_with(before));
    EXPECT_FALSE(b.properties().system().has(ColumnProperties::LABEL_PROPERTY));
    EXPECT_EQ(texts(b), (std::vector<std::string>{"x", "<null>"}));
    EXPECT_EQ(texts(a), (std::vector<std::string>{"y", "x"}));
}

TEST(AlignStrings, Messages) {
    RawColumn a = cells_column<std::uint8_t>("City", ColumnType::string_column(1), {0},
                                             strings_table({"x"}, StringOrdering::natural));
    RawColumn b = cells_column<std::uint8_t>("city", ColumnType::string_column(1), {0},
                                             strings_table({"y"}, StringOrdering::lexical));
    EXPECT_EQ(error_text([&] { align_columns(nullptr, {{&a, nullptr}, {&b, nullptr}}, "en_US"); }),
              "Column parts for \"City\" disagree about natural string ordering.");
    // Columns A, B, A, one with an alternate sort: the merge refuses, naming the two columns.
    const std::vector<std::string> keys = {"1"};
    RawColumn c = cells_column<std::uint8_t>("A", ColumnType::string_column(1), {0},
                                             strings_table({"x"}, StringOrdering::lexical, "en_US", &keys));
    RawColumn d = cells_column<std::uint8_t>("B", ColumnType::string_column(1), {0}, strings_table({"y"}, StringOrdering::lexical));
    RawColumn e = cells_column<std::uint8_t>("a", ColumnType::string_column(1), {0}, strings_table({"z"}, StringOrdering::lexical));
    EXPECT_EQ(error_text([&] { align_columns(nullptr, {{&c, nullptr}, {&d, nullptr}, {&e, nullptr}}, "en_US"); }),
              "Error merging columns \"A\" and \"B\": Cannot merge string tables because the first part has an "
              "alternate sort and part 2 does not");
    RawColumn f = cells_column<std::uint8_t>("A", ColumnType::string_column(1), {0}, strings_table({"y"}, StringOrdering::lexical));
    EXPECT_EQ(error_text([&] { align_columns(nullptr, {{&c, nullptr}, {&f, nullptr}}, "en_US"); }),
              "Error merging column \"A\": Cannot merge string tables because the first part has an alternate sort "
              "and part 2 does not");
}

TEST(AlignStrings, LexicalAndCaseInsensitiveMergeLexically) {
    RawColumn a = cells_column<std::uint8_t>("S", ColumnType::string_column(1), {0},
                                             strings_table({"b"}, StringOrdering::case_insensitive));
    RawColumn b = cells_column<std::uint8_t>("S", ColumnType::string_column(1), {0}, strings_table({"a"}, StringOrdering::lexical));
    align_columns(nullptr, {{&a, nullptr}, {&b, nullptr}}, "en_US");
    EXPECT_EQ(a.string_table().ordering(), StringOrdering::lexical);
    EXPECT_EQ(texts(a), (std::vector<std::string>{"b"}));
    EXPECT_EQ(load_cell<std::uint8_t>(a.head(), 0), 1);
}

} // namespace
