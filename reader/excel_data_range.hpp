// Choosing the worksheet of a workbook and finding the rectangle of cells that holds the data:
// where the header row is (or whether there is one), which rows and columns the data occupies and
// what the headers say. Used by the spreadsheet reader before it reads any value.
#pragma once

#include "reader/xlsx/workbook.hpp"

#include "common/logger.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Reader {

using excel_col_t = std::uint16_t;

struct ExcelReaderOptions {
    // A password makes every read fail: encrypted workbooks cannot be read.
    std::optional<std::string> password;
    // A worksheet name (letter case ignored), or a 1-based position in decimal.
    std::optional<std::string> sheet;
    // A cell range in A1 notation, read instead of the worksheet's used range.
    std::optional<std::string> range;
    bool headers = true;
    // The header row (with headers) or the first data row (without), counted from 1 at the first
    // row of the range; a value below 1 counts as 1.
    std::optional<std::int32_t> start_row;
    std::optional<std::string> locale;
    // The most rows examined, blank rows included; -1: no limit.
    std::int32_t limit_rows = -1;
    std::uint64_t cache_memory = 0;
    std::string cache_directory;
    std::uint64_t cache_chunk_size = 0;
    bool trim = true;
};

struct ExcelReaderDataRange {
    std::vector<std::string> headers;
    Xlsx::CellIterator it;
};

// The chosen worksheet's position (1-based) and the list of all worksheet names as text
// (["Data", "Notes"]). Errors name the path.
std::uint32_t excel_choose_worksheet(const Xlsx::Workbook &workbook, const ExcelReaderOptions &options,
                                     const std::string &path, const Logger &logger, std::string &sheet_set);

// The data range, its iterator at the first cell of the first data row. Without headers the
// headers are the declared names, or "Column A", "Column B", ... when there are none.
ExcelReaderDataRange excel_get_data_range(const Xlsx::Worksheet &sheet, const ExcelReaderOptions &options,
                                          const std::string &path, const std::vector<std::string> &declared_names);

// The range's invariants: at least one column, one header per column.
void assert_range_sanity(const ExcelReaderDataRange &range);

// The iterator routines, under the blank-cell rule (Xlsx::cell_is_nonblank).
// Consumes the rest of the current row when it holds no non-blank cell.
bool skip_blank_row(Xlsx::CellIterator &it);
// The non-blank cells of the row at the iterator (which must be at a row start); moves past it.
excel_col_t consume_row_count_nonblanks(Xlsx::CellIterator &it);
// To the first row with the most non-blank cells among the first 20 rows from the iterator.
void seek_fullest_row(Xlsx::CellIterator &it);
// Restarts the iterator from (row, left column) to the range's bottom-right corner.
void seek_row(std::uint32_t row, const Xlsx::Worksheet &sheet, Xlsx::CellIterator &it);
// The last row at or after the iterator holding a non-blank cell in the range; 0 when none.
std::uint32_t last_nonblank_row(const Xlsx::CellIterator &it);

} // namespace Vantrel::Reader
