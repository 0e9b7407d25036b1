#include "table/window_table.hpp"

#include "table/raw_table.hpp"

#include <cstring>

namespace Vantrel::Table {

RawTable copy_to_raw_table(const TableBase &table) {
    const unsigned rows = table.row_count();
    const unsigned count = table.column_count();
    std::vector<RawColumn> columns;
    columns.reserve(count);
    for (unsigned c = 0; c < count; ++c) {
        const ColumnType type = table.column_type(c);
        RawColumn column(table.column_name(c), type, rows, table.string_table(c));
        column.properties() = table.column_properties(c);
        if (rows) {
            auto *cells = static_cast<std::byte *>(column.writable_head());
            const std::size_t width = type.width();
            if (const void *head = table.column_head(c)) {
                std::memcpy(cells, head, width * rows);
            } else {
                for (unsigned r = 0; r < rows; ++r) std::memcpy(cells + r * width, table.get_ptr(r, c), width);
            }
        }
        columns.push_back(std::move(column));
    }
    return RawTable(table.table_properties(), std::move(columns));
}

RawTable WindowTable::release_as_raw() { return copy_to_raw_table(*this); }

} // namespace Vantrel::Table
