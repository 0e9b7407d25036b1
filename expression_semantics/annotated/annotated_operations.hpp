// The annotated nodes of the operators: unary "-" and "not"; binary "*", "/", "+", "-", the
// comparisons, "and" and "or". Their values follow the value model of value_semantics.hpp; "and"
// and "or" give what the and() and or() calls give (nulls skipped) and look at the right operand
// only when the left one does not decide.
#pragma once

#include "expression_semantics/annotated/annotated_expression.hpp"
#include "expression_semantics/annotated/value_semantics.hpp"

#include <optional>

namespace Vantrel::ExpressionSemantics::Evaluator {

class AnnotatedUnaryOperation : public AnnotatedExpression {
public:
    AnnotatedUnaryOperation(AnnotatedExpressionGraph &graph, Vertex vertex, Expressions::Expression expression,
                            int window_level);

    Expressions::Expression reconstruct_expression(const Origin &origin, std::vector<Expressions::Expression> arguments,
                                                   std::optional<Expressions::Expression> filter) const override;
    // "not": "Operand is not boolean"; "-": "Can't negate a non-numeric value" (an unsigned
    // operand gives the next wider signed type).
    void type_expression(AnnotationBaton &baton) override;
    void emit_type_constraints(std::vector<TypeConstraint> &constraints, const VariableLookup &lookup) const override;
    Value evaluate(InterpreterRowContext &context) const override;
    Value combine(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
    void evaluate_batch(BatchContext &context, const Selection &selection, BatchVector &out) const override;

    Expressions::UnaryOperator op() const { return _op; }

private:
    Value _apply(const Value &operand) const;

    Expressions::UnaryOperator _op;
};

class AnnotatedBinaryOperation : public AnnotatedExpression {
public:
    AnnotatedBinaryOperation(AnnotatedExpressionGraph &graph, Vertex vertex, Expressions::Expression expression,
                             int window_level);

    Expressions::Expression reconstruct_expression(const Origin &origin, std::vector<Expressions::Expression> arguments,
                                                   std::optional<Expressions::Expression> filter) const override;
    void type_expression(AnnotationBaton &baton) override;
    void emit_type_constraints(std::vector<TypeConstraint> &constraints, const VariableLookup &lookup) const override;
    Value evaluate(InterpreterRowContext &context) const override;
    Value combine(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
    // A literal null side becomes _null_for(the other side); two literal null sides fix the
    // comparisons ("Both sides cannot be null" for the other operators).
    bool wire_arguments_specially(AnnotationBaton &baton, const FilterState &filters, const LetBindings &bindings,
                                  const ExpressionSet &filter_dependent) override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
    void evaluate_batch(BatchContext &context, const Selection &selection, BatchVector &out) const override;

    Expressions::BinaryOperator op() const { return _op; }
    // The outcome fixed at typing (both sides null, or an unsigned side against the literal 0).
    const std::optional<bool> &known_result() const { return _known_result; }
    const Semantics::BinaryKernel &kernel() const { return _kernel; }

private:
    template <class Context>
    Value _compute(Context &context) const;
    // The value of a side that is the literal null.
    Value _null_side(bool left) const;
    void _type_both_null(AnnotationBaton &baton);

    Expressions::BinaryOperator _op;
    bool _left_null = false;
    bool _right_null = false;
    std::optional<bool> _known_result;
    LetBindings _bindings;
    Semantics::BinaryKernel _kernel;
    // The interpretations the kernel reads its sides as.
    TypeInterpretation _left_kind = TypeInterpretation::INTEGER;
    TypeInterpretation _right_kind = TypeInterpretation::INTEGER;
};

} // namespace Vantrel::ExpressionSemantics::Evaluator
