#include "chunk_table/integer_chunk_vector.hpp"

#include "chunk_test_support.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace Vantrel::ChunkTable;
using chunk_test::message_of;
using chunk_test::Released;
using chunk_test::ScratchDirectory;

namespace {

constexpr std::int64_t NUL = NULL_INT64;
constexpr std::int64_t ERR = ERROR_INT64;

std::string width_name(const IntegerChunkVector &v) {
    std::ostringstream out;
    v.impl().describe(out, false);
    return out.str().substr(0, out.str().find(' '));
}

std::vector<std::int64_t> values_of(IntegerChunkVector &v) {
    std::vector<std::int64_t> out;
    v.release_values([&](std::int64_t x) { out.push_back(x); });
    return out;
}

TEST(IntegerChunkVector, NewVector) {
    IntegerChunkVector v;
    EXPECT_EQ(v.size(), 0u);
    EXPECT_EQ(v.type(), ChunkVectorType::integer);
    EXPECT_EQ(v.ctype().code(), 32);
    EXPECT_EQ(v.nonzero_minimum(), 0);
    EXPECT_EQ(v.nonzero_maximum(), 0);
    EXPECT_EQ(v.minimum(), NUL);
    EXPECT_EQ(v.maximum(), NUL);
    EXPECT_EQ(describe_to_string(v), "uint8");
}

// The width a vector ends with, from the values given in order; every value reads back unchanged.
TEST(IntegerChunkVector, WideningChoosesTheFirstWidthThatHoldsTheRange) {
    struct Case {
        std::vector<std::int64_t> values;
        const char *width;
    };
    auto range = [](std::int64_t low, std::int64_t high, std::int64_t then) {
        return std::vector<std::int64_t>{low, high, then};
    };
    const Case cases[] = {
        {{5, 300, -1}, "int16"},
        {{5, 0, -1}, "int8"},
        {{253}, "uint8"},
        {{254}, "uint16"},
        {{255}, "uint16"},
        {{-126}, "int8"},
        {{-127}, "int16"},
        {{-128}, "int16"},
        {{300}, "uint16"},
        {{-300}, "int16"},
        {{65534}, "uint32"},
        {{-32767}, "int32"},
        {{4294967293}, "uint32"},
        {{4294967294}, "int64"},
        {{0, 0, NUL, ERR}, "uint8"},
        // The table of moves: current range, new value, new width.
        {range(1, 100, -5), "int8"},
        {range(1, 200, -5), "int16"},
        {range(1, 100, 254), "uint16"},
        {range(1, 100, -127), "int16"},
        {range(-5, 100, 200), "int16"},
        {range(1, 40000, -1), "int32"},
        {range(1, 1000, 65534), "uint32"},
        {range(1, 70000, 4294967294), "int64"},
        {range(-5, 100000, -2147483647), "int64"},
        {{1, 200, 40000, 70000, -1, 1LL << 40}, "int64"},
        {{INT64_MAX, -9223372036854775806LL}, "int64"},
    };
    for (const Case &c : cases) {
        IntegerChunkVector v;
        for (const std::int64_t x : c.values) v.add(x);
        EXPECT_EQ(width_name(v), c.width) << ::testing::PrintToString(c.values);
        EXPECT_EQ(values_of(v), c.values) << ::testing::PrintToString(c.values);
    }
}

TEST(IntegerChunkVector, FiveThreeHundredMinusOneStepsThroughUint16ToInt16) {
    IntegerChunkVector v;
    v.add(5);
    EXPECT_EQ(v.cell_kind(), IntegerCellKind::u8);
    v.add(300);
    EXPECT_EQ(v.cell_kind(), IntegerCellKind::u16);
    v.add(-1);
    EXPECT_EQ(v.cell_kind(), IntegerCellKind::i16);
    EXPECT_EQ(v.width(), 2);
    EXPECT_TRUE(v.is_signed());
    EXPECT_EQ(chunk_test::release_cells<std::int16_t>(v), (std::vector<std::int16_t>{5, 300, -1}));
}

TEST(IntegerChunkVector, CodesAreTranslatedWhenTheWidthChanges) {
    IntegerChunkVector v;
    v.add(NUL);
    v.add(ERR);
    v.add(200);
    v.add(-5); // uint8 -> int16
    Released released;
    v.release_raw(released.sink());
    EXPECT_EQ(released.cells<std::int16_t>(), (std::vector<std::int16_t>{-32767, -32768, 200, -5}));
    EXPECT_EQ(v.null_count(), 1u);
    EXPECT_EQ(v.error_count(), 1u);

    IntegerChunkVector w;
    w.add(40000);
    w.add(NUL);
    w.add(ERR);
    w.add(-1); // uint16 -> int32
    Released wide;
    w.release_raw(wide.sink());
    EXPECT_EQ(wide.cells<std::int32_t>(), (std::vector<std::int32_t>{40000, -2147483647, -2147483647 - 1, -1}));
}

TEST(IntegerChunkVector, DescribeText) {
    IntegerChunkVector v;
    for (const std::int64_t x : std::vector<std::int64_t>{7, 0, NUL, -3}) v.add(x);
    EXPECT_EQ(describe_to_string(v), "int8 nulls=1 zeros=1 nzmin=-3 nzmax=7");

    IntegerChunkVector zeros;
    for (int i = 0; i < 3; ++i) zeros.add(0);
    EXPECT_EQ(describe_to_string(zeros), "uint8 zeros=3");
    EXPECT_EQ(zeros.minimum(), 0);
    EXPECT_EQ(zeros.maximum(), 0);
    EXPECT_EQ(zeros.size(), 3u);
    EXPECT_EQ(zeros.zero_count(), 3u);

    IntegerChunkVector one;
    one.add(42);
    one.add(42);
    one.add_unknown();
    EXPECT_EQ(describe_to_string(one), "uint8 errors=1 nzval=42");
}

TEST(IntegerChunkVector, ColumnTypeFollowsWidthAndCounts) {
    IntegerChunkVector v;
    v.add_null();
    EXPECT_EQ(v.null_count(), 1u);
    EXPECT_EQ(v.ctype().code(), 33);
    EXPECT_EQ(chunk_test::release_cells<std::uint8_t>(v), (std::vector<std::uint8_t>{255}));

    IntegerChunkVector big;
    big.add(1LL << 40);
    big.add_null();
    EXPECT_EQ(big.ctype().code(), 61);

    IntegerChunkVector errors;
    errors.add_unknown();
    EXPECT_EQ(errors.error_count(), 1u);
    EXPECT_TRUE(errors.ctype().is_unknowable());
    EXPECT_FALSE(errors.ctype().is_nullable());
}

TEST(IntegerChunkVector, MinimumAndMaximumIncludeZeros) {
    struct Case {
        std::vector<std::int64_t> values;
        std::int64_t minimum, maximum;
    };
    const Case cases[] = {
        {{5, 9}, 5, 9},
        {{5, 0, 9}, 0, 9},
        {{-5, -9}, -9, -5},
        {{-5, 0, -9}, -9, 0},
        {{-5, 3}, -5, 3},
        {{NUL, ERR}, NUL, NUL},
    };
    for (const Case &c : cases) {
        IntegerChunkVector v;
        for (const std::int64_t x : c.values) v.add(x);
        EXPECT_EQ(v.minimum(), c.minimum) << ::testing::PrintToString(c.values);
        EXPECT_EQ(v.maximum(), c.maximum) << ::testing::PrintToString(c.values);
    }
}

TEST(IntegerChunkVector, ManyValuesWidenAcrossChunks) {
    IntegerChunkVector v;
    const std::int64_t n = 3 * 1048576 + 17;
    for (std::int64_t i = 0; i < n; ++i) v.add(i % 200);
    EXPECT_EQ(v.width(), 1);
    v.add(-1);
    EXPECT_EQ(v.width(), 2);
    v.add(100000);
    EXPECT_EQ(v.width(), 4);
    std::int64_t i = 0;
    bool ok = true;
    v.release_values([&](std::int64_t x) {
        const std::int64_t expected = i < n ? i % 200 : (i == n ? -1 : 100000);
        ok &= x == expected;
        ++i;
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(i, n + 2);
}

// A column that spilled chunks widens with its values in their order; the old file is removed
// and the new width spills into a file of its own.
TEST(IntegerChunkVector, WideningASpilledColumn) {
    ScratchDirectory dir;
    IntegerChunkVector v;
    v.setup_cache({dir.string(), 64, 0});
    std::vector<std::int64_t> expected;
    for (int i = 0; i < 1000; ++i) {
        const std::int64_t x = i % 7 == 0 ? NUL : i % 11 == 0 ? ERR : i % 200;
        v.add(x);
        expected.push_back(x);
    }
    ASSERT_EQ(dir.files().size(), 1u);
    const std::string old_file = dir.files().front();
    for (const std::int64_t x : {-5LL, 70000LL, 5000000000LL}) {
        v.add(x);
        expected.push_back(x);
        ASSERT_EQ(dir.files().size(), 1u) << x;
        EXPECT_NE(dir.files().front(), old_file);
    }
    EXPECT_EQ(width_name(v), "int64");
    EXPECT_EQ(v.null_count(), 143u);
    EXPECT_EQ(v.error_count(), 78u);
    EXPECT_EQ(values_of(v), expected);
    v.remove_cache();
    EXPECT_TRUE(dir.files().empty());
}

// A failure while the values move leaves the old implementation to be destroyed safely.
TEST(IntegerChunkVector, FailedWideningLeavesAVectorThatCanBeDestroyed) {
    ScratchDirectory dir;
    const auto cache = dir.path() / "cache";
    std::filesystem::create_directory(cache);
    auto v = std::make_unique<IntegerChunkVector>();
    v->setup_cache({cache.string(), 64, 0});
    for (int i = 0; i < 1000; ++i) v->add(i % 200);
    // The new width's file cannot be created once the directory has moved away.
    std::filesystem::rename(cache, dir.path() / "moved");
    EXPECT_EQ(message_of([&] { v->add(-1); }), "Error creating chunk file: No such file or directory");
    EXPECT_EQ(v->width(), 1);
    v.reset();
}

TEST(IntegerChunkVector, ReleaseThroughAMap) {
    IntegerChunkVector v;
    for (const std::int64_t x : std::vector<std::int64_t>{2, 0, NUL, 1, ERR, 2}) v.add(x);
    const std::int64_t map[] = {10, 20, 30};
    Released released;
    v.release_raw_map(released.sink(), map);
    EXPECT_EQ(released.cells<std::uint8_t>(), (std::vector<std::uint8_t>{30, 10, 255, 20, 254, 30}));

    IntegerChunkVector negative;
    negative.add(1);
    negative.add(-1);
    const std::int64_t identity[] = {0, 1};
    EXPECT_EQ(message_of<Vantrel::AssertionFailureError>([&] { negative.release_raw_map(released.sink(), identity); }),
              "Assertion failed: value >= 0");

    IntegerChunkVector narrow;
    narrow.add(1);
    const std::int64_t too_wide[] = {0, 300};
    EXPECT_EQ(message_of<Vantrel::AssertionFailureError>([&] { narrow.release_raw_map(released.sink(), too_wide); }),
              "Assertion failed: map[value] >= packed_value_type::min_value() && map[value] <= "
              "packed_value_type::max_value()");
}

TEST(IntegerChunkVector, ReleaseThroughAMapReadsSpilledChunks) {
    ScratchDirectory dir;
    IntegerChunkVector v;
    v.setup_cache({dir.string(), 16, 0});
    std::vector<std::int64_t> map(200);
    for (int i = 0; i < 200; ++i) map[i] = 199 - i;
    for (int i = 0; i < 100; ++i) v.add(i);
    Released released;
    v.release_raw_map(released.sink(), map.data());
    const auto cells = released.cells<std::uint8_t>();
    ASSERT_EQ(cells.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(cells[i], 199 - i);
}

TEST(IntegerChunkVectorImpl, MovingTakesEverything) {
    IntegerChunkVectorImpl<std::int64_t> source;
    source.add_value(5);
    source.add_value(NUL);
    source.add_value(0);
    IntegerChunkVectorImpl<std::int64_t> target(std::move(source));
    EXPECT_EQ(source.size(), 0u);
    EXPECT_EQ(source.nonzero_minimum(), 0);
    EXPECT_EQ(target.size(), 3u);
    EXPECT_EQ(target.null_count(), 1u);
    EXPECT_EQ(target.zero_count(), 1u);
    EXPECT_EQ(target.nonzero_maximum(), 5);
}

} // namespace

// The greatest integer as the only non-zero value: the extremes must not mistake it for "no
// value yet".
TEST(IntegerChunkVector, GreatestIntegerAsTheOnlyValue) {
    IntegerChunkVector v;
    v.add(std::numeric_limits<std::int64_t>::max());
    v.add(0);
    EXPECT_EQ(v.nonzero_minimum(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(v.nonzero_maximum(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(v.minimum(), 0);
    EXPECT_EQ(v.maximum(), std::numeric_limits<std::int64_t>::max());
    IntegerChunkVector empty;
    EXPECT_EQ(empty.nonzero_minimum(), 0);
    EXPECT_EQ(empty.nonzero_maximum(), 0);
}
