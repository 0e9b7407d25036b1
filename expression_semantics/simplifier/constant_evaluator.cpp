#include "expression_semantics/simplifier/constant_evaluator.hpp"

#include "expression_semantics/env.hpp"
#include "expression_semantics/utils/type_error.hpp"

#include <unicode/unistr.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace Vantrel::ExpressionSemantics {

using Expressions::BinaryOperator;
using Expressions::Expression;
using Expressions::ExpressionKind;
using Expressions::ExpressionValueType;
using Expressions::UnaryOperator;

ConstantValue ConstantValue::of(double value) {
    if (std::isnan(value)) return unknown_of(double_code);
    if (value == -HUGE_VAL) return null_of(double_code);
    return ConstantValue{double_code, State::normal, value};
}

ConstantValue ConstantValue::of(std::string value) {
    if (value.empty()) return null_of(string_code);
    return ConstantValue{string_code, State::normal, std::move(value)};
}

ConstantValue ConstantValue::of(DateValue value) {
    if (value.is_null()) return null_of(date_code);
    if (value.is_unknown()) return unknown_of(date_code);
    return ConstantValue{date_code, State::normal, value};
}

namespace {

std::atomic<ConstantEvaluator> _installed{nullptr};

using Code = std::uint16_t;
constexpr Code INTEGER = ConstantValue::integer_code;
constexpr Code FIXED100 = ConstantValue::fixed100_code;
constexpr Code DOUBLE = ConstantValue::double_code;
constexpr Code STRING = ConstantValue::string_code;
constexpr Code DATE = ConstantValue::date_code;
constexpr Code BOOLEAN = ConstantValue::boolean_code;

bool _is_number(Code code) { return code == INTEGER || code == FIXED100 || code == DOUBLE; }

ConstantValue _stored(Code code, std::int64_t raw, bool overflow);

// The stand-in evaluates by recursion: deeper expressions are refused before it starts.
constexpr std::uint64_t _max_depth = 1000;

// The stand-in's evaluation of one expression; `root` is the expression handed to it, named in
// its type errors.
class _StandIn {
public:
    _StandIn(Env &env, const Expression &root) : _env(env), _root(root) {}

    ConstantValue value_of(const Expression &expression) const;

private:
    [[noreturn]] void _type_error(const Expression &at, const std::string &text) const {
        throw Evaluator::TypeError(_root, at, std::nullopt, std::nullopt, text);
    }

    ConstantValue _literal(const Expressions::Literal &literal) const;
    ConstantValue _unary(const Expression &expression) const;
    ConstantValue _binary(const Expression &expression) const;
    ConstantValue _arithmetic(const Expression &at, BinaryOperator op, ConstantValue left, ConstantValue right) const;
    ConstantValue _comparison(const Expression &at, BinaryOperator op, ConstantValue left, ConstantValue right) const;
    ConstantValue _call(const Expression &expression) const;

    Env &_env;
    const Expression &_root;
};

ConstantValue _StandIn::_literal(const Expressions::Literal &literal) const {
    const Expressions::ExpressionValue &value = literal.value();
    switch (value.type()) {
    case ExpressionValueType::EXPR_NULL: return ConstantValue::null_of(0);
    case ExpressionValueType::EXPR_BOOLEAN: return ConstantValue::of(value.boolean_value());
    case ExpressionValueType::EXPR_INTEGER: return ConstantValue::of(value.integer_value());
    case ExpressionValueType::EXPR_FIXED100: return ConstantValue::of(value.fixed100_value());
    case ExpressionValueType::EXPR_DOUBLE: return ConstantValue::of(value.double_value());
    case ExpressionValueType::EXPR_STRING: return ConstantValue::of(std::string(value.string_value()));
    }
    unreachable();
}

ConstantValue _StandIn::value_of(const Expression &expression) const {
    switch (expression.kind()) {
    case ExpressionKind::KIND_LITERAL: return _literal(*expression.as_literal());
    case ExpressionKind::KIND_UNARY: return _unary(expression);
    case ExpressionKind::KIND_BINARY: return _binary(expression);
    case ExpressionKind::KIND_FUNCTION_CALL: return _call(expression);
    case ExpressionKind::KIND_METAVAR: break;
    }
    _type_error(expression, "A pattern variable has no value");
}

ConstantValue _StandIn::_unary(const Expression &expression) const {
    const Expressions::UnaryOperation *unary = expression.as_unary_operation();
    ConstantValue operand = value_of(unary->operand());
    if (unary->op() == UnaryOperator::NOT) {
        if (operand.type_code != BOOLEAN && operand.type_code != 0) _type_error(expression, "Operand is not boolean");
        operand.type_code = BOOLEAN;
        if (operand.is_normal()) operand.payload = !std::get<bool>(operand.payload);
        return operand;
    }
    if (!_is_number(operand.type_code) && operand.type_code != 0)
        _type_error(expression, "Can't negate a non-numeric value");
    if (!operand.is_normal()) return operand;
    if (operand.type_code == INTEGER) return _stored(INTEGER, -std::get<std::int64_t>(operand.payload), false);
    if (operand.type_code == FIXED100)
        return _stored(FIXED100, -std::get<Fixed100Value>(operand.payload).hundredths(), false);
    return ConstantValue::of(-std::get<double>(operand.payload));
}

bool _is_true(const ConstantValue &value) {
    return value.is_normal() && value.type_code == BOOLEAN && std::get<bool>(value.payload);
}

ConstantValue _StandIn::_binary(const Expression &expression) const {
    const Expressions::BinaryOperation *binary = expression.as_binary_operation();
    const BinaryOperator op = binary->op();
    if (op == BinaryOperator::AND || op == BinaryOperator::OR) {
        ConstantValue left = value_of(binary->lhs());
        if (left.type_code != BOOLEAN && left.type_code != 0) _type_error(expression, "First argument must be a boolean");
        left.type_code = BOOLEAN;
        if ((op == BinaryOperator::AND) != _is_true(left)) return left;
        ConstantValue right = value_of(binary->rhs());
        if (right.type_code != BOOLEAN && right.type_code != 0)
            _type_error(expression, "Second argument must be a boolean");
        right.type_code = BOOLEAN;
        return right;
    }
    ConstantValue left = value_of(binary->lhs());
    ConstantValue right = value_of(binary->rhs());
    // A null of no particular type takes the type of the other side.
    if (left.type_code == 0) left.type_code = right.type_code;
    if (right.type_code == 0) right.type_code = left.type_code;
    switch (op) {
    case BinaryOperator::MUL:
    case BinaryOperator::DIV:
    case BinaryOperator::ADD:
    case BinaryOperator::SUB: return _arithmetic(expression, op, std::move(left), std::move(right));
    default: return _comparison(expression, op, std::move(left), std::move(right));
    }
}

double _as_double(const ConstantValue &value) {
    if (!value.is_normal()) return 0.0;
    switch (value.type_code) {
    case INTEGER: return static_cast<double>(std::get<std::int64_t>(value.payload));
    case FIXED100: return std::get<Fixed100Value>(value.payload).to_double();
    default: return std::get<double>(value.payload);
    }
}

// The hundredths of an integer or fixed100 value (a null counts as 0); nothing on overflow.
std::optional<std::int64_t> _as_hundredths(const ConstantValue &value) {
    if (!value.is_normal()) return 0;
    if (value.type_code == FIXED100) return std::get<Fixed100Value>(value.payload).hundredths();
    std::int64_t result = 0;
    if (__builtin_mul_overflow(std::get<std::int64_t>(value.payload), std::int64_t(100), &result)) return std::nullopt;
    return result;
}

// A 64-bit result stored as the interpreter's setters store it: an overflow is the unknown
// value, and so is the reserved unknown number; the reserved null number is the null value.
ConstantValue _stored(Code code, std::int64_t raw, bool overflow) {
    constexpr std::int64_t unknown_raw = Fixed100Value::unknown_raw, null_raw = Fixed100Value::null_raw;
    if (overflow || raw == unknown_raw) return ConstantValue::unknown_of(code);
    if (raw == null_raw) return ConstantValue::null_of(code);
    if (code == FIXED100) return ConstantValue::of(Fixed100Value::from_hundredths(raw));
    return ConstantValue::of(raw);
}

ConstantValue _StandIn::_arithmetic(const Expression &at, BinaryOperator op, ConstantValue left,
                                    ConstantValue right) const {
    const Code l = left.type_code, r = right.type_code;
    if (l == 0 && r == 0) _type_error(at, "Both sides cannot be null");
    if (op == BinaryOperator::DIV) {
        if (!_is_number(l) || !_is_number(r)) _type_error(at, "Incompatible types");
        if (left.is_unknown() || !right.is_normal() || std::fabs(_as_double(right)) < 1e-8)
            return ConstantValue::unknown_of(DOUBLE);
        if (left.is_null()) return ConstantValue::null_of(DOUBLE);
        return ConstantValue::of(_as_double(left) / _as_double(right));
    }
    if (l == STRING || r == STRING) {
        if (op != BinaryOperator::ADD) _type_error(at, "Incompatible types");
        if (l != r) _type_error(at, "Can't add string to non-string");
        if (left.is_unknown() || right.is_unknown()) return ConstantValue::unknown_of(STRING);
        if (left.is_null()) return right;
        if (right.is_null()) return left;
        return ConstantValue::of(left.text() + right.text());
    }
    if (l == DATE || r == DATE) {
        if (op == BinaryOperator::MUL || (l == DATE && r == DATE && op == BinaryOperator::ADD))
            _type_error(at, op == BinaryOperator::ADD ? "Can't add dates" : "Incompatible types");
        const bool days_between = l == DATE && r == DATE;
        const Code result_code = days_between ? INTEGER : DATE;
        if ((l != DATE && l != INTEGER) || (r != DATE && r != INTEGER)) _type_error(at, "Incompatible types");
        if (left.is_unknown() || right.is_unknown()) return ConstantValue::unknown_of(result_code);
        if (left.is_null() || right.is_null()) return ConstantValue::null_of(result_code);
        if (days_between)
            return ConstantValue::of(static_cast<std::int64_t>(std::get<DateValue>(left.payload).days_2000()) -
                                     std::get<DateValue>(right.payload).days_2000());
        const bool date_left = l == DATE;
        const std::int64_t days = std::get<DateValue>((date_left ? left : right).payload).days_2000();
        const std::int64_t shift = std::get<std::int64_t>((date_left ? right : left).payload);
        const std::int64_t moved = op == BinaryOperator::ADD ? days + shift : days - shift;
        if (moved < DateValue::min_days || moved > DateValue::max_days) return ConstantValue::unknown_of(DATE);
        return ConstantValue::of(DateValue::from_raw(static_cast<DateValue::raw_t>(moved)));
    }
    if (!_is_number(l) || !_is_number(r)) _type_error(at, "Incompatible types");
    const Code code = (l == DOUBLE || r == DOUBLE) ? DOUBLE : (l == FIXED100 || r == FIXED100) ? FIXED100 : INTEGER;
    const Code result_code = code == FIXED100 && op == BinaryOperator::MUL && l == FIXED100 && r == FIXED100 ? DOUBLE : code;
    if (left.is_unknown() || right.is_unknown()) return ConstantValue::unknown_of(result_code);
    if (op == BinaryOperator::MUL && (left.is_null() || right.is_null())) return ConstantValue::null_of(result_code);
    if (left.is_null() && right.is_null()) return ConstantValue::null_of(result_code);
    if (result_code == DOUBLE) {
        const double a = _as_double(left), b = _as_double(right);
        return ConstantValue::of(op == BinaryOperator::ADD ? a + b : op == BinaryOperator::SUB ? a - b : a * b);
    }
    if (code == FIXED100) {
        const std::optional<std::int64_t> a = _as_hundredths(left), b = _as_hundredths(right);
        if (!a || !b) return ConstantValue::unknown_of(FIXED100);
        std::int64_t result = 0;
        bool overflow = false;
        if (op == BinaryOperator::ADD)
            overflow = __builtin_add_overflow(*a, *b, &result);
        else if (op == BinaryOperator::SUB)
            overflow = __builtin_sub_overflow(*a, *b, &result);
        else
            overflow = __builtin_mul_overflow(*a, *b, &result), result /= 100;
        return _stored(FIXED100, result, overflow);
    }
    const std::int64_t a = left.is_normal() ? std::get<std::int64_t>(left.payload) : 0;
    const std::int64_t b = right.is_normal() ? std::get<std::int64_t>(right.payload) : 0;
    std::int64_t result = 0;
    bool overflow = op == BinaryOperator::ADD   ? __builtin_add_overflow(a, b, &result)
                    : op == BinaryOperator::SUB ? __builtin_sub_overflow(a, b, &result)
                                                : __builtin_mul_overflow(a, b, &result);
    return _stored(INTEGER, result, overflow);
}

// -1, 0 or 1.
template <class T> int _order(const T &a, const T &b) { return a < b ? -1 : b < a ? 1 : 0; }

bool _holds(BinaryOperator op, int order) {
    switch (op) {
    case BinaryOperator::GT: return order > 0;
    case BinaryOperator::LT: return order < 0;
    case BinaryOperator::GE: return order >= 0;
    case BinaryOperator::LE: return order <= 0;
    case BinaryOperator::EQ: return order == 0;
    case BinaryOperator::NE: return order != 0;
    default: unreachable();
    }
}

ConstantValue _StandIn::_comparison(const Expression &at, BinaryOperator op, ConstantValue left,
                                    ConstantValue right) const {
    const Code l = left.type_code, r = right.type_code;
    const bool comparable = l == r || (_is_number(l) && _is_number(r)) || l == 0;
    if (!comparable) _type_error(at, "Operands can't be compared. `" + at.as_binary_operation()->lhs().to_string() + "`");
    if (left.is_unknown() || right.is_unknown()) return ConstantValue::unknown_of(BOOLEAN);
    if (l == 0) return ConstantValue::of(_holds(op, 0)); // null against null
    if (l == STRING) {
        const std::string a = left.is_normal() ? left.text() : std::string();
        const std::string b = right.is_normal() ? right.text() : std::string();
        const int bytes = _order(a, b);
        if (op == BinaryOperator::EQ || op == BinaryOperator::NE) return ConstantValue::of(_holds(op, bytes));
        int order = bytes;
        if (bytes != 0) {
            UErrorCode status = U_ZERO_ERROR;
            const UCollationResult collated = _env.collator()->compareUTF8(a, b, status);
            if (U_SUCCESS(status) && collated != UCOL_EQUAL) order = collated == UCOL_LESS ? -1 : 1;
        }
        if (order == 0) order = bytes;
        return ConstantValue::of(_holds(op, order));
    }
    if (l == BOOLEAN) {
        if (op != BinaryOperator::EQ && op != BinaryOperator::NE) _type_error(at, "Booleans can only be compared for equality");
        const bool a = _is_true(left), b = _is_true(right);
        return ConstantValue::of(_holds(op, a == b ? 0 : 1));
    }
    if (l == DATE) {
        if (left.is_null() || right.is_null())
            return ConstantValue::of(left.is_null() && right.is_null() ? _holds(op, 0) : op == BinaryOperator::NE);
        return ConstantValue::of(
            _holds(op, _order(std::get<DateValue>(left.payload).raw(), std::get<DateValue>(right.payload).raw())));
    }
    if (l == DOUBLE || r == DOUBLE) {
        const double a = _as_double(left), b = _as_double(right);
        if (op == BinaryOperator::EQ || op == BinaryOperator::NE)
            return ConstantValue::of(_holds(op, std::fabs(a - b) < 1e-10 ? 0 : 1));
        return ConstantValue::of(_holds(op, _order(a, b)));
    }
    if (l == FIXED100 || r == FIXED100) {
        const std::optional<std::int64_t> a = _as_hundredths(left), b = _as_hundredths(right);
        if (!a || !b) return ConstantValue::of(_holds(op, _order(_as_double(left), _as_double(right))));
        return ConstantValue::of(_holds(op, _order(*a, *b)));
    }
    const std::int64_t a = left.is_normal() ? std::get<std::int64_t>(left.payload) : 0;
    const std::int64_t b = right.is_normal() ? std::get<std::int64_t>(right.payload) : 0;
    return ConstantValue::of(_holds(op, _order(a, b)));
}

// The date of a "YYYY/MM/DD" text; nothing for any other text.
std::optional<DateValue> _parse_date(const std::string &text) {
    int year = 0, month = 0, day = 0, consumed = 0;
    if (std::sscanf(text.c_str(), "%4d/%2d/%2d%n", &year, &month, &day, &consumed) != 3 ||
        static_cast<std::size_t>(consumed) != text.size())
        return std::nullopt;
    try {
        return DateValue::from_ymd_for_parse(year, month, day);
    } catch (const VantrelError &) {
        return std::nullopt;
    }
}

ConstantValue _StandIn::_call(const Expression &expression) const {
    const Expressions::FunctionCall *call = expression.as_function_call();
    const std::string &name = call->name();
    if (name == "if" && call->argument_count() == 3) {
        const ConstantValue condition = value_of(call->arguments()[0]);
        if (condition.type_code != BOOLEAN && condition.type_code != 0)
            _type_error(expression, "The condition must be boolean");
        if (condition.is_unknown()) return ConstantValue::unknown_of(0);
        // A false or null condition selects the else-branch.
        return value_of(call->arguments()[_is_true(condition) ? 1 : 2]);
    }
    if ((name == "date" || name == "upper" || name == "lower") && call->argument_count() == 1) {
        const ConstantValue argument = value_of(call->arguments()[0]);
        if (argument.type_code != STRING && argument.type_code != 0)
            _type_error(expression, "Argument is not a string");
        if (name == "date") {
            if (argument.is_unknown()) return ConstantValue::unknown_of(DATE);
            if (argument.is_null()) return ConstantValue::null_of(DATE);
            const std::optional<DateValue> date = _parse_date(argument.text());
            return date ? ConstantValue::of(*date) : ConstantValue::unknown_of(DATE);
        }
        if (!argument.is_normal()) return ConstantValue{STRING, argument.state, {}};
        icu::UnicodeString text = icu::UnicodeString::fromUTF8(argument.text());
        if (name == "upper")
            text.toUpper();
        else
            text.toLower();
        std::string result;
        text.toUTF8String(result);
        return ConstantValue::of(std::move(result));
    }
    _type_error(expression, "`" + expression.to_string() + "` is not a constant that can be computed without a table");
}

} // namespace

ConstantEvaluator install_constant_evaluator(ConstantEvaluator evaluator) { return _installed.exchange(evaluator); }

ConstantValue evaluate_constant(Env &env, Simplifier *simplifier, const Table::TableBase *table,
                                const Expression &expression) {
    const ConstantEvaluator evaluator = _installed.load();
    if (evaluator) return evaluator(env, simplifier, table, expression);
    return evaluate_constant_stand_in(env, simplifier, table, expression);
}

ConstantValue evaluate_constant_stand_in(Env &env, Simplifier *, const Table::TableBase *,
                                         const Expression &expression) {
    if (expression.node().depth() > _max_depth)
        throw Evaluator::TypeError(expression, expression, std::nullopt, std::nullopt,
                                   "The expression is nested too deeply to be computed as a constant");
    return _StandIn(env, expression).value_of(expression);
}

} // namespace Vantrel::ExpressionSemantics
