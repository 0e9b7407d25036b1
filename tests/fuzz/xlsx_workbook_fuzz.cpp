// Fuzz target of the workbook layer and the spreadsheet range search. The first byte chooses how
// the rest becomes a workbook: even, the bytes are the zip package itself; odd, they are the XML
// parts of a one-sheet workbook (worksheet, shared strings, styles, workbook; separated by two
// zero bytes) packed into a sound zip, so that the XML readers are reached past the checksums.
// Every worksheet is loaded, its cells read as text, its data range searched and its styles
// translated. Any input is refused with an exception or read in full without a crash, an
// over-read, a leak or a hang.
#include "reader/excel_data_range.hpp"
#include "reader/spreadsheet_number_formats.hpp"
#include "reader/xlsx/workbook.hpp"

#include "tests/reader/xlsx_fixture.hpp"

#include "common/logger.hpp"
#include "common/vantrel_error.hpp"

#include <cstdint>
#include <string>

using namespace Vantrel;
using namespace Vantrel::Reader;

namespace {

std::string _package(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return {};
    std::string rest(reinterpret_cast<const char *>(data) + 1, size - 1);
    if (data[0] % 2 == 0) return rest;
    static const char *const parts[] = {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml", "xl/workbook.xml"};
    VantrelTest::XlsxFixture fixture;
    fixture.sheet("S");
    std::size_t start = 0;
    for (const char *part : parts) {
        const std::size_t end = rest.find(std::string("\0\0", 2), start);
        fixture.set_part(part, rest.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 2;
    }
    fixture.set_stored(true);
    return fixture.bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    Xlsx::PackageLimits limits;
    limits.max_part_bytes = 16 << 20;
    limits.max_entries = 1000;
    try {
        auto workbook = Xlsx::Workbook::from_bytes(_package(data, size), limits);
        try {
            for (const auto &format : style_number_formats(workbook->styles()))
                (void)convert_excel_format(number_format_code(workbook->styles(), format.number_format_id));
        } catch (const Xlsx::WorkbookError &) {
        }
        Logger logger(Logger::discard_sink);
        std::string sheet_set;
        for (std::uint32_t position = 1; position <= workbook->worksheet_names().size() && position <= 8; ++position) {
            try {
                const Xlsx::Worksheet &sheet = workbook->worksheet(position);
                std::size_t bytes = 0;
                for (const auto &cell : sheet.cells()) bytes += cell.value_text().size();
                (void)bytes;
                // A bounded walk over positions.
                int steps = 0;
                for (auto it = sheet.used_range().begin(); !it.at_end() && steps < 20000; it.next(), ++steps) (void)it.cell();
                for (const bool headers : {true, false}) {
                    ExcelReaderOptions options;
                    options.headers = headers;
                    options.sheet = std::to_string(position);
                    try {
                        (void)excel_choose_worksheet(*workbook, options, "fuzz.xlsx", logger, sheet_set);
                        const auto range = excel_get_data_range(sheet, options, "fuzz.xlsx", {});
                        assert_range_sanity(range);
                        (void)last_nonblank_row(range.it);
                    } catch (const VantrelError &) {
                    }
                }
            } catch (const Xlsx::WorkbookError &) {
            }
        }
    } catch (const Xlsx::WorkbookError &) {
    }
    return 0;
}
