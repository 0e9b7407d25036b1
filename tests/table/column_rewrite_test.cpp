// Rewriting integer columns into other widths and signedness, and narrowing.
#include "table/column_rewrite.hpp"

#include "tests/table/table_test_support.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace Vantrel;
using namespace Vantrel::Table;

namespace {

ColumnType integer(unsigned width, bool is_signed) {
    return ColumnType(TypeInterpretation::INTEGER, ColumnType::convert_width(static_cast<std::uint8_t>(width)),
                      is_signed ? TypeSignedness::SIGNED : TypeSignedness::UNSIGNED)
        .with_nulls()
        .with_unknowns();
}

// A column of the type whose cells hold the raw values (cut to the width).
RawColumn column_of(const ColumnType &type, const std::vector<std::int64_t> &values) {
    RawColumn column(Name("c"), type, static_cast<std::uint32_t>(values.size()));
    auto *head = static_cast<std::byte *>(column.writable_head());
    for (std::size_t r = 0; r < values.size(); ++r) std::memcpy(head + r * type.width(), &values[r], type.width());
    return column;
}

// Cell r as an unsigned raw value of the column's width.
std::uint64_t raw_cell(const RawColumn &column, std::uint32_t r) {
    std::uint64_t v = 0;
    std::memcpy(&v, column.get_ptr(r), column.width());
    return v;
}

const std::pair<unsigned, bool> ENCODINGS[] = {{1, true}, {2, true}, {4, true}, {8, true}, {1, false}, {2, false}, {4, false}};

} // namespace

TEST(RewriteColumn, EveryPairCarriesSentinelsAndValues) {
    for (const auto &[from_width, from_signed] : ENCODINGS) {
        for (const auto &[to_width, to_signed] : ENCODINGS) {
            const ColumnType from = integer(from_width, from_signed), to = integer(to_width, to_signed);
            SCOPED_TRACE(from.describe() + " -> " + to.describe());
            RawColumn source(Name("c"), from, 4);
            _column_set_null(from, source.get_writable_ptr(0));
            _column_set_error(from, source.get_writable_ptr(1));
            const std::int64_t values[2] = {0, 100};
            std::memcpy(source.get_writable_ptr(2), &values[0], from.width());
            std::memcpy(source.get_writable_ptr(3), &values[1], from.width());
            const RawColumn target = rewrite_column(source, to);
            EXPECT_TRUE(target.is_null(0));
            EXPECT_TRUE(target.is_error(1));
            EXPECT_EQ(target.get_integer(2).raw(), 0);
            EXPECT_EQ(target.get_integer(3).raw(), 100);
        }
    }
}

TEST(RewriteColumn, Examples) {
    const RawColumn s1 = column_of(integer(1, true), {0x81, -5});
    EXPECT_EQ(raw_cell(rewrite_column(s1, integer(2, false)), 0), 0xFFFFu);
    EXPECT_EQ(raw_cell(rewrite_column(s1, integer(8, true)), 0), 0x8000000000000001u);
    EXPECT_EQ(raw_cell(rewrite_column(s1, integer(2, false)), 1), 0xFFFBu);
    EXPECT_EQ(raw_cell(rewrite_column(column_of(integer(2, false), {0xFFFE}), integer(1, true)), 0), 0x80u);
    EXPECT_EQ(raw_cell(rewrite_column(column_of(integer(1, false), {0xFE}), integer(4, true)), 0), 0x80000000u);
    // A value that does not fit keeps the low bytes.
    EXPECT_EQ(raw_cell(rewrite_column(column_of(integer(4, true), {0x12345}), integer(1, false)), 0), 0x45u);
    // The same encoding is a plain copy.
    EXPECT_EQ(raw_cell(rewrite_column(column_of(integer(2, true), {-7}), integer(2, true)), 0), 0xFFF9u);
}

TEST(RewriteColumn, RulesAndWhatTheNewColumnKeeps) {
    const ColumnType dbl(TypeInterpretation::DOUBLE, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED);
    RawColumn doubles(Name("d"), dbl, 1);
    EXPECT_EQ(table_test::internal_message([&] { rewrite_column(doubles, integer(4, true)); }),
              "Assertion failed: !rc.type().is_double() && !new_rc.type().is_double()");
    RawColumn borrowed(Name("b"), integer(4, true), 1, static_cast<const void *>(doubles.head()),
                       HeadOwnership::KEEP_HEAD);
    EXPECT_NE(table_test::internal_message([&] { do_rewrite_column(column_of(integer(4, true), {1}), borrowed); }),
              "");

    RawColumn fruit = make_column(Name("fruit"), {"b", "a"}, "en_US");
    fruit.properties().set_label("Fruit");
    const RawColumn narrow = rewrite_column(fruit, ColumnType::string_column(1));
    EXPECT_TRUE(narrow.string_table().shares_data_with(fruit.string_table()));
    EXPECT_EQ(std::string(narrow.get_string(0).raw()), "b");
    EXPECT_EQ(*narrow.properties().system().find(ColumnProperties::LABEL_PROPERTY), "Fruit");
    EXPECT_EQ(narrow.name().text(), "fruit");
}

TEST(NarrowColumn, Examples) {
    const ColumnType s8 = integer(8, true);
    auto narrowed = [&](const std::vector<std::int64_t> &values) { return narrow_column(column_of(s8, values)); };
    auto small = narrowed({-100, 100});
    ASSERT_TRUE(small);
    EXPECT_EQ(small->type(), integer(1, true));
    EXPECT_EQ(small->get_integer(0).raw(), -100);
    auto positive = narrowed({0, 300});
    ASSERT_TRUE(positive);
    EXPECT_EQ(positive->type(), integer(2, false));
    EXPECT_EQ(positive->get_integer(1).raw(), 300);
    EXPECT_FALSE(narrowed({0, 70000}));
    EXPECT_EQ(narrowed({-70000, 5})->type(), integer(4, true));
    EXPECT_FALSE(narrowed({std::int64_t(1) << 40, -1}));
    const std::int64_t null = std::numeric_limits<std::int64_t>::min() + 1;
    auto nulls = narrowed({null, null});
    ASSERT_TRUE(nulls);
    EXPECT_EQ(nulls->type(), integer(1, false));
    EXPECT_TRUE(nulls->is_null(1));
    // Boundaries: 253 and 65533 are the largest unsigned values, -126 and 127 the signed 1-byte range.
    EXPECT_EQ(narrowed({253})->type(), integer(1, false));
    EXPECT_EQ(narrowed({254})->type(), integer(2, false));
    EXPECT_EQ(narrowed({-126, 127})->type(), integer(1, true));
    EXPECT_EQ(narrowed({-127})->type(), integer(2, true));
    // Nothing to gain.
    EXPECT_FALSE(narrow_column(column_of(integer(2, false), {300})));
    EXPECT_FALSE(narrow_column(column_of(integer(1, true), {1})));
    EXPECT_FALSE(narrow_column(RawColumn(Name("e"), s8, 0)));
    RawColumn doubles(Name("d"), ColumnType(TypeInterpretation::DOUBLE, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED), 1);
    EXPECT_FALSE(narrow_column(doubles));
    // The properties come along; the string table does not.
    RawColumn labelled = column_of(s8, {1, 2});
    labelled.properties().set_label("L");
    EXPECT_EQ(*narrow_column(labelled)->properties().system().find(ColumnProperties::LABEL_PROPERTY), "L");
    RawColumn fruit = make_column(Name("fruit"), {"b", "a"}, "en_US");
    auto strings = narrow_column(fruit);
    ASSERT_TRUE(strings);
    EXPECT_EQ(strings->type().width(), 1u);
    EXPECT_EQ(strings->string_table().string_count(), 0u);
}
