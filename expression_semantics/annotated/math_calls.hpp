// The mathematical calls arccos, arcsin, arctan, cos, ceil and bit_get with the typing rules that
// other numeric calls share, and the internal conversion and debug calls _bool, _c4, _d2, _d3,
// _convert_date and _debug.
#pragma once

#include "expression_semantics/annotated/annotated_expression.hpp"

namespace Vantrel::ExpressionSemantics::Evaluator {

// The unary double rule: a null or unknown argument gives the unknown double; the argument is
// read as a double (fixed100 hundredths / 100, integers converted) and f applied; a NaN result
// is unknown, minus infinity null.
Value apply_unary_double(const Value &argument, double (*f)(double));

// The double typing: a signed 8-byte double that may hold errors when argument 0 may be null (a
// null gives unknown), with what set_type adds from the arguments.
void set_double_typing(AnnotatedFunctionCall &call);
// The rounding typing: a signed 8-byte double through set_type.
void set_rounding_typing(AnnotatedFunctionCall &call);
// The boolean typing: a 1-byte boolean through set_type.
void set_boolean_typing(AnnotatedFunctionCall &call);

// A call of one number evaluated by the unary double rule, row by row and batch by batch.
class AnnotatedUnaryDoubleCall : public AnnotatedFunctionCall {
public:
    AnnotatedUnaryDoubleCall(AnnotatedExpressionGraph &graph, Vertex vertex, Expressions::Expression expression,
                             std::int32_t function_id, const BuiltinFunction *entry, int window_level,
                             double (*f)(double));
    void type_functioncall(AnnotationBaton &baton) override;
    Value evaluate_impl(InterpreterRowContext &context) const override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
    void evaluate_batch(BatchContext &context, const Selection &selection, BatchVector &out) const override;

private:
    double (*_f)(double);
};

// The calls of one C library function each.
template <double (*F)(double)>
class AnnotatedUnaryDoubleCallOf : public AnnotatedUnaryDoubleCall {
public:
    AnnotatedUnaryDoubleCallOf(AnnotatedExpressionGraph &graph, Vertex vertex, Expressions::Expression expression,
                               std::int32_t function_id, const BuiltinFunction *entry, int window_level)
        : AnnotatedUnaryDoubleCall(graph, vertex, std::move(expression), function_id, entry, window_level, F) {}
};

double arc_cosine(double x);
double arc_sine(double x);
double arc_tangent(double x);
double cosine(double x);

using AnnotatedArccosCall = AnnotatedUnaryDoubleCallOf<&arc_cosine>;
using AnnotatedArcsinCall = AnnotatedUnaryDoubleCallOf<&arc_sine>;
using AnnotatedArctanCall = AnnotatedUnaryDoubleCallOf<&arc_tangent>;
using AnnotatedCosCall = AnnotatedUnaryDoubleCallOf<&cosine>;

// ceil(x): the ceiling as a double (ceil(x, unit) is rewritten before annotation).
class AnnotatedCeilCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// bit_get(x, n): bit n mod 64 of x's 64-bit two's complement; null when either is null.
class AnnotatedBitGetCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// _bool(x): a boolean, or an integer read as "not 0". "Argument must be boolean or integer".
class AnnotatedInternalBoolCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// _c4(n), _d2(n), _d3(n): the control-chart constants of a sample size (unknown for n <= 1), the
// values of the run-time functions.
class AnnotatedInternalControlChartCall : public AnnotatedFunctionCall {
public:
    AnnotatedInternalControlChartCall(AnnotatedExpressionGraph &graph, Vertex vertex, Expressions::Expression expression,
                                      std::int32_t function_id, const BuiltinFunction *entry, int window_level,
                                      double (*f)(std::int64_t));
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;

private:
    double (*_f)(std::int64_t);
};

class AnnotatedInternalC4Call : public AnnotatedInternalControlChartCall {
public:
    AnnotatedInternalC4Call(AnnotatedExpressionGraph &graph, Vertex vertex, Expressions::Expression expression,
                            std::int32_t function_id, const BuiltinFunction *entry, int window_level);
};
class AnnotatedInternalD2Call : public AnnotatedInternalControlChartCall {
public:
    AnnotatedInternalD2Call(AnnotatedExpressionGraph &graph, Vertex vertex, Expressions::Expression expression,
                            std::int32_t function_id, const BuiltinFunction *entry, int window_level);
};
class AnnotatedInternalD3Call : public AnnotatedInternalControlChartCall {
public:
    AnnotatedInternalD3Call(AnnotatedExpressionGraph &graph, Vertex vertex, Expressions::Expression expression,
                            std::int32_t function_id, const BuiltinFunction *entry, int window_level);
};

// _convert_date(one, other): other (a date) as a value of one's type: the date itself, or the
// period of one's calendar that holds it. Only one's type matters, so one is not kept as an
// argument. "_convert_date() only works for dates and periods".
class AnnotatedInternalConvertDateCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_expression(AnnotationBaton &baton) override;
    void type_functioncall(AnnotationBaton &) override {}
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// _debug(x): x, after logging "<the call's text>: <x>" at DEBUG level.
class AnnotatedInternalDebugCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

} // namespace Vantrel::ExpressionSemantics::Evaluator
