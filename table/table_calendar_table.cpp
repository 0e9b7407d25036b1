#include "table/table_calendar_table.hpp"

#include "table/detail_table.hpp"

#include "common/vantrel_error.hpp"

#include <cstring>

namespace Vantrel::Table {

TableCalendarTable::TableCalendarTable(std::shared_ptr<const TableBase> table) : _table(std::move(table)) {
    VANTREL_ASSERT(_table);
    const unsigned columns = _table->column_count();
    const unsigned rows = _table->row_count();
    _copies.resize(columns);
    for (unsigned c = 0; c < columns; ++c) {
        if (_table->column_head(c) || rows == 0) continue;
        const std::size_t width = _table->column_type(c).width();
        auto &copy = _copies[c];
        copy.resize(width * rows);
        for (unsigned r = 0; r < rows; ++r) std::memcpy(copy.data() + r * width, _table->get_ptr(r, c), width);
    }
}

std::string TableCalendarTable::column_name(std::uint32_t column) const {
    _check_column(column);
    return _table->column_name(column).text();
}

std::uint16_t TableCalendarTable::column_type_code(std::uint32_t column) const {
    _check_column(column);
    return _table->column_type(column).code();
}

const std::uint8_t *TableCalendarTable::column_cells(std::uint32_t column) const {
    _check_column(column);
    if (const void *head = _table->column_head(column)) return static_cast<const std::uint8_t *>(head);
    return _copies[column].data();
}

std::optional<std::string> TableCalendarTable::property(std::string_view name) const {
    const Name key{name};
    const TableProperties &properties = _table->table_properties();
    if (const std::string *value = properties.system().find(key)) return *value;
    if (const std::string *value = properties.custom().find(key)) return *value;
    return std::nullopt;
}

Calendar::CalendarTableOpener stored_calendar_table_opener(Calendar::CalendarManager *manager, Logger logger) {
    return [manager, logger](const std::string &path) -> std::shared_ptr<const Calendar::CalendarTable> {
        auto table = std::make_shared<const DetailTable>(path, manager, logger);
        return std::make_shared<const TableCalendarTable>(std::move(table));
    };
}

} // namespace Vantrel::Table
