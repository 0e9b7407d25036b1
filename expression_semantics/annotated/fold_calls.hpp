// The call classes of the summaries that fold a group without side tables (sum, mul, and the
// aggregate forms of min and max), the scalar min, max, abs and age, and the row-position and
// truth calls row_count, row_number and some.
#pragma once

#include "expression_semantics/annotated/annotated_expression.hpp"
#include "expression_semantics/annotated/group_fold.hpp"
#include "expression_semantics/annotated/node_making.hpp"

namespace Vantrel::ExpressionSemantics::Evaluator {

// min and max: the aggregate over the group (one argument, or a boolean second argument, which
// becomes the call's filter), else the scalar form over the arguments (nulls dropped, the first of
// equal extremes kept). "min() does not work on booleans" for a boolean argument 0.
class AnnotatedMinMaxCall : public AnnotatedFunctionCall {
public:
    AnnotatedMinMaxCall(AnnotatedExpressionGraph &graph, Vertex vertex, Expressions::Expression expression,
                        std::int32_t function_id, const BuiltinFunction *entry, int window_level, bool minimum);

    void type_functioncall(AnnotationBaton &baton) override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
    using AnnotatedFunctionCall::evaluate_impl;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;

private:
    bool _minimum;
};

class AnnotatedMinCall : public AnnotatedMinMaxCall {
public:
    AnnotatedMinCall(AnnotatedExpressionGraph &graph, Vertex vertex, Expressions::Expression expression,
                     std::int32_t function_id, const BuiltinFunction *entry, int window_level)
        : AnnotatedMinMaxCall(graph, vertex, std::move(expression), function_id, entry, window_level, true) {}
};

class AnnotatedMaxCall : public AnnotatedMinMaxCall {
public:
    AnnotatedMaxCall(AnnotatedExpressionGraph &graph, Vertex vertex, Expressions::Expression expression,
                     std::int32_t function_id, const BuiltinFunction *entry, int window_level)
        : AnnotatedMinMaxCall(graph, vertex, std::move(expression), function_id, entry, window_level, false) {}
};

// sum(x) and mul(x): argument 0's type, nullable and widened (integer and fixed100 results may
// hold errors), folded over the group (group_fold.hpp).
class AnnotatedSumCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
    using AnnotatedFunctionCall::evaluate_impl;
};

class AnnotatedMulCall : public AnnotatedSumCall {
public:
    using AnnotatedSumCall::AnnotatedSumCall;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
    using AnnotatedFunctionCall::evaluate_impl;
};

// abs(x): the number as a double with its sign cleared.
class AnnotatedAbsCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// age([calendar,] date1[, date2]): whole years from date1 to date2 (today when absent), never
// below 0; in a calendar named by a leading string literal, by that calendar's years.
class AnnotatedAgeCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// row_count(): the number of groups of the context (with breaks) or of its positions.
class AnnotatedRowCountCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
    using AnnotatedFunctionCall::evaluate_impl;
};

// row_number(): the context's current index plus 1.
class AnnotatedRowNumberCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value evaluate_impl(InterpreterRowContext &context) const override;
    using AnnotatedFunctionCall::evaluate_impl;
};

// some(condition): true when the condition is true on some row of the group (through the call's
// filter); an error on any row gives the error; no non-null row gives null.
class AnnotatedSomeCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
    using AnnotatedFunctionCall::evaluate_impl;
};

} // namespace Vantrel::ExpressionSemantics::Evaluator
