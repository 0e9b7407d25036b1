#include "expression_semantics/annotated/value.hpp"

#include "table/cell_access.hpp"
#include "table/raw_column.hpp"
#include "types/boolean_value.hpp"
#include "types/date_value.hpp"
#include "types/datetime_value.hpp"
#include "types/numeric_format.hpp"

#include <cmath>

namespace Vantrel::ExpressionSemantics::Evaluator {

using Expressions::Expression;
using Expressions::ExpressionValueType;
using Expressions::ExprGen;

PhysicalKind physical_kind(TypeInterpretation interpretation) {
    switch (interpretation) {
    case TypeInterpretation::INTEGER:
    case TypeInterpretation::FIXED100:
    case TypeInterpretation::DATETIME: return PhysicalKind::I64;
    case TypeInterpretation::DOUBLE: return PhysicalKind::F64;
    case TypeInterpretation::DATE:
    case TypeInterpretation::PERIOD: return PhysicalKind::I32;
    case TypeInterpretation::BOOLEAN: return PhysicalKind::BOOL;
    case TypeInterpretation::STRING: return PhysicalKind::TEXT;
    }
    unreachable();
}

namespace {

Value _special_of(TypeInterpretation interpretation, bool null) {
    return null ? Value::null_of(interpretation) : Value::unknown_of(interpretation);
}

const std::string &_empty_text() {
    static const std::string empty;
    return empty;
}

} // namespace

// The flags follow the sentinels; the sentinel stays the payload.
#define VANTREL_VALUE_FROM_SENTINELS(kind, payload_index, raw, null_raw, error_raw)                   \
    Value v;                                                                                       \
    v._interpretation = kind;                                                                      \
    v._payload.emplace<payload_index>(raw);                                                        \
    v._special = (raw) == (null_raw) || (raw) == (error_raw);                                     \
    v._null = (raw) == (null_raw);                                                                 \
    return v

Value Value::boolean(bool value) {
    Value v;
    v._interpretation = TypeInterpretation::BOOLEAN;
    v._payload.emplace<BOOLEAN>(value);
    v._special = v._null = false;
    return v;
}

Value Value::integer(std::int64_t value) {
    VANTREL_VALUE_FROM_SENTINELS(TypeInterpretation::INTEGER, INTEGER, value, Encoding::I64_NULL, Encoding::I64_ERROR);
}

Value Value::fixed100(std::int64_t hundredths) {
    VANTREL_VALUE_FROM_SENTINELS(TypeInterpretation::FIXED100, FIXED100, hundredths, Encoding::I64_NULL,
                                 Encoding::I64_ERROR);
}

Value Value::datetime(std::int64_t raw) {
    VANTREL_VALUE_FROM_SENTINELS(TypeInterpretation::DATETIME, DATETIME, raw, Encoding::I64_NULL, Encoding::I64_ERROR);
}

Value Value::date(std::int32_t days) {
    VANTREL_VALUE_FROM_SENTINELS(TypeInterpretation::DATE, DATE, days, Encoding::I32_NULL, Encoding::I32_ERROR);
}

#undef VANTREL_VALUE_FROM_SENTINELS

Value Value::from_double(double value) {
    Value v;
    v._interpretation = TypeInterpretation::DOUBLE;
    v._payload.emplace<DOUBLE>(value);
    v._null = value == Encoding::F64_NULL;
    v._special = v._null || std::isnan(value);
    return v;
}

Value Value::period(std::int32_t index, PeriodCalendarPtr calendar) {
    Value v;
    v._interpretation = TypeInterpretation::PERIOD;
    v._payload.emplace<PERIOD>(index);
    v._calendar = std::move(calendar);
    v._null = index == Encoding::I32_NULL;
    v._special = v._null || index == Encoding::I32_ERROR;
    return v;
}

Value Value::string(std::string text) {
    Value v;
    v._interpretation = TypeInterpretation::STRING;
    v._null = v._special = text.empty();
    v._payload.emplace<TEXT>(std::move(text));
    return v;
}

Value Value::from_text_pointer(const char *text) {
    if (text == nullptr) return null_of(TypeInterpretation::STRING);
    if (text == Encoding::TEXT_ERROR) return unknown_of(TypeInterpretation::STRING);
    return string(std::string(text));
}

Value Value::null_of(TypeInterpretation interpretation, PeriodCalendarPtr calendar) {
    Value v;
    v._interpretation = interpretation;
    v._calendar = std::move(calendar);
    v._null = v._special = true;
    return v;
}

Value Value::unknown_of(TypeInterpretation interpretation, PeriodCalendarPtr calendar) {
    Value v;
    v._interpretation = interpretation;
    v._calendar = std::move(calendar);
    v._null = false;
    v._special = true;
    return v;
}

Value Value::from_literal(const Expressions::ExpressionValue &literal) {
    switch (literal.type()) {
    case ExpressionValueType::EXPR_BOOLEAN: return boolean(literal.boolean_value());
    case ExpressionValueType::EXPR_INTEGER: return integer(literal.integer_value());
    case ExpressionValueType::EXPR_FIXED100: return fixed100(literal.fixed100_value().raw());
    case ExpressionValueType::EXPR_DOUBLE: return from_double(literal.double_value());
    case ExpressionValueType::EXPR_STRING: return string(literal.string_value());
    case ExpressionValueType::EXPR_NULL: break;
    }
    unreachable();
}

Value Value::from_cell(const Table::ColumnType &type, const void *cell, const Table::StringTable *strings) {
    switch (type.interpretation()) {
    case TypeInterpretation::INTEGER: return integer(Table::_get_integer(type, cell, true).raw());
    case TypeInterpretation::FIXED100: return fixed100(Table::_get_fixed100(type, cell).raw());
    case TypeInterpretation::DOUBLE: return from_double(Table::_get_double(type, cell).raw());
    case TypeInterpretation::DATE: return date(Table::_get_date(type, cell).raw());
    case TypeInterpretation::DATETIME: return datetime(Table::_get_datetime(type, cell).raw());
    case TypeInterpretation::PERIOD:
        return period(Table::_get_period(type, cell).raw(), type.period_calendar());
    case TypeInterpretation::BOOLEAN: {
        const std::uint8_t raw = Table::_get_boolean(type, cell).raw();
        if (raw >= Encoding::BOOL_ERROR) return _special_of(TypeInterpretation::BOOLEAN, raw == Encoding::BOOL_NULL);
        return boolean(raw != 0);
    }
    case TypeInterpretation::STRING: {
        const StringIndexValue id = Table::_get_stringid(type, cell);
        if (id.is_unknown()) return unknown_of(TypeInterpretation::STRING);
        if (id.is_null()) return null_of(TypeInterpretation::STRING);
        const char *text = strings->get(static_cast<std::uint32_t>(id.raw()));
        return string(text ? std::string(text) : std::string());
    }
    }
    unreachable();
}

Value Value::from_cell(const Table::RawColumn &column, std::uint32_t row) {
    const Table::ColumnType &type = column.type();
    const PeriodCalendarPtr calendar = type.is_period() ? type.period_calendar() : PeriodCalendarPtr();
    if (column.head() == nullptr) return null_of(type.interpretation(), calendar);
    return from_cell(type, column.get_ptr(row), &column.string_table());
}

Value Value::from_i64(TypeInterpretation interpretation, std::int64_t raw) {
    switch (interpretation) {
    case TypeInterpretation::INTEGER: return integer(raw);
    case TypeInterpretation::FIXED100: return fixed100(raw);
    case TypeInterpretation::DATETIME: return datetime(raw);
    default: unreachable();
    }
}

Value Value::from_i32(TypeInterpretation interpretation, std::int32_t raw, PeriodCalendarPtr calendar) {
    if (interpretation == TypeInterpretation::DATE) return date(raw);
    if (interpretation == TypeInterpretation::PERIOD) return period(raw, std::move(calendar));
    unreachable();
}

std::int64_t Value::as_fixed100() const {
    if (_payload.index() == INTEGER) return std::get<INTEGER>(_payload) * 100;
    return std::get<FIXED100>(_payload);
}

double Value::as_double() const {
    switch (_payload.index()) {
    case DOUBLE: return std::get<DOUBLE>(_payload);
    case FIXED100: return static_cast<double>(std::get<FIXED100>(_payload)) / 100.0;
    case INTEGER: return static_cast<double>(std::get<INTEGER>(_payload));
    default: unreachable();
    }
}

const std::string &Value::string_value() const {
    if (is_null() && _payload.index() != TEXT) return _empty_text();
    return std::get<TEXT>(_payload);
}

std::int64_t Value::to_i64() const {
    if (_special) return _null ? Encoding::I64_NULL : Encoding::I64_ERROR;
    switch (_payload.index()) {
    case INTEGER: return std::get<INTEGER>(_payload);
    case FIXED100: return std::get<FIXED100>(_payload);
    case DATETIME: return std::get<DATETIME>(_payload);
    default: throw std::bad_variant_access();
    }
}

double Value::to_f64() const {
    if (_special) return _null ? Encoding::F64_NULL : std::numeric_limits<double>::quiet_NaN();
    return std::get<DOUBLE>(_payload);
}

std::int32_t Value::to_i32() const {
    if (_special) return _null ? Encoding::I32_NULL : Encoding::I32_ERROR;
    if (_payload.index() == PERIOD) return std::get<PERIOD>(_payload);
    return std::get<DATE>(_payload);
}

std::uint8_t Value::to_bool() const {
    if (_special) return _null ? Encoding::BOOL_NULL : Encoding::BOOL_ERROR;
    return std::get<BOOLEAN>(_payload) ? 1 : 0;
}

const char *Value::to_text() const {
    if (_special) return _null ? nullptr : Encoding::TEXT_ERROR;
    return std::get<TEXT>(_payload).c_str();
}

namespace {

// The payload of a special value as its sentinel, so that a null or unknown made from a sentinel
// and one made from an interpretation alone compare alike.
bool _same_special_payload(const Value &a, const Value &b) {
    switch (a.interpretation()) {
    case TypeInterpretation::DOUBLE: return false; // NaN never equals anything
    case TypeInterpretation::PERIOD: return a.calendar() == b.calendar();
    default: return true;
    }
}

} // namespace

bool operator==(const Value &a, const Value &b) {
    if (a._interpretation != b._interpretation) return false;
    if (a.is_null() && b.is_null()) return true;
    if (a._special != b._special || a._null != b._null) return false;
    if (a._special) return _same_special_payload(a, b);
    switch (a._payload.index()) {
    case Value::BOOLEAN:
    case Value::INTEGER:
    case Value::FIXED100:
    case Value::DATE:
    case Value::DATETIME:
    case Value::TEXT:
        return a._payload == b._payload;
    case Value::DOUBLE:
        return b._payload.index() == Value::DOUBLE && std::get<Value::DOUBLE>(a._payload) == std::get<Value::DOUBLE>(b._payload);
    case Value::PERIOD:
        return b._payload.index() == Value::PERIOD && a.period_index() == b.period_index() && a._calendar == b._calendar;
    default: return a._payload.index() == b._payload.index();
    }
}

std::string Value::to_string() const {
    if (is_null()) return _interpretation == TypeInterpretation::STRING ? std::string() : std::string("null");
    if (is_unknown()) return "<unknown>";
    static thread_local const NumericFormat default_format("", "");
    switch (_interpretation) {
    case TypeInterpretation::INTEGER: return default_format.format(IntegerValue::from_raw(integer_value()));
    case TypeInterpretation::FIXED100: return default_format.format(Fixed100Value::from_raw(std::get<FIXED100>(_payload)));
    case TypeInterpretation::DOUBLE: return default_format.format(DoubleValue::from_raw(std::get<DOUBLE>(_payload)));
    case TypeInterpretation::STRING: return std::get<TEXT>(_payload);
    case TypeInterpretation::DATE: return DateValue::from_raw(date_value()).to_string();
    case TypeInterpretation::PERIOD:
        return _calendar ? _calendar->format(PeriodIndexValue::from_raw(period_index())) : std::to_string(period_index());
    case TypeInterpretation::BOOLEAN: return BooleanValue::from_bool(boolean_value()).to_string();
    case TypeInterpretation::DATETIME: return DateTimeValue::from_raw(datetime_value()).to_string();
    }
    unreachable();
}

std::string type_to_string(TypeInterpretation interpretation) {
    switch (interpretation) {
    case TypeInterpretation::INTEGER: return "an integer";
    case TypeInterpretation::FIXED100: return "a fixed point";
    case TypeInterpretation::DOUBLE: return "a double";
    case TypeInterpretation::STRING: return "a string";
    case TypeInterpretation::DATE: return "a date";
    case TypeInterpretation::PERIOD: return "a period";
    case TypeInterpretation::BOOLEAN: return "a boolean";
    default: break;
    }
    VANTREL_ASSERT(0);
    unreachable();
}

std::string value_to_string(const Value &value) {
    if (value.is_unknown()) return "error of type " + type_to_string(value.interpretation());
    if (value.is_null()) return "null of type " + type_to_string(value.interpretation());
    switch (value.interpretation()) {
    case TypeInterpretation::INTEGER: {
        static thread_local const NumericFormat format("", "0");
        return format.format(IntegerValue::from_raw(value.integer_value()));
    }
    case TypeInterpretation::FIXED100: {
        static thread_local const NumericFormat format("", "0.##");
        return format.format(Fixed100Value::from_raw(std::get<Value::FIXED100>(value.payload())));
    }
    case TypeInterpretation::DOUBLE: {
        static thread_local const NumericFormat format("", "0.#######");
        return format.format(DoubleValue::from_raw(std::get<Value::DOUBLE>(value.payload())));
    }
    case TypeInterpretation::STRING: return std::get<Value::TEXT>(value.payload());
    case TypeInterpretation::DATE: return DateValue::from_raw(value.date_value()).to_string();
    case TypeInterpretation::DATETIME: return DateTimeValue::from_raw(value.datetime_value()).to_string();
    case TypeInterpretation::PERIOD:
        return value.calendar()->format(PeriodIndexValue::from_raw(value.period_index()));
    case TypeInterpretation::BOOLEAN: return value.boolean_value() ? "true" : "false";
    }
    VANTREL_ASSERT(0);
    unreachable();
}

Expression value_to_literal(const Origin &origin, const Value &value, TypeInterpretation interpretation) {
    const ExprGen gen(origin);
    // The argument of _null_for / _error_for that lends the type.
    auto typed = [&]() -> Expression {
        switch (interpretation) {
        case TypeInterpretation::INTEGER: return gen.make_integer_literal(0);
        case TypeInterpretation::FIXED100: return gen.make_fixed100_literal(Fixed100Value::from_raw(0));
        case TypeInterpretation::DOUBLE: return gen.make_double_literal(0.0);
        case TypeInterpretation::STRING: return gen.make_string_literal("");
        case TypeInterpretation::DATE: return gen.make_function_call("__date", {gen.make_integer_literal(0)});
        case TypeInterpretation::PERIOD: return gen.make_function_call("__period", {gen.make_integer_literal(0)});
        case TypeInterpretation::BOOLEAN: return gen.make_boolean_literal(false);
        case TypeInterpretation::DATETIME: return gen.make_function_call("__datetime", {gen.make_integer_literal(0)});
        }
        unreachable();
    };
    if (value.is_null()) {
        if (interpretation == TypeInterpretation::STRING) return gen.make_string_literal("");
        return gen.make_function_call("_null_for", {typed()});
    }
    if (value.is_unknown()) return gen.make_function_call("_error_for", {typed()});
    switch (interpretation) {
    case TypeInterpretation::INTEGER: return gen.make_integer_literal(value.integer_value());
    case TypeInterpretation::FIXED100:
        return gen.make_fixed100_literal(Fixed100Value::from_raw(value.as_fixed100()));
    case TypeInterpretation::DOUBLE: return gen.make_double_literal(value.as_double());
    case TypeInterpretation::STRING: return gen.make_string_literal(value.string_value());
    case TypeInterpretation::DATE:
        return gen.make_function_call("__date", {gen.make_integer_literal(value.date_value())});
    case TypeInterpretation::PERIOD:
        return gen.make_function_call("__period", {gen.make_integer_literal(value.period_index())});
    case TypeInterpretation::BOOLEAN: return gen.make_boolean_literal(value.boolean_value());
    case TypeInterpretation::DATETIME:
        return gen.make_function_call("__datetime", {gen.make_integer_literal(value.datetime_value())});
    }
    unreachable();
}

std::optional<Expression> placeholder_expression_for_type(TypeInterpretation interpretation) {
    const ExprGen gen{Origin()};
    switch (interpretation) {
    case TypeInterpretation::INTEGER: return gen.make_integer_literal(0);
    case TypeInterpretation::FIXED100: return gen.make_fixed100_literal(Fixed100Value::from_raw(0));
    case TypeInterpretation::DOUBLE: return gen.make_double_literal(0.0);
    case TypeInterpretation::STRING: return gen.make_string_literal("");
    case TypeInterpretation::DATE: return gen.make_function_call("date", {gen.make_string_literal("2022/11/30")});
    case TypeInterpretation::BOOLEAN: return gen.make_boolean_literal(true);
    case TypeInterpretation::DATETIME: return gen.make_function_call("now", {});
    case TypeInterpretation::PERIOD: return std::nullopt;
    }
    unreachable();
}

} // namespace Vantrel::ExpressionSemantics::Evaluator
