// always_sum_total_helper: null when nothing counts, sentinels skipped, body rows then further
// columns, the output encodings, and the refusals.
#include "genesis_test_support.hpp"

#include "genesis/table_ops.hpp"

#include <cmath>

using namespace genesis_test;
using Vantrel::Genesis::always_sum_total_helper;

namespace {

template <class Cell>
Cell cell_at(const RawColumn &column, std::uint32_t row) {
    Cell value;
    std::memcpy(&value, column.get_ptr(row), sizeof(Cell));
    return value;
}

RawColumn output(ColumnType type, std::uint32_t rows = 3) {
    RawColumn column(Name("total"), type, rows);
    std::memset(column.writable_head(), 0x55, std::size_t(rows) * type.width());
    return column;
}

const ColumnType I64 = type_of(TypeInterpretation::INTEGER, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED, true, true);
const ColumnType F64 = type_of(TypeInterpretation::DOUBLE, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED, true, true);

} // namespace

TEST(AlwaysSumTotal, DoubleBodies) {
    RawColumn out = output(F64);
    // Errors (NaN) and nulls do not count; the values are added in row order.
    const RawColumn body = double_column("x", {1.5, std::nan(""), 2.5, -INFINITY});
    always_sum_total_helper(body, nullptr, {}, out, 1);
    EXPECT_EQ(cell_at<double>(out, 1), 4.0);
    // Nothing counted: null, not 0.
    const RawColumn nulls = double_column("x", {-INFINITY, std::nan("")});
    always_sum_total_helper(nulls, nullptr, {}, out, 0);
    EXPECT_EQ(cell_at<double>(out, 0), -INFINITY);
    // Body rows of a working set, then every row of the further columns.
    const WorkingSet ws = working_set({3, 0});
    const RawColumn more = double_column("y", {10.0, -INFINITY, 0.25});
    always_sum_total_helper(double_column("x", {1.0, 2.0, 4.0, 8.0}), &ws, {&more}, out, 2);
    EXPECT_EQ(cell_at<double>(out, 2), 19.25);
    // Only this cell was written.
    EXPECT_EQ(cell_at<double>(out, 0), -INFINITY);
}

TEST(AlwaysSumTotal, IntegerBodiesIntoEachOutputEncoding) {
    const RawColumn body = int64_column("x", {100, NUL, 200, ERR});
    struct Case {
        ColumnType type;
        std::uint64_t with_rows;
        std::uint64_t without;
    };
    const Case cases[] = {
        {type_of(TypeInterpretation::INTEGER, TypeWidth::ONE_BYTE, TypeSignedness::SIGNED), 44, 0x81},
        {type_of(TypeInterpretation::INTEGER, TypeWidth::TWO_BYTES, TypeSignedness::SIGNED), 300, 0x8001},
        {type_of(TypeInterpretation::INTEGER, TypeWidth::FOUR_BYTES, TypeSignedness::SIGNED), 300, 0x80000001},
        {I64, 300, 0x8000000000000001},
        {type_of(TypeInterpretation::INTEGER, TypeWidth::ONE_BYTE, TypeSignedness::UNSIGNED), 44, 0xFF},
        {type_of(TypeInterpretation::INTEGER, TypeWidth::TWO_BYTES, TypeSignedness::UNSIGNED), 300, 0xFFFF},
        {type_of(TypeInterpretation::INTEGER, TypeWidth::FOUR_BYTES, TypeSignedness::UNSIGNED), 300, 0xFFFFFFFF},
    };
    const RawColumn nothing = int64_column("x", {NUL, ERR});
    for (const Case &c : cases) {
        RawColumn out = output(c.type);
        always_sum_total_helper(body, nullptr, {}, out, 0);
        always_sum_total_helper(nothing, nullptr, {}, out, 2);
        std::uint64_t got = 0, none = 0;
        std::memcpy(&got, out.get_ptr(0), c.type.width());
        std::memcpy(&none, out.get_ptr(2), c.type.width());
        EXPECT_EQ(got, c.with_rows) << c.type.describe();
        EXPECT_EQ(none, c.without) << c.type.describe();
    }
}

TEST(AlwaysSumTotal, EmptyBodySetWithAFurtherColumn) {
    RawColumn out = output(I64);
    const WorkingSet none = working_set({});
    const RawColumn more = cell_column<std::int16_t>(
        "y", type_of(TypeInterpretation::INTEGER, TypeWidth::TWO_BYTES, TypeSignedness::SIGNED, true), {1, 2, -32767});
    always_sum_total_helper(int64_column("x", {7, 8}), &none, {&more}, out, 0);
    EXPECT_EQ(cell_at<std::int64_t>(out, 0), 3);
}

TEST(AlwaysSumTotal, Refusals) {
    RawColumn column = int64_column("x", {1, 2});
    EXPECT_EQ(message_of<AssertionFailureError>([&] { always_sum_total_helper(column, nullptr, {}, column, 0); }),
              "[internal error] Assertion failed: &body_column != &output_column");
    // A body row past the column.
    RawColumn out = output(I64);
    const WorkingSet past = working_set({0, 2});
    EXPECT_THROW(always_sum_total_helper(column, &past, {}, out, 0), InternalError);
}
