// The call classes of the core: value (a column of the table), the filter calls that the graph
// resolves (_namedfilter, _unfilter), the typed constants _error_for and _null_for, and
// _info_helper, which joins the parts of info() over several inputs.
#pragma once

#include "expression_semantics/annotated/annotated_expression.hpp"

#include <optional>

namespace Vantrel::ExpressionSemantics::Evaluator {

// value("name"): the cell of the named column (ignoring case) at the current row; always a ROW
// node. Typing messages: "The argument to value() must be a string or a positive integer
// literal.", "value() being called without a table.", "Unknown column "<name>"[ in input
// "<table>"]. Did you mean "<name>"?" (or "." without a close name), "Invalid column number <n>".
class AnnotatedValueCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;

    void type_functioncall(AnnotationBaton &baton) override;
    void emit_type_constraints(std::vector<TypeConstraint> &constraints, const VariableLookup &lookup) const override;
    Value evaluate_impl(InterpreterRowContext &context) const override;
    using AnnotatedFunctionCall::evaluate_impl;
    // Typed reads of the column's cells: a view of the cells when they are the batch's encoding
    // already, else one typed loop per cell width.
    void evaluate_batch(BatchContext &context, const Selection &selection, BatchVector &out) const override;

    std::uint32_t column_index() const { return _column_index; }
    std::int32_t column_count() const { return _column_count; }

private:
    std::uint32_t _column_index = 0;
    std::int32_t _column_count = 0;
    std::optional<std::uint32_t> _row_count_for_bounds_check;
};

// The graph resolves these calls while it adds expressions; a node of them is a broken
// invariant.
class AnnotatedInternalNamedfilterCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value evaluate_impl(InterpreterRowContext &context) const override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
};

class AnnotatedInternalUnfilterCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value evaluate_impl(InterpreterRowContext &context) const override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
};

// _error_for(x): the unknown value of x's type; x is never evaluated (it is replaced by a constant
// of its type where one exists). The type may hold errors and is not nullable.
class AnnotatedInternalErrorForCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    Expressions::Expression reconstruct_expression(const Origin &origin, std::vector<Expressions::Expression> arguments,
                                                   std::optional<Expressions::Expression> filter) const override;
    void type_functioncall(AnnotationBaton &baton) override;
    Value evaluate_impl(InterpreterRowContext &context) const override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
};

// _null_for(x): the null value of x's type, a constant; nullable and without errors.
class AnnotatedInternalNullForCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    Expressions::Expression reconstruct_expression(const Origin &origin, std::vector<Expressions::Expression> arguments,
                                                   std::optional<Expressions::Expression> filter) const override;
    void type_functioncall(AnnotationBaton &baton) override;
    Value evaluate_impl(InterpreterRowContext &context) const override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
};

// _info_helper(x1, ..., xk): the common non-null value; different values log "Different values for
// info(): a versus b" and give unknown. Doubles are refused: "info() does not work with doubles.".
class AnnotatedInternalInfoHelperCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// The closest of the candidate names: the one smallest edit distance (of the upper-case keys),
// when one candidate alone has it, it is at most 2 and below half the name's length.
std::optional<std::string> suggest_closest_name(const std::string &name, const std::vector<std::string> &candidates);

} // namespace Vantrel::ExpressionSemantics::Evaluator
