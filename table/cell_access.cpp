#include "table/cell_access.hpp"

#include "table/column_vocabulary.hpp"
#include "table/table_base.hpp"

#include "types/boolean_format.hpp"
#include "types/date_format.hpp"
#include "types/datetime_format.hpp"
#include "types/numeric_format.hpp"

#include "common/vantrel_error.hpp"

#include <cmath>
#include <memory>
#include <stdexcept>
#include <unordered_map>

namespace Vantrel::Table {

namespace detail {

void raise_invalid_column_type() { throw VANTREL_INTERNAL_ERROR("invalid column type"); }
void raise_row_out_of_bounds() { throw VANTREL_INTERNAL_ERROR("row index out of bounds"); }

} // namespace detail

void _table_check_index(std::uint32_t row, std::uint32_t row_count, std::uint32_t column, std::uint32_t column_count) {
    if (row >= row_count) detail::raise_row_out_of_bounds();
    if (column >= column_count) throw VANTREL_INTERNAL_ERROR("column index out of bounds");
}

BooleanValue _get_boolean(const ColumnType &column_type, const void *cell) {
    if (!column_type.is_boolean()) detail::raise_invalid_column_type();
    VANTREL_ASSERT(!column_type.is_signed());
    VANTREL_ASSERT(column_type.width() == 1);
    return BooleanValue::from_raw(detail::load<std::uint8_t>(cell));
}

DateTimeValue _get_datetime(const ColumnType &type, const void *cell) {
    using namespace detail;
    if (!type.is_datetime()) throw VANTREL_INTERNAL_ERROR("called _get_datetime on non-datetime column");
    switch (encoding(type)) {
    case S8:
    case U8: return DateTimeValue::from_raw(load<std::int64_t>(cell));
    case S1: {
        // A 1-byte datetime column holds nothing but its two sentinels.
        const auto v = load<std::int8_t>(cell);
        if (v == CellSentinels<std::int8_t>::error) return DateTimeValue::unknown();
        if (v == CellSentinels<std::int8_t>::null) return DateTimeValue::null();
        raise_invalid_column_type();
    }
    case U1: {
        const auto v = load<std::uint8_t>(cell);
        if (v == CellSentinels<std::uint8_t>::error) return DateTimeValue::unknown();
        if (v == CellSentinels<std::uint8_t>::null) return DateTimeValue::null();
        raise_invalid_column_type();
    }
    default: raise_invalid_column_type();
    }
}

StringValue _get_string(const ColumnType &type, const StringTable &table, const void *cell) {
    const StringIndexValue id = _get_stringid(type, cell);
    if (id.is_unknown()) return StringValue::unknown();
    if (id.is_null()) return StringValue::null();
    return StringValue::from_raw(table.get(static_cast<StringIndex>(id.raw())));
}

void _column_set_null(const ColumnType &type, void *cell) {
    if (type.is_double()) {
        const double v = CellSentinels<double>::null;
        std::memcpy(cell, &v, sizeof v);
        return;
    }
    if (!type.is_signed() && type.width() == 8) detail::raise_invalid_column_type();
    switch (detail::encoding(type)) {
    case detail::S1: { const auto v = CellSentinels<std::int8_t>::null; std::memcpy(cell, &v, sizeof v); break; }
    case detail::S2: { const auto v = CellSentinels<std::int16_t>::null; std::memcpy(cell, &v, sizeof v); break; }
    case detail::S4: { const auto v = CellSentinels<std::int32_t>::null; std::memcpy(cell, &v, sizeof v); break; }
    case detail::S8: { const auto v = CellSentinels<std::int64_t>::null; std::memcpy(cell, &v, sizeof v); break; }
    case detail::U1: { const auto v = CellSentinels<std::uint8_t>::null; std::memcpy(cell, &v, sizeof v); break; }
    case detail::U2: { const auto v = CellSentinels<std::uint16_t>::null; std::memcpy(cell, &v, sizeof v); break; }
    case detail::U4: { const auto v = CellSentinels<std::uint32_t>::null; std::memcpy(cell, &v, sizeof v); break; }
    default: detail::raise_invalid_column_type();
    }
}

void _column_set_error(const ColumnType &type, void *cell) {
    if (type.is_double()) {
        const double v = CellSentinels<double>::error;
        std::memcpy(cell, &v, sizeof v);
        return;
    }
    switch (detail::encoding(type)) {
    case detail::S1: { const auto v = CellSentinels<std::int8_t>::error; std::memcpy(cell, &v, sizeof v); break; }
    case detail::S2: { const auto v = CellSentinels<std::int16_t>::error; std::memcpy(cell, &v, sizeof v); break; }
    case detail::S4: { const auto v = CellSentinels<std::int32_t>::error; std::memcpy(cell, &v, sizeof v); break; }
    case detail::S8: { const auto v = CellSentinels<std::int64_t>::error; std::memcpy(cell, &v, sizeof v); break; }
    case detail::U1: { const auto v = CellSentinels<std::uint8_t>::error; std::memcpy(cell, &v, sizeof v); break; }
    case detail::U2: { const auto v = CellSentinels<std::uint16_t>::error; std::memcpy(cell, &v, sizeof v); break; }
    case detail::U4: { const auto v = CellSentinels<std::uint32_t>::error; std::memcpy(cell, &v, sizeof v); break; }
    default: detail::raise_invalid_column_type();
    }
}

std::string _display_string_format(const ColumnType &column_type, const ColumnProperties &properties) {
    VANTREL_ASSERT(!column_type.is_string());
    if (const std::string *format = properties.system().find(ColumnProperties::FORMAT_PROPERTY)) return *format;
    return column_type.default_format();
}

std::string _normalized_string_format(const ColumnType &column_type) {
    switch (column_type.interpretation()) {
    case TypeInterpretation::INTEGER: return std::string(INTEGER_NORMALIZED_FORMAT);
    case TypeInterpretation::FIXED100: return std::string(FIXED100_NORMALIZED_FORMAT);
    case TypeInterpretation::DOUBLE: return std::string(DOUBLE_NORMALIZED_FORMAT);
    case TypeInterpretation::STRING: VANTREL_ASSERT(!column_type.is_string()); break;
    case TypeInterpretation::DATE: return std::string(DATE_NORMALIZED_FORMAT);
    case TypeInterpretation::PERIOD:
        VANTREL_ASSERT(column_type.period_calendar());
        return column_type.period_calendar()->format();
    case TypeInterpretation::BOOLEAN: return std::string(BOOLEAN_NORMALIZED_FORMAT);
    case TypeInterpretation::DATETIME: return std::string(DATETIME_NORMALIZED_FORMAT);
    }
    throw VANTREL_INTERNAL_ERROR("unexpected column type");
}

namespace {

// Parsed date and datetime formats, kept per thread like the number and boolean formats, so a
// format text is parsed once per thread rather than once per cell.
const DateParser &cached_date_parser(const std::string &format) {
    thread_local std::unordered_map<std::string, std::unique_ptr<DateParser>> cache;
    auto &slot = cache[format];
    if (!slot) slot = std::make_unique<DateParser>(format, 1900);
    return *slot;
}

const DateTimeParser &cached_datetime_parser(const std::string &format, const char *timezone) {
    thread_local std::unordered_map<std::string, std::unique_ptr<DateTimeParser>> cache;
    // The key keeps "no zone" apart from every zone name.
    std::string key = timezone ? "z" + std::string(timezone) : std::string("n");
    key += '\0';
    key += format;
    auto &slot = cache[key];
    if (!slot) slot = std::make_unique<DateTimeParser>(format, timezone, 1900);
    return *slot;
}

} // namespace

std::string _format_period(const Calendar::PeriodCalendar &calendar, PeriodIndexValue period,
                           const std::string &format_string) {
    if (period.is_null()) return EMPTY_DISPLAY_TEXT;
    if (period.is_unknown()) return UNKNOWN_DISPLAY_TEXT;
    try {
        return calendar.format(period, format_string.c_str());
    } catch (const std::out_of_range &) {
        return UNKNOWN_DISPLAY_TEXT;
    }
}

std::string _format_string(const ColumnType &column_type, const ColumnProperties &properties, const void *cell,
                           const std::string &format_string, const char *timezone, const std::string &locale) {
    VANTREL_ASSERT(!column_type.is_string());
    VANTREL_ASSERT(!format_string.empty());
    switch (column_type.interpretation()) {
    case TypeInterpretation::INTEGER:
    case TypeInterpretation::FIXED100:
    case TypeInterpretation::DOUBLE: {
        const NumericFormat format = properties.system().is_true(ColumnProperties::DURATION_PROPERTY)
                                         ? NumericFormat::duration(locale)
                                         : NumericFormat(locale, format_string);
        if (column_type.is_integer()) return format.format(_get_integer(column_type, cell, true));
        if (column_type.is_fixed100()) return format.format(_get_fixed100(column_type, cell));
        return format.format(_get_double(column_type, cell));
    }
    case TypeInterpretation::DATE: return cached_date_parser(format_string).format_date(_get_date(column_type, cell));
    case TypeInterpretation::PERIOD:
        VANTREL_ASSERT(column_type.period_calendar());
        return _format_period(*column_type.period_calendar(), _get_period(column_type, cell), format_string);
    case TypeInterpretation::BOOLEAN: return BooleanFormat(format_string).format(_get_boolean(column_type, cell));
    case TypeInterpretation::DATETIME:
        return cached_datetime_parser(format_string, timezone).format_datetime(_get_datetime(column_type, cell));
    default: break;
    }
    throw VANTREL_INTERNAL_ERROR("unexpected column type");
}

std::string _display_string(const ColumnType &type, const ColumnProperties &properties, const void *cell,
                            const std::string &locale) {
    const char *timezone = nullptr;
    if (type.is_datetime())
        if (const std::string *zone = properties.system().find(ColumnProperties::TIMEZONE_PROPERTY))
            timezone = zone->c_str();
    return _format_string(type, properties, cell, _display_string_format(type, properties), timezone, locale);
}

std::string _normalized_string(const ColumnType &type, const ColumnProperties &properties, const void *cell,
                               const std::string &locale) {
    return _format_string(type, properties, cell, _normalized_string_format(type), nullptr, locale);
}

// -----------------------------------------------------------------------------------------------
// Cells of any table

namespace {

const void *checked_cell(const TableBase &table, std::uint32_t row, std::uint32_t column) {
    _table_check_index(row, table.row_count(), column, table.column_count());
    return table.get_ptr(row, column);
}

std::string string_text(StringValue value) {
    if (value.is_unknown()) return UNKNOWN_DISPLAY_TEXT;
    if (value.is_null()) return EMPTY_DISPLAY_TEXT;
    return value.raw();
}

} // namespace

std::int64_t get_raw(const TableBase &table, std::uint32_t row, std::uint32_t column) {
    const void *cell = checked_cell(table, row, column);
    return _get_raw(table.column_type(column), cell);
}

IntegerValue get_integer(const TableBase &table, std::uint32_t row, std::uint32_t column) {
    const void *cell = checked_cell(table, row, column);
    return _get_integer(table.column_type(column), cell, true);
}

DoubleValue get_double(const TableBase &table, std::uint32_t row, std::uint32_t column) {
    const void *cell = checked_cell(table, row, column);
    return _get_double(table.column_type(column), cell);
}

DateValue get_date(const TableBase &table, std::uint32_t row, std::uint32_t column) {
    const void *cell = checked_cell(table, row, column);
    return _get_date(table.column_type(column), cell);
}

StringValue get_string(const TableBase &table, std::uint32_t row, std::uint32_t column) {
    const void *cell = checked_cell(table, row, column);
    return _get_string(table.column_type(column), table.string_table(column), cell);
}

std::string get_normalized_string(const TableBase &table, std::uint32_t row, std::uint32_t column,
                                  const std::string &locale) {
    const void *cell = checked_cell(table, row, column);
    const ColumnType type = table.column_type(column);
    if (type.is_string()) return string_text(_get_string(type, table.string_table(column), cell));
    return _normalized_string(type, table.column_properties(column), cell, locale);
}

std::string get_display_string(const TableBase &table, std::uint32_t row, std::uint32_t column,
                               const std::string &locale) {
    const void *cell = checked_cell(table, row, column);
    const ColumnType type = table.column_type(column);
    if (type.is_string()) return string_text(_get_string(type, table.string_table(column), cell));
    return _display_string(type, table.column_properties(column), cell, locale);
}

bool is_null(const TableBase &table, std::uint32_t row, std::uint32_t column) {
    const void *cell = checked_cell(table, row, column);
    const ColumnType type = table.column_type(column);
    if (type.is_double()) return detail::load<double>(cell) == CellSentinels<double>::null;
    return _get_integer(type, cell, false).raw() == IntegerValue::null_raw;
}

bool is_error(const TableBase &table, std::uint32_t row, std::uint32_t column) {
    const void *cell = checked_cell(table, row, column);
    const ColumnType type = table.column_type(column);
    if (type.is_double()) return std::isnan(detail::load<double>(cell));
    return _get_integer(type, cell, false).raw() == IntegerValue::unknown_raw;
}

} // namespace Vantrel::Table
