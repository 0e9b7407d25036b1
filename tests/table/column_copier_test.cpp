// The cell copier between storage widths, string hashes (against Python) and the value-range
// properties.
#include "table/column_copier.hpp"

#include "tests/table/lookup_test_support.hpp"
#include "tests/table/table_test_support.hpp"
#include "tests/types/python_oracle.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <limits>

using namespace lookup_test;
using namespace Vantrel::Table::FastGetters;
using table_test::internal_message;

namespace {

TEST(StorageKind, FromWidthSignednessAndDoubleness) {
    const std::pair<ColumnType, StorageKind> cases[] = {
        {double_type().with_nulls(), StorageKind::Double},
        {integer_type(1, true), StorageKind::Int8},
        {integer_type(1, false), StorageKind::UInt8},
        {integer_type(2, true), StorageKind::Int16},
        {integer_type(2, false), StorageKind::UInt16},
        {integer_type(4, true), StorageKind::Int32},
        {integer_type(4, false), StorageKind::UInt32},
        {integer_type(8, true), StorageKind::Int64},
        {ColumnType::string_column(2), StorageKind::UInt16},
        {ColumnType::date_column(4, TypeSignedness::SIGNED), StorageKind::Int32},
        {ColumnType(TypeInterpretation::BOOLEAN, TypeWidth::ONE_BYTE, TypeSignedness::UNSIGNED), StorageKind::UInt8},
    };
    for (const auto &[type, kind] : cases) EXPECT_EQ(storage_kind(type), kind) << type.describe();
}

template <class Source, class Destination>
std::vector<std::uint64_t> copied(ColumnType source_type, const std::vector<Source> &cells, ColumnType destination_type) {
    const RawTable table(TableProperties(), {cells_column("s", source_type, cells)});
    RawColumn destination(Name("d"), destination_type, static_cast<std::uint32_t>(cells.size()));
    FlexibleColumnSourceAndDestination copier(table, 0, destination);
    for (unsigned r = 0; r < cells.size(); ++r) copier.copy(r, r);
    EXPECT_FALSE(copier.wrote_nulls());
    return cell_bits(destination);
}

TEST(CellCopier, WidensValuesAndTranslatesTheCodes) {
    EXPECT_EQ((copied<std::uint8_t, std::int32_t>(integer_type(1, false), {0xFE, 0xFF, 200, 0}, integer_type(4, true))),
              (std::vector<std::uint64_t>{0x80000000, 0x80000001, 200, 0}));
    EXPECT_EQ((copied<std::uint8_t, std::int16_t>(integer_type(1, false), {0xFD, 0xFF, 0xFE}, integer_type(2, true))),
              (std::vector<std::uint64_t>{0xFD, 0x8001, 0x8000}));
    EXPECT_EQ((copied<std::int16_t, std::int64_t>(integer_type(2, true), {-5, std::int16_t(0x8001), std::int16_t(0x8000)},
                                                  integer_type(8, true))),
              (std::vector<std::uint64_t>{std::uint64_t(-5), 0x8000000000000001ull, 0x8000000000000000ull}));
    EXPECT_EQ((copied<std::uint16_t, std::uint32_t>(integer_type(2, false), {0xFFFF, 0xFFFE, 7}, integer_type(4, false))),
              (std::vector<std::uint64_t>{0xFFFFFFFF, 0xFFFFFFFE, 7}));
    // The same kind: bit for bit, NaN payloads and -0.0 included.
    const double odd_nan = std::bit_cast<double>(0x7FF8000000000123ull);
    EXPECT_EQ((copied<double, double>(double_type(), {-0.0, odd_nan}, double_type())),
              (std::vector<std::uint64_t>{0x8000000000000000ull, 0x7FF8000000000123ull}));
}

TEST(CellCopier, RefusesPairsTheDestinationCannotHold) {
    const RawTable table(TableProperties(), {cells_column<std::uint16_t>("u16", integer_type(2, false), {1}),
                                             cells_column<std::int32_t>("i32", integer_type(4, true), {1}),
                                             cells_column<double>("d", double_type(), {1.0})});
    RawColumn i16(Name("d"), integer_type(2, true), 1);
    FlexibleColumnSourceAndDestination same_width(table, 0, i16);
    EXPECT_EQ(internal_message([&] { same_width.copy(0, 0); }), "Cannot copy to smaller integer type.");
    EXPECT_EQ(internal_message([&] { FlexibleColumnSourceAndDestination(table, 1, i16); }),
              "Assertion failed: dest_column.type().width() >= source_table.column_type(source_column_index).width()");
    RawColumn u64(Name("d"), integer_type(4, false), 1);
    EXPECT_EQ(internal_message([&] { FlexibleColumnSourceAndDestination(table, 1, u64); }),
              "Assertion failed: dest_column.type().is_signed() || !source_table.column_type(source_column_index).is_signed()");
    // A double source into a narrower integer: the double check comes first.
    EXPECT_EQ(internal_message([&] { FlexibleColumnSourceAndDestination(table, 2, i16); }),
              "Assertion failed: dest_column.type().is_double() == source_table.column_type(source_column_index).is_double()");
}

TEST(CellCopier, RowsRepeatedAndNulls) {
    std::vector<std::int32_t> source(10);
    for (int i = 0; i < 10; ++i) source[i] = 100 + i;
    const RawTable table(TableProperties(), {cells_column("s", integer_type(4, true), source)});
    RawColumn destination = cells_column<std::int64_t>("d", integer_type(8, true), std::vector<std::int64_t>(17, 0));
    FlexibleColumnSourceAndDestination copier(table, 0, destination);
    const unsigned rows[] = {4, 7};
    copier.copy_rows_repeated(10, rows, rows + 2, 3);
    EXPECT_FALSE(copier.wrote_nulls());
    copier.copy_rows_repeated(0, rows, rows + 2, 0);
    const std::vector<std::uint64_t> bits = cell_bits(destination);
    EXPECT_EQ(std::vector<std::uint64_t>(bits.begin() + 9, bits.end()),
              (std::vector<std::uint64_t>{0, 104, 107, 104, 107, 104, 107, 0}));
    EXPECT_EQ(bits[0], 0u);
    copier.copy_rows_repeated(1, rows, rows, 2);
    EXPECT_TRUE(copier.wrote_nulls());
    EXPECT_EQ(cell_bits(destination)[1], 0x8000000000000001ull);
    EXPECT_EQ(cell_bits(destination)[2], 0x8000000000000001ull);
    EXPECT_EQ(cell_bits(destination)[3], 0u);

    const RawTable doubles(TableProperties(), {cells_column<double>("s", double_type(), {1.0})});
    RawColumn double_destination(Name("d"), double_type(), 1);
    FlexibleColumnSourceAndDestination double_copier(doubles, 0, double_destination);
    double_copier.set_null(0);
    EXPECT_TRUE(double_copier.wrote_nulls());
    EXPECT_EQ(cell_bits(double_destination)[0], 0xFFF0000000000000ull);
}

TEST(StringHashes, MatchPython) {
    EXPECT_EQ(string_hash("abc"), 193409669u);
    EXPECT_EQ(string_hash(""), 5381u);
    EXPECT_EQ(string_hash("\xE9"), 0xFFFFFFFFFFFD4A4Cull);
    const std::vector<std::string> texts = {"", "abc", "\xE9", "Zürich", "naïve café", "日本語", "a b\tc", std::string(300, 'x')};
    const RawTable table(TableProperties(), {cells_column<std::uint8_t>("s", ColumnType::string_column(1), {0},
                                                                        strings_table(texts)),
                                             cells_column<std::int32_t>("i", integer_type(4, true), {0}),
                                             cells_column<std::uint8_t>("e", ColumnType::string_column(1).with_nulls(), {0xFF},
                                                                        strings_table({}))});
    const std::vector<std::uint64_t> hashes = string_hashes(table, 0);
    ASSERT_EQ(hashes.size(), texts.size());
    EXPECT_TRUE(string_hashes(table, 1).empty());
    EXPECT_TRUE(string_hashes(table, 2).empty());

    std::string script = "texts = [";
    for (const std::string &t : texts) {
        script += "bytes.fromhex('";
        for (unsigned char c : t) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", c);
            script += hex;
        }
        script += "'), ";
    }
    script += "]\n"
              "for t in texts:\n"
              "    h = 5381\n"
              "    for c in t:\n"
              "        s = c - 256 if c >= 128 else c\n"
              "        h = ((h * 33) ^ (s & 0xFFFFFFFFFFFFFFFF)) & 0xFFFFFFFFFFFFFFFF\n"
              "    print(h)\n";
    VantrelTest::PythonOracle oracle(script);
    ASSERT_NE(oracle.stream(), nullptr);
    std::vector<std::uint64_t> expected;
    unsigned long long h;
    while (std::fscanf(oracle.stream(), "%llu", &h) == 1) expected.push_back(h);
    EXPECT_EQ(oracle.finish(), 0);
    EXPECT_EQ(hashes, expected);
}

std::pair<std::string, std::string> bounds_of(const ColumnProperties &p) {
    const std::string *low = p.system().find(ColumnProperties::MIN_VALUE_PROPERTY);
    const std::string *high = p.system().find(ColumnProperties::MAX_VALUE_PROPERTY);
    return {low ? *low : "<none>", high ? *high : "<none>"};
}

TEST(ValueRanges, SmallestAndLargestStoredValues) {
    RawColumn bytes = cells_column<std::int8_t>("b", integer_type(1, true).with_nulls().with_unknowns(),
                                                {-5, std::int8_t(0x81), std::int8_t(0x80), 3});
    bytes.update_min_max_properties();
    EXPECT_EQ(bounds_of(bytes.properties()), std::make_pair(std::string("-5"), std::string("3")));

    RawColumn zeros = cells_column<std::uint16_t>("z", integer_type(2, false), {0, 0});
    zeros.update_min_max_properties();
    EXPECT_EQ(bounds_of(zeros.properties()), std::make_pair(std::string("0"), std::string("0")));

    RawColumn column = cells_column<std::int32_t>("c", integer_type(4, true), {1, 9, 5});
    const WorkingSet ends = working_set({0, 2});
    column.update_min_max_properties(&ends);
    EXPECT_EQ(bounds_of(column.properties()), std::make_pair(std::string("1"), std::string("5")));
    // No value in the set: both erased; the same for no rows and for only null cells.
    const WorkingSet none;
    column.update_min_max_properties(&none);
    EXPECT_EQ(bounds_of(column.properties()), std::make_pair(std::string("<none>"), std::string("<none>")));
    RawColumn empty = cells_column<std::int32_t>("e", integer_type(4, true), {});
    empty.properties().system().set(ColumnProperties::MIN_VALUE_PROPERTY, "4");
    empty.update_min_max_properties();
    EXPECT_EQ(bounds_of(empty.properties()), std::make_pair(std::string("<none>"), std::string("<none>")));

    // String columns record string indexes; 64-bit values their full range.
    RawColumn strings = cells_column<std::uint32_t>("s", ColumnType::string_column(4).with_nulls(), {2, 0xFFFFFFFF, 7},
                                                    strings_table({"a", "b", "c", "d", "e", "f", "g", "h"}));
    strings.update_min_max_properties();
    EXPECT_EQ(bounds_of(strings.properties()), std::make_pair(std::string("2"), std::string("7")));
    RawColumn wide = cells_column<std::int64_t>("w", integer_type(8, true), {-9000000000000, 9000000000000});
    wide.update_min_max_properties();
    EXPECT_EQ(bounds_of(wide.properties()), std::make_pair(std::string("-9000000000000"), std::string("9000000000000")));
}

} // namespace
