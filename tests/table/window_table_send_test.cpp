// The wired window-table writer: byte-exact against the goldens that tests/table/wwt_golden.py
// builds from the stream layout, the checks that refuse a window before its first byte, and the
// properties, calendars and cells read back from the local encoding.
#include "table/window_table_send.hpp"

#include "table/calendar/calendar_record.hpp"
#include "table/calendar/custom_calendar.hpp"
#include "table/calendar/fiscal_calendars.hpp"
#include "table/calendar/iso8601_calendars.hpp"
#include "table/calendar/offset_calendars.hpp"
#include "table/calendar/standard_calendars.hpp"
#include "table/string_table_stream.hpp"

#include "common/binary_string.hpp"

#include "tests/table/table_test_support.hpp"
#include "tests/table/wire_window_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace wire_test;
using table_test::hex;
using table_test::internal_message;

namespace {

const std::string GOLDEN_DIR = std::string(VANTREL_SOURCE_DIR) + "/tests/table/golden/";
const std::string SCRIPT = std::string(VANTREL_SOURCE_DIR) + "/tests/table/wwt_golden.py";

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string python() {
    const char *p = std::getenv("PYTHON3");
    return p && *p ? p : "python3";
}

std::string remote_bytes(const WindowTable &window, int version) {
    return table_test::encode(IO::Format::REMOTE,
                              [&](IO::OutputStream &out) { Table::binwrite(window, out, version); });
}

// ---- The windows of the goldens (the same tables as wwt_golden.py).

TestWindow basic_window() {
    RawColumn region = cells_column<std::uint32_t>("Region", string_u32(), {0, 1}, strings_of({"East", "West"}));
    region.properties().system().set(Name("Label"), "Sales region");
    RawColumn sales = cells_column<double>("Sales", double_type(), {12.5, 3.25});
    sales.properties().system().set(Name("Format"), "#,##0.00");
    sales.properties().custom().set(Name("Owner"), "Finance");
    TableProperties properties;
    properties.system().set(TableProperties::LOCALE_PROPERTY, "en_US");
    properties.system().set(TableProperties::DESCRIPTION_PROPERTY, "Sales by region");
    properties.custom().set(Name("Source"), "golden");
    std::vector<RawColumn> columns;
    columns.push_back(std::move(region));
    columns.push_back(std::move(sales));
    return TestWindow(RawTable(std::move(properties), std::move(columns)), 1);
}

TestWindow periods_window() {
    auto month = std::make_shared<Table::Calendar::OffsetYearMonthPeriodCalendar>(7);
    month->set_format("MMM YYYY");
    auto week = std::make_shared<Table::Calendar::Iso8601YearWeekPeriodCalendar>();
    week->set_format("YYYY-\\WWW");
    const StringTable regions = strings_of({"East", "North", "South", "West"});
    RawColumn region = cells_column<std::uint32_t>("Region", string_u32(), {0, 1, 0}, regions);
    region.properties().system().set(Name("Label"), "Region");
    region.properties().system().set(Name("Locale"), "fr_FR");
    std::vector<RawColumn> columns;
    columns.push_back(std::move(region));
    columns.push_back(cells_column<std::int32_t>("Month", period_type(month), {300, 301, 302}));
    columns.push_back(cells_column<std::int32_t>("Week", period_type(week), {1000, 1001, 1002}));
    columns.push_back(cells_column<std::int32_t>("Posted", period_type(month), {299, 300, 301}));
    columns.push_back(cells_column<double>("Sales", double_type(), {1.5, 2.5, 4.0}));
    TableProperties properties;
    properties.system().set(TableProperties::LOCALE_PROPERTY, "de_DE");
    TestWindow window(RawTable(std::move(properties), std::move(columns)), 4);
    window.set_working_set({2});

    std::vector<RawColumn> totals;
    totals.push_back(cells_column<double>("Sales", double_type(), {}));
    window.add_aux("Totals", RawTable(TableProperties(), std::move(totals)), 0);
    std::vector<RawColumn> by_region;
    by_region.push_back(cells_column<std::uint32_t>("region", string_u32(), {0, 3}, regions));
    by_region.push_back(cells_column<double>("Sales", double_type(), {10.0, 20.5}));
    window.add_aux("By Region", RawTable(TableProperties(), std::move(by_region)), 1);
    return window;
}

TestWindow fiscal_window() {
    auto fiscal = std::make_shared<Table::Calendar::FiscalYearMonthPeriodCalendar>("retail", "4-4-5");
    std::vector<RawColumn> columns;
    columns.push_back(cells_column<std::int32_t>("Fiscal Month", period_type(fiscal), {120, 121}));
    columns.push_back(cells_column<std::int64_t>("Amount", int64_type(), {-5, 7000000000LL}));
    TableProperties properties;
    properties.system().set(TableProperties::LOCALE_PROPERTY, "en_GB");
    return TestWindow(RawTable(std::move(properties), std::move(columns)), 1);
}

struct GoldenCase {
    const char *file;
    TestWindow (*make)();
    int version;
};

const GoldenCase GOLDENS[] = {
    {"wwt_basic_v2.bin", basic_window, 2},     {"wwt_basic_v3.bin", basic_window, 3},
    {"wwt_periods_v2.bin", periods_window, 2}, {"wwt_periods_v3.bin", periods_window, 3},
    {"wwt_fiscal_v2.bin", fiscal_window, 2},
};

} // namespace

TEST(WiredWindowTableWriter, StreamsEqualTheGoldensByteForByte) {
    for (const GoldenCase &c : GOLDENS) {
        SCOPED_TRACE(c.file);
        const std::string expected = read_file(GOLDEN_DIR + c.file);
        ASSERT_FALSE(expected.empty());
        const TestWindow window = c.make();
        EXPECT_EQ(hex(remote_bytes(window, c.version)), hex(expected));
    }
}

TEST(WiredWindowTableWriter, TheCommittedGoldensAreWhatTheScriptWrites) {
    const std::string dir = stream_test::scratch_path("wwt_goldens");
    std::filesystem::create_directories(dir);
    const std::string command = python() + " " + SCRIPT + " write " + dir;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const GoldenCase &c : GOLDENS) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(read_file(dir + "/" + c.file), read_file(GOLDEN_DIR + c.file));
    }
}

TEST(WiredWindowTableWriter, AHundredThousandRowColumnEqualsTheScriptWithoutFraming) {
    std::vector<std::int64_t> cells(100000);
    for (std::int64_t i = 0; i < 100000; ++i)
        cells[i] = static_cast<std::int64_t>((static_cast<std::uint64_t>(i) * 2654435761ULL) % (1ULL << 40)) -
                   (1LL << 39);
    std::vector<RawColumn> columns;
    columns.push_back(cells_column<std::int64_t>("N", int64_type(), cells));
    const TestWindow window(RawTable(TableProperties(), std::move(columns)), 0);
    const std::string path = stream_test::scratch_path("wwt_large_v3.bin");
    {
        std::ofstream out(path, std::ios::binary);
        const std::string bytes = remote_bytes(window, 3);
        // 800,000 bytes of cells travel in several packets of the column's block.
        EXPECT_GT(bytes.size(), 800000u);
        out << bytes;
    }
    const std::string command = python() + " " + SCRIPT + " check-large " + path;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(WiredWindowTableWriter, BinwriteChoosesTheWriterByVersion) {
    const TestWindow window = basic_window();
    EXPECT_EQ(remote_bytes(window, 2), table_test::encode(IO::Format::REMOTE, [&](IO::OutputStream &out) {
                  Table::_binwrite_v2(window, out);
              }));
    EXPECT_EQ(remote_bytes(window, 3), table_test::encode(IO::Format::REMOTE, [&](IO::OutputStream &out) {
                  Table::_binwrite_v3(window, out);
              }));
    for (int version : {0, 1, 4, -3}) {
        std::string bytes;
        EXPECT_EQ(internal_message([&] { bytes = remote_bytes(window, version); }), "unexpected zuv version");
        EXPECT_TRUE(bytes.empty());
    }
}

// ---- Checks before the first byte

namespace {

struct AuxCase {
    const char *name;
    // Builds the aux table added to the window of basic_window (Region | Sales, one dimension).
    std::vector<RawColumn> (*columns)();
    unsigned dimensions;
    const char *message;
};

std::vector<RawColumn> two(RawColumn a, RawColumn b) {
    std::vector<RawColumn> v;
    v.push_back(std::move(a));
    v.push_back(std::move(b));
    return v;
}

const AuxCase AUX_ERRORS[] = {
    {"a value column too many",
     [] { return two(cells_column<double>("Sales", double_type(), {1}), cells_column<double>("X", double_type(), {2})); },
     0, "aux table has wrong number of columns"},
    {"a dimension the window lacks",
     [] {
         return two(cells_column<std::uint32_t>("Country", string_u32(), {0}, strings_of({"East"})),
                    cells_column<double>("Sales", double_type(), {1}));
     },
     1, "aux table has unexpected dimension 'Country' not found in base table."},
    {"another interpretation",
     [] {
         return two(cells_column<std::uint32_t>("Region", string_u32(), {0}, strings_of({"East"})),
                    cells_column<std::int64_t>("Sales", int64_type(), {1}));
     },
     1,
     "Assertion failed: act.interpretation() == mct.interpretation() && act.width() == mct.width() && "
     "act.is_signed() == mct.is_signed()"},
    {"another width",
     [] {
         return two(cells_column<std::uint16_t>("Region", ColumnType::string_column(2), {0}, strings_of({"East"})),
                    cells_column<double>("Sales", double_type(), {1}));
     },
     1,
     "Assertion failed: act.interpretation() == mct.interpretation() && act.width() == mct.width() && "
     "act.is_signed() == mct.is_signed()"},
    {"nulls the window column cannot hold",
     [] {
         return two(cells_column<std::uint32_t>("Region", string_u32(), {0}, strings_of({"East"})),
                    cells_column<double>("Sales", double_type().with_nulls(), {1}));
     },
     1, "Assertion failed: mct.is_nullable() || !act.is_nullable()"},
    {"unknowns the window column cannot hold",
     [] {
         return two(cells_column<std::uint32_t>("Region", string_u32().with_unknowns(), {0}, strings_of({"East"})),
                    cells_column<double>("Sales", double_type(), {1}));
     },
     1, "Assertion failed: mct.is_unknowable() || !act.is_unknowable()"},
};

} // namespace

TEST(WiredWindowTableWriter, AuxTableErrorsComeBeforeTheFirstByteInBothVersions) {
    for (const AuxCase &c : AUX_ERRORS) {
        for (int version : {2, 3}) {
            SCOPED_TRACE(std::string(c.name) + ", version " + std::to_string(version));
            TestWindow window = basic_window();
            // A valid aux table first, so that the failing one is not the first looked at.
            window.add_aux("Totals", RawTable(TableProperties(), two(cells_column<std::uint32_t>(
                                                                         "REGION", string_u32(), {1},
                                                                         strings_of({"East", "West"})),
                                                                     cells_column<double>("Sales", double_type(), {3}))),
                           1);
            window.add_aux("Bad", RawTable(TableProperties(), c.columns()), c.dimensions);
            std::string bytes;
            const std::string message = internal_message([&] { bytes = remote_bytes(window, version); });
            EXPECT_EQ(message.substr(0, message.find('\n')), c.message);
            EXPECT_TRUE(bytes.empty()) << hex(bytes);
        }
    }
}

// ---- Reading back the local encoding

namespace {

// What a stream holds, read along the layout.
struct ReadStream {
    std::uint16_t major = 0, minor = 0;
    std::uint64_t rows = 0, aux_count = 0;
    std::uint32_t columns = 0, dimensions = 0;
    std::vector<std::string> names;
    std::vector<std::uint16_t> codes, calendar_kinds;
    std::vector<std::optional<std::uint32_t>> calendar_index;
    TableProperties table_properties;
    std::vector<ColumnProperties> column_properties;
    std::vector<std::vector<std::string>> strings; // per string column, "" for a string not sent
    std::vector<std::string> calendars;             // the record bytes
    std::vector<std::string> cells;                 // per column
    struct Aux {
        std::string name;
        std::uint64_t stored_rows = 0;
        std::vector<std::uint32_t> window_columns;
        std::vector<std::string> cells;
    };
    std::vector<Aux> aux;
};

std::string rest_of_block(IO::InputStream &in) {
    const auto n = in.remaining_limit();
    std::string bytes(n ? *n : 0, '\0');
    if (!bytes.empty()) in.read(bytes.data(), 1, bytes.size());
    return bytes;
}

ReadStream read_local(const std::string &bytes) {
    return table_test::decode(bytes, [](IO::InputStream &in) {
        ReadStream s;
        EXPECT_EQ(IO::binread<std::uint64_t>(in), WIRED_WINDOW_TABLE_MAGIC);
        s.major = IO::binread<std::uint16_t>(in);
        s.minor = IO::binread<std::uint16_t>(in);
        in.begin_block();
        EXPECT_EQ(IO::binread<std::uint32_t>(in), 0u);
        s.rows = IO::binread<std::uint64_t>(in);
        s.columns = IO::binread<std::uint32_t>(in);
        s.aux_count = IO::binread<std::uint64_t>(in);
        s.dimensions = IO::binread<std::uint32_t>(in);
        EXPECT_EQ(IO::binread<std::uint32_t>(in), 0u);
        EXPECT_EQ(in.remaining_limit(), 0u);
        in.end_block();

        in.begin_block();
        for (std::uint32_t c = 0; c < s.columns; ++c) {
            s.names.push_back(IO::binread_string(in));
            const auto code = IO::binread<std::uint16_t>(in);
            s.codes.push_back(code);
            std::uint16_t kind = 0;
            std::optional<std::uint32_t> index;
            if ((code & 0xFFE0) == 192) {
                kind = IO::binread<std::uint16_t>(in);
                if (s.major == 3 || kind == 1 || kind == 5) index = IO::binread<std::uint32_t>(in);
            }
            s.calendar_kinds.push_back(kind);
            s.calendar_index.push_back(index);
        }
        s.table_properties = TableProperties::binread(in);
        for (std::uint32_t c = 0; c < s.columns; ++c) s.column_properties.push_back(ColumnProperties::binread(in));
        EXPECT_EQ(in.remaining_limit(), 0u);
        in.end_block();

        in.begin_block();
        for (std::uint32_t c = 0; c < s.columns; ++c) {
            if ((s.codes[c] & 0xFFE0) != 128) continue;
            in.begin_block();
            const StringTable table = binread_string_table_v2(in, "en_US");
            std::vector<std::string> texts;
            for (std::uint32_t i = 0; i < table.string_count(); ++i) {
                const char *text = nullptr;
                try {
                    text = table.get(i);
                } catch (const InternalError &) {
                }
                texts.push_back(text ? text : "");
            }
            s.strings.push_back(texts);
            in.end_block();
        }
        in.end_block();

        in.begin_block();
        const auto calendars = IO::binread<std::uint32_t>(in);
        for (std::uint32_t k = 0; k < calendars; ++k) {
            in.begin_block();
            s.calendars.push_back(rest_of_block(in));
            in.end_block();
        }
        in.end_block();

        in.begin_block();
        for (std::uint32_t c = 0; c < s.columns; ++c) {
            in.begin_block();
            s.cells.push_back(rest_of_block(in));
            in.end_block();
        }
        in.end_block();

        in.begin_block();
        for (std::uint64_t a = 0; a < s.aux_count; ++a) {
            in.begin_block();
            ReadStream::Aux aux;
            EXPECT_EQ(IO::binread<std::uint16_t>(in), 0u);
            aux.name = IO::binread_string(in);
            aux.stored_rows = IO::binread<std::uint64_t>(in);
            const auto k = IO::binread<std::uint32_t>(in);
            for (std::uint32_t j = 0; j < k; ++j) {
                const auto m = IO::binread<std::uint32_t>(in);
                aux.window_columns.push_back(m);
                std::string cells(aux.stored_rows << ((s.codes.at(m) >> 3) & 3), '\0');
                in.read(cells.data(), 1, cells.size());
                aux.cells.push_back(cells);
            }
            s.aux.push_back(aux);
            in.end_block();
        }
        in.end_block();

        in.begin_block();
        EXPECT_EQ(IO::binread<std::uint32_t>(in), 0u);
        in.end_block();
        EXPECT_EQ(in.remaining_limit(), 0u);
        return s;
    });
}

std::string local_bytes(const WindowTable &window, int version) {
    return table_test::encode(IO::Format::LOCAL, [&](IO::OutputStream &out) { Table::binwrite(window, out, version); });
}

template <class T>
std::string bytes_of(const std::vector<T> &values) {
    return std::string(reinterpret_cast<const char *>(values.data()), values.size() * sizeof(T));
}

std::string record_bytes(const Table::Calendar::PeriodCalendar &calendar, std::uint32_t version) {
    Table::Calendar::MemoryRecordSink sink;
    calendar.binary_write(sink, version);
    return std::string(sink.bytes().begin(), sink.bytes().end());
}

} // namespace

TEST(WiredWindowTableWriter, LocaleIsForcedInVersion2AndKeptInVersion3) {
    TestWindow window = periods_window();
    const ReadStream v2 = read_local(local_bytes(window, 2));
    const ReadStream v3 = read_local(local_bytes(window, 3));
    EXPECT_EQ((std::pair(v2.major, v2.minor)), (std::pair<std::uint16_t, std::uint16_t>(2, 1)));
    EXPECT_EQ((std::pair(v3.major, v3.minor)), (std::pair<std::uint16_t, std::uint16_t>(3, 0)));
    for (std::uint32_t c = 0; c < v2.columns; ++c) {
        SCOPED_TRACE(v2.names[c]);
        const std::string *locale = v2.column_properties[c].system().find(ColumnProperties::LOCALE_PROPERTY);
        ASSERT_NE(locale, nullptr);
        EXPECT_EQ(*locale, "de_DE");
    }
    EXPECT_EQ(*v3.column_properties[0].system().find(ColumnProperties::LOCALE_PROPERTY), "fr_FR");
    EXPECT_EQ(v3.column_properties[1].system().find(ColumnProperties::LOCALE_PROPERTY), nullptr);

    // Without a table locale, version 2 removes the columns' own.
    window.table().table_properties().system().remove(TableProperties::LOCALE_PROPERTY);
    const ReadStream no_locale = read_local(local_bytes(window, 2));
    for (const ColumnProperties &p : no_locale.column_properties)
        EXPECT_EQ(p.system().find(ColumnProperties::LOCALE_PROPERTY), nullptr);
    EXPECT_EQ(*read_local(local_bytes(window, 3)).column_properties[0].system().find(ColumnProperties::LOCALE_PROPERTY),
              "fr_FR");
}

TEST(WiredWindowTableWriter, AStringTableWithSortKeysMarksItsColumn) {
    const char **strings = static_cast<const char **>(std::malloc(2 * sizeof(char *)));
    const char **keys = static_cast<const char **>(std::malloc(2 * sizeof(char *)));
    strings[0] = strdup("b");
    strings[1] = strdup("a");
    keys[0] = strdup("1");
    keys[1] = strdup("2");
    StringTable sorted(RawStringTable("en_US", 2, StringOwnership::Owned, StringOrdering::natural, strings, keys));
    std::vector<RawColumn> columns;
    columns.push_back(cells_column<std::uint32_t>("Plain", string_u32(), {0}, strings_of({"x"})));
    columns.push_back(cells_column<std::uint32_t>("Sorted", string_u32(), {1}, sorted));
    const TestWindow window(RawTable(TableProperties(), std::move(columns)), 2);
    for (int version : {2, 3}) {
        const ReadStream s = read_local(local_bytes(window, version));
        EXPECT_EQ(s.column_properties[0].system().find(Name("_uses alternate sort")), nullptr);
        const std::string *flag = s.column_properties[1].system().find(Name("_uses alternate sort"));
        ASSERT_NE(flag, nullptr);
        EXPECT_EQ(*flag, "True");
        // Only the used string travels: index 1 of two is half, the bitset form.
        EXPECT_EQ(s.strings[1], (std::vector<std::string>{"", "a"}));
    }
}

TEST(WiredWindowTableWriter, CalendarsAreListedOncePerColumnAndColumnsReferToTheLastEntry) {
    const TestWindow window = periods_window();
    const auto &month = *window.column_type(1).period_calendar();
    const auto &week = *window.column_type(2).period_calendar();
    const ReadStream v3 = read_local(local_bytes(window, 3));
    EXPECT_EQ(v3.calendars, (std::vector<std::string>{record_bytes(month, 4), record_bytes(week, 4),
                                                      record_bytes(month, 4)}));
    EXPECT_EQ(v3.calendar_index,
              (std::vector<std::optional<std::uint32_t>>{std::nullopt, 2u, 1u, 2u, std::nullopt}));
    EXPECT_EQ(v3.calendar_kinds, (std::vector<std::uint16_t>{0, 5, 4, 5, 0}));
    const ReadStream v2 = read_local(local_bytes(window, 2));
    EXPECT_EQ(v2.calendars, (std::vector<std::string>{record_bytes(month, 3), record_bytes(month, 3)}));
    EXPECT_EQ(v2.calendar_index,
              (std::vector<std::optional<std::uint32_t>>{std::nullopt, 1u, std::nullopt, 1u, std::nullopt}));
}

TEST(WiredWindowTableWriter, Version2ListsCustomAndOffsetYearMonthCalendarsOnly) {
    using namespace Table::Calendar;
    std::vector<DateValue> dates;
    std::vector<std::int64_t> years, months;
    for (int m = 1; m <= 13; ++m) {
        dates.push_back(DateValue::from_date_internal(2024 + (m - 1) / 12, (m - 1) % 12 + 1, 1));
        years.push_back(2024 + (m - 1) / 12);
        months.push_back((m - 1) % 12 + 1);
    }
    auto table = std::make_shared<MemoryCalendarTable>(
        std::vector<MemoryCalendarTable::Column>{MemoryCalendarTable::date_column("Date", dates),
                                                 MemoryCalendarTable::integer_column("Year", years, 2),
                                                 MemoryCalendarTable::integer_column("Month", months, 1)},
        13u);
    const std::vector<PeriodCalendarPtr> calendars = {
        std::make_shared<RawCalendar>("company", table, PeriodElement::YEAR_MONTH),
        std::make_shared<OffsetYearMonthPeriodCalendar>(4),
        std::make_shared<StandardYearMonthPeriodCalendar>(),
        std::make_shared<Iso8601YearWeekPeriodCalendar>(),
        std::make_shared<OffsetYearQuarterPeriodCalendar>(4),
        std::make_shared<FiscalYearWeekPeriodCalendar>("retail", "5-4-4"),
    };
    std::vector<RawColumn> columns;
    for (std::size_t k = 0; k < calendars.size(); ++k)
        columns.push_back(cells_column<std::int32_t>("P" + std::to_string(k), period_type(calendars[k]), {3}));
    const TestWindow window(RawTable(TableProperties(), std::move(columns)), 0);

    const ReadStream v2 = read_local(local_bytes(window, 2));
    EXPECT_EQ(v2.calendar_index, (std::vector<std::optional<std::uint32_t>>{0u, 1u, std::nullopt, std::nullopt,
                                                                            std::nullopt, std::nullopt}));
    EXPECT_EQ(v2.calendars,
              (std::vector<std::string>{record_bytes(*calendars[0], 3), record_bytes(*calendars[1], 3)}));
    const ReadStream v3 = read_local(local_bytes(window, 3));
    ASSERT_EQ(v3.calendars.size(), calendars.size());
    for (std::size_t k = 0; k < calendars.size(); ++k) {
        EXPECT_EQ(v3.calendar_index[k], k);
        EXPECT_EQ(v3.calendars[k], record_bytes(*calendars[k], 4));
        EXPECT_EQ(v3.calendar_kinds[k], calendars[k]->kind());
    }
}

TEST(WiredWindowTableWriter, CellsFollowTheWorkingSetAndAuxTablesCarryAPaddingCell) {
    TestWindow window = periods_window();
    window.set_working_set({2, 0, 2, 1});
    const ReadStream s = read_local(local_bytes(window, 3));
    EXPECT_EQ(s.rows, 4u);
    EXPECT_EQ(s.cells[0], bytes_of<std::uint32_t>({0, 0, 0, 1}));
    EXPECT_EQ(s.cells[1], bytes_of<std::int32_t>({302, 300, 302, 301}));
    EXPECT_EQ(s.cells[4], bytes_of<double>({4.0, 1.5, 4.0, 2.5}));
    // Region strings: the window's rows use East and North, the aux table East and West.
    EXPECT_EQ(s.strings[0], (std::vector<std::string>{"East", "North", "", "West"}));
    ASSERT_EQ(s.aux.size(), 2u);
    EXPECT_EQ(s.aux[0].name, "Totals");
    EXPECT_EQ(s.aux[0].stored_rows, 1u);
    EXPECT_EQ(s.aux[0].window_columns, (std::vector<std::uint32_t>{4}));
    EXPECT_EQ(s.aux[0].cells[0], std::string(8, '\0'));
    EXPECT_EQ(s.aux[1].stored_rows, 3u);
    EXPECT_EQ(s.aux[1].window_columns, (std::vector<std::uint32_t>{0, 4}));
    EXPECT_EQ(s.aux[1].cells[0], bytes_of<std::uint32_t>({0, 3, 0}));
    EXPECT_EQ(s.aux[1].cells[1], bytes_of<double>({10.0, 20.5, 0.0}));
}

TEST(WiredWindowTableWriter, EmptyTablesAndEmptyStringTables) {
    std::vector<RawColumn> columns;
    columns.push_back(cells_column<std::uint32_t>("S", string_u32(), {}));
    const TestWindow empty(RawTable(TableProperties(), std::move(columns)), 1);
    for (int version : {2, 3}) {
        const ReadStream s = read_local(local_bytes(empty, version));
        EXPECT_EQ(s.rows, 0u);
        EXPECT_EQ(s.strings, (std::vector<std::vector<std::string>>{{}}));
        EXPECT_EQ(s.cells, (std::vector<std::string>{""}));
        EXPECT_TRUE(s.calendars.empty());
        EXPECT_TRUE(s.table_properties.system().empty());
    }
    // A string table with strings but only null cells in use sends none of them.
    std::vector<RawColumn> nulls;
    nulls.push_back(cells_column<std::uint32_t>("S", string_u32().with_nulls(), {0xFFFFFFFFu, 0xFFFFFFFEu},
                                                strings_of({"a", "b"})));
    const ReadStream s = read_local(local_bytes(TestWindow(RawTable(TableProperties(), std::move(nulls)), 1), 3));
    EXPECT_EQ(s.strings[0], (std::vector<std::string>{}));
}
