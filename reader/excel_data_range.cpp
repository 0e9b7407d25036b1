#include "reader/excel_data_range.hpp"

#include "common/name.hpp"
#include "common/quoted_list.hpp"
#include "common/vantrel_error.hpp"

#include <cerrno>
#include <cstdlib>

namespace Vantrel::Reader {

using Xlsx::CellIterator;
using Xlsx::CellReference;

namespace {

Origin _origin(const std::string &path) { return Origin(path, 0, 0); }

std::string _quoted(const std::string &text) { return "\"" + text + "\""; }

// The option read as strtol reads a decimal number into 32 bits; none when it is not one.
std::optional<std::int64_t> _sheet_number(const std::string &text) {
    if (text.empty()) return std::nullopt;
    errno = 0;
    char *end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || errno == ERANGE || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return value;
}

} // namespace

std::uint32_t excel_choose_worksheet(const Xlsx::Workbook &workbook, const ExcelReaderOptions &options,
                                     const std::string &path, const Logger &logger, std::string &sheet_set) {
    const auto &names = workbook.worksheet_names();
    sheet_set = format_string_list(names);
    if (options.sheet) {
        const Name wanted(*options.sheet);
        for (std::size_t i = 0; i < names.size(); ++i)
            if (Name(names[i]) == wanted) return static_cast<std::uint32_t>(i + 1);
        const auto number = _sheet_number(*options.sheet);
        if (!number || *number < 1)
            throw VantrelError(_origin(path), "Worksheet " + _quoted(*options.sheet) + " not found in workbook");
        if (static_cast<std::uint64_t>(*number) > names.size())
            throw VantrelError(_origin(path), "Invalid worksheet index " + std::to_string(*number) + ", there are only " +
                                                  std::to_string(names.size()) + " worksheets in this workbook");
        logger.info("Using worksheet " + std::to_string(*number) + ": " + _quoted(names[*number - 1]));
        return static_cast<std::uint32_t>(*number);
    }
    if (names.empty()) throw VantrelError(_origin(path), "No worksheets found");
    logger.info("Using first worksheet: " + _quoted(names.front()));
    return 1;
}

bool skip_blank_row(CellIterator &it) {
    if (it.at_end()) return false;
    for (const auto &cell : it.rest_of_row())
        if (Xlsx::cell_is_nonblank(&cell)) return false;
    it.next_row();
    return true;
}

excel_col_t consume_row_count_nonblanks(CellIterator &it) {
    if (it.at_end()) return 0;
    VANTREL_ASSERT(it.is_row_start());
    excel_col_t count = 0;
    for (const auto &cell : it.rest_of_row())
        if (Xlsx::cell_is_nonblank(&cell)) ++count;
    it.next_row();
    return count;
}

void seek_fullest_row(CellIterator &it) {
    const unsigned width = unsigned(it.right_column()) - it.left_column() + 1;
    CellIterator best = it;
    unsigned best_count = consume_row_count_nonblanks(it);
    if (best_count != width) {
        for (int i = 0; i < 19; ++i) {
            const CellIterator candidate = it;
            const unsigned count = consume_row_count_nonblanks(it);
            if (count > best_count) {
                best = candidate;
                best_count = count;
                if (count == width) break;
            } else if (it.at_end()) {
                break;
            }
        }
    }
    it = best;
}

void seek_row(std::uint32_t row, const Xlsx::Worksheet &sheet, CellIterator &it) {
    it = CellIterator(sheet.range(CellReference{row, it.left_column()}, CellReference{it.bottom_row(), it.right_column()}));
}

std::uint32_t last_nonblank_row(const CellIterator &it) {
    std::uint32_t last = 0;
    for (const auto &cell : it.rest_of_range_unfiltered()) {
        if (cell.column < it.left_column() || cell.column > it.right_column() || cell.row <= last) continue;
        if (Xlsx::cell_is_nonblank(&cell)) last = cell.row;
    }
    return last;
}

namespace {

// Restarts the iterator on the range from its current row; a range without rows left is blank.
void _finalize(const Xlsx::Worksheet &sheet, CellIterator &it, const std::string &path) {
    if (it.at_end()) throw VantrelError(_origin(path), "Worksheet is blank");
    VANTREL_ASSERT(it.is_row_start());
    seek_row(it.row(), sheet, it);
}

// The row the option names, counted from 1 at the iterator's row; values below 1 count as 1.
std::uint32_t _start_row(const CellIterator &it, std::int32_t start_row) {
    const std::int64_t row = std::int64_t(it.row()) + std::max<std::int32_t>(start_row, 1) - 1;
    return static_cast<std::uint32_t>(std::min<std::int64_t>(row, std::int64_t(Xlsx::MAX_ROW) + 1));
}

} // namespace

ExcelReaderDataRange excel_get_data_range(const Xlsx::Worksheet &sheet, const ExcelReaderOptions &options,
                                          const std::string &path, const std::vector<std::string> &declared_names) {
    if (sheet.row_count() == 0) throw VantrelError("Empty excel sheet.");
    CellIterator it = sheet.used_range().begin();
    if (options.range) {
        it = sheet.range(*options.range).begin();
    } else if (!options.start_row) {
        while (skip_blank_row(it)) {
        }
    }
    std::vector<std::string> headers;
    if (options.headers) {
        if (options.start_row) seek_row(_start_row(it, *options.start_row), sheet, it);
        else seek_fullest_row(it);
        _finalize(sheet, it, path);
        for (; !it.at_end();) {
            const Xlsx::Cell *cell = it.cell();
            headers.push_back(cell ? cell->value_text() : std::string());
            const bool last = it.column() == it.right_column();
            it.next();
            if (last) break;
        }
    } else {
        if (declared_names.empty()) {
            for (unsigned c = it.left_column(); c <= it.right_column(); ++c) headers.push_back("Column " + Xlsx::column_letters(c));
        } else {
            headers = declared_names;
            VANTREL_ASSERT(headers.size() < std::numeric_limits<excel_col_t>::max());
            const std::size_t width = std::size_t(it.right_column()) - it.left_column() + 1;
            if (width != headers.size() && !it.at_end()) {
                const std::uint32_t right = it.left_column() + static_cast<std::uint32_t>(headers.size()) - 1;
                it = CellIterator(sheet.range(CellReference{it.row(), it.left_column()},
                                              CellReference{it.bottom_row(), static_cast<std::uint16_t>(std::min<std::uint32_t>(right, 65535))}));
            }
        }
        // Without headers the data begins at the first non-blank row (or the given start row); rows
        // above the fullest row are data too.
        if (options.start_row) seek_row(_start_row(it, *options.start_row), sheet, it);
        _finalize(sheet, it, path);
    }
    const std::uint32_t last = last_nonblank_row(it);
    if (last == 0) throw VantrelError(_origin(path), "Worksheet is blank");
    if (last != it.bottom_row())
        it = CellIterator(sheet.range(CellReference{it.row(), it.left_column()}, CellReference{last, it.right_column()}));
    return ExcelReaderDataRange{std::move(headers), std::move(it)};
}

void assert_range_sanity(const ExcelReaderDataRange &data_range) {
    const auto &it = data_range.it;
    VANTREL_ASSERT(it.right_column() >= it.left_column());
    const std::size_t column_count = std::size_t(it.right_column()) - it.left_column() + 1;
    VANTREL_ASSERT(data_range.headers.size() == column_count);
}

} // namespace Vantrel::Reader
