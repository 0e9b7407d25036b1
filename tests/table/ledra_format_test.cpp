// The Ledra file layout byte by byte: the zero-column file spelled out, a table of every column
// type checked by an independent Python reader (which also recomputes the content hash), and
// write -> read -> write.
#include "tests/table/ledra_test_support.hpp"

#include "common/blake3.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

using namespace ledra_test;
using json = nlohmann::json;

namespace {

std::string u16(std::uint16_t v) { return std::string(reinterpret_cast<const char *>(&v), 2); }
std::string u32(std::uint32_t v) { return std::string(reinterpret_cast<const char *>(&v), 4); }
std::string u64(std::uint64_t v) { return std::string(reinterpret_cast<const char *>(&v), 8); }
std::string str(const std::string &text) { return u32(static_cast<std::uint32_t>(text.size() + 1)) + text + '\0'; }
std::string block(const std::string &content) { return u64(content.size()) + content; }

// [[k, v], ...] as the reader prints property maps.
json pairs(const std::vector<std::pair<std::string, std::string>> &entries) {
    json out = json::array();
    for (const auto &[k, v] : entries) out.push_back(json::array({k, v}));
    return out;
}

} // namespace

TEST(LedraFormat, ZeroColumnFileByteForByte) {
    const std::string path = new_path("zero_columns");
    const std::string bytes = write_file(path, 5, {}, locale_properties());

    const std::string header_tail = u32(0) + u64(5) + u16(0) + u16(0);
    const std::string calendars = u32(0);
    const std::string string_tables = u32(0);
    const std::string properties = u32(1) + str("Locale") + str("en_US") + u32(0) + u32(0);
    Blake3Hasher hash;
    hash.update(header_tail);
    hash.update(calendars);
    hash.update(string_tables);
    hash.update(properties);
    const std::string hex = to_hex(hash.finalize());

    const std::string expected = u64(0x3F1E0A347B25AB44ull) + u16(6) + u16(0) + header_tail + block(calendars) +
                                 u64(0) + block("") + u64(0) + block(string_tables) + block(properties) +
                                 block(u32(1) + str("hash") + str(hex));
    EXPECT_EQ(stream_test::hex(bytes), stream_test::hex(expected));
    EXPECT_EQ(bytes.substr(0, 8), stream_test::unhex("44 AB 25 7B 34 0A 1E 3F"));

    DetailTable table(path, nullptr, quiet_logger());
    EXPECT_EQ(table.column_count(), 0u);
    EXPECT_EQ(table.row_count(), 0u); // whatever the header says
    EXPECT_EQ(diagnostic(table, "hash"), hex);
    const std::vector<std::pair<std::string, std::int64_t>> sections = {
        {"header", 28}, {"calendars", 12}, {"data", 8}, {"strings", 20}, {"properties", 8 + 33},
        {"diagnostics", 8 + 4 + 9 + 69}, {"total", std::int64_t(bytes.size())}};
    EXPECT_EQ(table.section_sizes(), sections);
}

namespace {

// A table of every column type, three rows each, with properties and diagnostics.
struct EveryType {
    Calendar::CalendarManager manager;
    PeriodCalendarPtr month;
    RawStringTable fruit{std::vector<std::string>{"apple", "banana"}, "en_US"};
    ColumnProperties fruit_properties;
    TableProperties table_properties = locale_properties();
    std::vector<ColumnToWrite> columns;
    json expected_columns = json::array();

    template <class T>
    void add(const std::string &name, ColumnType type, const std::vector<T> &cells, json values) {
        columns.push_back(column_to_write(name, type, cells_of(cells)));
        expected_columns.push_back({{"name", name}, {"code", type.code()}, {"cells", values}});
    }

    EveryType() {
        month = manager.lookup(Name("Standard")).period_calendar(Calendar::PeriodElement::YEAR_MONTH);
        using TI = TypeInterpretation;
        using TW = TypeWidth;
        const auto S = TypeSignedness::SIGNED, U = TypeSignedness::UNSIGNED;
        add<std::int8_t>("i8", ColumnType(TI::INTEGER, TW::ONE_BYTE, S).with_nulls(), {-5, -127, 7}, {-5, -127, 7});
        add<std::uint8_t>("u8", ColumnType(TI::INTEGER, TW::ONE_BYTE, U), {0, 200, 253}, {0, 200, 253});
        add<std::int16_t>("i16", ColumnType(TI::INTEGER, TW::TWO_BYTES, S), {-300, 0, 300}, {-300, 0, 300});
        add<std::uint16_t>("u16", ColumnType(TI::INTEGER, TW::TWO_BYTES, U).with_nulls(), {1, 0xFFFF, 65533},
                           {1, 0xFFFF, 65533});
        add<std::int32_t>("i32", ColumnType(TI::INTEGER, TW::FOUR_BYTES, S).with_unknowns(),
                          {-70000, std::numeric_limits<std::int32_t>::min(), 70000},
                          {-70000, std::numeric_limits<std::int32_t>::min(), 70000});
        add<std::uint32_t>("u32", ColumnType(TI::INTEGER, TW::FOUR_BYTES, U), {1, 2, 3}, {1, 2, 3});
        add<std::int64_t>("i64", ColumnType(TI::INTEGER, TW::EIGHT_BYTES, S), {-(1ll << 40), 0, 1ll << 40},
                          {-(1ll << 40), 0, 1ll << 40});
        add<std::int64_t>("fixed", ColumnType(TI::FIXED100, TW::EIGHT_BYTES, S), {12345, -1, 0}, {12345, -1, 0});
        add<double>("dbl", ColumnType(TI::DOUBLE, TW::EIGHT_BYTES, S).with_nulls().with_unknowns(),
                    {1.5, -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()},
                    {1.5, "-inf", "nan"});
        add<std::int32_t>("day", ColumnType::date_column(4, S), {0, 8766, -1}, {0, 8766, -1});
        add<std::int64_t>("moment", ColumnType(TI::DATETIME, TW::EIGHT_BYTES, S), {0, 1000000, -5}, {0, 1000000, -5});
        add<std::int32_t>("month", ColumnType(ColumnType::period_column(4, S).code(), month), {0, 12, 300},
                          {0, 12, 300});
        add<std::uint8_t>("flag", ColumnType(TI::BOOLEAN, TW::ONE_BYTE, U).with_nulls(), {0, 1, 0xFF}, {0, 1, 255});
        fruit_properties.system().set(Name("Label"), "Fruit");
        fruit_properties.custom().set(Name("Note"), "n");
        fruit_properties.ordered_properties().emplace_back(Name("a"), "1");
        const ColumnType string_type = ColumnType::string_column(4).with_nulls();
        columns.push_back(column_to_write("fruit", string_type, cells_of<std::uint32_t>({1, 0, 0xFFFFFFFF}), &fruit,
                                          &fruit_properties));
        expected_columns.push_back(
            {{"name", "fruit"}, {"code", string_type.code()}, {"cells", {1, 0, 0xFFFFFFFFu}}});
        table_properties.system().set(Name("Description"), "every type");
        table_properties.custom().set(Name("Owner"), "tests");
    }

    WriteOptions options() const {
        WriteOptions o;
        o.diagnostics.set(Name("Source"), "unit test");
        return o;
    }
};

} // namespace

TEST(LedraFormat, EveryColumnTypeAgreesWithIndependentReader) {
    EveryType t;
    const std::string path = new_path("every_type");
    write_file(path, 3, t.columns, t.table_properties, t.options());
    DetailTable table(path, nullptr, quiet_logger());
    const std::string hash = diagnostic(table, "hash");
    ASSERT_EQ(hash.size(), 64u);

    json empty_properties = {{"system", json::array()}, {"custom", json::array()}, {"ordered", json::array()}};
    json column_properties = json::array();
    for (std::size_t i = 0; i + 1 < t.columns.size(); ++i) column_properties.push_back(empty_properties);
    column_properties.push_back(
        {{"system", pairs({{"Label", "Fruit"}})}, {"custom", pairs({{"Note", "n"}})}, {"ordered", pairs({{"a", "1"}})}});

    std::string record = "0200" "08000000";
    for (unsigned char ch : std::string("YYYY/MM")) {
        char piece[3];
        std::snprintf(piece, sizeof piece, "%02x", ch);
        record += piece;
    }
    record += "00";

    json expected = {
        {"version", 6},
        {"rows", 3},
        {"warnings", 0},
        {"errors", 0},
        {"columns", t.expected_columns},
        {"calendars", {{{"code", 2}, {"name", "YYYY/MM"}, {"record", record}}}},
        {"calendar_index", {0}},
        {"string_tables", {{{"ordering", 0}, {"strings", {"apple", "banana"}}, {"sort_keys", nullptr}}}},
        {"string_table_index", {0}},
        {"table_properties",
         {{"system", pairs({{"Description", "every type"}, {"Locale", "en_US"}})}, {"custom", pairs({{"Owner", "tests"}})}}},
        {"column_properties", column_properties},
        {"diagnostics", pairs({{"hash", hash}, {"Source", "unit test"}})},
        {"calendar_descriptions", {t.month->describe()}},
        {"calendar_nested_hash", {false}},
    };
    const auto [status, output] = run_reader(path, expected.dump());
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output, "");

    // The recomputation is live: another calendar description gives another hash.
    expected["calendar_descriptions"] = {"standard year-quarter"};
    const auto [bad_status, bad_output] = run_reader(path, expected.dump());
    EXPECT_NE(bad_status, 0);
    EXPECT_NE(bad_output.find("hash: file has " + hash), std::string::npos) << bad_output;
}

TEST(LedraFormat, ReadBackGivesColumnsInPlaceAndWritingThemAgainGivesTheSameBytes) {
    EveryType t;
    const std::string path = new_path("every_type_first");
    const std::string first = write_file(path, 3, t.columns, t.table_properties, t.options());

    DetailTable table(path, nullptr, quiet_logger());
    ASSERT_EQ(table.column_count(), t.columns.size());
    ASSERT_EQ(table.row_count(), 3u);
    const std::byte *begin = table.mapping()->const_data();
    const std::byte *end = table.mapping()->end();
    std::vector<ColumnToWrite> again;
    for (unsigned c = 0; c < table.column_count(); ++c) {
        const RawColumn &column = table.column(c);
        SCOPED_TRACE(column.name().text());
        EXPECT_EQ(column.name().text(), t.columns[c].name.text());
        EXPECT_EQ(column.type(), t.columns[c].type);
        // Zero-copy: the cells are the mapped file's bytes.
        const auto *head = static_cast<const std::byte *>(column.head());
        EXPECT_EQ(column.head_ownership(), HeadOwnership::KEEP_HEAD);
        EXPECT_TRUE(head >= begin && head + 3 * column.width() <= end);
        const RawStringTable *strings = column.type().is_string() ? &column.string_table().raw_table() : nullptr;
        again.push_back(column_to_write(column.name().text(), column.type(),
                                        std::string(reinterpret_cast<const char *>(head), 3 * column.width()), strings,
                                        &column.properties()));
    }
    EXPECT_TRUE(table.column(11).type().period_calendar()->equals(*t.month));
    EXPECT_EQ(table.column(13).string_table().get(1), std::string("banana"));
    EXPECT_EQ(table.table_properties().custom().find(Name("owner"))->c_str(), std::string("tests"));

    const std::string second = write_file(new_path("every_type_second"), 3, again, table.table_properties(), t.options());
    EXPECT_EQ(stream_test::hex(second), stream_test::hex(first));
}
