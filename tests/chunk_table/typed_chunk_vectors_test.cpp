#include "chunk_table/boolean_chunk_vector.hpp"
#include "chunk_table/chunk_table.hpp"
#include "chunk_table/date_chunk_vector.hpp"
#include "chunk_table/datetime_chunk_vector.hpp"
#include "chunk_table/double_chunk_vector.hpp"
#include "chunk_table/fixed100_chunk_vector.hpp"
#include "chunk_table/string_chunk_vector.hpp"

#include "table/calendar/standard_calendars.hpp"

#include "chunk_test_support.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

using namespace Vantrel;
using namespace Vantrel::ChunkTable;
using chunk_test::message_of;
using chunk_test::Released;
using chunk_test::ScratchDirectory;

namespace {

constexpr std::uint16_t NULLABLE = 1, ERRORS = 2, SIGNED = 4;

std::unique_ptr<TypedChunkVector> make(ChunkVectorType type) {
    return TypedChunkVector::generate(type, "en_US", StringOrdering::natural, false);
}

TEST(TypedChunkVectors, EmptyVectorsOfEveryKind) {
    const std::pair<ChunkVectorType, std::uint16_t> kinds[] = {
        {ChunkVectorType::boolean, 224},  {ChunkVectorType::integer, 32},   {ChunkVectorType::fixed100, 64},
        {ChunkVectorType::double_, 96 | 24 | SIGNED}, {ChunkVectorType::string, 128}, {ChunkVectorType::date, 160},
        {ChunkVectorType::period, 192},   {ChunkVectorType::datetime, 256 | 24 | SIGNED},
    };
    for (const auto &[kind, code] : kinds) {
        auto v = make(kind);
        EXPECT_EQ(v->type(), kind);
        EXPECT_EQ(v->size(), 0u);
        EXPECT_EQ(v->ctype().code(), code) << int(kind);
        int chunks = 0;
        v->release_raw([&](void *, unsigned) { ++chunks; });
        EXPECT_EQ(chunks, 0);
        v->remove_cache();
    }
    EXPECT_EQ(describe_to_string(*make(ChunkVectorType::double_)), "double");
    EXPECT_EQ(describe_to_string(*make(ChunkVectorType::boolean)), "boolean");
}

TEST(TypedChunkVectors, GenerateAndTheTypeNames) {
    EXPECT_EQ(message_of<InternalError>([] { make(static_cast<ChunkVectorType>(8)); }),
              "TypedChunkVector::generate ChunkVectorType 8");
    auto period = make(ChunkVectorType::period);
    ASSERT_NE(chunk_vector_cast<PeriodChunkVector>(period.get()), nullptr);
    EXPECT_EQ(chunk_vector_cast<PeriodChunkVector>(period.get())->calendar(), nullptr);
    EXPECT_EQ(chunk_vector_cast<DateChunkVector>(period.get()), nullptr);
    auto strings = TypedChunkVector::generate(ChunkVectorType::string, "de_DE", StringOrdering::lexical, true);
    const auto *s = chunk_vector_cast<StringChunkVector>(strings.get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->locale(), "de_DE");
    EXPECT_EQ(s->ordering(), StringOrdering::lexical);
    EXPECT_TRUE(s->unique());

    const char *names[] = {"boolean", "integer", "fixed100", "double", "string", "date", "period", "datetime"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(parse_chunk_vector_type(Origin(), names[i]), static_cast<ChunkVectorType>(i));
    for (const char *bad : {"Datetime", "int", ""}) {
        try {
            parse_chunk_vector_type(Origin("load.sdl", 3, 7), bad);
            ADD_FAILURE() << bad;
        } catch (const VantrelError &e) {
            EXPECT_EQ(std::string(e.what()), "'type' attribute value must be \"boolean\", \"integer\", \"fixed100\", "
                                             "\"double\", \"string\", \"date\", \"datetime\", or \"period\"");
            EXPECT_EQ(e.origin(), Origin("load.sdl", 3, 7));
        }
    }
}

TEST(DateChunkVector, NarrowUnsignedThenSignedAtFourBytes) {
    DateChunkVector v;
    for (int d = 0; d <= 100; ++d) v.add(DateValue::from_raw(d));
    EXPECT_EQ(v.ctype().code(), 160);
    EXPECT_EQ(describe_to_string(v), "date uint8 min=" + DateValue::from_raw(0).to_string() + " max=" + DateValue::from_raw(100).to_string());
    v.add(DateValue::from_raw(70000));
    EXPECT_EQ(v.ctype().code(), 160 | 16 | SIGNED);
    v.add(DateValue::from_raw(-3));
    EXPECT_EQ(v.ctype().code(), 160 | 16 | SIGNED);
    EXPECT_EQ(v.minimum(), DateValue::from_raw(-3));
    EXPECT_EQ(v.maximum(), DateValue::from_raw(70000));
    const auto cells = chunk_test::release_cells<std::int32_t>(v);
    ASSERT_EQ(cells.size(), 103u);
    EXPECT_EQ(cells[100], 100);
    EXPECT_EQ(cells[101], 70000);
    EXPECT_EQ(cells[102], -3);
}

// Four-byte unsigned cells keep 0xFFFFFFFF and 0xFFFFFFFE in storage and leave as the signed
// 32-bit codes.
TEST(DateChunkVector, FourByteUnsignedCodesAreRewrittenOnTheWayOut) {
    DateChunkVector v;
    v.add(DateValue::from_raw(65534));
    v.add(DateValue::null());
    v.add(DateValue::from_raw(2000000));
    v.add(DateValue::unknown());
    EXPECT_EQ(v.data().cell_kind(), IntegerCellKind::u32);
    EXPECT_EQ(v.ctype().code(), 160 | 16 | SIGNED | NULLABLE | ERRORS);

    const std::vector<std::uint32_t> expected = {65534, 0x80000001u, 2000000, 0x80000000u};
    std::vector<std::uint32_t> visited;
    v.for_all_chunks([&](const void *cells, unsigned count) {
        const auto *c = static_cast<const std::uint32_t *>(cells);
        visited.assign(c, c + count);
        return true;
    });
    EXPECT_EQ(visited, expected);
    // The stored chunk itself is unchanged.
    std::vector<std::uint32_t> stored;
    v.data().for_all_chunks([&](const void *cells, unsigned count) {
        const auto *c = static_cast<const std::uint32_t *>(cells);
        stored.assign(c, c + count);
        return true;
    });
    EXPECT_EQ(stored, (std::vector<std::uint32_t>{65534, 0xFFFFFFFFu, 2000000, 0xFFFFFFFEu}));
    EXPECT_EQ(chunk_test::release_cells<std::uint32_t>(v), expected);
}

TEST(DateChunkVector, RewriteAlsoCoversSpilledChunks) {
    ScratchDirectory dir;
    DateChunkVector v;
    v.setup_cache({dir.string(), 16, 0});
    std::vector<std::uint32_t> expected;
    for (int i = 0; i < 50; ++i) {
        if (i % 5 == 0) {
            v.add_null();
            expected.push_back(0x80000001u);
        } else {
            v.add(DateValue::from_raw(100000 + i));
            expected.push_back(100000 + i);
        }
    }
    EXPECT_GT(v.data().impl().raw().chunk_count(), 1u);
    EXPECT_EQ(chunk_test::release_cells<std::uint32_t>(v), expected);
}

TEST(PeriodChunkVector, CarriesItsCalendarAndRewritesLikeDates) {
    const Table::PeriodCalendarPtr calendar = std::make_shared<Table::Calendar::StandardYearMonthPeriodCalendar>();
    PeriodChunkVector v(calendar);
    v.add(PeriodIndexValue::from_index(250));
    v.add(PeriodIndexValue::from_index(-3));
    EXPECT_EQ(describe_to_string(v), "period int16 min=-3 max=250");
    EXPECT_EQ(v.ctype().code(), 192 | 8 | SIGNED);
    EXPECT_EQ(v.ctype().period_calendar(), calendar);
    EXPECT_EQ(v.calendar(), calendar);

    PeriodChunkVector wide(calendar);
    wide.add(PeriodIndexValue::from_index(70000));
    wide.add(PeriodIndexValue::null());
    EXPECT_EQ(wide.ctype().code(), 192 | 16 | SIGNED | NULLABLE);
    EXPECT_EQ(chunk_test::release_cells<std::uint32_t>(wide), (std::vector<std::uint32_t>{70000, 0x80000001u}));
    EXPECT_EQ(wide.minimum(), PeriodIndexValue::from_index(70000));
    EXPECT_EQ(describe_to_string(wide), "period uint32 nulls=1 val=70000");
}

TEST(Fixed100ChunkVector, WidthSignednessAndDescription) {
    Fixed100ChunkVector zeros;
    zeros.add(Fixed100Value::from_hundredths(0));
    zeros.add(Fixed100Value::from_hundredths(0));
    EXPECT_EQ(describe_to_string(zeros), "fixed100 uint8 zeros=2");
    EXPECT_EQ(zeros.minimum(), Fixed100Value::from_hundredths(0));

    Fixed100ChunkVector v;
    v.add(Fixed100Value::from_hundredths(350));
    v.add(Fixed100Value::from_hundredths(-5));
    v.add(Fixed100Value::null());
    EXPECT_EQ(describe_to_string(v), "fixed100 int16 nulls=1 nzmin=-0.05 nzmax=3.5");
    EXPECT_EQ(v.ctype().code(), 64 | 8 | SIGNED | NULLABLE);
    EXPECT_EQ(v.minimum(), Fixed100Value::from_hundredths(-5));
    EXPECT_EQ(v.maximum(), Fixed100Value::from_hundredths(350));

    Fixed100ChunkVector big;
    big.add(Fixed100Value::from_hundredths(1LL << 40));
    EXPECT_EQ(big.ctype().code(), 64 | 24 | SIGNED);
    EXPECT_EQ(describe_to_string(big), "fixed100 int64 nzval=10995116277.76");
}

TEST(DateTimeChunkVector, AlwaysEightBytesSigned) {
    DateTimeChunkVector v;
    v.add(DateTimeValue::from_parts(2024, 2, 29, 12, 30, 0));
    v.add(DateTimeValue::null());
    EXPECT_EQ(v.ctype().code(), 256 | 24 | SIGNED | NULLABLE);
    EXPECT_EQ(describe_to_string(v), "datetime  val=" + DateTimeValue::from_parts(2024, 2, 29, 12, 30, 0).to_string());
    const auto cells = chunk_test::release_cells<std::int64_t>(v);
    EXPECT_EQ(cells, (std::vector<std::int64_t>{DateTimeValue::from_parts(2024, 2, 29, 12, 30, 0).raw(), NULL_INT64}));

    // A reader's filled implementation moves in.
    IntegerChunkVectorImpl<std::int64_t> filled;
    filled.add_value(7);
    filled.add_value(ERROR_INT64);
    DateTimeChunkVector moved(std::move(filled));
    EXPECT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved.ctype().code(), 256 | 24 | SIGNED | ERRORS);
}

TEST(BooleanChunkVector, CountsAndDescription) {
    BooleanChunkVector v;
    for (const std::uint8_t b : {0, 1, 1, 255, 254}) v.add(BooleanValue::from_raw(b));
    EXPECT_EQ(v.false_count(), 1u);
    EXPECT_EQ(v.null_count(), 1u);
    EXPECT_EQ(v.error_count(), 1u);
    EXPECT_EQ(describe_to_string(v), "boolean falses=1 trues=2");
    EXPECT_EQ(v.ctype().code(), 224 | NULLABLE | ERRORS);
    EXPECT_EQ(chunk_test::release_cells<std::uint8_t>(v), (std::vector<std::uint8_t>{0, 1, 1, 255, 254}));
}

TEST(DoubleChunkVector, CountsExtremesAndDescription) {
    DoubleChunkVector v;
    v.add(DoubleValue::from_raw(0.0));
    v.add(DoubleValue::from_raw(-0.0));
    v.add(DoubleValue::from_raw(5.5));
    EXPECT_EQ(v.zero_count(), 2u);
    EXPECT_EQ(describe_to_string(v), "double zeros=2 nzval=5.5");

    v.add(DoubleValue::from_raw(std::bit_cast<double>(0x7FF0000000000123ull))); // a NaN with a payload
    v.add(DoubleValue::null());
    v.add(DoubleValue::from_raw(-1.25));
    v.add_unknown();
    EXPECT_EQ(v.error_count(), 2u);
    EXPECT_EQ(v.null_count(), 1u);
    EXPECT_EQ(v.ctype().code(), 96 | 24 | SIGNED | NULLABLE | ERRORS);
    EXPECT_EQ(describe_to_string(v), "double nulls=1 errors=2 zeros=2 nzmin=-1.25 nzmax=5.5");
    const auto cells = chunk_test::release_cells<std::uint64_t>(v);
    ASSERT_EQ(cells.size(), 7u);
    EXPECT_EQ(cells[3], 0x7FF0000000000123ull);
    EXPECT_EQ(cells[4], std::bit_cast<std::uint64_t>(-HUGE_VAL));
    EXPECT_EQ(cells[6], 0x7FF8000000000000ull);
}

} // namespace
