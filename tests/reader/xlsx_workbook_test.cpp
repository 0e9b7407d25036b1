// The workbook layer over fixture workbooks of ours: worksheets, cells of every kind, ranges and
// the iterator, styles, and damaged packages that must give clear errors.
#include "reader/xlsx/workbook.hpp"

#include "tests/reader/xlsx_fixture.hpp"

#include <gtest/gtest.h>

#include <zlib.h>

using namespace Vantrel::Reader::Xlsx;
using VantrelTest::XlsxFixture;

namespace {

std::string open_error(const std::string &bytes, PackageLimits limits = {}) {
    try {
        auto workbook = Workbook::from_bytes(bytes, limits);
        for (std::uint32_t i = 1; i <= workbook->worksheet_names().size(); ++i) workbook->worksheet(i);
    } catch (const WorkbookError &e) {
        return e.what();
    }
    return "<no error>";
}

} // namespace

TEST(XlsxCellReference, LettersAndReferences) {
    struct Case {
        std::uint32_t column;
        const char *letters;
    };
    for (const Case c : {Case{1, "A"}, Case{26, "Z"}, Case{27, "AA"}, Case{52, "AZ"}, Case{53, "BA"}, Case{702, "ZZ"},
                         Case{703, "AAA"}, Case{16384, "XFD"}}) {
        EXPECT_EQ(column_letters(c.column), c.letters);
        EXPECT_EQ(parse_column_letters(c.letters), c.column);
    }
    EXPECT_EQ(parse_cell_reference("B7"), (CellReference{7, 2}));
    EXPECT_EQ(parse_cell_reference("$c$12"), (CellReference{12, 3}));
    EXPECT_EQ(parse_cell_reference("XFD1048576"), (CellReference{1048576, 16384}));
    for (const char *bad : {"", "7", "B", "B0", "XFE1", "A1048577", "A-1", "A1x", "1A", "A99999999"})
        EXPECT_FALSE(parse_cell_reference(bad)) << bad;
    EXPECT_EQ(cell_address({100, 6}), "F100");
}

TEST(XlsxWorkbook, ReadsWorksheetsAndCellsOfEveryKind) {
    XlsxFixture fixture;
    const std::uint32_t percent = fixture.cell_format(10);
    fixture.sheet("Data")
        .text("A1", "name")
        .number("B1", "42")
        .number("C1", "2.5", percent)
        .boolean("D1", true)
        .error("E1", "#DIV/0!")
        .inline_text("F1", "  padded ")
        .empty("G1", percent)
        .number("A3", "-9007199254740993")
        .number("B3", "1E5")
        .number("C3", "99999999999999999999");
    fixture.sheet("Notes \"x\"").text("B2", "hello");
    auto workbook = Workbook::from_bytes(fixture.bytes());
    ASSERT_EQ(workbook->worksheet_names(), (std::vector<std::string>{"Data", "Notes \"x\""}));

    const Worksheet &data = workbook->worksheet(1);
    EXPECT_EQ(data.name(), "Data");
    EXPECT_EQ(data.index(), 1u);
    EXPECT_EQ(data.row_count(), 3u);
    EXPECT_EQ(data.column_count(), 7u);
    const auto &cells = data.cells();
    ASSERT_EQ(cells.size(), 10u);
    EXPECT_EQ(cells[0].type, CellType::STRING);
    EXPECT_EQ(cells[0].text(), "name");
    EXPECT_EQ(cells[1].type, CellType::INTEGER);
    EXPECT_EQ(cells[1].value.integer, 42);
    EXPECT_EQ(cells[2].type, CellType::FLOAT);
    EXPECT_EQ(cells[2].value.real, 2.5);
    EXPECT_EQ(cells[2].style, percent);
    EXPECT_EQ(cells[3].type, CellType::BOOLEAN);
    EXPECT_TRUE(cells[3].value.boolean);
    EXPECT_EQ(cells[4].type, CellType::ERROR);
    EXPECT_EQ(cells[4].text(), "#DIV/0!");
    EXPECT_EQ(cells[5].text(), "  padded ");
    EXPECT_EQ(cells[6].type, CellType::EMPTY);
    EXPECT_EQ(cells[6].style, percent);
    EXPECT_EQ(cells[7].value.integer, -9007199254740993);
    EXPECT_EQ(cells[8].type, CellType::FLOAT);
    EXPECT_EQ(cells[8].value.real, 100000.0);
    EXPECT_EQ(cells[9].type, CellType::FLOAT); // beyond 64 bits

    // Values as text: a float with six decimals.
    EXPECT_EQ(cells[0].value_text(), "name");
    EXPECT_EQ(cells[1].value_text(), "42");
    EXPECT_EQ(cells[2].value_text(), "2.500000");
    EXPECT_EQ(cells[3].value_text(), "true");
    EXPECT_EQ(cells[4].value_text(), "#DIV/0!");
    EXPECT_EQ(cells[6].value_text(), "");

    const Worksheet &notes = workbook->worksheet(2);
    EXPECT_EQ(notes.index(), 2u);
    EXPECT_EQ(notes.row_count(), 2u);
    EXPECT_EQ(notes.column_count(), 2u);
    EXPECT_THROW(workbook->worksheet(3), WorkbookError);
    EXPECT_THROW(workbook->worksheet(0), WorkbookError);
}

TEST(XlsxWorkbook, BlankCellRule) {
    XlsxFixture fixture;
    fixture.sheet("S").text("A1", " \t\r\n\v\f").text("B1", " x ").number("C1", "0").boolean("D1", false).error("E1", "#N/A").empty("F1");
    auto workbook = Workbook::from_bytes(fixture.bytes());
    const auto &cells = workbook->worksheet(1).cells();
    EXPECT_FALSE(cell_is_nonblank(&cells[0]));
    EXPECT_TRUE(cell_is_nonblank(&cells[1]));
    EXPECT_TRUE(cell_is_nonblank(&cells[2]));
    EXPECT_TRUE(cell_is_nonblank(&cells[3]));
    EXPECT_TRUE(cell_is_nonblank(&cells[4]));
    EXPECT_FALSE(cell_is_nonblank(&cells[5]));
    EXPECT_FALSE(cell_is_nonblank(nullptr));
}

TEST(XlsxWorkbook, IteratorVisitsEveryPosition) {
    XlsxFixture fixture;
    fixture.sheet("S").number("B2", "1").number("D2", "2").number("C3", "3").number("A4", "9").number("E4", "10");
    auto workbook = Workbook::from_bytes(fixture.bytes());
    const Worksheet &sheet = workbook->worksheet(1);
    EXPECT_EQ(sheet.used_range().address(), "A1:E4");

    const CellRange range = sheet.range("B2:D3");
    EXPECT_EQ(range.address(), "B2:D3");
    std::string seen;
    for (CellIterator it = range.begin(); !it.at_end(); it.next()) {
        if (it.is_row_start()) seen += "|";
        seen += it.cell() ? it.cell()->value_text() : ".";
    }
    EXPECT_EQ(seen, "|1.2|.3.");

    // Corners in any order, $ signs, one cell.
    EXPECT_EQ(sheet.range("$D$3:B2").address(), "B2:D3");
    EXPECT_EQ(sheet.range("C3").address(), "C3:C3");
    EXPECT_THROW(sheet.range("B2:"), WorkbookError);
    EXPECT_THROW(sheet.range("Sheet1!A1"), WorkbookError);

    CellIterator it = sheet.used_range().begin();
    it.next_row();
    EXPECT_EQ(it.row(), 2u);
    EXPECT_EQ(it.rest_of_row().size(), 2u);
    it.next();
    it.next();
    EXPECT_EQ(it.rest_of_row().size(), 1u); // D2 only
    it.next_row();
    it.next_row();
    EXPECT_EQ(it.row(), 4u);
    it.next_row();
    EXPECT_TRUE(it.at_end());

    // A range below the stored rows has positions but no cells.
    int positions = 0;
    for (CellIterator below = sheet.range("A10:B11").begin(); !below.at_end(); below.next()) {
        EXPECT_EQ(below.cell(), nullptr);
        ++positions;
    }
    EXPECT_EQ(positions, 4);
}

TEST(XlsxWorkbook, RowsWithoutCellsAndCellsWithoutReferences) {
    XlsxFixture fixture;
    fixture.sheet("S").empty_row(5);
    fixture.set_part("xl/worksheets/sheet1.xml",
                     "<worksheet xmlns='http://schemas.openxmlformats.org/spreadsheetml/2006/main'><sheetData>"
                     "<row><c><v>1</v></c><c><v>2</v></c></row><row r='3'><c r='C3'><v>3</v></c><c><v>4</v></c></row>"
                     "<row/></sheetData></worksheet>");
    auto workbook = Workbook::from_bytes(fixture.bytes());
    const Worksheet &sheet = workbook->worksheet(1);
    EXPECT_EQ(sheet.row_count(), 4u);
    EXPECT_EQ(sheet.column_count(), 4u);
    const auto &cells = sheet.cells();
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cell_address({cells[1].row, cells[1].column}), "B1");
    EXPECT_EQ(cell_address({cells[3].row, cells[3].column}), "D3");

    XlsxFixture only_rows;
    only_rows.sheet("S").empty_row(2);
    auto rows_only = Workbook::from_bytes(only_rows.bytes());
    EXPECT_EQ(rows_only->worksheet(1).row_count(), 2u);
    EXPECT_EQ(rows_only->worksheet(1).column_count(), 1u);

    XlsxFixture none;
    none.sheet("S");
    auto empty = Workbook::from_bytes(none.bytes());
    EXPECT_EQ(empty->worksheet(1).row_count(), 0u);
}

TEST(XlsxWorkbook, StylesAndNumberFormats) {
    XlsxFixture fixture;
    fixture.number_format(164, "0.000");
    fixture.number_format(165, "yyyy-mm-dd");
    const auto a = fixture.cell_format(164);
    const auto b = fixture.cell_format(14);
    fixture.sheet("S").number("A1", "1", a).number("A2", "2", b);
    fixture.set_part("xl/styles.xml",
                     "<styleSheet xmlns='http://schemas.openxmlformats.org/spreadsheetml/2006/main'>"
                     "<numFmts><numFmt numFmtId='164' formatCode='0.000'/><numFmt numFmtId='165'/></numFmts>"
                     "<cellXfs><xf numFmtId='0'/><xf numFmtId='164'/><xf numFmtId='14'/><xf/></cellXfs></styleSheet>");
    auto workbook = Workbook::from_bytes(fixture.bytes());
    const Styles &styles = workbook->styles();
    EXPECT_EQ(styles.cell_format_number_formats(), (std::vector<std::uint32_t>{0, 164, 14, 4294967295u}));
    EXPECT_EQ(styles.number_format_code(164), "0.000");
    EXPECT_EQ(styles.number_format_code(165), "");
    EXPECT_THROW(styles.number_format_code(166), WorkbookError);
    EXPECT_THROW(styles.number_format_code(14), WorkbookError);
}

TEST(XlsxWorkbook, DamagedPackagesGiveClearErrors) {
    XlsxFixture good;
    good.sheet("S").text("A1", "x").number("A2", "1");
    const std::string bytes = good.bytes();

    EXPECT_EQ(open_error("hello, this is not a zip"), "the file is not a zip package, or its directory is damaged");
    EXPECT_EQ(open_error(""), "the file is not a zip package, or its directory is damaged");
    // Cut short: the directory at the end is gone.
    EXPECT_EQ(open_error(bytes.substr(0, bytes.size() / 2)), "the file is not a zip package, or its directory is damaged");
    // A compound file (how password-protected workbooks are stored).
    std::string compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    compound.resize(4096, '\0');
    EXPECT_EQ(open_error(compound),
              "the file is an encrypted workbook or a workbook of the older binary format, not a zip package");

    // Damaged compressed data of one part: the checksum or the inflater notices.
    std::string damaged = bytes;
    const std::size_t at = damaged.find("xl/worksheets/sheet1.xml");
    ASSERT_NE(at, std::string::npos);
    for (std::size_t i = at + 30; i < at + 60; ++i) damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
    const std::string message = open_error(damaged);
    EXPECT_NE(message.find("part xl/worksheets/sheet1.xml"), std::string::npos) << message;

    // A package without a workbook part.
    XlsxFixture no_workbook;
    no_workbook.sheet("S");
    no_workbook.remove_part("xl/workbook.xml");
    EXPECT_EQ(open_error(no_workbook.bytes()), "the package holds no workbook part");

    // Malformed XML.
    XlsxFixture bad_xml;
    bad_xml.sheet("S");
    bad_xml.set_part("xl/worksheets/sheet1.xml", "<worksheet><sheetData><row></sheetData>");
    EXPECT_NE(open_error(bad_xml.bytes()).find("part xl/worksheets/sheet1.xml is not well-formed XML"), std::string::npos);
}

TEST(XlsxWorkbook, EncryptedPartIsRefused) {
    XlsxFixture fixture;
    fixture.sheet("S").number("A1", "1");
    fixture.set_stored(true);
    std::string bytes = fixture.bytes();
    // Set the "encrypted" flag in the central directory entry of the worksheet part.
    const std::string name = "xl/worksheets/sheet1.xml";
    const std::size_t central = bytes.rfind(name);
    ASSERT_NE(central, std::string::npos);
    const std::size_t entry = central - 46;
    ASSERT_EQ(bytes.substr(entry, 4), std::string("PK\x01\x02", 4));
    bytes[entry + 8] = static_cast<char>(bytes[entry + 8] | 1);
    EXPECT_EQ(open_error(bytes), "part xl/worksheets/sheet1.xml is encrypted");
}

TEST(XlsxWorkbook, PartExpandingBeyondTheBoundIsRefused) {
    XlsxFixture fixture;
    fixture.sheet("S").number("A1", "1");
    std::string padding = "<worksheet xmlns='http://schemas.openxmlformats.org/spreadsheetml/2006/main'><!--";
    padding.append(4 << 20, ' ');
    padding += "--><sheetData/></worksheet>";
    fixture.set_part("xl/worksheets/sheet1.xml", padding);
    const std::string bytes = fixture.bytes();
    EXPECT_LT(bytes.size(), 64u * 1024);
    PackageLimits limits;
    limits.max_part_bytes = 1 << 20;
    EXPECT_EQ(open_error(bytes, limits), "part xl/worksheets/sheet1.xml expands beyond 1048576 bytes");
    EXPECT_EQ(open_error(bytes), "<no error>");

    PackageLimits few;
    few.max_entries = 3;
    EXPECT_NE(open_error(bytes, few).find("more than 3"), std::string::npos);
}

TEST(XlsxWorkbook, BadCellsGiveClearErrors) {
    struct Case {
        std::string cell;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"<c r='A1' t='s'><v>7</v></c>",
         "shared string index 7 out of range (the workbook has 1) in cell A1 of worksheet \"S\""},
        {"<c r='A1' t='s'><v>-1</v></c>", "invalid shared string index \"-1\" in cell A1 of worksheet \"S\""},
        {"<c r='A1' t='s'><v>99999999999</v></c>", "invalid shared string index \"99999999999\" in cell A1 of worksheet \"S\""},
        {"<c r='A1'><v>12abc</v></c>", "invalid number \"12abc\" in cell A1 of worksheet \"S\""},
        {"<c r='A1' t='b'><v>2</v></c>", "invalid boolean \"2\" in cell A1 of worksheet \"S\""},
        {"<c r='A1' t='zz'><v>2</v></c>", "unknown cell type \"zz\" in cell A1 of worksheet \"S\""},
        {"<c r='A1' s='x'><v>2</v></c>", "invalid style index in cell A1 of worksheet \"S\""},
        {"<c r='XFE1'><v>2</v></c>", "invalid cell reference \"XFE1\" of worksheet \"S\""},
    };
    for (const auto &c : cases) {
        XlsxFixture fixture;
        fixture.sheet("S").text("B1", "only string");
        fixture.set_part("xl/worksheets/sheet1.xml",
                         "<worksheet xmlns='http://schemas.openxmlformats.org/spreadsheetml/2006/main'><sheetData><row r='1'>" +
                             c.cell + "</row></sheetData></worksheet>");
        EXPECT_EQ(open_error(fixture.bytes()), c.message) << c.cell;
    }
    XlsxFixture rows;
    rows.sheet("S");
    rows.set_part("xl/worksheets/sheet1.xml", "<worksheet><sheetData><row r='0'/></sheetData></worksheet>");
    EXPECT_EQ(open_error(rows.bytes()), "invalid row number \"0\" of worksheet \"S\"");
}

TEST(XlsxWorkbook, OpensFilesByPath) {
    EXPECT_THROW(Workbook::open("/nonexistent/dir/book.xlsx"), WorkbookError);
    XlsxFixture fixture;
    fixture.sheet("Only").number("A1", "5");
    const std::string path = ::testing::TempDir() + "xlsx_workbook_test_open.xlsx";
    fixture.write(path);
    auto workbook = Workbook::open(path);
    EXPECT_EQ(workbook->worksheet(1).cells().at(0).value.integer, 5);
    std::remove(path.c_str());
}
