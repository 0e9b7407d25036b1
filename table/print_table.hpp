// Printing tables as text: readable grids (columns padded to a common width, numbers aligned on
// their decimal points) for the debug log, and delimited text (fields separated by a character,
// quoted as in CSV where needed) for the data-flow graph's text outputs. One renderer, print_grid,
// asks a cell function for every cell; print_table supplies it for an ordinary table and for a
// window table with the rows of its auxiliary tables placed among the main rows.
#pragma once

#include "table/column_properties.hpp"
#include "table/column_type.hpp"
#include "table/table_base.hpp"
#include "table/window_table.hpp"

#include "common/logger.hpp"
#include "common/name.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace Vantrel::Table {

// What the cell function gives for one cell. Header cells take no part in decimal alignment.
struct PrintGridCell {
    std::string text;
    bool is_header = false;
};

// The alignment of a column in aligned output.
enum class PrintJustification : std::uint8_t {
    Left = 0,         // text first, padded on the right
    Right = 1,        // padded on the left
    DecimalPoint = 2, // aligned on the last '.' of the text
    Exponent = 3,     // aligned on the last 'e' of the text
};

// The printing options, a set of bits. 16 has no effect here (callers set it).
enum class PrintFlags : std::uint16_t {
    None = 0,
    Aligned = 1,    // columns padded to a common width and separated by two spaces
    Formatted = 2,  // data cells in the column's display format; row numbers with digit groups
    Quoted = 4,     // fields that need it quoted as in CSV
    Headers = 8,    // header rows above the data rows
    RowNumbers = 32, // a leading column of row numbers
};

constexpr PrintFlags operator|(PrintFlags a, PrintFlags b) {
    return static_cast<PrintFlags>(static_cast<std::uint16_t>(a) | static_cast<std::uint16_t>(b));
}
constexpr bool has_flag(PrintFlags flags, PrintFlags bit) {
    return (static_cast<std::uint16_t>(flags) & static_cast<std::uint16_t>(bit)) != 0;
}

using PrintCellFunction = std::function<PrintGridCell(unsigned row, unsigned column)>;
using PrintJustificationFunction = std::function<PrintJustification(unsigned column)>;
using PrintProgressFunction = std::function<void(int percent, bool final)>;

// Writes header_rows + data_rows rows (header rows first; the cell function is asked for rows
// 0 .. header_rows + data_rows - 1) of `columns` columns. Without Aligned the fields are separated
// by the separator; with it they are padded (widths in UTF-16 code units) and separated by two
// spaces, the last column without trailing spaces. Lines end with "\n". progress (may be empty)
// gets percentages up to 99 and then 100 with final set. InternalError "unexpected justification
// <n>" for a justification above 3. The stream is checked as rows are written and flushed at the
// end: a failed stream raises VantrelError "Writing the table failed: the output stream reports
// an error." (what was written stays written).
void print_grid(PrintCellFunction cell, PrintJustificationFunction justification, unsigned header_rows,
                unsigned data_rows, unsigned columns, std::ostream &out, PrintProgressFunction progress,
                PrintFlags flags, char separator);

// Prints the table's first max_rows rows (all for 0), with header rows when flags has Headers.
// Cells that cannot be written read "<unknown>". VantrelError "Too many rows in output table" when
// header and data rows together exceed 4,294,967,293, before anything is written. Progress is
// logged (log_print_progress) for tables of more than 100,000 cells.
void print_table(const TableBase &table, std::ostream &out, Logger &logger, unsigned max_rows, PrintFlags flags,
                 char separator);
// print_table with every row and the tab as separator; the unsigned argument is not read.
void print_table_tab_separated(const TableBase &table, std::ostream &out, Logger &logger, unsigned, PrintFlags flags);

// A window table with the rows of its auxiliary tables interleaved: after the last main row of a
// group the subtotal rows of that group, deepest level first (a placeholder row where an
// auxiliary table has no row for the group), then the rows of the auxiliary tables that share no
// dimension (grand totals), then any auxiliary rows that could not be placed (auxiliary tables
// whose rows do not follow the main table's order). Without auxiliary tables: the table form with
// every row. The unsigned argument is not read.
void print_table(const WindowTable &table, std::ostream &out, Logger &logger, unsigned, PrintFlags flags,
                 char separator);

// One more than the most cross values of any column (1 for a table without columns).
unsigned header_row_count(const TableBase &table);
// Header row k of h: the last row the column's label ("Label", else "Cross Summary Label", else
// "Cross Summary Name", else the name); earlier rows its cross values from the top ("" past them).
std::string header_text(unsigned header_row, unsigned header_rows, const Name &name, const ColumnProperties &properties);
// Exponent for an integer, fixed100 or double column whose format holds 'E'; Right for other
// integer columns; DecimalPoint for fixed100 and double; Left for the rest.
PrintJustification justification_for(const ColumnType &type, const std::optional<std::string> &format);
// Whether a field must be quoted: not when empty; when it is all spaces; when it holds, after its
// leading spaces, the separator, a line feed, a carriage return or a double quote.
bool needs_quoting(const std::string &text, char separator);
// The text in double quotes, each double quote inside doubled.
std::string quote_field(const std::string &text);
// Logs "  <percent>%" at INFO when final or when a progress message is due.
void log_print_progress(Logger &logger, int percent, bool final);

// The first column k < count in which row_a of a and row_b of b differ (stored values, widened
// as _get_raw reads them), or count when none does.
unsigned count_equal_leading_columns(const TableBase &a, unsigned row_a, const TableBase &b, unsigned row_b,
                                     unsigned count);

} // namespace Vantrel::Table
