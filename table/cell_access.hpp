// Typed cell access: readers that turn a cell (its type and address) into a value, mapping the
// in-band sentinels of the cell encoding onto the value type's null and unknown states; the writer
// of the null sentinel; index checks; and the texts of cells in their display and normalized
// formats.
//
// The readers sit in the inner loops of operators: each is one branch on the encoding bits of the
// type code and one (unaligned-safe) load, with no allocation.
#pragma once

#include "table/column_properties.hpp"
#include "table/column_type.hpp"
#include "table/string_table.hpp"

#include "types/boolean_value.hpp"
#include "types/date_value.hpp"
#include "types/datetime_value.hpp"
#include "types/double_value.hpp"
#include "types/fixed100_value.hpp"
#include "types/integer_value.hpp"
#include "types/period_index_value.hpp"
#include "types/string_index_value.hpp"
#include "types/string_value.hpp"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace Vantrel::Table {

class TableBase;

// InternalError "row index out of bounds" / "column index out of bounds".
void _table_check_index(std::uint32_t row, std::uint32_t row_count, std::uint32_t column, std::uint32_t column_count);
inline void _column_check_index(std::uint32_t row, std::uint32_t row_count);

namespace detail {

[[noreturn]] [[gnu::cold]] void raise_invalid_column_type();
[[noreturn]] [[gnu::cold]] void raise_row_out_of_bounds();

// The encoding bits of a type code: signedness and width (0x1C).
enum Encoding : std::uint16_t { U1 = 0x00, S1 = 0x04, U2 = 0x08, S2 = 0x0C, U4 = 0x10, S4 = 0x14, U8 = 0x18, S8 = 0x1C };

inline std::uint16_t encoding(const ColumnType &type) { return type.code() & 0x1C; }

template <class T>
inline T load(const void *cell) {
    T value;
    std::memcpy(&value, cell, sizeof(T));
    return value;
}

// A signed or unsigned cell of width < 8 with its sentinels mapped onto null_raw / unknown_raw.
template <class Cell, class Raw>
inline Raw map_cell(const void *cell, Raw null_raw, Raw unknown_raw) {
    const Cell v = load<Cell>(cell);
    if constexpr (std::is_signed_v<Cell>) {
        if (v <= static_cast<Cell>(std::numeric_limits<Cell>::min() + 1)) [[unlikely]]
            return v == std::numeric_limits<Cell>::min() ? unknown_raw : null_raw;
    } else {
        if (v >= static_cast<Cell>(std::numeric_limits<Cell>::max() - 1)) [[unlikely]]
            return v == std::numeric_limits<Cell>::max() ? null_raw : unknown_raw;
    }
    return static_cast<Raw>(v);
}

// The integer reading shared by _get_integer and _get_fixed100.
inline std::int64_t read_integer_cell(const ColumnType &type, const void *cell) {
    constexpr std::int64_t null = IntegerValue::null_raw, unknown = IntegerValue::unknown_raw;
    switch (encoding(type)) {
    case S1: return map_cell<std::int8_t>(cell, null, unknown);
    case S2: return map_cell<std::int16_t>(cell, null, unknown);
    case S4: return map_cell<std::int32_t>(cell, null, unknown);
    case S8: return load<std::int64_t>(cell);
    case U1: return map_cell<std::uint8_t>(cell, null, unknown);
    case U2: return map_cell<std::uint16_t>(cell, null, unknown);
    case U4: return map_cell<std::uint32_t>(cell, null, unknown);
    default: raise_invalid_column_type();
    }
}

} // namespace detail

inline void _column_check_index(std::uint32_t row, std::uint32_t row_count) {
    if (row >= row_count) [[unlikely]]
        detail::raise_row_out_of_bounds();
}

// The stored integer, widened (signed cells sign-extended, unsigned zero-extended); no sentinel
// mapping, any interpretation.
inline std::int64_t _get_raw(const ColumnType &type, const void *cell) {
    using namespace detail;
    switch (encoding(type)) {
    case S1: return load<std::int8_t>(cell);
    case S2: return load<std::int16_t>(cell);
    case S4: return load<std::int32_t>(cell);
    case U1: return load<std::uint8_t>(cell);
    case U2: return load<std::uint16_t>(cell);
    case U4: return load<std::uint32_t>(cell);
    default: return load<std::int64_t>(cell);
    }
}

// A boolean cell: one unsigned byte as stored.
BooleanValue _get_boolean(const ColumnType &type, const void *cell);

// Integer cells (integer_only) or cells of any interpretation but double.
inline IntegerValue _get_integer(const ColumnType &type, const void *cell, bool integer_only) {
    if (integer_only ? !type.is_integer() : type.is_double()) [[unlikely]]
        detail::raise_invalid_column_type();
    return IntegerValue::from_raw(detail::read_integer_cell(type, cell));
}

inline Fixed100Value _get_fixed100(const ColumnType &type, const void *cell) {
    if (!type.is_fixed100()) [[unlikely]]
        detail::raise_invalid_column_type();
    return Fixed100Value::from_raw(detail::read_integer_cell(type, cell));
}

// Eight bytes as stored: negative infinity is null, any NaN unknown.
inline DoubleValue _get_double(const ColumnType &type, const void *cell) {
    if (!type.is_double() || type.width() != 8) [[unlikely]]
        detail::raise_invalid_column_type();
    return DoubleValue::from_raw(detail::load<double>(cell));
}

namespace detail {
inline std::int32_t read_day_cell(const ColumnType &type, const void *cell) {
    constexpr std::int32_t null = DateValue::null_raw, unknown = DateValue::unknown_raw;
    switch (encoding(type)) {
    case S1: return map_cell<std::int8_t>(cell, null, unknown);
    case S2: return map_cell<std::int16_t>(cell, null, unknown);
    case S4: return load<std::int32_t>(cell);
    case U1: return map_cell<std::uint8_t>(cell, null, unknown);
    case U2: return map_cell<std::uint16_t>(cell, null, unknown);
    default: raise_invalid_column_type();
    }
}
} // namespace detail

inline DateValue _get_date(const ColumnType &type, const void *cell) {
    if (!type.is_date()) [[unlikely]]
        detail::raise_invalid_column_type();
    return DateValue::from_raw(detail::read_day_cell(type, cell));
}

inline PeriodIndexValue _get_period(const ColumnType &type, const void *cell) {
    if (!type.is_period()) [[unlikely]]
        detail::raise_invalid_column_type();
    return PeriodIndexValue::from_raw(detail::read_day_cell(type, cell));
}

// Eight bytes as stored; a 1-byte datetime cell may hold only its two sentinels.
DateTimeValue _get_datetime(const ColumnType &type, const void *cell);

inline StringIndexValue _get_stringid(const ColumnType &type, const void *cell) {
    using namespace detail;
    if (!type.is_string()) [[unlikely]]
        raise_invalid_column_type();
    constexpr std::int32_t null = StringIndexValue::null_raw, unknown = StringIndexValue::unknown_raw;
    switch (encoding(type)) {
    case S1: return StringIndexValue::from_raw(map_cell<std::int8_t>(cell, null, unknown));
    case S2: return StringIndexValue::from_raw(map_cell<std::int16_t>(cell, null, unknown));
    case S4: return StringIndexValue::from_raw(map_cell<std::int32_t>(cell, null, unknown));
    case U1: return StringIndexValue::from_raw(map_cell<std::uint8_t>(cell, null, unknown));
    case U2: return StringIndexValue::from_raw(map_cell<std::uint16_t>(cell, null, unknown));
    case U4: return StringIndexValue::from_raw(static_cast<std::int32_t>(load<std::uint32_t>(cell)));
    default: raise_invalid_column_type();
    }
}

// The text of a string cell in the string table: -2 unknown, -1 null.
StringValue _get_string(const ColumnType &type, const StringTable &table, const void *cell);

// Writes the null sentinel of the cell encoding (negative infinity for doubles).
void _column_set_null(const ColumnType &type, void *cell);
// Writes the error sentinel of the cell encoding (a quiet NaN for doubles).
void _column_set_error(const ColumnType &type, void *cell);

// The column's "Format", else the type's default format (not for string types).
std::string _display_string_format(const ColumnType &type, const ColumnProperties &properties);
// The fixed, locale-neutral format of the interpretation (not for string types).
std::string _normalized_string_format(const ColumnType &type);
// The cell in the format; `timezone` (may be null) for datetime cells; `locale` for numbers.
std::string _format_string(const ColumnType &type, const ColumnProperties &properties, const void *cell,
                           const std::string &format_string, const char *timezone, const std::string &locale);
std::string _display_string(const ColumnType &type, const ColumnProperties &properties, const void *cell,
                            const std::string &locale);
std::string _normalized_string(const ColumnType &type, const ColumnProperties &properties, const void *cell,
                               const std::string &locale);
// The period in the format: "" for null, "<unknown>" for unknown or an index the calendar cannot
// place.
std::string _format_period(const Calendar::PeriodCalendar &calendar, PeriodIndexValue period,
                           const std::string &format_string);

// Cells of any table: the indices are checked against the table, then the cell is read with the
// table's type of the column.
std::int64_t get_raw(const TableBase &table, std::uint32_t row, std::uint32_t column);
// Integer columns only (a RawColumn row accepts more).
IntegerValue get_integer(const TableBase &table, std::uint32_t row, std::uint32_t column);
DoubleValue get_double(const TableBase &table, std::uint32_t row, std::uint32_t column);
DateValue get_date(const TableBase &table, std::uint32_t row, std::uint32_t column);
StringValue get_string(const TableBase &table, std::uint32_t row, std::uint32_t column);
std::string get_normalized_string(const TableBase &table, std::uint32_t row, std::uint32_t column,
                                  const std::string &locale);
std::string get_display_string(const TableBase &table, std::uint32_t row, std::uint32_t column,
                               const std::string &locale);
bool is_null(const TableBase &table, std::uint32_t row, std::uint32_t column);
bool is_error(const TableBase &table, std::uint32_t row, std::uint32_t column);

} // namespace Vantrel::Table
