#include "table/calendar/calendar_table.hpp"

#include "common/vantrel_error.hpp"
#include "table/calendar/calendar_names.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Vantrel::Table::Calendar {

namespace CC = CalendarColumnCode;

namespace {

// A cell of 1, 2, 4 or 8 bytes, with the reserved values of its width mapped to the 64-bit
// null and unknown codes.
struct WideCell {
    std::int64_t value;
    bool is_null;
    bool is_unknown;
};

WideCell read_cell(const std::uint8_t *cells, std::uint32_t row, std::uint16_t code) {
    const std::uint32_t width = CC::width(code);
    const bool is_signed = CC::is_signed(code);
    std::uint64_t bits = 0;
    std::memcpy(&bits, cells + static_cast<std::size_t>(row) * width, width); // little-endian host
    if (is_signed) {
        const int shift = 64 - 8 * static_cast<int>(width);
        const std::int64_t v = static_cast<std::int64_t>(bits << shift) >> shift;
        const std::int64_t least = width == 8 ? std::numeric_limits<std::int64_t>::min() : -(std::int64_t{1} << (8 * width - 1));
        return {v, v == least + 1, v == least};
    }
    const std::uint64_t greatest = width == 8 ? std::numeric_limits<std::uint64_t>::max() : (std::uint64_t{1} << (8 * width)) - 1;
    return {static_cast<std::int64_t>(bits), bits == greatest, bits == greatest - 1};
}

} // namespace

void CalendarTable::_check_column(std::uint32_t column) const {
    if (column >= column_count()) throw VANTREL_INTERNAL_ERROR("column index out of bounds");
}

std::int64_t CalendarTable::integer_cell(std::uint32_t column, std::uint32_t row) const {
    _check_column(column);
    if (row >= row_count()) throw VANTREL_INTERNAL_ERROR("row index out of bounds");
    const WideCell cell = read_cell(column_cells(column), row, column_type_code(column));
    if (cell.is_null) throw VANTREL_INTERNAL_ERROR("null integer value");
    if (cell.is_unknown) throw VANTREL_INTERNAL_ERROR("unknown integer value");
    return cell.value;
}

std::int64_t CalendarTable::integer_cell_code(std::uint32_t column, std::uint32_t row) const {
    _check_column(column);
    if (row >= row_count()) throw VANTREL_INTERNAL_ERROR("row index out of bounds");
    const WideCell cell = read_cell(column_cells(column), row, column_type_code(column));
    if (cell.is_null) return std::numeric_limits<std::int64_t>::min() + 1;
    if (cell.is_unknown) return std::numeric_limits<std::int64_t>::min();
    return cell.value;
}

DateValue CalendarTable::date_cell(std::uint32_t column, std::uint32_t row) const {
    _check_column(column);
    if (row >= row_count()) throw VANTREL_INTERNAL_ERROR("row index out of bounds");
    const WideCell cell = read_cell(column_cells(column), row, column_type_code(column));
    if (cell.is_null) return DateValue::null();
    if (cell.is_unknown) return DateValue::unknown();
    if (cell.value < std::numeric_limits<std::int32_t>::min() || cell.value > std::numeric_limits<std::int32_t>::max())
        return DateValue::unknown();
    return DateValue::from_raw(static_cast<std::int32_t>(cell.value));
}

MemoryCalendarTable::MemoryCalendarTable(std::vector<Column> columns, std::uint32_t row_count,
                                         std::map<std::string, std::string> properties) {
    _assign(std::move(columns), row_count);
    for (auto &[name, value] : properties) _properties[lower_case(name)] = std::move(value);
}

void MemoryCalendarTable::_assign(std::vector<Column> columns, std::uint32_t row_count) {
    for (const Column &c : columns)
        VANTREL_ASSERT(c.cells.size() == static_cast<std::size_t>(row_count) * CC::width(c.type_code));
    _columns = std::move(columns);
    _row_count = row_count;
}

MemoryCalendarTable::Column MemoryCalendarTable::date_column(std::string name, const std::vector<DateValue> &dates) {
    Column c{std::move(name), CC::date_code(), {}};
    c.cells.resize(dates.size() * 4);
    for (std::size_t i = 0; i < dates.size(); ++i) {
        const std::int32_t raw = dates[i].raw();
        std::memcpy(c.cells.data() + 4 * i, &raw, 4);
    }
    return c;
}

MemoryCalendarTable::Column MemoryCalendarTable::integer_column(std::string name, const std::vector<std::int64_t> &values,
                                                                std::uint32_t width) {
    Column c{std::move(name), CC::integer_code(width, true), {}};
    c.cells.resize(values.size() * width);
    for (std::size_t i = 0; i < values.size(); ++i) std::memcpy(c.cells.data() + width * i, &values[i], width);
    return c;
}

std::string MemoryCalendarTable::column_name(std::uint32_t column) const {
    _check_column(column);
    return _columns[column].name;
}

std::uint16_t MemoryCalendarTable::column_type_code(std::uint32_t column) const {
    _check_column(column);
    return _columns[column].type_code;
}

const std::uint8_t *MemoryCalendarTable::column_cells(std::uint32_t column) const {
    _check_column(column);
    return _columns[column].cells.data();
}

std::optional<std::string> MemoryCalendarTable::property(std::string_view name) const {
    const auto it = _properties.find(lower_case(name));
    if (it == _properties.end()) return std::nullopt;
    return it->second;
}

WiredCalendarTable::WiredCalendarTable(RecordSource &source, std::uint32_t version) {
    std::string first = read_string(source);
    std::string second = read_string(source);
    if (version <= 3) {
        _display_text = std::move(first);
        _format_text = std::move(second);
    } else {
        _format_text = std::move(first);
        _display_text = std::move(second);
    }
    const std::uint32_t column_count = read_u32(source);
    const std::uint32_t row_count = read_u32(source);
    // Each column needs at least its name's length, a zero byte and its type code. Where the
    // bytes left are unknown the count is only believed as the columns arrive.
    source.require(std::uint64_t(column_count) * 7);
    std::vector<Column> columns;
    columns.reserve(source.remaining_limit() ? column_count : std::min<std::uint32_t>(column_count, 64));
    for (std::uint32_t c = 0; c < column_count; ++c) {
        Column column;
        column.name = read_string(source);
        column.type_code = read_u16(source);
        const std::uint16_t code = column.type_code;
        if (CC::interpretation(code) == CC::DATE && !CC::is_signed(code) && CC::width(code) == 4)
            throw VantrelError("Invalid date column type. If this ledra is built with an older version, please rebuild it.");
        columns.push_back(std::move(column));
    }
    source.begin_block();
    for (Column &column : columns) {
        source.begin_block();
        column.cells = read_cells(source, CC::width(column.type_code), row_count);
        source.end_block();
    }
    source.end_block();
    _assign(std::move(columns), row_count);
}

void _binwrite_calendar_table(RecordSink &sink, const CalendarTable &table) {
    const std::uint32_t columns = table.column_count();
    const std::uint32_t rows = table.row_count();
    write_u32(sink, columns);
    write_u32(sink, rows);
    for (std::uint32_t c = 0; c < columns; ++c) {
        const std::uint16_t code = table.column_type_code(c);
        const bool is_date = CC::interpretation(code) == CC::DATE;
        const bool is_integer = CC::interpretation(code) == CC::INTEGER;
        if (!(is_date || is_integer))
            throw_assertion_failure("type.is_date() || type.is_integer()", __FILE__, __LINE__, __func__);
        write_string(sink, table.column_name(c));
        write_u16(sink, code);
    }
    sink.begin_block(32768);
    for (std::uint32_t c = 0; c < columns; ++c) {
        sink.begin_block(0);
        sink.write_bytes(table.column_cells(c), CC::width(table.column_type_code(c)), rows);
        sink.end_block();
    }
    sink.end_block();
}

} // namespace Vantrel::Table::Calendar
