#include "reader/spreadsheet_number_formats.hpp"

#include "reader/reader_patterns.hpp"

#include "tests/reader/xlsx_fixture.hpp"

#include <gtest/gtest.h>

using namespace Vantrel::Reader;

namespace {

std::string converted(const std::string &code) {
    const auto text = convert_excel_format(code);
    return text ? "=" + *text : "<none>";
}

} // namespace

TEST(SpreadsheetNumberFormats, TranslatesFormatCodes) {
    struct Case {
        std::string code;
        std::string result; // "=" + text, or "<none>"
    };
    const std::vector<Case> cases = {
        {"#,##0.00", "=#,##0.00"},
        {"0.00%", "=0.00%"},
        {"d-mmm-yy", "=d-mmm-yy"},
        {"0", "=0"},
        {"M/D/YYYY", "=M/D/YYYY"},
        {"DD/MM/YYYY", "=DD/MM/YYYY"},
        {"dddd, mmmmm d", "=AAAA, MMM d"},
        {"DdDd", "=AAAA"},
        {"ddd mmmm MmMmM", "=ddd mmmm MMM"},
        {"#,##0 ;[Red](#,##0)", "=#,##0 ;(#,##0)"},
        {"0.00;[Red]0.00", "=0.00"},
        {"0.00;0.00", "=0.00;0.00"},
        {"0.00;[Blue]0.00;\"zero\"", "=0.00;-0.00;\\z\\e\\r\\o"},
        {"0.00;0.00;0", "=0.00;0.00;0"},
        {"yyyy-mm-dd;@", "=yyyy-mm-dd"},
        {R"(_(* #,##0_);_(* \(#,##0\);_(* "-"_);_(@_))", "= #,##0; \\(#,##0\\); \\-"},
        {R"(_("$"* #,##0.00_)_("$"* \(#,##0.00\)_("$"* "-"??_)_(@_))", "<none>"},
        {"#,##0.00\" EUR\"", "=#,##0.00\\ \\E\\U\\R"},
        {"\"a\\\"b\"0", "=\\a\\\"\\b0"},
        {"??.?", "=00.0"},
        {"0{x}", "<none>"},
        {"0_", "=0"},
        {"0\\", "<none>"},
        {"\"abc", "<none>"},
        {"[Red", "<none>"},
        {"h:mm", "<none>"},
        {"mm:ss", "<none>"},
        {"[h]:mm:ss", "<none>"},
        {"0.00E+00", "<none>"},
        {"@", "<none>"},
        {"General", "<none>"},
        {"# ?/?", "<none>"},
        {"# ?\?/?\?", "<none>"},
        {"GENERAL", "="},
        {"1", "<none>"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(converted(c.code), c.result) << c.code;
    }
    EXPECT_EQ(converted("0{}"), "=0\\{}");
}

TEST(SpreadsheetNumberFormats, BuiltInCodes) {
    EXPECT_EQ(builtin_number_format_code(38), "#,##0 ;[Red](#,##0)");
    EXPECT_EQ(converted(*builtin_number_format_code(38)), "=#,##0 ;(#,##0)");
    EXPECT_EQ(builtin_number_format_code(37), "#,##0 ;(#,##0)");
    EXPECT_EQ(builtin_number_format_code(14), default_spreadsheet_date_format());
    EXPECT_EQ(builtin_number_format_code(44)->find(';'), std::string::npos);
    for (const std::uint32_t id : {5u, 8u, 23u, 36u, 50u, 163u, 164u}) EXPECT_FALSE(builtin_number_format_code(id)) << id;
    // Date styles among the built-in ids: calendar dates only.
    for (std::uint32_t id = 0; id < FIRST_CUSTOM_NUMBER_FORMAT; ++id) {
        const bool date = id == 14 || id == 15 || id == 16 || id == 17 || id == 22;
        EXPECT_EQ(builtin_number_format_is_date(id), date) << id;
    }
}

TEST(SpreadsheetNumberFormats, DateLetterScan) {
    struct Case {
        const char *code;
        bool date;
    };
    for (const Case c : {Case{"0.00", false}, Case{"\\d0", false}, Case{"\"day\"0", false}, Case{"[h]", false},
                         Case{"[$-409]0", false}, Case{"d-mmm-yy", true}, Case{"yyyy", true}, Case{"mmm", true},
                         Case{"MMMM", true}, Case{"m/d", true}, Case{"yyyy-mm-dd hh:mm:ss", true},
                         Case{"\"unterminated d", false}, Case{"0\\", false}, Case{"[d", false}, Case{"", false},
                         // minutes are not months: time formats are not dates
                         Case{"h:mm", false}, Case{"[h]:mm", false}, Case{"mm:ss", false}, Case{"hh:mm:ss AM/PM", false},
                         Case{"[mm]:ss", false}, Case{"mm", true}, Case{"m/d/yy h:mm", true},
                         Case{"h:mm AM/PM", false}, Case{"h:mm a/p", false}, Case{"[ss]", false}})
        EXPECT_EQ(format_code_is_date(c.code), c.date) << c.code;
}

TEST(SpreadsheetNumberFormats, SerialsToDates) {
    struct Case {
        std::int32_t serial, year, month, day;
    };
    for (const Case c : {Case{0, 1899, 12, 31}, Case{1, 1900, 1, 1}, Case{59, 1900, 2, 28}, Case{60, 1900, 2, 29},
                         Case{61, 1900, 3, 1}, Case{-1, 1899, 12, 30}, Case{45000, 2023, 3, 15},
                         Case{2958465, 9999, 12, 31}, Case{36526, 2000, 1, 1}, Case{-182620, 1400, 1, 1}}) {
        std::int32_t d = 0, m = 0, y = 0;
        excel_serial_to_ymd(c.serial, d, m, y);
        EXPECT_EQ(y, c.year) << c.serial;
        EXPECT_EQ(m, c.month) << c.serial;
        EXPECT_EQ(d, c.day) << c.serial;
    }
    // Extreme serials give three numbers without overflow.
    std::int32_t d = 0, m = 0, y = 0;
    excel_serial_to_ymd(std::numeric_limits<std::int32_t>::max(), d, m, y);
    excel_serial_to_ymd(std::numeric_limits<std::int32_t>::min(), d, m, y);
}

TEST(SpreadsheetNumberFormats, SerialsAgreeWithPython) {
    // Every 997th serial from 61 to 2958465 against Python's datetime (the 1900 system counts
    // from 1899-12-30 after the nonexistent 29 February).
    const char *python = std::getenv("PYTHON3");
    if (!python || !*python) GTEST_SKIP() << "PYTHON3 is not set (run under ctest)";
    const std::string command = std::string(python) +
                                " -c \"import datetime\nfor s in range(61, 2958466, 997): print((datetime.date(1899,12,30)+"
                                "datetime.timedelta(days=s)).isoformat())\"";
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[64];
    std::int32_t serial = 61;
    int compared = 0;
    while (std::fgets(line, sizeof line, pipe)) {
        std::int32_t d = 0, m = 0, y = 0;
        excel_serial_to_ymd(serial, d, m, y);
        char ours[32];
        std::snprintf(ours, sizeof ours, "%04d-%02d-%02d\n", y, m, d);
        EXPECT_STREQ(ours, line) << serial;
        serial += 997;
        ++compared;
    }
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(compared, 2968);
}

TEST(SpreadsheetNumberFormats, StyleListOfAWorkbook) {
    VantrelTest::XlsxFixture fixture;
    fixture.sheet("S").number("A1", "1");
    fixture.set_part("xl/styles.xml",
                     "<styleSheet xmlns='http://schemas.openxmlformats.org/spreadsheetml/2006/main'>"
                     "<numFmts><numFmt numFmtId='164' formatCode='yyyy-mm-dd'/><numFmt numFmtId='165' formatCode='h:mm'/>"
                     "<numFmt numFmtId='166' formatCode='0.000'/><numFmt numFmtId='3' formatCode='ignored'/></numFmts>"
                     "<cellXfs><xf numFmtId='0'/><xf numFmtId='14'/><xf numFmtId='164'/><xf numFmtId='165'/>"
                     "<xf numFmtId='166'/><xf numFmtId='20'/><xf/></cellXfs></styleSheet>");
    auto workbook = Vantrel::Reader::Xlsx::Workbook::from_bytes(fixture.bytes());
    const auto formats = style_number_formats(workbook->styles());
    ASSERT_EQ(formats.size(), 7u);
    const std::vector<std::pair<std::uint32_t, bool>> expected = {{0, false}, {14, true}, {164, true}, {165, false},
                                                                  {166, false}, {20, false}, {0, false}};
    for (std::size_t i = 0; i < formats.size(); ++i) {
        EXPECT_EQ(formats[i].number_format_id, expected[i].first) << i;
        EXPECT_EQ(formats[i].is_date, expected[i].second) << i;
    }
    EXPECT_EQ(number_format_code(workbook->styles(), 3), "#,##0");
    EXPECT_EQ(number_format_code(workbook->styles(), 166), "0.000");
    EXPECT_THROW(number_format_code(workbook->styles(), 5), Vantrel::Reader::Xlsx::WorkbookError);

    // A cell format naming a custom id the workbook does not define.
    fixture.set_part("xl/styles.xml", "<styleSheet><cellXfs><xf numFmtId='170'/></cellXfs></styleSheet>");
    auto broken = Vantrel::Reader::Xlsx::Workbook::from_bytes(fixture.bytes());
    EXPECT_THROW(style_number_formats(broken->styles()), Vantrel::Reader::Xlsx::WorkbookError);
}
