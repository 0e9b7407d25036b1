// Choosing the worksheet and finding the data range of fixture workbooks.
#include "reader/excel_data_range.hpp"

#include "tests/reader/xlsx_fixture.hpp"

#include <gtest/gtest.h>

using namespace Vantrel;
using namespace Vantrel::Reader;
using VantrelTest::XlsxFixture;

namespace {

std::vector<std::string> log_of(const Logger &logger) {
    std::vector<std::string> out;
    for (const auto &entry : logger.entries()) out.push_back(entry.message);
    return out;
}

struct Choice {
    std::uint32_t position = 0;
    std::string error;
    std::vector<std::string> log;
    std::string sheet_set;
};

Choice choose(Xlsx::Workbook &workbook, std::optional<std::string> sheet) {
    ExcelReaderOptions options;
    options.sheet = std::move(sheet);
    Logger logger(Logger::discard_sink);
    Choice choice;
    try {
        choice.position = excel_choose_worksheet(workbook, options, "book.xlsx", logger, choice.sheet_set);
    } catch (const VantrelError &e) {
        choice.error = e.full_message();
    }
    choice.log = log_of(logger);
    return choice;
}

// The data range of the first worksheet as "<address>|<headers joined by ,>|<first row>", or the error.
std::string range_of(const XlsxFixture &fixture, ExcelReaderOptions options = {}, std::vector<std::string> declared = {}) {
    auto workbook = Xlsx::Workbook::from_bytes(fixture.bytes());
    try {
        const auto range = excel_get_data_range(workbook->worksheet(1), options, "book.xlsx", declared);
        assert_range_sanity(range);
        std::string headers;
        for (std::size_t i = 0; i < range.headers.size(); ++i) headers += (i ? "," : "") + range.headers[i];
        return range.it.range().address() + "|" + headers + "|" + std::to_string(range.it.row());
    } catch (const VantrelError &e) {
        return e.full_message();
    }
}

} // namespace

TEST(ExcelWorksheetChoice, ByNameNumberOrFirst) {
    XlsxFixture fixture;
    fixture.sheet("Data").number("A1", "1");
    fixture.sheet("Notes").number("A1", "1");
    auto workbook = Xlsx::Workbook::from_bytes(fixture.bytes());

    Choice c = choose(*workbook, "data");
    EXPECT_EQ(c.position, 1u);
    EXPECT_TRUE(c.log.empty());
    EXPECT_EQ(c.sheet_set, "[\"Data\", \"Notes\"]");

    c = choose(*workbook, "2");
    EXPECT_EQ(c.position, 2u);
    EXPECT_EQ(c.log, (std::vector<std::string>{"Using worksheet 2: \"Notes\""}));
    EXPECT_EQ(choose(*workbook, " +2").position, 2u);

    EXPECT_EQ(choose(*workbook, "3").error, "book.xlsx: Invalid worksheet index 3, there are only 2 worksheets in this workbook");
    for (const char *bad : {"0", "-1", "", "2x", "99999999999", "Sheet1"})
        EXPECT_EQ(choose(*workbook, bad).error, std::string("book.xlsx: Worksheet \"") + bad + "\" not found in workbook") << bad;

    c = choose(*workbook, std::nullopt);
    EXPECT_EQ(c.position, 1u);
    EXPECT_EQ(c.log, (std::vector<std::string>{"Using first worksheet: \"Data\""}));

    XlsxFixture named_two;
    named_two.sheet("First").number("A1", "1");
    named_two.sheet("Second").number("A1", "1");
    named_two.sheet("2").number("A1", "1");
    named_two.sheet("Say \"hi\" \\").number("A1", "1");
    auto by_name = Xlsx::Workbook::from_bytes(named_two.bytes());
    c = choose(*by_name, "2");
    EXPECT_EQ(c.position, 3u);
    EXPECT_TRUE(c.log.empty());
    EXPECT_EQ(c.sheet_set, R"(["First", "Second", "2", "Say \"hi\" \\"])");

    XlsxFixture none;
    auto empty = Xlsx::Workbook::from_bytes(none.bytes());
    EXPECT_EQ(choose(*empty, std::nullopt).error, "book.xlsx: No worksheets found");
    EXPECT_EQ(choose(*empty, std::nullopt).sheet_set, "[]");
}

TEST(ExcelDataRange, HeaderRowIsTheFullestOfTheFirstRows) {
    XlsxFixture fixture;
    fixture.sheet("S").empty_row(1).text("A2", "   ").text("A4", "x").text("C4", "y");
    fixture.text("A5", "a").text("B5", "b").text("C5", "c").text("D5", "d").number("A6", "1").number("D7", "2");
    fixture.empty_row(9);
    EXPECT_EQ(range_of(fixture), "A6:D7|a,b,c,d|6");

    // No full row: the first of the fullest.
    XlsxFixture partial;
    partial.sheet("S").text("A1", "t").text("B2", "x").text("C2", "y").text("A3", "p").text("D3", "q").number("A4", "1");
    EXPECT_EQ(range_of(partial), "A2:D4|,x,y,|3");
}

TEST(ExcelDataRange, HeaderTextsOfEveryCellKind) {
    XlsxFixture fixture;
    fixture.sheet("S").number("A1", "2019").number("B1", "1.5").boolean("C1", true).error("E1", "#N/A").number("A2", "1").number("E2", "2");
    EXPECT_EQ(range_of(fixture), "A1:E2|2019,1.500000,true,,#N/A|2");
}

TEST(ExcelDataRange, TrailingBlankRowsAreCut) {
    XlsxFixture fixture;
    fixture.sheet("S").text("A1", "h").text("B1", "i").number("A2", "1").number("A3", "2").text("B5", "  ").empty_row(8);
    // The range starts at the first data row when the bottom was moved.
    EXPECT_EQ(range_of(fixture), "A2:B3|h,i|2");
    XlsxFixture exact;
    exact.sheet("S").text("A1", "h").number("A2", "1");
    EXPECT_EQ(range_of(exact), "A1:A2|h|2");
}

TEST(ExcelDataRange, StartRowAndExplicitRange) {
    XlsxFixture fixture;
    fixture.sheet("S").text("A1", "full").text("B1", "row").text("A2", "x").text("A3", "h1").text("B3", "h2").number("A4", "1");
    ExcelReaderOptions options;
    options.start_row = 3;
    EXPECT_EQ(range_of(fixture, options), "A3:B4|h1,h2|4");
    options.start_row = 0; // counts as 1
    EXPECT_EQ(range_of(fixture, options), "A1:B4|full,row|2");
    options.start_row = 99;
    EXPECT_EQ(range_of(fixture, options), "book.xlsx: Worksheet is blank");

    ExcelReaderOptions ranged;
    ranged.range = "A3:B4";
    EXPECT_EQ(range_of(fixture, ranged), "A3:B4|h1,h2|4");
    ranged.range = "B3:B4"; // B4 is blank: no data
    EXPECT_EQ(range_of(fixture, ranged), "book.xlsx: Worksheet is blank");
    ranged.range = "not a range";
    EXPECT_THROW(range_of(fixture, ranged), Xlsx::WorkbookError);
}

TEST(ExcelDataRange, WithoutHeaders) {
    XlsxFixture fixture;
    fixture.sheet("S").empty_row(1).text("B2", "only one").text("B3", "x").text("C3", "y").text("D3", "z").number("B4", "1");
    ExcelReaderOptions options;
    options.headers = false;
    options.range = "B1:D9";
    // An explicit range keeps its leading rows (the read skips blank ones).
    EXPECT_EQ(range_of(fixture, options), "B1:D4|Column B,Column C,Column D|1");
    // Data begins at the first non-blank row, not at the fullest one.
    options.range.reset();
    EXPECT_EQ(range_of(fixture, options), "A2:D4|Column A,Column B,Column C,Column D|2");
    // Declared names set the width: narrower or wider.
    options.range = "B1:E9";
    EXPECT_EQ(range_of(fixture, options, {"one", "two"}), "B1:C4|one,two|1");
    options.range = "B1:B9";
    EXPECT_EQ(range_of(fixture, options, {"one", "two"}), "B1:C4|one,two|1");
    options.range.reset();
    options.start_row = 3;
    EXPECT_EQ(range_of(fixture, options, {"a", "b", "c", "d"}), "A3:D4|a,b,c,d|3");
}

TEST(ExcelDataRange, BlankAndEmptySheets) {
    XlsxFixture blank;
    blank.sheet("S").text("A1", "   ").empty("B2").empty_row(3);
    EXPECT_EQ(range_of(blank), "book.xlsx: Worksheet is blank");
    ExcelReaderOptions no_headers;
    no_headers.headers = false;
    EXPECT_EQ(range_of(blank, no_headers), "book.xlsx: Worksheet is blank");
    XlsxFixture empty;
    empty.sheet("S");
    EXPECT_EQ(range_of(empty), "Empty excel sheet.");
    // Only a header row: no data.
    XlsxFixture header_only;
    header_only.sheet("S").text("A1", "h");
    EXPECT_EQ(range_of(header_only), "book.xlsx: Worksheet is blank");
}

TEST(ExcelDataRange, IteratorRoutines) {
    XlsxFixture fixture;
    fixture.sheet("S").text("A1", " ").text("B2", "x").number("A3", "1").number("B3", "2").text("A5", "y");
    auto workbook = Xlsx::Workbook::from_bytes(fixture.bytes());
    const auto &sheet = workbook->worksheet(1);
    Xlsx::CellIterator it = sheet.used_range().begin();
    EXPECT_TRUE(skip_blank_row(it));
    EXPECT_EQ(it.row(), 2u);
    EXPECT_FALSE(skip_blank_row(it));
    EXPECT_EQ(it.row(), 2u);
    EXPECT_EQ(last_nonblank_row(it), 5u);
    EXPECT_EQ(consume_row_count_nonblanks(it), 1u);
    EXPECT_EQ(consume_row_count_nonblanks(it), 2u);
    EXPECT_EQ(it.row(), 4u);
    it.next();
    EXPECT_THROW(consume_row_count_nonblanks(it), AssertionFailureError);
    seek_row(5, sheet, it);
    EXPECT_EQ(it.row(), 5u);
    EXPECT_EQ(it.range().address(), "A5:B5");
    it.next();
    it.next();
    EXPECT_TRUE(it.at_end());
    EXPECT_FALSE(skip_blank_row(it));
    EXPECT_EQ(consume_row_count_nonblanks(it), 0u);
    EXPECT_EQ(last_nonblank_row(it), 0u);

    // More than 20 rows: a full row after the 20th is not found.
    XlsxFixture tall;
    tall.sheet("S");
    for (int r = 1; r <= 25; ++r) tall.number("A" + std::to_string(r), "1");
    tall.number("B22", "1");
    tall.number("B3", "1").number("C3", "1");
    auto tall_book = Xlsx::Workbook::from_bytes(tall.bytes());
    Xlsx::CellIterator t = tall_book->worksheet(1).used_range().begin();
    seek_fullest_row(t);
    EXPECT_EQ(t.row(), 3u);
}
