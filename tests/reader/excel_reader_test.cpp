// The spreadsheet reader over workbooks written by the fixture writer.
#include "reader/excel_reader.hpp"

#include "tests/reader/reader_base_support.hpp"
#include "tests/reader/table_lines.hpp"
#include "tests/reader/xlsx_fixture.hpp"

#include "table/calendar/calendar_manager.hpp"

#include <gtest/gtest.h>

using namespace Vantrel;
using namespace Vantrel::Reader;
using namespace VantrelTest;

namespace {

ReaderBaseColumn typed(ChunkVectorType type) {
    ReaderBaseColumn settings;
    settings.type = type;
    return settings;
}

struct ExcelCase {
    ScratchDir dir;
    Logger logger = quiet_logger();
    Table::Calendar::CalendarManager calendars;
    ExcelReaderOptions options;
    std::function<void(ExcelReader &)> configure;
    Table::ReleasedRawTable released;

    // "name: cell, cell, ..." per column, or the error.
    std::vector<std::string> read(const XlsxFixture &fixture) { return read_bytes(fixture.bytes()); }

    std::vector<std::string> read_bytes(const std::string &bytes) {
        const std::string path = dir.write("book.xlsx", bytes);
        try {
            ExcelReader reader("book.xlsx", options, logger, calendars);
            if (configure) configure(reader);
            ChunkTable::ChunkTable table = reader.read(path);
            released = release_table(table);
            return table_lines(released);
        } catch (const VantrelError &e) {
            return {"error " + e.full_message()};
        }
    }

    std::string table_property(const char *name) const {
        const std::string *value = released.table_properties.system().find(Name(name));
        return value ? *value : "<none>";
    }
    std::string column_property(std::size_t column, const Name &name) const {
        const std::string *value = released.columns.at(column).properties().system().find(name);
        return value ? *value : "<none>";
    }
};

using Lines = std::vector<std::string>;

} // namespace

TEST(ExcelReader, DateSerialsAndErrorCells) {
    XlsxFixture fixture;
    const auto date = fixture.cell_format(14);
    fixture.sheet("S").text("A1", "day").text("B1", "n");
    const std::vector<std::string> serials = {"0", "59", "61", "45000", "60", "45000.75", "-182621", "2958466"};
    for (std::size_t i = 0; i < serials.size(); ++i) fixture.number("A" + std::to_string(i + 2), serials[i], date);
    fixture.number("B2", "1").number("B3", "-9223372036854775808").number("B4", "-9223372036854775807").number("B5", "7");
    ExcelCase c;
    EXPECT_EQ(c.read(fixture), (Lines{"day: 1899/12/31 1900/02/28 1900/03/01 2023/03/15 <error> 2023/03/15 <error> <error>",
                                      "n: 1 <error> <error> 7 <null> <null> <null> <null>"}));
    EXPECT_TRUE(log_contains(c.logger, "In column \"day\": Date out of range in cell A6"));
    EXPECT_TRUE(log_contains(c.logger, "In column \"n\": Value is out of range for integer type: -9223372036854775808 in cell B3"));
}

TEST(ExcelReader, NumbersAsTextsAndNumbers) {
    XlsxFixture fixture;
    fixture.sheet("S").text("A1", "any").text("B1", "int").text("C1", "text");
    fixture.number("A2", "0.1").number("B2", "1E5").number("C2", "1E5");
    fixture.number("A3", "100000.0").number("B3", "2.5").number("C3", "0.1");
    ExcelCase c;
    c.configure = [](ExcelReader &reader) {
        reader.include_other_columns(Origin(), {});
        reader.declare_column(Name("int"), Origin(), typed(ChunkVectorType::integer), false);
        reader.declare_column(Name("text"), Origin(), typed(ChunkVectorType::string), false);
    };
    // A float 100000 reaches an integer column as the number 100000; a string column takes the
    // shortest text.
    const Lines lines = c.read(fixture);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "int: 100000 3");
    EXPECT_EQ(lines[1], "text: 1e+05 0.1");
    EXPECT_EQ(lines[2], "any: d:0.10000000000000001 d:100000");
}

TEST(ExcelReader, FormatsFromTheWorkbook) {
    XlsxFixture fixture;
    const auto percent = fixture.cell_format(10);
    const auto red = fixture.cell_format(38);
    const auto plain = fixture.cell_format(1);
    const auto general = fixture.cell_format(0);
    const auto text = fixture.cell_format(49);
    fixture.sheet("S").text("A1", "pct").text("B1", "mixed").text("C1", "neg").text("D1", "one").text("E1", "gen").text("F1", "code");
    for (int r = 2; r <= 3; ++r) {
        const std::string row = std::to_string(r);
        fixture.number("A" + row, "0.5", percent).number("C" + row, "-3", red).number("D" + row, "4", plain).number("E" + row, "5", general);
        fixture.number("F" + row, "12" + row, r == 3 ? std::optional<std::uint32_t>(text) : std::nullopt);
    }
    fixture.number("B2", "1", percent).number("B3", "2", red);
    ExcelCase c;
    const Lines lines = c.read(fixture);
    ASSERT_EQ(lines.size(), 6u) << lines[0];
    const Name format("Format");
    EXPECT_EQ(c.column_property(0, format), "0.00%");
    EXPECT_EQ(c.column_property(1, format), "<none>");
    EXPECT_EQ(c.column_property(2, format), "#,##0 ;(#,##0)");
    EXPECT_EQ(c.column_property(3, format), "<none>");
    EXPECT_EQ(c.column_property(4, format), "<none>");
    EXPECT_EQ(lines[5], "code: 122 123"); // one cell formatted as text makes the column a string column
    EXPECT_EQ(c.released.columns[5].type().interpretation(), Table::TypeInterpretation::STRING);
    EXPECT_TRUE(log_contains(c.logger, "Rewrote excel format 0.00% to 0.00%"));
    EXPECT_TRUE(log_contains(c.logger, "Rewrote excel format #,##0 ;[Red](#,##0) to #,##0 ;(#,##0)"));
    EXPECT_TRUE(log_contains(c.logger, "Rewrote excel format 0 to 0"));
}

TEST(ExcelReader, FormatFollowsTheColumnAfterADrop) {
    XlsxFixture fixture;
    const auto percent = fixture.cell_format(10);
    fixture.sheet("S").text("A1", "gone").text("B1", "pct").number("A2", "1").number("B2", "0.5", percent);
    ExcelCase c;
    c.configure = [](ExcelReader &reader) {
        reader.drop_column(Name("gone"), Origin());
        reader.include_other_columns(Origin(), {});
    };
    EXPECT_EQ(c.read(fixture), (Lines{"pct: f:50"}));
    EXPECT_EQ(c.column_property(0, Name("Format")), "0.00%");
}

TEST(ExcelReader, TablePropertiesAndWorksheetColumns) {
    XlsxFixture fixture;
    fixture.sheet("Data").text("A1", "x").text("B1", "  ").text("C1", "y").text("D1", " z ");
    fixture.number("A2", "1").number("B2", "2").number("C2", "3").number("D2", "4");
    fixture.empty_row(5);
    fixture.sheet("Notes").text("A1", "n");
    ExcelCase c;
    c.options.start_row = 1; // the header row is not the fullest
    c.configure = [](ExcelReader &reader) {
        reader.declare_column(Name("y"), Origin(), {}, false);
        reader.include_other_columns(Origin(), {});
        reader.set_row_number_column(Name("row"));
        reader.set_filename_column(Name("file"));
    };
    // The column named only by blanks is removed; " z " is trimmed.
    EXPECT_EQ(c.read(fixture), (Lines{"y: 3", "x: 1", "z: 4", "file: book.xlsx", "row: 2"}));
    EXPECT_EQ(c.table_property("_workbook_sheet_name"), "Data");
    EXPECT_EQ(c.table_property("_workbook_sheet_index"), "1");
    EXPECT_EQ(c.table_property("_workbook_cell_range"), "A2:D2");
    EXPECT_EQ(c.table_property("_workbook_sheet_set"), "[\"Data\", \"Notes\"]");
    EXPECT_EQ(c.column_property(0, Name("_worksheet_column")), "C");
    EXPECT_EQ(c.column_property(1, Name("_worksheet_column")), "<none>");
    EXPECT_EQ(c.column_property(4, Name("Suggested Dimension")), "True");
    EXPECT_EQ(c.column_property(4, Name("Summary Type")), "info");
}

TEST(ExcelReader, BlankRowsLimitsAndTrimming) {
    XlsxFixture fixture;
    fixture.sheet("S").text("A1", "a").text("B1", "b").text("A2", "x").text("B2", "  ").text("A4", " y ").number("B5", "3");
    ExcelCase c;
    c.configure = [](ExcelReader &reader) { reader.set_row_number_column(Name("row")); };
    EXPECT_EQ(c.read(fixture), (Lines{"a: x y <null>", "b: <null> <null> 3", "row: 2 4 5"}));
    EXPECT_TRUE(log_contains(c.logger, "book.xlsx:3: Skipped blank row"));
    EXPECT_EQ(c.table_property("_workbook_cell_range"), "A1:B5");

    ExcelCase untrimmed;
    untrimmed.options.trim = false;
    EXPECT_EQ(untrimmed.read(fixture), (Lines{"a: x  y  <null>", "b:    <null> 3"}));

    ExcelCase limited;
    limited.options.limit_rows = 2; // the blank row counts
    EXPECT_EQ(limited.read(fixture), (Lines{"a: x", "b: <null>"}));
    ExcelCase none;
    none.options.limit_rows = 0;
    EXPECT_EQ(none.read(fixture), (Lines{"a:", "b:"}));
}

TEST(ExcelReader, WithoutHeadersDataStartsAtTheFirstNonBlankRow) {
    XlsxFixture fixture;
    fixture.sheet("S").empty_row(1).text("B2", "partial").text("A3", "full").text("B3", "row");
    ExcelCase c;
    c.options.headers = false;
    EXPECT_EQ(c.read(fixture), (Lines{"Column A: <null> full", "Column B: partial row"}));
}

TEST(ExcelReader, RepeatIfBlank) {
    XlsxFixture fixture;
    fixture.sheet("S").text("A1", "v").text("B1", "w").number("A2", "5").number("A5", "7").number("B2", "1").number("B3", "1");
    fixture.number("B4", "1").number("B5", "1").text("A3", "  ");
    ExcelCase c;
    c.configure = [](ExcelReader &reader) {
        reader.declare_column(Name("v"), Origin(), typed(ChunkVectorType::integer), true);
        reader.declare_column(Name("w"), Origin(), {}, false);
    };
    EXPECT_EQ(c.read(fixture), (Lines{"v: 5 5 5 7", "w: 1 1 1 1"}));

    XlsxFixture blank_first;
    blank_first.sheet("S").text("A1", "v").text("B1", "w").number("B2", "1").number("A3", "2").number("B3", "1");
    ExcelCase d;
    d.configure = c.configure;
    EXPECT_EQ(d.read(blank_first), (Lines{"v: <null> 2", "w: 1 1"}));
}

TEST(ExcelReader, FailuresAreClear) {
    XlsxFixture good;
    good.sheet("S").text("A1", "a").number("A2", "1");

    ExcelCase password;
    password.options.password = "secret";
    EXPECT_EQ(password.read(good), (Lines{"error excel-input password protection unavailable"}));

    ExcelCase c;
    EXPECT_EQ(c.read_bytes("not a zip at all"),
              (Lines{"error book.xlsx: Error reading XLSX: the file is not a zip package, or its directory is damaged"}));
    const std::string bytes = good.bytes();
    EXPECT_EQ(c.read_bytes(bytes.substr(0, bytes.size() - 30)),
              (Lines{"error book.xlsx: Error reading XLSX: the file is not a zip package, or its directory is damaged"}));
    std::string compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    compound.resize(2048, '\0');
    EXPECT_EQ(c.read_bytes(compound),
              (Lines{"error book.xlsx: Error reading XLSX: the file is an encrypted workbook or a workbook of the older binary "
                     "format, not a zip package"}));

    XlsxFixture bad_string;
    bad_string.sheet("S").text("A1", "a");
    bad_string.raw_cell("A2", "<c r=\"A2\" t=\"s\"><v>99</v></c>");
    EXPECT_EQ(c.read(bad_string), (Lines{"error book.xlsx: Error reading XLSX: shared string index 99 out of range (the "
                                         "workbook has 1) in cell A2 of worksheet \"S\""}));

    XlsxFixture bad_style;
    bad_style.sheet("S").text("A1", "a").number("A2", "1", 7);
    EXPECT_EQ(c.read(bad_style), (Lines{"error book.xlsx: Error reading XLSX: cell A2 uses the style 7, but the workbook has 1"}));

    XlsxFixture blank;
    blank.sheet("S").text("A1", "  ");
    EXPECT_EQ(c.read(blank), (Lines{"error book.xlsx: Worksheet is blank"}));

    ExcelCase missing_sheet;
    missing_sheet.options.sheet = "Nope";
    EXPECT_EQ(missing_sheet.read(good), (Lines{"error book.xlsx: Worksheet \"Nope\" not found in workbook"}));

    ExcelCase missing_file;
    ExcelReader reader("book.xlsx", {}, missing_file.logger, missing_file.calendars);
    try {
        reader.read(missing_file.dir.file("none.xlsx"));
        FAIL();
    } catch (const VantrelError &e) {
        EXPECT_NE(e.full_message().find("book.xlsx: Error reading XLSX: cannot open"), std::string::npos) << e.full_message();
    }
}
