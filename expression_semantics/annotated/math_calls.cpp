#include "expression_semantics/annotated/math_calls.hpp"

#include "expression_semantics/annotated/annotated_expression_graph.hpp"
#include "expression_semantics/annotated/batch.hpp"
#include "expression_semantics/annotated/interpreter_context.hpp"
#include "expression_semantics/annotated/logic_calls.hpp"
#include "expression_semantics/annotated/node_making.hpp"
#include "expression_semantics/annotated/type_errors.hpp"
#include "expression_semantics/annotated/value_semantics.hpp"
#include "expression_semantics/runtime/support_functions.hpp"
#include "table/calendar/period_calendar.hpp"
#include "types/datetime_value.hpp"

#include <cmath>
#include <limits>

namespace Vantrel::ExpressionSemantics::Evaluator {

using Table::ColumnType;
using Table::TypeSignedness;
using Table::TypeWidth;

namespace {

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

ColumnType _double_type() { return ColumnType(TypeInterpretation::DOUBLE, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED); }

// The unary double rule on a double read from a side: null and unknown give unknown.
inline double _apply(double (*f)(double), double x) {
    if (x != x || x == Encoding::F64_NULL) return NOT_A_NUMBER;
    return f(x);
}

} // namespace

double arc_cosine(double x) { return std::acos(x); }
double arc_sine(double x) { return std::asin(x); }
double arc_tangent(double x) { return std::atan(x); }
double cosine(double x) { return std::cos(x); }

Value apply_unary_double(const Value &argument, double (*f)(double)) {
    if (argument.is_special()) return Value::unknown_of(TypeInterpretation::DOUBLE);
    return Value::from_double(_apply(f, argument.as_double()));
}

void set_double_typing(AnnotatedFunctionCall &call) {
    ColumnType type = _double_type();
    if (call.argument(0)->is_typed() && call.argument(0)->type().is_nullable()) type = type.with_unknowns();
    call.set_type(type);
}

void set_rounding_typing(AnnotatedFunctionCall &call) { call.set_type(_double_type()); }

void set_boolean_typing(AnnotatedFunctionCall &call) {
    call.set_type(ColumnType(TypeInterpretation::BOOLEAN, TypeWidth::ONE_BYTE, TypeSignedness::UNSIGNED));
}

// ---- the unary double calls ----

AnnotatedUnaryDoubleCall::AnnotatedUnaryDoubleCall(AnnotatedExpressionGraph &graph, Vertex vertex,
                                                   Expressions::Expression expression, std::int32_t function_id,
                                                   const BuiltinFunction *entry, int window_level, double (*f)(double))
    : AnnotatedFunctionCall(graph, vertex, std::move(expression), function_id, entry, window_level), _f(f) {}

void AnnotatedUnaryDoubleCall::type_functioncall(AnnotationBaton &) { set_double_typing(*this); }

Value AnnotatedUnaryDoubleCall::evaluate_impl(InterpreterRowContext &context) const {
    return apply_unary_double(argument(0)->evaluate(context), _f);
}

Value AnnotatedUnaryDoubleCall::evaluate_impl(InterpreterColumnContext &context) const {
    return apply_unary_double(argument(0)->evaluate(context), _f);
}

void AnnotatedUnaryDoubleCall::evaluate_batch(BatchContext &context, const Selection &selection, BatchVector &out) const {
    if (!is_typed() || has_preevaluated_value() || mode() != EvaluationMode::ROW)
        return AnnotatedFunctionCall::evaluate_batch(context, selection, out);
    const AnnotatedExpression &operand = *argument(0);
    BatchContext::Scratch x(context, operand.interpretation());
    operand.evaluate_batch(context, selection, *x);
    double (*f)(double) = _f;
    switch (operand.interpretation()) {
    case TypeInterpretation::DOUBLE:
        return unary_loop<double, double>(selection, *x, out, [f](double v) { return _apply(f, v); });
    case TypeInterpretation::FIXED100:
        return unary_loop<std::int64_t, double>(selection, *x, out,
                                                [f](std::int64_t v) { return _apply(f, Semantics::fixed100_as_double(v)); });
    case TypeInterpretation::INTEGER:
        return unary_loop<std::int64_t, double>(selection, *x, out,
                                                [f](std::int64_t v) { return _apply(f, Semantics::integer_as_double(v)); });
    default: return AnnotatedFunctionCall::evaluate_batch(context, selection, out);
    }
}

// ---- ceil, bit_get ----

void AnnotatedCeilCall::type_functioncall(AnnotationBaton &) { set_rounding_typing(*this); }

Value AnnotatedCeilCall::combine_impl(InterpreterCombinerContext &, const std::vector<Value> &values) const {
    return Value::from_double(std::ceil(values.at(0).as_double()));
}

void AnnotatedBitGetCall::type_functioncall(AnnotationBaton &) {
    set_boolean_typing(*this);
    // A null on either side gives null.
    for (const AnnotatedExpression *argument : arguments())
        if (argument->is_typed() && argument->type().is_nullable()) mutable_typing().type = type().with_nulls();
}

Value AnnotatedBitGetCall::combine_impl(InterpreterCombinerContext &, const std::vector<Value> &values) const {
    // The argument rule settled unknowns and two nulls; a single null is no number either.
    if (values.at(0).is_null() || values.at(1).is_null()) return Value::null_of(TypeInterpretation::BOOLEAN);
    const auto bits = static_cast<std::uint64_t>(values[0].integer_value());
    const auto n = static_cast<std::uint64_t>(values[1].integer_value()) & 63u;
    return Value::boolean(((bits >> n) & 1u) != 0);
}

// ---- _bool ----

void AnnotatedInternalBoolCall::type_functioncall(AnnotationBaton &baton) {
    const ColumnType &argument_type = argument(0)->type();
    if (!argument_type.is_boolean() && !argument_type.is_integer())
        raise_type_error(baton, *this, "Argument must be boolean or integer");
    set_boolean_typing(*this);
}

Value AnnotatedInternalBoolCall::combine_impl(InterpreterCombinerContext &, const std::vector<Value> &values) const {
    const Value &v = values.at(0);
    if (v.is_null()) return Value::null_of(TypeInterpretation::BOOLEAN);
    if (v.interpretation() == TypeInterpretation::BOOLEAN) return v;
    if (v.interpretation() == TypeInterpretation::INTEGER) return Value::boolean(v.integer_value() != 0);
    VANTREL_ASSERT(false);
    unreachable();
}

// ---- _c4, _d2, _d3 ----

AnnotatedInternalControlChartCall::AnnotatedInternalControlChartCall(AnnotatedExpressionGraph &graph, Vertex vertex,
                                                                     Expressions::Expression expression,
                                                                     std::int32_t function_id,
                                                                     const BuiltinFunction *entry, int window_level,
                                                                     double (*f)(std::int64_t))
    : AnnotatedFunctionCall(graph, vertex, std::move(expression), function_id, entry, window_level), _f(f) {}

void AnnotatedInternalControlChartCall::type_functioncall(AnnotationBaton &) {
    set_type(_double_type());
    mutable_typing().type = type().with_unknowns();
}

Value AnnotatedInternalControlChartCall::combine_impl(InterpreterCombinerContext &, const std::vector<Value> &values) const {
    const Value &n = values.at(0);
    if (n.is_null()) return Value::null_of(TypeInterpretation::DOUBLE);
    return Value::from_double(_f(n.integer_value()));
}

AnnotatedInternalC4Call::AnnotatedInternalC4Call(AnnotatedExpressionGraph &graph, Vertex vertex,
                                                 Expressions::Expression expression, std::int32_t function_id,
                                                 const BuiltinFunction *entry, int window_level)
    : AnnotatedInternalControlChartCall(graph, vertex, std::move(expression), function_id, entry, window_level,
                                        &control_chart_c4) {}
AnnotatedInternalD2Call::AnnotatedInternalD2Call(AnnotatedExpressionGraph &graph, Vertex vertex,
                                                 Expressions::Expression expression, std::int32_t function_id,
                                                 const BuiltinFunction *entry, int window_level)
    : AnnotatedInternalControlChartCall(graph, vertex, std::move(expression), function_id, entry, window_level,
                                        &control_chart_d2) {}
AnnotatedInternalD3Call::AnnotatedInternalD3Call(AnnotatedExpressionGraph &graph, Vertex vertex,
                                                 Expressions::Expression expression, std::int32_t function_id,
                                                 const BuiltinFunction *entry, int window_level)
    : AnnotatedInternalControlChartCall(graph, vertex, std::move(expression), function_id, entry, window_level,
                                        &control_chart_d3) {}

// ---- _convert_date ----

void AnnotatedInternalConvertDateCall::type_expression(AnnotationBaton &baton) {
    const AnnotatedExpression *one = argument(0);
    const AnnotatedExpression *other = argument(1);
    if (!one->is_typed() || !other->is_typed()) return;
    pick_overload(baton);
    if (!one->type().is_date() && !one->type().is_period())
        raise_type_error(baton, *this, "_convert_date() only works for dates and periods");
    if (!other->type().is_date() && !other->type().is_datetime())
        raise_type_error(baton, *this, "The second argument of _convert_date() must be a date");
    Typing typing = *one->typing();
    typing.referenced_columns = other->typing()->referenced_columns;
    typing.string_source_columns.clear();
    typing.type = typing.type.with_unknowns().with_nulls();
    typing.type.validate();
    typing.preevaluable = other->has_preevaluated_value() || other->typing()->preevaluable;
    typing.mode = other->mode();
    typing.mode_known = true;
    typing.makes_new_strings = false;
    _typing = std::move(typing);
    // Only the type of the first argument matters: it is never evaluated, so it is no argument.
    for (auto id : std::vector<AnnotatedExpressionGraph::EdgeId>(graph().out_edges(vertex())))
        if (graph().edge(id).label == 0) graph().remove_edge(id);
    _keeps_source_expression = true;
    drop_filter_edge_if_row(baton);
}

Value AnnotatedInternalConvertDateCall::combine_impl(InterpreterCombinerContext &, const std::vector<Value> &values) const {
    const Value &other = values.at(0);
    if (other.is_null()) return null_result();
    const std::int32_t days = other.interpretation() == TypeInterpretation::DATETIME
                                  ? DateTimeValue::from_raw(other.datetime_value()).date_part().raw()
                                  : other.date_value();
    if (type().is_date()) return Value::date(days);
    const PeriodCalendarPtr &calendar = type().period_calendar();
    return Value::period(calendar->period(DateValue::from_raw(days)).raw(), calendar);
}

// ---- _debug ----

void AnnotatedInternalDebugCall::type_functioncall(AnnotationBaton &) { type_like_argument(0); }

Value AnnotatedInternalDebugCall::combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const {
    const Value &v = values.at(0);
    const Logger &logger = *context.column->logger;
    if (logger.debug_enabled()) logger.debug(expression().to_string() + ": " + v.to_string());
    return v;
}

void register_math_call_classes(AnnotatedCallFactories &factories) {
    register_call_class(factories, "arccos", &make_annotated_call<AnnotatedArccosCall>);
    register_call_class(factories, "arcsin", &make_annotated_call<AnnotatedArcsinCall>);
    register_call_class(factories, "arctan", &make_annotated_call<AnnotatedArctanCall>);
    register_call_class(factories, "cos", &make_annotated_call<AnnotatedCosCall>);
    register_call_class(factories, "ceil", &make_annotated_call<AnnotatedCeilCall>);
    register_call_class(factories, "bit_get", &make_annotated_call<AnnotatedBitGetCall>);
    register_call_class(factories, "_bool", &make_annotated_call<AnnotatedInternalBoolCall>);
    register_call_class(factories, "_c4", &make_annotated_call<AnnotatedInternalC4Call>);
    register_call_class(factories, "_d2", &make_annotated_call<AnnotatedInternalD2Call>);
    register_call_class(factories, "_d3", &make_annotated_call<AnnotatedInternalD3Call>);
    register_call_class(factories, "_convert_date", &make_annotated_call<AnnotatedInternalConvertDateCall>);
    register_call_class(factories, "_debug", &make_annotated_call<AnnotatedInternalDebugCall>);
}

} // namespace Vantrel::ExpressionSemantics::Evaluator
