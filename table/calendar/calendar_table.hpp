// The table behind a custom calendar: a date column with the first day of each period and
// integer columns with the numbers of its elements (year, half, tertile, quarter, month, week),
// plus a closing row whose date is the day after the last period.
//
// Custom calendars read their table through CalendarTable: the engine's raw and detail tables
// plug in by implementing it; MemoryCalendarTable holds columns of its own (tables read from a
// stored calendar record, and tables built in code).
#pragma once

#include "table/calendar/calendar_record.hpp"
#include "types/date_value.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vantrel::Table::Calendar {

// Column type codes as the table core writes them: bits 3-4 log2 of the cell width, bit 2
// signed, bits 5-15 the interpretation.
namespace CalendarColumnCode {
inline constexpr std::uint16_t INTEGER = 32;
inline constexpr std::uint16_t DATE = 160;
inline constexpr std::uint16_t SIGNED = 4;
inline constexpr std::uint16_t interpretation(std::uint16_t code) { return code & 0xFFE0; }
inline constexpr std::uint32_t width(std::uint16_t code) { return 1u << ((code >> 3) & 3); }
inline constexpr bool is_signed(std::uint16_t code) { return (code & SIGNED) != 0; }
// The code of a signed 4-byte date column and of an integer column of a width (1, 2, 4, 8).
inline constexpr std::uint16_t date_code() { return DATE | SIGNED | (2 << 3); }
inline constexpr std::uint16_t integer_code(std::uint32_t width, bool is_signed) {
    const std::uint16_t log2 = width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3;
    return static_cast<std::uint16_t>(INTEGER | (is_signed ? SIGNED : 0) | (log2 << 3));
}
} // namespace CalendarColumnCode

class CalendarTable {
public:
    virtual ~CalendarTable() = default;
    virtual std::uint32_t column_count() const = 0;
    virtual std::uint32_t row_count() const = 0;
    virtual std::string column_name(std::uint32_t column) const = 0;
    virtual std::uint16_t column_type_code(std::uint32_t column) const = 0;
    // row_count cells of the column's width, little-endian as they lie in memory, null and
    // unknown as the reserved values of their width.
    virtual const std::uint8_t *column_cells(std::uint32_t column) const = 0;
    // A table property ("calendar_name", "calendar_default_format"), or nothing.
    virtual std::optional<std::string> property(std::string_view name) const = 0;

    // Typed cell access with the table's bounds checks (InternalError "column index out of
    // bounds", "row index out of bounds"). Integer cells that hold null or unknown raise
    // "null integer value" / "unknown integer value"; date cells come back as DateValues,
    // their null and unknown included.
    std::int64_t integer_cell(std::uint32_t column, std::uint32_t row) const;
    // The cell as a 64-bit integer code: null and unknown cells give the 64-bit integer null
    // (INT64_MIN + 1) and unknown (INT64_MIN) codes instead of raising.
    std::int64_t integer_cell_code(std::uint32_t column, std::uint32_t row) const;
    DateValue date_cell(std::uint32_t column, std::uint32_t row) const;

protected:
    void _check_column(std::uint32_t column) const;
};

class MemoryCalendarTable : public CalendarTable {
public:
    struct Column {
        std::string name;
        std::uint16_t type_code;
        std::vector<std::uint8_t> cells;
    };

    MemoryCalendarTable() = default;
    MemoryCalendarTable(std::vector<Column> columns, std::uint32_t row_count,
                        std::map<std::string, std::string> properties = {});

    // Builders for tables written in code: a signed 4-byte date column and a signed integer
    // column of a width.
    static Column date_column(std::string name, const std::vector<DateValue> &dates);
    static Column integer_column(std::string name, const std::vector<std::int64_t> &values, std::uint32_t width = 4);

    std::uint32_t column_count() const override { return static_cast<std::uint32_t>(_columns.size()); }
    std::uint32_t row_count() const override { return _row_count; }
    std::string column_name(std::uint32_t column) const override;
    std::uint16_t column_type_code(std::uint32_t column) const override;
    const std::uint8_t *column_cells(std::uint32_t column) const override;
    std::optional<std::string> property(std::string_view name) const override;

protected:
    void _assign(std::vector<Column> columns, std::uint32_t row_count);

private:
    std::vector<Column> _columns;
    std::uint32_t _row_count = 0;
    std::map<std::string, std::string> _properties; // keys lower-cased
};

// A calendar table read from a stored custom calendar record, with the record's display text
// and format text.
class WiredCalendarTable : public MemoryCalendarTable {
public:
    // Reads the custom body that follows the record's 16-bit kind.
    WiredCalendarTable(RecordSource &source, std::uint32_t version);
    const std::string &display_text() const { return _display_text; }
    const std::string &format_text() const { return _format_text; }

private:
    std::string _display_text;
    std::string _format_text;
};

// Writes the calendar-table layout: column and row counts, each column's name and type code,
// then one block of per-column blocks of cells. Only date and integer columns may be written.
void _binwrite_calendar_table(RecordSink &sink, const CalendarTable &table);

} // namespace Vantrel::Table::Calendar
