#include "expression_semantics/simplifier/literal_comparison.hpp"

#include <cmath>
#include <cstring>

namespace Vantrel::ExpressionSemantics {

using Expressions::ExpressionValue;
using Expressions::ExpressionValueType;
using Expressions::Literal;

namespace {

bool _is_number(ExpressionValueType type) {
    return type == ExpressionValueType::EXPR_INTEGER || type == ExpressionValueType::EXPR_FIXED100 ||
           type == ExpressionValueType::EXPR_DOUBLE;
}

double _as_double(const ExpressionValue &value) {
    switch (value.type()) {
    case ExpressionValueType::EXPR_INTEGER: return static_cast<double>(value.integer_value());
    case ExpressionValueType::EXPR_FIXED100: return value.fixed100_value().to_double();
    default: return value.double_value();
    }
}

// The hundredths of an integer or fixed100 value; nothing when an integer has too many.
std::optional<std::int64_t> _hundredths(const ExpressionValue &value) {
    if (value.type() == ExpressionValueType::EXPR_FIXED100) return value.fixed100_value().hundredths();
    std::int64_t result = 0;
    if (__builtin_mul_overflow(value.integer_value(), std::int64_t(100), &result)) return std::nullopt;
    return result;
}

// The difference of two comparable numbers in double when a double takes part, else nothing.
std::optional<double> _double_distance(const ExpressionValue &a, const ExpressionValue &b) {
    if (a.type() != ExpressionValueType::EXPR_DOUBLE && b.type() != ExpressionValueType::EXPR_DOUBLE)
        return std::nullopt;
    return std::fabs(_as_double(a) - _as_double(b));
}

} // namespace

std::optional<bool> literals_equal_as_compared(const Literal &a, const Literal &b) {
    const ExpressionValue &x = a.value(), &y = b.value();
    if (x.type() == ExpressionValueType::EXPR_NULL || y.type() == ExpressionValueType::EXPR_NULL) return std::nullopt;
    if (_is_number(x.type()) && _is_number(y.type())) {
        if (std::optional<double> distance = _double_distance(x, y)) return *distance < 1e-10;
        const std::optional<std::int64_t> p = _hundredths(x), q = _hundredths(y);
        if (!p || !q) return x.type() == y.type() && x.integer_value() == y.integer_value();
        return *p == *q;
    }
    if (x.type() != y.type()) return std::nullopt;
    if (x.type() == ExpressionValueType::EXPR_STRING) return std::strcmp(x.string_value(), y.string_value()) == 0;
    return x.boolean_value() == y.boolean_value();
}

bool literals_exclusive(const Literal &a, const Literal &b) {
    const std::optional<bool> equal = literals_equal_as_compared(a, b);
    if (!equal || *equal) return false;
    if (std::optional<double> distance = _double_distance(a.value(), b.value())) return *distance >= 2e-10;
    return true;
}

bool literal_equals_null(const Literal &literal) {
    const ExpressionValue &value = literal.value();
    switch (value.type()) {
    case ExpressionValueType::EXPR_NULL: return true;
    case ExpressionValueType::EXPR_BOOLEAN: return !value.boolean_value();
    case ExpressionValueType::EXPR_INTEGER: return value.integer_value() == 0;
    case ExpressionValueType::EXPR_FIXED100: return value.fixed100_value().hundredths() == 0;
    case ExpressionValueType::EXPR_DOUBLE: return std::fabs(value.double_value()) < 1e-10;
    case ExpressionValueType::EXPR_STRING: return *value.string_value() == '\0';
    }
    return true;
}

} // namespace Vantrel::ExpressionSemantics
