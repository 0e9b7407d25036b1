// The interpreter's value: a typed scalar that may be null or unknown (unknown is the error state
// of the value model), with its conversions to and from cells, literals and the in-band encodings
// that the batch evaluation keeps in typed arrays.
//
// In-band encodings (one per interpretation, the same as 8-byte cells and run-time values):
//   integer, fixed100 (hundredths), datetime: int64, null INT64_MIN + 1, unknown INT64_MIN
//   double: null minus infinity, unknown NaN
//   date (day number), period (index): int32, null INT32_MIN + 1, unknown INT32_MIN
//   boolean: uint8, 0 false, 1 true, 255 null, 254 unknown
//   string: a C text pointer, null pointer (or an empty text) null, the address 1 unknown
// A value and its encoding carry the same information, so the row-by-row path (values) and the
// batch path (encodings) compute the same results from the same scalar rules.
#pragma once

#include "expressions/expression.hpp"
#include "table/column_type.hpp"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <variant>

namespace Vantrel::Table {
class RawColumn;
class StringTable;
} // namespace Vantrel::Table

namespace Vantrel::ExpressionSemantics::Evaluator {

using Table::PeriodCalendarPtr;
using Table::TypeInterpretation;

namespace Encoding {
inline constexpr std::int64_t I64_NULL = std::numeric_limits<std::int64_t>::min() + 1;
inline constexpr std::int64_t I64_ERROR = std::numeric_limits<std::int64_t>::min();
inline constexpr std::int32_t I32_NULL = std::numeric_limits<std::int32_t>::min() + 1;
inline constexpr std::int32_t I32_ERROR = std::numeric_limits<std::int32_t>::min();
inline constexpr std::uint8_t BOOL_NULL = 255;
inline constexpr std::uint8_t BOOL_ERROR = 254;
inline constexpr double F64_NULL = -std::numeric_limits<double>::infinity();
inline const char *const TEXT_ERROR = reinterpret_cast<const char *>(std::uintptr_t{1});

inline bool is_special(std::int64_t v) noexcept { return v <= I64_NULL; }
inline bool is_special(std::int32_t v) noexcept { return v <= I32_NULL; }
inline bool is_special(std::uint8_t v) noexcept { return v >= BOOL_ERROR; }
inline bool is_special(double v) noexcept { return v == F64_NULL || v != v; }
inline bool is_error(std::int64_t v) noexcept { return v == I64_ERROR; }
inline bool is_error(std::int32_t v) noexcept { return v == I32_ERROR; }
inline bool is_error(std::uint8_t v) noexcept { return v == BOOL_ERROR; }
inline bool is_error(double v) noexcept { return v != v; }
inline bool is_error(const char *v) noexcept { return v == TEXT_ERROR; }
inline bool is_null(std::int64_t v) noexcept { return v == I64_NULL; }
inline bool is_null(std::int32_t v) noexcept { return v == I32_NULL; }
inline bool is_null(std::uint8_t v) noexcept { return v == BOOL_NULL; }
inline bool is_null(double v) noexcept { return v == F64_NULL; }
inline bool is_null(const char *v) noexcept { return v == nullptr || *v == '\0'; }
} // namespace Encoding

// How the values of an interpretation are kept in a typed array.
enum class PhysicalKind : std::uint8_t { I64, F64, I32, BOOL, TEXT };
PhysicalKind physical_kind(TypeInterpretation interpretation);

class Value {
public:
    // Payload alternatives by index: the same int64 and int32 types stand for different
    // interpretations, so the index, not the type, tells them apart.
    enum PayloadIndex : std::size_t {
        EMPTY = 0,
        BOOLEAN = 1,
        INTEGER = 2,
        FIXED100 = 3,
        DOUBLE = 4,
        TEXT = 5,
        DATE = 6,
        DATETIME = 7,
        PERIOD = 8,
    };
    using Payload = std::variant<std::monostate, bool, std::int64_t, std::int64_t, double, std::string, std::int32_t,
                                 std::int64_t, std::int32_t>;

    // A null integer.
    Value() = default;

    static Value boolean(bool value);
    static Value integer(std::int64_t value);
    static Value fixed100(std::int64_t hundredths);
    static Value from_double(double value);
    static Value date(std::int32_t days);
    static Value datetime(std::int64_t raw);
    static Value period(std::int32_t index, PeriodCalendarPtr calendar);
    // An empty text is the null string.
    static Value string(std::string text);
    // No pointer: null; the address 1: unknown; else the text.
    static Value from_text_pointer(const char *text);
    // A null or unknown of the interpretation alone (empty payload); periods keep the calendar.
    static Value null_of(TypeInterpretation interpretation, PeriodCalendarPtr calendar = {});
    static Value unknown_of(TypeInterpretation interpretation, PeriodCalendarPtr calendar = {});
    // The value of a literal; a null literal has no type (InternalError "Unreachable").
    static Value from_literal(const Expressions::ExpressionValue &literal);
    // The cell of a column, its sentinels read as null and unknown; a column without cells gives
    // a null. A period cell carries the column type's calendar.
    static Value from_cell(const Table::RawColumn &column, std::uint32_t row);
    // A cell of the type at an address, strings through the table.
    static Value from_cell(const Table::ColumnType &type, const void *cell, const Table::StringTable *strings);
    // A value from its in-band encoding (see the file comment).
    static Value from_i64(TypeInterpretation interpretation, std::int64_t raw);
    static Value from_i32(TypeInterpretation interpretation, std::int32_t raw, PeriodCalendarPtr calendar = {});

    TypeInterpretation interpretation() const { return _interpretation; }
    const Payload &payload() const { return _payload; }
    const PeriodCalendarPtr &calendar() const { return _calendar; }
    bool is_null() const { return _special && _null; }
    bool is_unknown() const { return _special && !_null; }
    bool is_special() const { return _special; }
    bool is_normal() const { return !_special; }

    // Each requires its payload alternative (std::bad_variant_access otherwise).
    bool boolean_value() const { return std::get<BOOLEAN>(_payload); }
    std::int64_t integer_value() const { return std::get<INTEGER>(_payload); }
    // A fixed100's hundredths, or an integer times 100.
    std::int64_t as_fixed100() const;
    // A double as stored, a fixed100 divided by 100, an integer converted.
    double as_double() const;
    // The text; a null value gives the empty text.
    const std::string &string_value() const;
    std::int32_t date_value() const { return std::get<DATE>(_payload); }
    std::int64_t datetime_value() const { return std::get<DATETIME>(_payload); }
    std::int32_t period_index() const { return std::get<PERIOD>(_payload); }

    // The in-band encodings; null and unknown become their sentinels whatever the payload.
    std::int64_t to_i64() const;
    double to_f64() const;
    std::int32_t to_i32() const;
    std::uint8_t to_bool() const;
    // Null for a null string, the address 1 for an unknown one; valid while the value lives.
    const char *to_text() const;

    // Different interpretations differ; two nulls are equal; null, unknown and normal values
    // never equal one another; otherwise the payloads compare (doubles by ordered equality, so
    // NaN never equals anything; texts by bytes; periods by index and calendar object).
    friend bool operator==(const Value &a, const Value &b);
    friend bool operator!=(const Value &a, const Value &b) { return !(a == b); }

    // For messages: "null" ("" for strings), "<unknown>", else the default text of the value.
    std::string to_string() const;

private:
    TypeInterpretation _interpretation = TypeInterpretation::INTEGER;
    Payload _payload;
    PeriodCalendarPtr _calendar;
    bool _null = true;
    bool _special = true;
};

// "an integer", "a fixed point", "a double", "a string", "a date", "a period", "a boolean";
// any other interpretation fails "Assertion failed: 0".
std::string type_to_string(TypeInterpretation interpretation);
// "error of type ...", "null of type ...", else the value in the plain formats "0", "0.##",
// "0.#######", dates and datetimes in their default texts, booleans "true"/"false".
std::string value_to_string(const Value &value);
// The expression that stands for a value of the interpretation (literals, "__date" and the
// like, "_null_for" and "_error_for" for nulls and unknowns), every node at the origin.
Expressions::Expression value_to_literal(const Origin &origin, const Value &value, TypeInterpretation interpretation);
// A constant expression of the type used where only the type matters: 0, fixed100 0, 0.0, "",
// date("2022/11/30"), true, now(); periods have none.
std::optional<Expressions::Expression> placeholder_expression_for_type(TypeInterpretation interpretation);

} // namespace Vantrel::ExpressionSemantics::Evaluator
