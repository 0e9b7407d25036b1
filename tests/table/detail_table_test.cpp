// Reading Ledra files: hand-built files of every readable version, every refusal of the reader,
// calendars with and without a manager, and truncated or corrupted files (run under the
// sanitizers: refused with an error, never a crash or a read past the file).
#include "tests/table/ledra_test_support.hpp"

#include "table/calendar/custom_calendar.hpp"
#include "table/table_calendar_table.hpp"
#include "table/table_hash.hpp"

#include <random>

using namespace ledra_test;

namespace {

std::string u8(std::uint8_t v) { return std::string(1, static_cast<char>(v)); }
std::string u16(std::uint16_t v) { return std::string(reinterpret_cast<const char *>(&v), 2); }
std::string u32(std::uint32_t v) { return std::string(reinterpret_cast<const char *>(&v), 4); }
std::string u64(std::uint64_t v) { return std::string(reinterpret_cast<const char *>(&v), 8); }
std::string str(const std::string &text) { return u32(static_cast<std::uint32_t>(text.size() + 1)) + text + '\0'; }
std::string block(const std::string &content) { return u64(content.size()) + content; }

const std::uint16_t PERIOD_S4 = 192 | 4 | 16;
const std::uint16_t STRING_U4 = 128 | 16;
const std::uint16_t INTEGER_S2 = 32 | 4 | 8;

// A Ledra file assembled field by field, for any version and any defect.
struct FileBuilder {
    std::uint64_t magic = Ledra::MAGIC;
    std::uint16_t version = 6;
    std::uint64_t rows = 2;
    std::vector<std::pair<std::string, std::uint16_t>> columns = {
        {"month", PERIOD_S4}, {"fruit", STRING_U4}, {"count", INTEGER_S2}};
    // Calendar records (the content of their blocks) and the per-period-column indexes.
    std::vector<std::string> calendars = {u16(2) + str("YYYY/MM")};
    std::vector<std::uint32_t> calendar_index = {0};
    std::vector<std::string> cells = {u32(5) + u32(17), u32(1) + u32(0), u16(7) + u16(0x8001)};
    std::vector<std::string> string_tables = {u64(2) + u8(0) + u8(6) + u8(7) + "apple" + '\0' + "banana" + '\0' + u8(0)};
    std::vector<std::uint32_t> string_index = {0};
    std::string properties = u32(1) + str("Locale") + str("en_US") + u32(0) + u32(0) +
                             std::string(3 * 12, '\0'); // three columns without properties
    std::string diagnostics = u32(1) + str("hash") + str(std::string(64, 'a'));

    // Version 3 and 4 files: no ordering byte; version 3 records without a name.
    void make_version(std::uint16_t v) {
        version = v;
        if (v < 5) string_tables = {u64(2) + u8(6) + u8(7) + "apple" + '\0' + "banana" + '\0' + u8(0)};
        if (v == 3) calendars = {u16(2)};
    }

    std::string string_tables_block() const {
        std::string content = u32(static_cast<std::uint32_t>(string_tables.size()));
        for (const auto &t : string_tables) content += block(t);
        for (auto i : string_index) content += u32(i);
        return block(content);
    }

    std::string build() const {
        std::string out = u64(magic) + u16(version) + u16(0) + u32(static_cast<std::uint32_t>(columns.size())) +
                          u64(rows) + u16(1) + u16(2);
        for (const auto &[name, code] : columns) out += str(name) + u16(code);
        if (version == 3) out += string_tables_block();
        std::string cal = u32(static_cast<std::uint32_t>(calendars.size()));
        for (const auto &c : calendars) cal += block(c);
        for (auto i : calendar_index) cal += u32(i);
        out += block(cal) + u64(0);
        std::string data;
        for (const auto &c : cells) data += block(c);
        out += block(data) + u64(0);
        if (version >= 4) out += string_tables_block();
        out += block(properties) + block(diagnostics);
        return out;
    }

    std::string write(const std::string &stem = "built") const {
        const std::string path = new_path(stem);
        write_bytes(path, build());
        return path;
    }
};

std::string open_error(const std::string &path) {
    return error_text([&] { DetailTable table(path, nullptr, quiet_logger()); });
}

std::string reading(const std::string &path, const std::string &text) { return "Error reading \"" + path + "\": " + text; }

} // namespace

TEST(DetailTable, ReadsEveryVersionFromThreeToSix) {
    for (std::uint16_t version : {3, 4, 5, 6}) {
        SCOPED_TRACE(version);
        FileBuilder b;
        b.make_version(version);
        const std::string path = b.write();
        DetailTable table(path, nullptr, quiet_logger());
        EXPECT_EQ(table.version(), version);
        EXPECT_EQ(table.warning_count(), 1);
        EXPECT_EQ(table.error_count(), 2);
        ASSERT_EQ(table.column_count(), 3u);
        ASSERT_EQ(table.row_count(), 2u);
        EXPECT_EQ(table.column(0).type().period_calendar()->describe(), "standard year-month");
        EXPECT_EQ(table.column(0).get_integer(1).raw(), 17);
        EXPECT_EQ(table.column(1).string_table().ordering(), StringOrdering::natural);
        EXPECT_EQ(table.column(1).string_table().locale(), "en_US");
        EXPECT_EQ(std::string(table.column(1).get_string(0).raw()), "banana");
        EXPECT_TRUE(table.column(2).get_integer(1).is_null());
        std::vector<std::string> names;
        for (const auto &[name, size] : table.section_sizes()) names.push_back(name);
        const std::vector<std::string> expected =
            version == 3 ? std::vector<std::string>{"header", "strings", "calendars", "data", "properties", "diagnostics", "total"}
                         : std::vector<std::string>{"header", "calendars", "data", "strings", "properties", "diagnostics", "total"};
        EXPECT_EQ(names, expected);
        EXPECT_EQ(table.section_sizes().back().second, std::int64_t(b.build().size()));
        EXPECT_EQ(diagnostic(table, "HASH"), std::string(64, 'a'));
    }
}

TEST(DetailTable, ReaderRefusals) {
    struct Case {
        const char *name;
        std::function<void(FileBuilder &)> change;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"unfinished", [](FileBuilder &b) { b.version = 0; }, Ledra::INCOMPLETE},
        {"version 1", [](FileBuilder &b) { b.version = 1; }, Ledra::TOO_OLD},
        {"version 2", [](FileBuilder &b) { b.version = 2; }, Ledra::TOO_OLD},
        {"version 7", [](FileBuilder &b) { b.version = 7; }, Ledra::TOO_NEW},
        {"other byte order", [](FileBuilder &b) { b.magic = Ledra::MAGIC_SWAPPED; }, Ledra::DIFFERENT_HARDWARE},
        {"other magic", [](FileBuilder &b) { b.magic = 0x1234; }, Ledra::NOT_A_LEDRA},
        {"too many rows", [](FileBuilder &b) { b.rows = 0xFFFFFFFDull; }, Ledra::TOO_MANY_ROWS},
        {"unsigned 4-byte date",
         [](FileBuilder &b) { b.columns[2] = {"day", 160 | 16}; b.cells[2] = u32(1) + u32(2); },
         Ledra::INVALID_DATE_COLUMN},
        {"128-bit column", [](FileBuilder &b) { b.columns[2].second |= 0x8000; },
         "This Ledra is built by 7.2 or newer and column \"count\" is 128bit or wider. It cannot be used with this version."},
        {"calendar index", [](FileBuilder &b) { b.calendar_index = {1}; }, "[internal error] Bad calendar index"},
        {"string table index", [](FileBuilder &b) { b.string_index = {1}; }, "[internal error] Bad string table index"},
        {"calendar type", [](FileBuilder &b) { b.calendars = {u16(30) + str("x")}; },
         "[internal error] Encountered an unknown CalendarType"},
        {"ordering byte",
         [](FileBuilder &b) { b.string_tables = {u64(0) + u8(3) + u8(0)}; },
         "Unrecognized string ordering value. This Ledra may be too new for this version to use."},
        {"no locale",
         [](FileBuilder &b) { b.properties = u32(1) + str("Description") + str("x") + u32(0) + u32(0) + std::string(36, '\0'); },
         Ledra::NO_LOCALE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FileBuilder b;
        c.change(b);
        const std::string path = b.write();
        EXPECT_EQ(open_error(path), reading(path, c.text));
    }
    // The later-version refusal names both versions.
    FileBuilder b;
    b.version = 9;
    const std::string path = b.write();
    try {
        DetailTable table(path, nullptr, quiet_logger());
        FAIL() << "opened";
    } catch (const VantrelError &e) {
        EXPECT_EQ(e.context(), std::vector<std::string>{"Expected version 6 or earlier, found version 9"});
    }
    // Too short to hold a magic number; empty (cannot be mapped); missing.
    const std::string tiny = new_path("tiny");
    write_bytes(tiny, "abc");
    EXPECT_EQ(open_error(tiny), reading(tiny, Ledra::NOT_A_LEDRA));
    const std::string empty = new_path("empty");
    write_bytes(empty, "");
    EXPECT_EQ(open_error(empty).rfind(reading(empty, ""), 0), 0u);
    const std::string missing = new_path("missing");
    EXPECT_EQ(open_error(missing).rfind(reading(missing, ""), 0), 0u);
}

// A string table whose lengths promise more bytes than its block holds is refused when it is
// loaded, even where the bytes after the block (the index and the properties block's length,
// whose high bytes are zeros) would pass for the missing string and its NUL.
TEST(DetailTable, StringTablesAreReadInsideTheirBlocks) {
    FileBuilder b;
    b.string_tables = {u64(2) + u8(0) + u8(6) + u8(7) + "apple" + '\0'};
    const std::string path = b.write("string_block");
    DetailTable table(path, nullptr, quiet_logger());
    EXPECT_THROW(table.column(1).get_string(0), std::runtime_error);
    // The whole table in its block reads as ever.
    FileBuilder whole;
    DetailTable good(whole.write("string_block_whole"), nullptr, quiet_logger());
    EXPECT_EQ(std::string(good.column(1).get_string(1).raw()), "apple");
}

// Period columns that older writers stored as unsigned 4-byte cells are read as signed 4-byte
// period columns whose unsigned null and error cells become the signed sentinels, with one
// warning for the whole file however many such columns it holds; a correctly encoded file gives
// no warning.
TEST(DetailTable, UnsignedPeriodColumnsAreReadWithOneWarning) {
    auto open = [](const FileBuilder &b, const char *stem, std::vector<std::string> &warnings) {
        Logger logger(Logger::discard_sink);
        auto table = std::make_unique<DetailTable>(b.write(stem), nullptr, logger);
        for (const auto &entry : logger.entries())
            if (entry.level == LogLevel::WARNING) warnings.push_back(entry.message);
        return table;
    };
    FileBuilder b;
    b.columns = {{"month", 192 | 16}, {"fruit", STRING_U4}, {"later", 192 | 16 | 3}};
    b.calendar_index = {0, 0};
    b.cells[0] = u32(5) + u32(0xFFFFFFFF);
    b.cells[2] = u32(0xFFFFFFFE) + u32(258);
    std::vector<std::string> warnings;
    const auto table = open(b, "unsigned_periods", warnings);
    EXPECT_EQ(warnings, std::vector<std::string>{Ledra::BAD_DATE_ENCODING_WARNING});
    for (unsigned c : {0u, 2u}) {
        SCOPED_TRACE(c);
        EXPECT_TRUE(table->column(c).type().is_period());
        EXPECT_TRUE(table->column(c).type().is_signed());
        EXPECT_EQ(table->column(c).type().width(), 4u);
        EXPECT_EQ(table->column(c).type().period_calendar()->describe(), "standard year-month");
    }
    EXPECT_EQ(table->column(0).get_integer(0).raw(), 5);
    EXPECT_TRUE(table->column(0).get_integer(1).is_null());
    EXPECT_TRUE(table->column(2).get_integer(0).is_unknown());
    EXPECT_EQ(table->column(2).get_integer(1).raw(), 258);
    std::vector<std::string> none;
    open(FileBuilder(), "signed_periods", none);
    EXPECT_EQ(none, std::vector<std::string>{});
}

TEST(DetailTable, OpeningTwiceGivesIndependentTables) {
    const std::string path = FileBuilder().write();
    DetailTable a(path, nullptr, quiet_logger());
    DetailTable b(path, nullptr, quiet_logger());
    EXPECT_NE(a.mapping()->const_data(), b.mapping()->const_data());
    EXPECT_NE(a.column(2).head(), b.column(2).head());
    EXPECT_EQ(std::string(a.column(1).get_string(1).raw()), std::string(b.column(1).get_string(1).raw()));
}

namespace {

using E = Calendar::PeriodElement;

std::shared_ptr<const Calendar::CalendarTable> month_table(int year, const std::string &calendar_name) {
    std::vector<DateValue> dates;
    std::vector<std::int64_t> years, months;
    for (int m = 1; m <= 13; ++m) {
        const int y = m == 13 ? year + 1 : year;
        dates.push_back(DateValue::from_date_internal(y, m == 13 ? 1 : m, 1));
        years.push_back(y);
        months.push_back(m == 13 ? 1 : m);
    }
    using M = Calendar::MemoryCalendarTable;
    return std::make_shared<M>(std::vector<M::Column>{M::date_column("Date", dates), M::integer_column("Year", years, 2),
                                                      M::integer_column("Month", months, 1)},
                               13, std::map<std::string, std::string>{{"calendar_name", calendar_name}});
}

// A file with two period columns over two custom calendars.
std::string write_custom_calendar_file(const std::string &stem) {
    auto a = std::make_shared<const Calendar::RawCalendar>("company", month_table(2024, "Company months"), E::YEAR_MONTH);
    auto b = std::make_shared<const Calendar::RawCalendar>("retail", month_table(2030, "Retail months"), E::YEAR_MONTH);
    const auto code = ColumnType::period_column(4, TypeSignedness::SIGNED).code();
    const std::string path = new_path(stem);
    write_file(path, 2,
               {column_to_write("a", ColumnType(code, a), cells_of<std::int32_t>({0, 11})),
                column_to_write("b", ColumnType(code, b), cells_of<std::int32_t>({3, 4}))},
               locale_properties());
    return path;
}

} // namespace

TEST(DetailTable, CustomCalendarsComeBackThroughTheManager) {
    const std::string path = write_custom_calendar_file("custom_calendars");
    Calendar::CalendarManager manager;
    DetailTable table(path, &manager, quiet_logger());
    EXPECT_NO_THROW(manager.lookup(Name("custom_calendar:0")));
    EXPECT_NO_THROW(manager.lookup(Name("custom_calendar:1")));
    const auto &calendar = *table.column(0).type().period_calendar();
    EXPECT_EQ(calendar.calendar_type(), Calendar::CalendarType::CUSTOM);
    EXPECT_NE(dynamic_cast<const Calendar::WiredCalendar *>(&calendar), nullptr);
    EXPECT_EQ(calendar.period(DateValue::from_date_internal(2024, 12, 5)).index(), 11);
    EXPECT_EQ(table.column(1).type().period_calendar()->period(DateValue::from_date_internal(2030, 4, 1)).index(), 3);

    // Without a manager the calendars still come back; a standard calendar is shared with the
    // manager's own.
    DetailTable alone(path, nullptr, quiet_logger());
    EXPECT_TRUE(alone.column(0).type().period_calendar()->equals(calendar));
    Calendar::CalendarManager standard_manager;
    DetailTable standard(FileBuilder().write(), &standard_manager, quiet_logger());
    EXPECT_EQ(standard.column(0).type().period_calendar(),
              standard_manager.lookup(Name("Standard")).period_calendar(E::YEAR_MONTH));
}

TEST(DetailTable, WiredCalendarTablesEnterTheContentHash) {
    // Read back, a custom calendar is a wired calendar: writing its column again feeds the
    // hash of its table, which the independent reader recomputes from the record.
    const std::string path = write_custom_calendar_file("wired_source");
    DetailTable table(path, nullptr, quiet_logger());
    std::vector<ColumnToWrite> columns;
    for (const RawColumn &c : table.columns())
        columns.push_back(column_to_write(c.name().text(), c.type(),
                                          std::string(static_cast<const char *>(c.head()), c.row_count() * c.width())));
    const std::string again = new_path("wired_again");
    write_file(again, 2, columns, table.table_properties());
    DetailTable reread(again, nullptr, quiet_logger());
    const std::string hash = diagnostic(reread, "hash");
    const std::string descriptions = "[\"" + table.column(0).type().period_calendar()->describe() + "\", \"" +
                                     table.column(1).type().period_calendar()->describe() + "\"]";
    auto [status, output] =
        run_reader(again, "{\"calendar_descriptions\": " + descriptions + ", \"calendar_nested_hash\": [true, true]}");
    EXPECT_EQ(status, 0) << output;
    std::tie(status, output) =
        run_reader(again, "{\"calendar_descriptions\": " + descriptions + ", \"calendar_nested_hash\": [false, false]}");
    EXPECT_NE(status, 0) << "the nested table hashes are part of the content hash";
    // The same content hashes the same, whatever the file it came from.
    EXPECT_EQ(hash_table(table, false, 6), hash_table(reread, false, 6));
}

TEST(DetailTable, StoredCalendarTablesServeFileCalendars) {
    // A calendar table stored as a Ledra file, opened through the stored-table opener.
    auto source = month_table(2024, "Stored months");
    std::vector<ColumnToWrite> columns;
    for (std::uint32_t c = 0; c < source->column_count(); ++c) {
        const std::uint16_t code = source->column_type_code(c);
        columns.push_back(column_to_write(
            source->column_name(c), ColumnType(code),
            std::string(reinterpret_cast<const char *>(source->column_cells(c)),
                        source->row_count() * Calendar::CalendarColumnCode::width(code))));
    }
    TableProperties properties = locale_properties();
    properties.custom().set(Name("calendar_name"), "Stored months");
    const std::string path = new_path("calendar_table");
    write_file(path, source->row_count(), columns, properties);

    const auto opener = stored_calendar_table_opener(nullptr, quiet_logger());
    Calendar::FileCalendar calendar("stored", path, opener, E::YEAR_MONTH);
    EXPECT_EQ(calendar.display_name(), "Stored months");
    EXPECT_EQ(calendar.period(DateValue::from_date_internal(2024, 3, 9)).index(), 2);
    // Its table hash is the hash of the stored table.
    const auto &stored = dynamic_cast<const TableCalendarTable &>(calendar.table());
    EXPECT_EQ(hash_calendar_table(calendar.table(), 6), hash_table(stored.table(), false, 6));
    EXPECT_EQ(hash_calendar_table(calendar.table(), 6), hash_calendar_table(*source, 6));
    EXPECT_EQ(hash_calendar_table(calendar.table(), 4), hash_calendar_table(*source, 4));
    EXPECT_EQ(error_text([&] { opener(path + ".missing"); }).rfind("Error reading \"" + path + ".missing\": ", 0), 0u);
}

// Every prefix of a small file, and many single-byte changes, are refused with an error or read
// consistently; nothing may crash or read outside the file (checked by the sanitizer build).
namespace {

void use_everything(const DetailTable &table) {
    for (const RawColumn &c : table.columns()) {
        for (std::uint32_t r = 0; r < c.row_count(); ++r) (void)c.get_display_string(r, "en_US");
        if (c.type().is_string()) {
            const StringTable &strings = c.string_table();
            for (std::uint32_t i = 0; i < strings.string_count(); ++i) (void)strings.get(i);
        }
    }
    (void)table.diagnostics();
}

} // namespace

TEST(DetailTable, EveryPrefixOfAFileIsRefused) {
    const std::string bytes = FileBuilder().build();
    const std::string path = new_path("prefix");
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        write_bytes(path, bytes.substr(0, n));
        const std::string text = open_error(path);
        EXPECT_EQ(text.rfind("Error reading \"" + path + "\": ", 0), 0u) << "prefix of " << n << " bytes: " << text;
    }
    write_bytes(path, bytes);
    DetailTable table(path, nullptr, quiet_logger());
    EXPECT_NO_THROW(use_everything(table));
}

TEST(DetailTable, CorruptedBytesGiveErrorsNotCrashes) {
    const std::string bytes = FileBuilder().build();
    const std::string path = new_path("flipped");
    std::mt19937 random(20240601);
    int refused = 0, opened = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string changed = bytes;
        const int flips = 1 + round % 3;
        for (int f = 0; f < flips; ++f) {
            const std::size_t at = random() % changed.size();
            changed[at] = static_cast<char>(round % 5 == 0 ? random() : changed[at] ^ (1 << (random() % 8)));
        }
        write_bytes(path, changed);
        try {
            DetailTable table(path, nullptr, quiet_logger());
            ++opened;
            try {
                use_everything(table);
            } catch (const std::exception &) {
            }
        } catch (const VantrelError &e) {
            ++refused;
            EXPECT_EQ(std::string(e.what()).rfind("Error reading ", 0), 0u) << e.what();
        }
    }
    EXPECT_GT(refused, 1000);
    EXPECT_GT(opened, 100);
}
