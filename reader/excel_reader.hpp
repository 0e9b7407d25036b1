// The spreadsheet reader: one worksheet of a workbook (xlsx) into a chunk table. It chooses the
// worksheet and finds the data range, maps the headers to the declared columns, adds every cell
// through the reader base (numbers of date styles as dates), and then adds what only a workbook
// knows: column formats translated from the number formats, text-formatted columns as strings,
// the worksheet's name, position, cell range and the list of all worksheets, the worksheet column
// of each declared column, and optionally the worksheet row numbers.
#pragma once

#include "reader/excel_data_range.hpp"
#include "reader/reader_base.hpp"

#include "chunk_table/chunk_table.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace Vantrel::Reader {

struct ExcelColumnDeclaration {
    Name name;
    std::uint64_t index = NO_COLUMN;
    Origin origin;
    ReaderBaseColumn settings;
    bool repeat_if_blank = false;
    // The last value added during the read, carried down over blank cells.
    struct Error {};
    std::variant<std::monostate, Error, std::int64_t, DateValue, BooleanValue, std::string> last_value;
};

class ExcelReader {
public:
    struct ExcelReaderData;

    ExcelReader(std::string path, ExcelReaderOptions options, Logger logger, CalendarManager &calendar_manager);

    void declare_column(const Name &name, const Origin &origin, ReaderBaseColumn settings, bool repeat_if_blank);
    void drop_column(const Name &name, const Origin &origin);
    void include_other_columns(const Origin &origin, ReaderBaseColumn settings);
    void set_filename_column(Name name);
    void set_modified_column(Name name, std::optional<std::int64_t> seconds);
    void set_row_number_column(Name name);

    // Reads the workbook at the file path. Failures of the workbook itself are "Error reading
    // XLSX: " and the reason, at the reader's path.
    ChunkTable::ChunkTable read(const std::string &file_path);

private:
    std::shared_ptr<ExcelReaderData> _data;
};

} // namespace Vantrel::Reader
