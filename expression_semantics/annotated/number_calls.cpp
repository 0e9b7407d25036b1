#include "expression_semantics/annotated/number_calls.hpp"

#include "expression_semantics/annotated/annotated_expression_graph.hpp"
#include "expression_semantics/annotated/interpreter_context.hpp"
#include "expression_semantics/runtime/datetime_text_functions.hpp"
#include "expression_semantics/runtime/debug_functions.hpp"
#include "expression_semantics/runtime/parsing_functions.hpp"

#include <cmath>
#include <limits>

namespace Vantrel::ExpressionSemantics::Evaluator {

using Table::ColumnType;
using Table::TypeSignedness;
using Table::TypeWidth;

ColumnType double_result_type() {
    return ColumnType(TypeInterpretation::DOUBLE, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED);
}

namespace {

ColumnType _integer_type() { return ColumnType(TypeInterpretation::INTEGER, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED); }

ColumnType _flagged(ColumnType type, bool nullable, bool errors) {
    if (nullable) type = type.with_nulls();
    if (errors) type = type.with_unknowns();
    return type;
}

bool _nullable(const AnnotatedExpression &call, EdgeLabel label) { return call.argument(label)->type().is_nullable(); }

// The double result of a number: NaN is unknown, minus infinity null.
Value _double(double x) { return Value::from_double(x); }

// 2^63 as a double: the doubles in [-2^63, 2^63) have a 64-bit integer part.
constexpr double TWO_63 = 9223372036854775808.0;

} // namespace

// ---- double, floor, trunc ----

void AnnotatedDoubleCall::type_functioncall(AnnotationBaton &) { set_type(double_result_type()); }

Value AnnotatedDoubleCall::combine_impl(InterpreterCombinerContext &, const std::vector<Value> &values) const {
    if (values[0].is_null()) return null_result();
    return _double(values[0].as_double());
}

void AnnotatedFloorCall::type_functioncall(AnnotationBaton &) { set_type(double_result_type()); }

Value AnnotatedFloorCall::combine_impl(InterpreterCombinerContext &, const std::vector<Value> &values) const {
    return _double(std::floor(values[0].as_double()));
}

void AnnotatedTruncCall::type_functioncall(AnnotationBaton &) { set_type(double_result_type()); }

Value AnnotatedTruncCall::combine_impl(InterpreterCombinerContext &, const std::vector<Value> &values) const {
    return _double(std::trunc(values[0].as_double()));
}

// ---- fixed100 ----

void AnnotatedFixed100Call::type_functioncall(AnnotationBaton &) {
    const ColumnType &a = argument(0)->type();
    switch (a.interpretation()) {
    case TypeInterpretation::INTEGER: {
        ColumnType type(TypeInterpretation::FIXED100, a.type_width(), a.signedness());
        // Hundredths of an 8-byte integer may leave 64 bits: such values are unknown.
        if (type.width() < 8) type = type.as_wider_type();
        else type = type.with_unknowns();
        set_type(type);
        return;
    }
    case TypeInterpretation::FIXED100: set_type(a); return;
    default:
        // A double beyond the fixed100 range is unknown.
        set_type(ColumnType(TypeInterpretation::FIXED100, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED).with_unknowns());
        return;
    }
}

Value AnnotatedFixed100Call::combine_impl(InterpreterCombinerContext &, const std::vector<Value> &values) const {
    const Value &v = values[0];
    if (v.is_null()) return null_result();
    switch (v.interpretation()) {
    case TypeInterpretation::DOUBLE: {
        // Halves away from zero; hundredths beyond 64 bits (and the two sentinels) have no
        // fixed100 value: unknown rather than a failed request.
        const double hundredths = std::round(v.as_double() * 100.0);
        if (!(hundredths > -TWO_63 + 2048.0 && hundredths < TWO_63)) return unknown_result();
        const auto h = static_cast<std::int64_t>(hundredths);
        if (Encoding::is_special(h)) return unknown_result();
        return Value::fixed100(h);
    }
    case TypeInterpretation::FIXED100: return v;
    case TypeInterpretation::INTEGER: {
        std::int64_t h;
        if (__builtin_mul_overflow(v.integer_value(), std::int64_t{100}, &h) || Encoding::is_special(h))
            return unknown_result();
        return Value::fixed100(h);
    }
    default: unreachable();
    }
}

// ---- integer ----

void AnnotatedIntegerCall::type_functioncall(AnnotationBaton &) {
    const ColumnType &a = argument(0)->type();
    switch (a.interpretation()) {
    case TypeInterpretation::INTEGER: set_type(a); return;
    case TypeInterpretation::FIXED100: set_type(ColumnType(TypeInterpretation::INTEGER, a.type_width(), a.signedness())); return;
    // A double beyond the 64-bit range is unknown.
    default: set_type(_integer_type().with_unknowns()); return;
    }
}

Value AnnotatedIntegerCall::combine_impl(InterpreterCombinerContext &, const std::vector<Value> &values) const {
    const Value &v = values[0];
    if (v.is_null()) return null_result();
    switch (v.interpretation()) {
    case TypeInterpretation::DOUBLE: {
        const double t = std::trunc(v.as_double());
        // Outside the 64-bit range: the lowest number, which is the unknown integer.
        if (!(t >= -TWO_63 && t < TWO_63)) return unknown_result();
        return Value::integer(static_cast<std::int64_t>(t));
    }
    case TypeInterpretation::FIXED100: return Value::integer(v.as_fixed100() / 100);
    case TypeInterpretation::INTEGER: return v;
    default: unreachable();
    }
}

// ---- exp ----

void AnnotatedExpCall::type_functioncall(AnnotationBaton &) {
    set_type(_flagged(double_result_type(), true, _nullable(*this, 0)));
}

namespace {

template <class Context>
InterpreterColumnContext &_column_of(Context &context) {
    if constexpr (std::is_same_v<Context, InterpreterRowContext>) return *context.column;
    else return context;
}

template <class Context>
Value _exp(const AnnotatedFunctionCall &call, Context &context) {
    const Value v = call.argument(0)->evaluate(context);
    if (v.is_null()) {
        if (call.warn_on_null_arguments()) call.report_error(_column_of(context), "exp() got a null argument");
        return call.unknown_result();
    }
    if (v.is_unknown()) return call.unknown_result();
    return _double(std::exp(v.as_double()));
}

} // namespace

Value AnnotatedExpCall::evaluate_impl(InterpreterRowContext &context) const { return _exp(*this, context); }
Value AnnotatedExpCall::evaluate_impl(InterpreterColumnContext &context) const { return _exp(*this, context); }

// ---- ln, log10 ----

void AnnotatedLnCall::type_functioncall(AnnotationBaton &) { set_type(double_result_type().with_unknowns()); }

namespace {

template <class Context>
Value _logarithm(const AnnotatedFunctionCall &call, Context &context) {
    const Value v = call.argument(0)->evaluate(context);
    if (v.is_null()) {
        call.report_error(_column_of(context), call.function_name() + "() got a null argument");
        return call.unknown_result();
    }
    if (v.is_unknown()) return call.unknown_result();
    const double x = v.as_double();
    if (x < 1e-10) return call.unknown_result();
    return _double(call.function_name() == "log10" ? std::log10(x) : std::log(x));
}

} // namespace

Value AnnotatedLnCall::evaluate_impl(InterpreterRowContext &context) const { return _logarithm(*this, context); }
Value AnnotatedLnCall::evaluate_impl(InterpreterColumnContext &context) const { return _logarithm(*this, context); }

// ---- mod ----

void AnnotatedModCall::type_functioncall(AnnotationBaton &) {
    set_type(_flagged(double_result_type(), _nullable(*this, 0), true));
}

namespace {

template <class Context>
Value _mod(const AnnotatedFunctionCall &call, Context &context) {
    const Value divisor = call.argument(1)->evaluate(context);
    const Value dividend = call.argument(0)->evaluate(context);
    if (dividend.is_unknown() || divisor.is_special()) return call.unknown_result();
    const double d = divisor.as_double();
    if (std::fabs(d) < 1e-8) return call.unknown_result();
    if (dividend.is_null()) return call.null_result();
    return _double(std::fmod(dividend.as_double(), d));
}

} // namespace

Value AnnotatedModCall::evaluate_impl(InterpreterRowContext &context) const { return _mod(*this, context); }
Value AnnotatedModCall::evaluate_impl(InterpreterColumnContext &context) const { return _mod(*this, context); }

// ---- kilometers, miles ----

namespace {

bool _any_nullable(const AnnotatedExpression &call) {
    for (const AnnotatedExpression *a : call.arguments())
        if (a->type().is_nullable()) return true;
    return false;
}

// The run-time distance (the compiled twin), or null when a coordinate is null.
std::optional<double> _kilometers(const std::vector<Value> &values) {
    for (const Value &v : values)
        if (v.is_null()) return std::nullopt;
    return great_circle_km(values[0].as_double(), values[1].as_double(), values[2].as_double(), values[3].as_double());
}

} // namespace

void AnnotatedKilometersCall::type_functioncall(AnnotationBaton &) {
    set_type(_flagged(double_result_type(), _any_nullable(*this), false));
}

Value AnnotatedKilometersCall::combine_impl(InterpreterCombinerContext &, const std::vector<Value> &values) const {
    const std::optional<double> km = _kilometers(values);
    return km ? _double(*km) : null_result();
}

void AnnotatedMilesCall::type_functioncall(AnnotationBaton &) { set_type(double_result_type()); }

Value AnnotatedMilesCall::combine_impl(InterpreterCombinerContext &, const std::vector<Value> &values) const {
    const std::optional<double> km = _kilometers(values);
    return km ? _double(*km * 0.621371) : null_result();
}

// ---- parsers ----

void AnnotatedParseFixed100Call::type_functioncall(AnnotationBaton &) {
    set_type(ColumnType(TypeInterpretation::FIXED100, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED).with_nulls().with_unknowns());
}

Value AnnotatedParseFixed100Call::combine_impl(InterpreterCombinerContext &, const std::vector<Value> &values) const {
    if (values[0].is_null()) return null_result();
    return Value::from_i64(TypeInterpretation::FIXED100, parse_fixed100(values[0].string_value().c_str()));
}

void AnnotatedParseFloatCall::type_functioncall(AnnotationBaton &) {
    set_type(double_result_type().with_nulls().with_unknowns());
}

Value AnnotatedParseFloatCall::combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const {
    if (values[0].is_null()) return null_result();
    InterpreterColumnContext &column = *context.column;
    // A formatter of the environment's locale for this value; the parse reports through the
    // context's logger.
    icu::NumberFormat *formatter = parse_float_formatter_new(&column.env);
    const Logger *logger = column.logger;
    const double x = parse_float(&logger, formatter, values[0].string_value().c_str());
    release_runtime_object(formatter);
    return _double(x);
}

void AnnotatedParseIntegerCall::type_functioncall(AnnotationBaton &) {
    set_type(_integer_type().with_nulls().with_unknowns());
}

Value AnnotatedParseIntegerCall::combine_impl(InterpreterCombinerContext &, const std::vector<Value> &values) const {
    if (values[0].is_null()) return null_result();
    return Value::from_i64(TypeInterpretation::INTEGER, parse_integer(values[0].string_value().c_str()));
}

// ---- pow, random, round ----

void AnnotatedPowCall::type_functioncall(AnnotationBaton &) {
    set_type(_flagged(double_result_type(), _nullable(*this, 0), _nullable(*this, 1)));
}

Value AnnotatedPowCall::combine_impl(InterpreterCombinerContext &, const std::vector<Value> &values) const {
    if (values[1].is_null()) return unknown_result();
    if (values[0].is_null()) return null_result();
    return _double(std::pow(values[0].as_double(), values[1].as_double()));
}

void AnnotatedRandomCall::type_functioncall(AnnotationBaton &) {
    set_type(double_result_type());
    // A call without arguments would count as constant: folded, or computed once per context.
    Typing &typing = mutable_typing();
    typing.preevaluable = false;
    typing.mode = EvaluationMode::ROW;
    typing.mode_known = true;
}

Value AnnotatedRandomCall::combine_impl(InterpreterCombinerContext &, const std::vector<Value> &) const {
    return _double(random_vantrel());
}

void AnnotatedRoundCall::type_functioncall(AnnotationBaton &) {
    set_type(_flagged(double_result_type(), _nullable(*this, 0), num_sub_expressions() == 2 && _nullable(*this, 1)));
}

Value AnnotatedRoundCall::combine_impl(InterpreterCombinerContext &, const std::vector<Value> &values) const {
    if (values.size() == 2 && values[1].is_null()) return unknown_result();
    if (values[0].is_null()) return null_result();
    double x = values[0].as_double();
    if (values.size() == 2) {
        const double unit = values[1].as_double();
        return _double(std::round(x / unit) * unit);
    }
    return _double(std::round(x));
}

// ---- sin, tan, sqrt ----

void AnnotatedSinCall::type_functioncall(AnnotationBaton &) {
    set_type(_flagged(double_result_type(), false, _nullable(*this, 0)));
}

namespace {

template <class Context>
Value _trigonometric(const AnnotatedFunctionCall &call, Context &context) {
    const Value v = call.argument(0)->evaluate(context);
    if (v.is_special()) return call.unknown_result();
    const double x = v.as_double();
    return _double(call.function_name() == "tan" ? std::tan(x) : std::sin(x));
}

template <class Context>
Value _sqrt(const AnnotatedFunctionCall &call, Context &context) {
    const Value v = call.argument(0)->evaluate(context);
    if (v.is_unknown()) return call.unknown_result();
    if (v.is_null()) return call.null_result();
    const double x = v.as_double();
    if (x < 0) return call.unknown_result();
    return _double(std::sqrt(x));
}

} // namespace

Value AnnotatedSinCall::evaluate_impl(InterpreterRowContext &context) const { return _trigonometric(*this, context); }
Value AnnotatedSinCall::evaluate_impl(InterpreterColumnContext &context) const { return _trigonometric(*this, context); }

void AnnotatedSqrtCall::type_functioncall(AnnotationBaton &) {
    const ColumnType &a = argument(0)->type();
    set_type(_flagged(double_result_type(), a.is_nullable(), a.is_signed()));
}

Value AnnotatedSqrtCall::evaluate_impl(InterpreterRowContext &context) const { return _sqrt(*this, context); }
Value AnnotatedSqrtCall::evaluate_impl(InterpreterColumnContext &context) const { return _sqrt(*this, context); }

void register_number_call_classes(AnnotatedCallFactories &factories) {
    register_call_class(factories, "double", &make_annotated_call<AnnotatedDoubleCall>);
    register_call_class(factories, "floor", &make_annotated_call<AnnotatedFloorCall>);
    register_call_class(factories, "trunc", &make_annotated_call<AnnotatedTruncCall>);
    register_call_class(factories, "fixed100", &make_annotated_call<AnnotatedFixed100Call>);
    register_call_class(factories, "integer", &make_annotated_call<AnnotatedIntegerCall>);
    register_call_class(factories, "exp", &make_annotated_call<AnnotatedExpCall>);
    register_call_class(factories, "ln", &make_annotated_call<AnnotatedLnCall>);
    register_call_class(factories, "log10", &make_annotated_call<AnnotatedLog10Call>);
    register_call_class(factories, "mod", &make_annotated_call<AnnotatedModCall>);
    register_call_class(factories, "kilometers", &make_annotated_call<AnnotatedKilometersCall>);
    register_call_class(factories, "miles", &make_annotated_call<AnnotatedMilesCall>);
    register_call_class(factories, "parse_fixed100", &make_annotated_call<AnnotatedParseFixed100Call>);
    register_call_class(factories, "parse_float", &make_annotated_call<AnnotatedParseFloatCall>);
    register_call_class(factories, "parse_integer", &make_annotated_call<AnnotatedParseIntegerCall>);
    register_call_class(factories, "pow", &make_annotated_call<AnnotatedPowCall>);
    register_call_class(factories, "random", &make_annotated_call<AnnotatedRandomCall>);
    register_call_class(factories, "round", &make_annotated_call<AnnotatedRoundCall>);
    register_call_class(factories, "sin", &make_annotated_call<AnnotatedSinCall>);
    register_call_class(factories, "tan", &make_annotated_call<AnnotatedTanCall>);
    register_call_class(factories, "sqrt", &make_annotated_call<AnnotatedSqrtCall>);
}

} // namespace Vantrel::ExpressionSemantics::Evaluator
