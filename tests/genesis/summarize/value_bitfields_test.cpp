// Value bitfields: the distinct values of a bounded integer column, and the column of them.
#include "genesis/summarize/value_bitfields.hpp"

#include "common/parallelism.hpp"
#include "summarize_test_support.hpp"

#include <gtest/gtest.h>

#include <random>

using namespace Vantrel::Genesis;
using namespace Vantrel::Genesis::Testing;
using Vantrel::Table::WorkingSet;

TEST(ValueBitfields, FillFromBitsWritesNullThenValuesAscending) {
    ValueBitfield bits(8);
    bits.set(0).set(3).set(7);
    RawColumn out("x", int_type(2).with_nulls(), 4);
    EXPECT_EQ(_fill_column_from_bitset(out, -2, bits, true, false), 4u);
    EXPECT_EQ(column_texts(out), (std::vector<std::string>{"NULL", "-2", "1", "5"}));

    // Null, then unknown, then the values; unsigned cells use their own codes.
    RawColumn u("u", ColumnType(TypeInterpretation::INTEGER, TypeWidth::ONE_BYTE, TypeSignedness::UNSIGNED).with_nulls().with_unknowns(), 4);
    EXPECT_EQ(_fill_column_from_bitset(u, 10, bits.reset(7), true, true), 4u);
    const std::uint8_t *cells = u.cells<std::uint8_t>();
    EXPECT_EQ((std::vector<int>{cells[0], cells[1], cells[2], cells[3]}), (std::vector<int>{255, 254, 10, 13}));
}

TEST(ValueBitfields, EdgeCases) {
    Vantrel::Env env;
    std::atomic<bool> has_null{false};
    // One value: a one-bit field.
    RawColumn seven = column_of<std::int32_t>("x", int_type(4), std::vector<std::optional<std::int32_t>>(7, 42));
    ValueBitfield one = make_bitset(seven, nullptr, 42, 42, has_null, env);
    EXPECT_EQ(one.size(), 1u);
    EXPECT_EQ(one.count(), 1u);
    EXPECT_FALSE(has_null);
    // All selected rows null: no bit, the flag set; the output is one null cell.
    RawColumn nulls = column_of<std::int16_t>("x", int_type(2), {std::nullopt, 3, std::nullopt});
    WorkingSet ws(std::uint64_t(2));
    ws[0] = 2;
    ws[1] = 0;
    ValueBitfield none = make_bitset(nulls, &ws, 0, 9, has_null, env);
    EXPECT_EQ(none.count(), 0u);
    EXPECT_TRUE(has_null);
    RawColumn out("x", nulls.type(), 1);
    EXPECT_EQ(_fill_column_from_bitset(out, 0, none, true, false), 1u);
    EXPECT_EQ(column_texts(out), std::vector<std::string>{"NULL"});
    // No rows: all clear, the flag untouched.
    has_null = false;
    WorkingSet empty(std::uint64_t(0));
    EXPECT_EQ(make_bitset(nulls, &empty, 0, 9, has_null, env).count(), 0u);
    EXPECT_FALSE(has_null);
}

// The same values give the same bits whatever the parts: one thread, sixteen parts, or the single
// pass of a range above the per-part budget (16 parts: 1,048,576 values each).
TEST(ValueBitfields, PartsAndSinglePassAgree) {
    Vantrel::detail::override_core_count(16);
    const std::uint32_t n = 2'500'000;
    std::mt19937 random(7);
    std::vector<std::optional<std::int32_t>> values(n);
    for (auto &v : values) {
        const std::uint32_t x = random() % 1'048'578;
        v = x == 5 ? std::nullopt : std::optional<std::int32_t>(static_cast<std::int32_t>(x));
    }
    const RawColumn c = column_of<std::int32_t>("x", int_type(4), values);
    Vantrel::Env many;
    Vantrel::Env one;
    one.max_threads = 1;
    for (const std::int64_t max : {std::int64_t(1'048'576), std::int64_t(1'048'577)}) {
        std::vector<std::optional<std::int32_t>> clipped(values);
        for (auto &v : clipped)
            if (v && *v > max) v = static_cast<std::int32_t>(max);
        const RawColumn cc = column_of<std::int32_t>("x", int_type(4), clipped);
        std::atomic<bool> n1{false}, n2{false};
        const ValueBitfield a = make_bitset(cc, nullptr, 0, max, n1, one);
        const ValueBitfield b = make_bitset(cc, nullptr, 0, max, n2, many);
        EXPECT_EQ(a, b) << max;
        EXPECT_TRUE(n1 && n2);
        ValueBitfield expected(static_cast<std::size_t>(max) + 1);
        for (const auto &v : clipped)
            if (v) expected.set(static_cast<std::size_t>(*v));
        EXPECT_EQ(a, expected);
    }
    Vantrel::detail::clear_core_count_override();
}

// A value outside the bounds the caller read (stale recorded bounds) is refused, never written
// outside the bitfield.
TEST(ValueBitfields, ValuesOutsideTheBoundsAreRefused) {
    Vantrel::Env env;
    std::atomic<bool> has_null{false};
    const RawColumn c = column_of<std::int32_t>("x", int_type(4), {3, 4, 70});
    EXPECT_THROW(make_bitset(c, nullptr, 0, 9, has_null, env), Vantrel::VantrelError);
    const RawColumn below = column_of<std::int32_t>("x", int_type(4), {-1});
    EXPECT_THROW(make_bitset(below, nullptr, 0, 9, has_null, env), Vantrel::VantrelError);
}
