#include "table/column_type.hpp"

#include "common/vantrel_error.hpp"
#include "types/date_value.hpp"
#include "types/datetime_value.hpp"
#include "types/default_texts.hpp"
#include "types/period_index_value.hpp"

namespace Vantrel::Table {

namespace {

constexpr std::uint16_t to_code(TypeInterpretation i) { return static_cast<std::uint16_t>(i); }

// Period cells are period indices; string cells are indices into the column's string table
// (32 bits).
constexpr std::size_t string_index_size = 4;

} // namespace

ColumnType::ColumnType(std::uint16_t code) : _code(code) {
    const std::uint16_t interpretation = code & INTERPRETATION_MASK;
    if (interpretation == 0 || interpretation > to_code(TypeInterpretation::DATETIME))
        throw InternalError("invalid column type interpretation");
    validate();
}

ColumnType::ColumnType(std::uint16_t code, PeriodCalendarPtr calendar) : _code(code), _calendar(std::move(calendar)) {
    validate();
}

ColumnType::ColumnType(TypeInterpretation interpretation, TypeWidth width, TypeSignedness signedness)
    : _code(static_cast<std::uint16_t>(to_code(interpretation) | static_cast<std::uint16_t>(width) |
                                       static_cast<std::uint16_t>(signedness))) {
    validate();
}

ColumnType ColumnType::string_column(std::uint8_t width) {
    // The condition is named after the string-table index type of the table core.
    if (width > string_index_size)
        throw_assertion_failure("width <= sizeof(StringIndex)", __FILE__, __LINE__, __PRETTY_FUNCTION__);
    if (width == 0 || width == 3) unreachable();
    return ColumnType(TypeInterpretation::STRING, convert_width(width), TypeSignedness::UNSIGNED);
}

ColumnType ColumnType::date_column(std::uint8_t width, TypeSignedness signedness) {
    VANTREL_ASSERT(width <= sizeof(DateValue::raw_t));
    return ColumnType(TypeInterpretation::DATE, convert_width(width), signedness);
}

ColumnType ColumnType::datetime_column(std::uint8_t width, TypeSignedness signedness) {
    VANTREL_ASSERT(width == sizeof(DateTimeValue::raw_t));
    return ColumnType(TypeInterpretation::DATETIME, convert_width(width), signedness);
}

ColumnType ColumnType::period_column(std::uint8_t width, TypeSignedness signedness) {
    VANTREL_ASSERT(width <= sizeof(PeriodIndexValue::index_t));
    return ColumnType(TypeInterpretation::PERIOD, convert_width(width), signedness);
}

ColumnType ColumnType::with_width(TypeWidth width) const {
    std::uint16_t code = static_cast<std::uint16_t>((_code & ~WIDTH_MASK) | static_cast<std::uint16_t>(width));
    if ((is_date() || is_period()) && width == TypeWidth::FOUR_BYTES) code |= SIGNED_BIT;
    if (width == TypeWidth::EIGHT_BYTES) code |= SIGNED_BIT;
    return ColumnType(code, is_period() ? _calendar : PeriodCalendarPtr());
}

ColumnType ColumnType::as_wider_type() const {
    VANTREL_ASSERT(!is_double());
    VANTREL_ASSERT(width() < 8);
    const std::uint16_t width_field = _code & WIDTH_MASK;
    if (width_field == static_cast<std::uint16_t>(TypeWidth::FOUR_BYTES))
        return _derived(static_cast<std::uint16_t>((_code & ~WIDTH_MASK) |
                                                   static_cast<std::uint16_t>(TypeWidth::EIGHT_BYTES) | SIGNED_BIT));
    return _derived(static_cast<std::uint16_t>((_code & ~WIDTH_MASK) | (width_field + 8)));
}

ColumnType ColumnType::widened() const {
    const std::uint16_t rest = _code & ~WIDTH_MASK;
    switch (interpretation()) {
    case TypeInterpretation::BOOLEAN:
        return *this;
    case TypeInterpretation::STRING:
        return _derived(static_cast<std::uint16_t>(rest | static_cast<std::uint16_t>(TypeWidth::FOUR_BYTES)));
    case TypeInterpretation::DATE:
    case TypeInterpretation::PERIOD:
        return _derived(static_cast<std::uint16_t>(rest | static_cast<std::uint16_t>(TypeWidth::FOUR_BYTES) | SIGNED_BIT));
    default:
        return _derived(static_cast<std::uint16_t>(rest | static_cast<std::uint16_t>(TypeWidth::EIGHT_BYTES) | SIGNED_BIT));
    }
}

const PeriodCalendarPtr &ColumnType::period_calendar() const {
    VANTREL_ASSERT(is_period());
    return _calendar;
}

void ColumnType::validate() const {
    const unsigned w = width();
    const bool s = is_signed();
    bool bad = false;
    if (is_double() && w != 8)
        bad = true;
    else if (is_boolean() && (s || w != 1))
        bad = true;
    else if (!s && w == 8)
        bad = true;
    else if ((is_date() || is_period()) && (w == 8 || (!s && w == 4)))
        bad = true;
    else if (is_string() && (w > 4 || s))
        bad = true;
    if (bad) throw InternalError("invalid column type: " + describe());
}

void ColumnType::binwrite(IO::OutputStream &stream) const {
    validate();
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(_code & 0xFF), static_cast<std::uint8_t>(_code >> 8)};
    stream.write(bytes, 2, 1);
}

TypeWidth ColumnType::convert_width(std::uint8_t bytes) {
    switch (bytes) {
    case 1: return TypeWidth::ONE_BYTE;
    case 2: return TypeWidth::TWO_BYTES;
    case 4: return TypeWidth::FOUR_BYTES;
    case 8: return TypeWidth::EIGHT_BYTES;
    default: throw InternalError("invalid column width " + std::to_string(bytes));
    }
}

std::string ColumnType::describe() const {
    if (_code < 32 || _code > 287) throw InternalError("invalid column type " + std::to_string(_code));
    const std::string &name = describe_interpretation();
    const std::string bits = std::to_string(8 * width());
    const char *nulls = is_nullable() ? ", nulls" : "";
    const char *errors = is_unknowable() ? ", errors" : "";
    const char *sign = is_signed() ? ", signed" : ", unsigned";
    switch (interpretation()) {
    case TypeInterpretation::DOUBLE:
        return name + " (" + bits + " bits" + nulls + errors + ")";
    case TypeInterpretation::PERIOD:
        VANTREL_ASSERT(period_calendar());
        return name + " (" + _calendar->describe() + ", " + bits + " bits" + sign + nulls + errors + ")";
    case TypeInterpretation::BOOLEAN:
        if (is_nullable() && is_unknowable()) return "boolean (nulls, errors)";
        if (is_nullable()) return "boolean (nulls)";
        if (is_unknowable()) return "boolean (errors)";
        return "boolean";
    default:
        return name + " (" + bits + " bits" + sign + nulls + errors + ")";
    }
}

std::string ColumnType::default_format() const {
    if (_code < 32 || _code > 287) throw InternalError("invalid column type " + std::to_string(_code));
    switch (interpretation()) {
    case TypeInterpretation::INTEGER: return std::string(INTEGER_DISPLAY_FORMAT);
    case TypeInterpretation::FIXED100: return std::string(FIXED100_DISPLAY_FORMAT);
    case TypeInterpretation::DOUBLE: return std::string(DOUBLE_DISPLAY_FORMAT);
    case TypeInterpretation::STRING: return std::string();
    case TypeInterpretation::DATE: return std::string(DATE_DISPLAY_FORMAT);
    case TypeInterpretation::PERIOD:
        VANTREL_ASSERT(period_calendar());
        return _calendar->format();
    case TypeInterpretation::BOOLEAN: return std::string(BOOLEAN_DISPLAY_FORMAT);
    case TypeInterpretation::DATETIME: return std::string(DATETIME_DISPLAY_FORMAT);
    }
    unreachable();
}

bool same_period_calendar(const PeriodCalendarPtr &a, const PeriodCalendarPtr &b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return *a == *b;
}

std::optional<ColumnType> ColumnType::accommodating_type(ColumnType a, ColumnType b) {
    if (a.is_open()) return b;
    if (b.is_open()) return a;
    if (a.interpretation() != b.interpretation()) return std::nullopt;
    if (a.is_period() && !same_period_calendar(a._calendar, b._calendar)) return std::nullopt;
    if (a.is_nullable() || b.is_nullable()) {
        a = a.with_nulls();
        b = b.with_nulls();
    }
    if (a.is_unknowable() || b.is_unknowable()) {
        a = a.with_unknowns();
        b = b.with_unknowns();
    }
    if (a.is_double()) return a;
    // An unsigned type gains a sign and one width step, so every value it held still fits.
    if (!a.is_signed() && b.is_signed()) a = a.with_sign().as_wider_type();
    if (!b.is_signed() && a.is_signed()) b = b.with_sign().as_wider_type();
    return a.width() > b.width() ? a : b;
}

std::optional<ColumnType> ColumnType::accommodating_type(const std::vector<ColumnType> &ts) {
    VANTREL_ASSERT(!ts.empty());
    std::optional<ColumnType> result = ts[0];
    for (std::size_t i = 1; i < ts.size() && result; ++i) result = accommodating_type(*result, ts[i]);
    return result;
}

const std::string &ColumnType::interpretation_name(TypeInterpretation interpretation) {
    switch (interpretation) {
    case TypeInterpretation::INTEGER: return INTEGER_TYPE_NAME;
    case TypeInterpretation::FIXED100: return FIXED100_TYPE_NAME;
    case TypeInterpretation::DOUBLE: return DOUBLE_TYPE_NAME;
    case TypeInterpretation::STRING: return STRING_TYPE_NAME;
    case TypeInterpretation::DATE: return DATE_TYPE_NAME;
    case TypeInterpretation::PERIOD: return PERIOD_TYPE_NAME;
    case TypeInterpretation::BOOLEAN: return BOOLEAN_TYPE_NAME;
    case TypeInterpretation::DATETIME: return DATETIME_TYPE_NAME;
    }
    unreachable();
}

int ColumnType::width_code(unsigned bytes) {
    switch (bytes) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    default: throw InternalError("Bad value!");
    }
}

int ColumnType::add_signedness_code(int width_code, TypeSignedness signedness) {
    if (width_code < 0 || width_code > 3) throw InternalError("Bad value!");
    switch (signedness) {
    case TypeSignedness::SIGNED: return width_code * 2;
    case TypeSignedness::UNSIGNED: return width_code * 2 + 1;
    }
    throw InternalError("Bad value!");
}

bool operator==(const ColumnType &a, const ColumnType &b) {
    return a._code == b._code && same_period_calendar(a._calendar, b._calendar);
}

TypedIntegerPointer typed_integer_pointer(const void *cell, const ColumnType &type) {
    const bool s = type.is_signed();
    switch (type.width()) {
    case 1: return s ? TypedIntegerPointer(static_cast<const std::int8_t *>(cell))
                     : TypedIntegerPointer(static_cast<const std::uint8_t *>(cell));
    case 2: return s ? TypedIntegerPointer(static_cast<const std::int16_t *>(cell))
                     : TypedIntegerPointer(static_cast<const std::uint16_t *>(cell));
    case 4: return s ? TypedIntegerPointer(static_cast<const std::int32_t *>(cell))
                     : TypedIntegerPointer(static_cast<const std::uint32_t *>(cell));
    default:
        if (!s) throw InternalError("Bad type");
        return TypedIntegerPointer(static_cast<const std::int64_t *>(cell));
    }
}

TypeInterpretation parse_interpretation(std::string_view text) {
    static const std::pair<const std::string *, TypeInterpretation> names[] = {
        {&INTEGER_TYPE_NAME, TypeInterpretation::INTEGER}, {&FIXED100_TYPE_NAME, TypeInterpretation::FIXED100},
        {&DOUBLE_TYPE_NAME, TypeInterpretation::DOUBLE},   {&STRING_TYPE_NAME, TypeInterpretation::STRING},
        {&DATE_TYPE_NAME, TypeInterpretation::DATE},       {&DATETIME_TYPE_NAME, TypeInterpretation::DATETIME},
        {&PERIOD_TYPE_NAME, TypeInterpretation::PERIOD},   {&BOOLEAN_TYPE_NAME, TypeInterpretation::BOOLEAN},
    };
    for (const auto &[name, interpretation] : names)
        if (text == *name) return interpretation;
    VANTREL_ASSERT(false);
    unreachable();
}

} // namespace Vantrel::Table
