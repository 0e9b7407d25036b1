// The cell type of a column: a 16-bit code (interpretation, width, signedness, may-hold-null and
// may-hold-unknown flags) plus the period calendar of a period column.
#pragma once

#include "common/output_stream.hpp"
#include "table/calendar/period_calendar.hpp"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace Vantrel::Table {

// The interpretation bits in place (multiples of 32).
enum class TypeInterpretation : std::uint16_t {
    INTEGER = 32,
    FIXED100 = 64,
    DOUBLE = 96,
    STRING = 128,
    DATE = 160,
    PERIOD = 192,
    BOOLEAN = 224,
    DATETIME = 256,
};

// The width field in place: log2 of the cell width in bytes, shifted left by 3.
enum class TypeWidth : std::uint16_t {
    ONE_BYTE = 0,
    TWO_BYTES = 8,
    FOUR_BYTES = 16,
    EIGHT_BYTES = 24,
};

// The sign bit in place.
enum class TypeSignedness : std::uint16_t {
    UNSIGNED = 0,
    SIGNED = 4,
};

// The names of the interpretations: the type words of requests, descriptions and files.
inline const std::string INTEGER_TYPE_NAME = "integer";
inline const std::string FIXED100_TYPE_NAME = "fixed100";
inline const std::string DOUBLE_TYPE_NAME = "double";
inline const std::string STRING_TYPE_NAME = "string";
inline const std::string DATE_TYPE_NAME = "date";
inline const std::string DATETIME_TYPE_NAME = "datetime";
inline const std::string PERIOD_TYPE_NAME = "period";
inline const std::string BOOLEAN_TYPE_NAME = "boolean";

using PeriodCalendarPtr = std::shared_ptr<const Calendar::PeriodCalendar>;

class ColumnType {
public:
    static constexpr std::uint16_t NULLABLE_BIT = 1;
    static constexpr std::uint16_t UNKNOWABLE_BIT = 2;
    static constexpr std::uint16_t SIGNED_BIT = 4;
    static constexpr std::uint16_t WIDTH_MASK = 0x18;
    static constexpr std::uint16_t INTERPRETATION_MASK = 0xFFE0;

    // The open type (code 0): no interpretation; it fits anything in accommodating_type.
    ColumnType() noexcept = default;
    // A code with one of the eight interpretations ("invalid column type interpretation"
    // otherwise), validated.
    explicit ColumnType(std::uint16_t code);
    // A code and a period calendar, validated; the interpretation is not checked, so the open
    // type can be built this way. Readers rebuild a period type this way.
    ColumnType(std::uint16_t code, PeriodCalendarPtr calendar);
    ColumnType(TypeInterpretation interpretation, TypeWidth width, TypeSignedness signedness);

    // Makers; the width is in bytes.
    static ColumnType string_column(std::uint8_t width);
    static ColumnType date_column(std::uint8_t width, TypeSignedness signedness);
    static ColumnType datetime_column(std::uint8_t width, TypeSignedness signedness);
    // Without calendar: attach one with the code-and-calendar constructor.
    static ColumnType period_column(std::uint8_t width, TypeSignedness signedness);

    // Copies with one bit changed (same calendar), validated.
    ColumnType with_nulls() const { return _derived(_code | NULLABLE_BIT); }
    ColumnType with_unknowns() const { return _derived(_code | UNKNOWABLE_BIT); }
    ColumnType with_sign() const { return _derived(_code | SIGNED_BIT); }
    ColumnType as_nullable() const { return with_nulls(); }
    ColumnType as_non_nullable() const { return _derived(_code & ~NULLABLE_BIT); }
    ColumnType as_unknowable() const { return with_unknowns(); }
    ColumnType as_non_unknowable() const { return _derived(_code & ~UNKNOWABLE_BIT); }
    ColumnType as_signed() const { return with_sign(); }
    ColumnType as_unsigned() const { return _derived(_code & ~SIGNED_BIT); }
    // The width replaced; a date or period becomes signed at 4 bytes and any type signed at
    // 8 bytes. Only a period type keeps its calendar.
    ColumnType with_width(TypeWidth width) const;
    // The next wider type of the same interpretation: 1 -> 2 -> 4 bytes with the same sign,
    // 4 -> 8 bytes signed. Double and 8-byte types have none (assertion failures).
    ColumnType as_wider_type() const;
    // The widest form: strings 4 bytes; dates and periods 4 bytes signed; integer, fixed100,
    // double and datetime 8 bytes signed; booleans unchanged.
    ColumnType widened() const;

    std::uint16_t code() const noexcept { return _code; }
    TypeInterpretation interpretation() const noexcept {
        return static_cast<TypeInterpretation>(_code & INTERPRETATION_MASK);
    }
    bool is_open() const noexcept { return _code < 32; }
    // 1, 2, 4 or 8.
    unsigned width() const noexcept { return 1u << ((_code & WIDTH_MASK) >> 3); }
    TypeWidth type_width() const noexcept { return static_cast<TypeWidth>(_code & WIDTH_MASK); }
    TypeSignedness signedness() const noexcept { return static_cast<TypeSignedness>(_code & SIGNED_BIT); }
    bool is_signed() const noexcept { return _code & SIGNED_BIT; }
    bool is_nullable() const noexcept { return _code & NULLABLE_BIT; }
    bool is_unknowable() const noexcept { return _code & UNKNOWABLE_BIT; }
    bool is_integer() const noexcept { return _is(TypeInterpretation::INTEGER); }
    bool is_fixed100() const noexcept { return _is(TypeInterpretation::FIXED100); }
    bool is_double() const noexcept { return _is(TypeInterpretation::DOUBLE); }
    bool is_string() const noexcept { return _is(TypeInterpretation::STRING); }
    bool is_date() const noexcept { return _is(TypeInterpretation::DATE); }
    bool is_period() const noexcept { return _is(TypeInterpretation::PERIOD); }
    bool is_boolean() const noexcept { return _is(TypeInterpretation::BOOLEAN); }
    bool is_datetime() const noexcept { return _is(TypeInterpretation::DATETIME); }
    // The calendar of a period type ("Assertion failed: is_period()" for any other type).
    const PeriodCalendarPtr &period_calendar() const;

    // Raises InternalError "invalid column type: <describe>" for a code that breaks the rules.
    void validate() const;
    // The 16-bit code as one 2-byte element, after validate. A period type's calendar is not
    // part of it: formats that store period columns write the calendar separately.
    void binwrite(IO::OutputStream &stream) const;
    // 1, 2, 4, 8 bytes to the width field; other values raise "invalid column width <n>".
    static TypeWidth convert_width(std::uint8_t bytes);

    // "integer (32 bits, signed, nulls)", "double (64 bits, nulls)", "boolean (nulls, errors)",
    // "period (<calendar>, 16 bits, signed)".
    std::string describe() const;
    const std::string &describe_interpretation() const { return interpretation_name(interpretation()); }
    // The text format of cells of this type when the user gives none.
    std::string default_format() const;

    // The narrowest type holding the values of both, or none when they cannot share one
    // (different interpretations, period types with unequal calendars).
    static std::optional<ColumnType> accommodating_type(ColumnType a, ColumnType b);
    static std::optional<ColumnType> accommodating_type(const std::vector<ColumnType> &ts);

    static const std::string &interpretation_name(TypeInterpretation interpretation);
    static const std::string &interpretation_to_string(TypeInterpretation interpretation) {
        return interpretation_name(interpretation);
    }

    // Dispatch codes of the cell encodings, for code that instantiates one loop per encoding:
    // width_code maps 1, 2, 4, 8 bytes to 0..3; add_signedness_code makes code * 2 + 0 for
    // signed and + 1 for unsigned. Other input raises InternalError "Bad value!".
    static int width_code(unsigned bytes);
    static int add_signedness_code(int width_code, TypeSignedness signedness);

    // Same code and equal calendars (both absent, or equal by the calendars' equality).
    friend bool operator==(const ColumnType &a, const ColumnType &b);

private:
    bool _is(TypeInterpretation i) const noexcept { return (_code & INTERPRETATION_MASK) == static_cast<std::uint16_t>(i); }
    ColumnType _derived(std::uint16_t code) const { return ColumnType(code, _calendar); }

    std::uint16_t _code = 0;
    PeriodCalendarPtr _calendar;
};

// Whether two calendars are the same for column types: the same object, or both present and
// equal (same kind and format text). A missing calendar equals only a missing calendar.
bool same_period_calendar(const PeriodCalendarPtr &a, const PeriodCalendarPtr &b);

// The in-band sentinels of each cell encoding. Signed cells: the lowest value of the width is
// the error (unknown) sentinel and the next one null. Unsigned cells: the highest value is null
// and the one below it the error sentinel. Doubles: minus infinity null, NaN error.
template <typename Cell>
struct CellSentinels {
    static_assert(std::is_integral_v<Cell> && !(std::is_unsigned_v<Cell> && sizeof(Cell) == 8),
                  "no sentinels for this cell encoding");
    static constexpr Cell null = std::is_signed_v<Cell> ? static_cast<Cell>(std::numeric_limits<Cell>::min() + 1)
                                                        : std::numeric_limits<Cell>::max();
    static constexpr Cell error = std::is_signed_v<Cell> ? std::numeric_limits<Cell>::min()
                                                         : static_cast<Cell>(std::numeric_limits<Cell>::max() - 1);
    static constexpr bool is_sentinel(Cell cell) noexcept { return cell == null || cell == error; }
};

template <>
struct CellSentinels<double> {
    static constexpr double null = -std::numeric_limits<double>::infinity();
    static constexpr double error = std::numeric_limits<double>::quiet_NaN();
    static constexpr bool is_sentinel(double cell) noexcept { return cell == null || cell != cell; }
};

// A cell address as a pointer to the integer type of the column's width and signedness:
// unsigned 1, 2, 4 bytes (alternatives 0-2), signed 1, 2, 4, 8 bytes (3-6). The unsigned 8-byte
// encoding raises InternalError "Bad type".
using TypedIntegerPointer = std::variant<const std::uint8_t *, const std::uint16_t *, const std::uint32_t *,
                                         const std::int8_t *, const std::int16_t *, const std::int32_t *,
                                         const std::int64_t *>;
TypedIntegerPointer typed_integer_pointer(const void *cell, const ColumnType &type);

// The interpretation named exactly (case-sensitive) by the text; any other text is a broken
// invariant ("Assertion failed: false").
TypeInterpretation parse_interpretation(std::string_view text);

} // namespace Vantrel::Table
