// A small workbook layer over the zip package and the XML parts of an Office Open XML spreadsheet
// (xlsx): the worksheet names in workbook order, worksheets with their stored cells, cell ranges
// and an iterator over every position of a range, the cells' values and style indices, and the
// workbook's styles (cell formats and number formats). Every failure, from a file that is no
// workbook to a cell that refers to a missing shared string, is a WorkbookError.
#pragma once

#include "reader/xlsx/cell_reference.hpp"
#include "reader/xlsx/workbook_error.hpp"
#include "reader/xlsx/zip_package.hpp"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Vantrel::Reader::Xlsx {

enum class CellType : std::uint8_t { EMPTY, BOOLEAN, INTEGER, FLOAT, ERROR, STRING };

// One cell stored in a worksheet. Text (of strings and errors) lives in the workbook.
struct Cell {
    std::uint32_t row = 0;
    std::uint16_t column = 0;
    CellType type = CellType::EMPTY;
    // The index into the workbook's cell formats; 0 when the cell names none.
    std::uint32_t style = 0;
    union {
        bool boolean;
        std::int64_t integer;
        double real;
        struct {
            const char *data;
            std::uint32_t size;
        } text;
    } value{};

    std::string_view text() const { return {value.text.data, value.text.size}; }
    // A string unchanged, an integer in decimal, a float as printf "%f", a boolean as "true" or
    // "false", an error as its text; the empty text for an empty cell.
    std::string value_text() const;
};

// A cell counts as non-blank when it exists and holds a value; a string only when some character
// of it is not white space (space, tab, line feed, vertical tab, form feed, carriage return).
bool cell_is_nonblank(const Cell *cell);

class Worksheet;
class CellIterator;

// A rectangle of a worksheet. An empty rectangle (bottom above top) has no positions.
class CellRange {
public:
    CellRange(const Worksheet &sheet, CellReference top_left, CellReference bottom_right);

    std::uint32_t top_row() const { return _top; }
    std::uint32_t bottom_row() const { return _bottom; }
    std::uint16_t left_column() const { return _left; }
    std::uint16_t right_column() const { return _right; }
    const Worksheet &worksheet() const { return *_sheet; }
    // The two corner references joined by ":", such as "A2:F100".
    std::string address() const;
    // An iterator at the top-left position.
    CellIterator begin() const;

private:
    const Worksheet *_sheet;
    std::uint32_t _top, _bottom;
    std::uint16_t _left, _right;
};

// Visits every position of a range, left to right, then down; a position without a stored cell
// has no cell. After the last position the iterator is at its end.
class CellIterator {
public:
    explicit CellIterator(const CellRange &range);

    bool at_end() const { return _end; }
    std::uint32_t row() const { return _row; }
    std::uint16_t column() const { return _column; }
    std::uint32_t top_row() const { return _range.top_row(); }
    std::uint32_t bottom_row() const { return _range.bottom_row(); }
    std::uint16_t left_column() const { return _range.left_column(); }
    std::uint16_t right_column() const { return _range.right_column(); }
    const CellRange &range() const { return _range; }
    bool is_row_start() const { return !_end && _column == _range.left_column(); }

    // The stored cell at the position, or null.
    const Cell *cell() const;
    void next();
    // To the first position of the next row, or the end.
    void next_row();
    // The stored cells of the current row from the current position to the range's right edge.
    std::span<const Cell> rest_of_row() const;
    // The stored cells from the current position to the end of the range, in order, that lie in
    // the range's columns (checked by the caller: the span also holds cells outside them).
    std::span<const Cell> rest_of_range_unfiltered() const;

private:
    void _seek();

    CellRange _range;
    std::uint32_t _row;
    std::uint16_t _column;
    bool _end;
    std::size_t _pos = 0; // first stored cell at or after the position
};

class Worksheet {
public:
    const std::string &name() const { return _name; }
    // The 1-based position among the workbook's worksheets.
    std::uint32_t index() const { return _index; }
    // The number of the last row element of the sheet data; 0 when there is none.
    std::uint32_t row_count() const { return _row_count; }
    // The largest column of a stored cell (at least 1 when there are rows).
    std::uint16_t column_count() const { return _column_count; }
    // A1 to (row count, column count).
    CellRange used_range() const;
    // A range in A1 notation ("B2:F100", "C3", "$A$1:$B$9"); WorkbookError for other text.
    CellRange range(std::string_view a1) const;
    CellRange range(CellReference top_left, CellReference bottom_right) const;
    // The stored cells, ordered by row, then column; one per position.
    const std::vector<Cell> &cells() const { return _cells; }

private:
    friend class Workbook;
    Worksheet(std::string name, std::uint32_t index) : _name(std::move(name)), _index(index) {}

    std::string _name;
    std::uint32_t _index;
    std::uint32_t _row_count = 0;
    std::uint16_t _column_count = 0;
    std::vector<Cell> _cells;
    std::deque<std::string> _texts; // inline strings and error texts of this sheet
};

class Styles {
public:
    // Per cell format, in order: its "numFmtId", or 4294967295 when it has none.
    const std::vector<std::uint32_t> &cell_format_number_formats() const { return _cell_formats; }
    bool has_number_format(std::uint32_t id) const { return _number_formats.count(id) != 0; }
    // The "formatCode" of the workbook's number format with that id (empty when it has none);
    // WorkbookError when the workbook defines no such number format.
    const std::string &number_format_code(std::uint32_t id) const;

private:
    friend class Workbook;
    std::vector<std::uint32_t> _cell_formats;
    std::unordered_map<std::uint32_t, std::string> _number_formats;
};

class Workbook {
public:
    // Reads the file whole; WorkbookError when it cannot be read or is no workbook.
    static std::unique_ptr<Workbook> open(const std::string &path, PackageLimits limits = {});
    static std::unique_ptr<Workbook> from_bytes(std::string bytes, PackageLimits limits = {});
    ~Workbook();

    // The worksheet names, in workbook order (other kinds of sheet are left out).
    const std::vector<std::string> &worksheet_names() const { return _names; }
    // The worksheet at a 1-based position, loaded on first use.
    const Worksheet &worksheet(std::uint32_t position);
    const Styles &styles() const { return _styles; }

private:
    explicit Workbook(std::string bytes, PackageLimits limits);
    void _load_workbook();
    void _load_shared_strings(const std::string &part);
    void _load_styles(const std::string &part);
    std::unique_ptr<Worksheet> _load_worksheet(std::uint32_t position);

    ZipPackage _package;
    std::vector<std::string> _names;
    std::vector<std::string> _sheet_parts;
    std::vector<std::unique_ptr<Worksheet>> _sheets;
    std::vector<std::string> _shared_strings;
    Styles _styles;
};

} // namespace Vantrel::Reader::Xlsx
