// The string-table block of result streams: the three modes and their thresholds, the bytes of
// each, what the reader rebuilds, refusals of malformed blocks, and copying a window into a raw
// table.
#include "table/string_table_stream.hpp"

#include "table/raw_table.hpp"
#include "table/window_table.hpp"

#include "tests/table/table_test_support.hpp"

#include <gtest/gtest.h>

#include <cstring>

using namespace Vantrel;
using namespace Vantrel::Table;
using table_test::decode;
using table_test::encode;
using table_test::hex;
using table_test::internal_message;
using table_test::unhex;

namespace {

std::vector<std::string> numbered(std::size_t n) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < n; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "s%05zu", i);
        texts.push_back(text);
    }
    return texts;
}

// A 4-byte string column over n strings whose rows hold the given indices.
RawColumn string_column(std::size_t n, const std::vector<std::uint32_t> &cells, unsigned width = 4) {
    RawColumn column(Name("s"), ColumnType::string_column(static_cast<std::uint8_t>(width)),
                     static_cast<std::uint32_t>(cells.size()), StringTable(RawStringTable(numbered(n), "en_US")));
    auto *head = static_cast<std::byte *>(column.writable_head());
    for (std::size_t r = 0; r < cells.size(); ++r) {
        const std::uint32_t v = cells[r];
        std::memcpy(head + r * width, &v, width); // little-endian: the low bytes
    }
    return column;
}

std::string block_of(const RawColumn &column, const WorkingSet *ws = nullptr,
                     const std::vector<SharedStringColumn> &shared = {}) {
    return encode(IO::Format::LOCAL,
                  [&](IO::OutputStream &out) { binwrite_string_table_v2(out, column, ws, shared); });
}

std::vector<std::uint32_t> first_rows(std::uint32_t k) {
    std::vector<std::uint32_t> cells;
    for (std::uint32_t i = 0; i < k; ++i) cells.push_back(i);
    return cells;
}

std::string u32(std::uint32_t v) { return std::string(reinterpret_cast<const char *>(&v), 4); }
std::string str(const std::string &s) { return u32(static_cast<std::uint32_t>(s.size() + 1)) + s + '\0'; }

StringTable read_back(const std::string &bytes) {
    return decode(bytes, [](IO::InputStream &in) { return binread_string_table_v2(in, "de_DE"); });
}

} // namespace

TEST(StringTableStream, ModeThresholds) {
    EXPECT_EQ(_string_table_stream_mode(100, 1), 1);
    EXPECT_EQ(_string_table_stream_mode(100, 50), 2);
    EXPECT_EQ(_string_table_stream_mode(100, 100), 0);
    EXPECT_EQ(_string_table_stream_mode(64, 1), 2);  // exactly 1/64 is not below
    EXPECT_EQ(_string_table_stream_mode(32, 31), 2); // exactly 31/32 is not above
    EXPECT_EQ(_string_table_stream_mode(32, 0), 1);
    EXPECT_EQ(_string_table_stream_mode(5000000, 2500000), 0); // 78,125 words
    EXPECT_EQ(_string_table_stream_mode(65535 * 64, 65535 * 32), 2);
    EXPECT_EQ(_string_table_stream_mode(65535 * 64 + 1, 65535 * 32), 0);
}

TEST(StringTableStream, EmptyTableIsFiveBytes) {
    RawColumn column(Name("s"), ColumnType::string_column(4), 0);
    EXPECT_EQ(hex(block_of(column)), "00 00 00 00 00");
    const StringTable back = read_back(block_of(column));
    EXPECT_EQ(back.string_count(), 0u);
    EXPECT_EQ(back.locale(), "de_DE");
}

TEST(StringTableStream, ListMode) {
    // 1 of 100 strings used; the null and error sentinels use nothing.
    const RawColumn column = string_column(100, {42, 0xFFFFFFFF, 0xFFFFFFFE, 42});
    const std::string bytes = block_of(column);
    EXPECT_EQ(bytes, unhex("01") + u32(1) + u32(42) + str("s00042"));
    const StringTable back = read_back(bytes);
    EXPECT_EQ(back.table_type(), StringTableType::Sparse);
    EXPECT_EQ(back.string_count(), 43u);
    EXPECT_EQ(std::string(back.get(42)), "s00042");
    EXPECT_EQ(back.ordering(), StringOrdering::natural);
}

TEST(StringTableStream, BitsetMode) {
    const RawColumn column = string_column(100, first_rows(50));
    const std::string bytes = block_of(column);
    std::string expected = unhex("02") + u32(50) + unhex("02 00") + unhex("64 00 00 00 00 00 00 00");
    const std::uint64_t words[2] = {(std::uint64_t(1) << 50) - 1, 0};
    expected += std::string(reinterpret_cast<const char *>(words), 16);
    for (const auto &s : numbered(50)) expected += str(s);
    EXPECT_EQ(hex(bytes), hex(expected));
    const StringTable back = read_back(bytes);
    EXPECT_EQ(back.string_count(), 50u);
    EXPECT_EQ(std::string(back.get(49)), "s00049");
    EXPECT_EQ(internal_message([&] { back.get(50); }).rfind("string index 50", 0), 0u);
    // One string in 64 and 31 in 32 are bitsets too.
    EXPECT_EQ(block_of(string_column(64, {7}))[0], 2);
    EXPECT_EQ(block_of(string_column(32, first_rows(31)))[0], 2);
}

TEST(StringTableStream, DenseMode) {
    const RawColumn all = string_column(100, first_rows(100));
    const std::string bytes = block_of(all);
    std::string expected = unhex("00") + u32(100);
    for (const auto &s : numbered(100)) expected += str(s);
    EXPECT_EQ(bytes, expected);
    // 32 of 33 used: dense, with the missing entry marked.
    std::vector<std::uint32_t> cells = first_rows(33);
    cells.erase(cells.begin() + 5);
    const std::string gap = block_of(string_column(33, cells));
    EXPECT_EQ(gap.substr(0, 5), unhex("00") + u32(33));
    EXPECT_NE(gap.find(u32(0xFFFFFFFF)), std::string::npos);
    const StringTable back = read_back(gap);
    EXPECT_EQ(back.table_type(), StringTableType::Raw);
    EXPECT_EQ(back.string_count(), 33u);
    EXPECT_EQ(back.get(5), nullptr);
    EXPECT_EQ(std::string(back.get(32)), "s00032");
}

TEST(StringTableStream, OneByteCellsAndWorkingSets) {
    // In a 1-byte column 254 and 255 are the sentinels.
    const RawColumn narrow = string_column(100, {3, 254, 255}, 1);
    EXPECT_EQ(block_of(narrow), unhex("01") + u32(1) + u32(3) + str("s00003"));
    // Only the working set's rows count; a row past the end is refused.
    const RawColumn column = string_column(100, {1, 2, 3});
    WorkingSet ws;
    ws.push_back(2);
    EXPECT_EQ(block_of(column, &ws), unhex("01") + u32(1) + u32(3) + str("s00003"));
    ws.push_back(3);
    EXPECT_EQ(internal_message([&] { block_of(column, &ws); }), "row index out of bounds");
    // A cell beyond the table is a broken invariant.
    EXPECT_EQ(internal_message([&] { block_of(string_column(100, {100})); }), "bad index");
    RawColumn numbers(Name("n"), ColumnType(TypeInterpretation::INTEGER, TypeWidth::FOUR_BYTES, TypeSignedness::SIGNED), 0);
    EXPECT_EQ(internal_message([&] { block_of(numbers); }), "Assertion failed: column.type().is_string()");
}

TEST(StringTableStream, SharedColumnsOfOtherTablesCountWithAllTheirRows) {
    const RawColumn column = string_column(200, {1});
    RawTable aux(TableProperties{});
    aux.add_column(string_column(200, {150, 0xFFFFFFFF}));
    aux.column(0).set_string_table(column.string_table());
    WorkingSet none;
    const std::string bytes = block_of(column, &none, {{std::cref(aux), 0u}});
    EXPECT_EQ(bytes, unhex("01") + u32(1) + u32(150) + str("s00150"));
    EXPECT_EQ(internal_message([&] { block_of(column, nullptr, {{std::cref(aux), 1u}}); }), "column index out of bounds");
}

TEST(StringTableStream, StringBytes) {
    RawColumn column(Name("s"), ColumnType::string_column(4), 1,
                     StringTable(RawStringTable(std::vector<std::string>{"abc"}, "en_US")));
    const std::uint32_t zero = 0;
    std::memcpy(column.writable_head(), &zero, 4);
    EXPECT_EQ(hex(block_of(column)), "00 01 00 00 00 04 00 00 00 61 62 63 00");
}

TEST(StringTableStream, MalformedBlocksAreRefused) {
    EXPECT_EQ(internal_message([] { read_back(unhex("03 00 00 00 00")); }), "string table mode");
    // A zero length, a repeated index, an index that is a sentinel, a dense entry without NUL.
    EXPECT_THROW(read_back(unhex("01") + u32(1) + u32(0) + u32(0)), IO::CorruptStreamError);
    EXPECT_THROW(read_back(unhex("01") + u32(2) + u32(4) + str("a") + u32(4) + str("b")), IO::CorruptStreamError);
    EXPECT_THROW(read_back(unhex("01") + u32(1) + u32(0xFFFFFFFF) + str("a")), IO::CorruptStreamError);
    EXPECT_THROW(read_back(unhex("00") + u32(1) + u32(2) + "ab"), IO::CorruptStreamError);
    EXPECT_THROW(read_back(unhex("00") + u32(1) + u32(0)), IO::CorruptStreamError);
    // Counts larger than the bytes that follow are refused before anything is allocated.
    EXPECT_THROW(read_back(unhex("00") + u32(0xFFFFFFF0)), IO::CorruptStreamError);
    EXPECT_THROW(read_back(unhex("01") + u32(0xFFFFFFF0)), IO::CorruptStreamError);
    // A bitset whose bit count is far beyond its words: only the words' bits can be set.
    const std::uint64_t word = 1;
    const std::string huge = unhex("02") + u32(1) + unhex("01 00") + unhex("FF FF FF FF FF FF FF FF") +
                             std::string(reinterpret_cast<const char *>(&word), 8) + str("x");
    EXPECT_EQ(std::string(read_back(huge).get(0)), "x");
    // Every cut of a valid block of each mode fails cleanly.
    for (const std::string &bytes : {block_of(string_column(100, {42})), block_of(string_column(100, first_rows(50))),
                                     block_of(string_column(10, first_rows(10)))}) {
        for (std::size_t n = 0; n < bytes.size(); ++n)
            EXPECT_ANY_THROW(read_back(bytes.substr(0, n))) << n << " of " << bytes.size();
        EXPECT_NO_THROW(read_back(bytes));
    }
}

TEST(StringTableStream, OrderingComesFromTheCallbackAfterTheStrings) {
    const std::string bytes = block_of(string_column(100, {42})) + "\x01";
    const StringTable table = decode(bytes, [](IO::InputStream &in) {
        return _binread_string_table_v23_helper(in, "en_US", [](IO::InputStream &s) {
            return static_cast<StringOrdering>(IO::binread<std::uint8_t>(s));
        });
    });
    EXPECT_EQ(table.ordering(), StringOrdering::lexical);
}

// ---------------------------------------------------------------------------------------------
// Copying any table into a raw table

namespace {

// A view of a raw table with its rows in reverse order and no contiguous heads.
class ReversedTable : public TableBase {
public:
    explicit ReversedTable(const RawTable &table) : _table(table) {}
    unsigned int column_count() const override { return _table.column_count(); }
    unsigned int row_count() const override { return _table.row_count(); }
    const TableProperties &table_properties() const override { return _table.table_properties(); }
    const Name &column_name(unsigned int c) const override { return _table.column_name(c); }
    ColumnType column_type(unsigned int c) const override { return _table.column_type(c); }
    const ColumnProperties &column_properties(unsigned int c) const override { return _table.column_properties(c); }
    const StringTable &string_table(unsigned int c) const override { return _table.string_table(c); }
    const void *get_ptr(unsigned int r, unsigned int c) const override { return _table.get_ptr(row_count() - 1 - r, c); }
    const void *column_head(unsigned int) const override { return nullptr; }
    RawColumn column_copy(unsigned int c) const override { return _table.column_copy(c); }

private:
    const RawTable &_table;
};

} // namespace

TEST(CopyToRawTable, CopiesTheCellsTheRowsShow) {
    RawTable source(TableProperties{});
    source.table_properties().set_locale("en_US");
    source.add_column(make_column(Name("fruit"), {"pear", "apple", "fig"}, "en_US"));
    RawColumn n(Name("n"), ColumnType(TypeInterpretation::INTEGER, TypeWidth::TWO_BYTES, TypeSignedness::SIGNED), 3);
    const std::int16_t values[3] = {10, 20, 30};
    std::memcpy(n.writable_head(), values, sizeof values);
    n.properties().set_label("Count");
    source.add_column(n);

    const RawTable copy = copy_to_raw_table(ReversedTable(source));
    ASSERT_EQ(copy.column_count(), 2u);
    EXPECT_EQ(copy.row_count(), 3u);
    EXPECT_EQ(std::string(copy.column(0).get_string(0).raw()), "fig");
    EXPECT_EQ(copy.column(1).get_integer(0).raw(), 30);
    EXPECT_EQ(copy.column(1).get_integer(2).raw(), 10);
    EXPECT_TRUE(copy.column(0).string_table().shares_data_with(source.column(0).string_table()));
    EXPECT_EQ(*copy.column(1).properties().system().find(ColumnProperties::LABEL_PROPERTY), "Count");
    EXPECT_EQ(copy.table_properties().locale(), "en_US");
    EXPECT_EQ(copy.column(1).head_ownership(), HeadOwnership::DELETE_HEAD);

    RawTable empty_source(TableProperties{});
    empty_source.add_column(RawColumn(Name("x"), ColumnType::string_column(4), 0));
    const RawTable empty = copy_to_raw_table(empty_source);
    EXPECT_EQ(empty.column_count(), 1u);
    EXPECT_EQ(empty.row_count(), 0u);
    EXPECT_EQ(empty.column_name(0).text(), "x");
}
