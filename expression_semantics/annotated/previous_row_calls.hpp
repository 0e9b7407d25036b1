// The calls that look at an earlier row: the internal _previous (the value the containing calc had
// on the previous row, kept in a previous-row slot) and _previous_slot, the user forms
// on_previous_row and previous, and _output_value, the cell of an output column on the previous
// output row, typed by satisfiability (type_formulas.hpp).
#pragma once

#include "expression_semantics/annotated/annotated_expression_graph.hpp"

#include <memory>
#include <vector>

namespace Vantrel::ExpressionSemantics::Evaluator {

// _previous(expression, start[, calc_boundary]): with a calc boundary N (the number of levels up
// to the calc that contains the call), the calc's value on the previous row, which the
// interpreter keeps in the calc's previous-row slot after every row (one slot per calc, numbered
// from 0 in the order the calcs are met); without, the expression on the previous row. start on
// the first row. Messages: "Oops" (a boundary or slot that is not an integer literal),
// "Illegal calc boundary".
class AnnotatedInternalPreviousCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    ~AnnotatedInternalPreviousCall() override;

    void type_expression(AnnotationBaton &baton) override;
    void type_functioncall(AnnotationBaton &) override { unreachable(); }
    bool wire_arguments_specially(AnnotationBaton &baton, const FilterState &filters, const LetBindings &bindings,
                                  const ExpressionSet &filter_dependent) override;
    Value evaluate_impl(InterpreterRowContext &context) const override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;

    bool has_calc_boundary() const { return _has_calc_boundary; }
    const Expressions::Expression &previous_expression() const { return _previous_expression; }
    const AnnotationBaton &nested_baton() const { return *_nested_baton; }

private:
    std::unique_ptr<AnnotationBaton> _fresh_baton(AnnotationBaton &baton) const;
    // The nested context over the previous row or group of the caller's range.
    void _position(InterpreterColumnContext &nested, const InterpreterColumnContext &caller) const;

    bool _has_calc_boundary = false;
    std::unique_ptr<AnnotationBaton> _nested_baton;
    Vertex _expression_root = NO_VERTEX;
    Vertex _start_root = NO_VERTEX;
    Expressions::Expression _previous_expression;
    LetBindings _let_bindings;
    FilterState _filter_state;
};

class AnnotatedInternalPreviousSlotCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &) override { unreachable(); }
};

// _previous_slot(slot): the slot's value (the previous row's value of the calc), typed like the
// _previous call whose nested graph it belongs to.
class SpecialAnnotatedInternalPreviousSlotCall : public AnnotatedInternalPreviousSlotCall {
public:
    using AnnotatedInternalPreviousSlotCall::AnnotatedInternalPreviousSlotCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value evaluate_impl(InterpreterRowContext &context) const override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
    std::int64_t slot() const { return _slot; }

private:
    std::int64_t _slot = 0;
};

class AnnotatedOnPreviousRowCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &) override { unreachable(); }
};

// on_previous_row(expression[, first_row]): the expression on the previous row of the range (the
// first row: null, or first_row). value() of an output column being computed inside it reads that
// column's previous output cell (_output_value). "on_previous_row() only works in row contexts".
class SpecialAnnotatedOnPreviousRowCall : public AnnotatedOnPreviousRowCall {
public:
    using AnnotatedOnPreviousRowCall::AnnotatedOnPreviousRowCall;
    bool wire_arguments_specially(AnnotationBaton &baton, const FilterState &filters, const LetBindings &bindings,
                                  const ExpressionSet &filter_dependent) override;
    Value evaluate_impl(InterpreterRowContext &context) const override;
    using AnnotatedFunctionCall::evaluate_impl;
    void type_functioncall(AnnotationBaton &baton) override;
};

// previous(): rewritten before annotation; "previous() cannot be used in this context." here.
class AnnotatedPreviousCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
};

class AnnotatedInternalOutputValueCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &) override { unreachable(); }
};

// _output_value(column[, fallback]): the cell of the output column being filled at the row
// context's row (texts through the context's string lookup). Its type is the interpretation the
// constraints of the calc around it admit (integer first, then fixed100, then the smallest code),
// nullable and able to hold errors. "first argument must be a string", "Cannot derive a
// consistent type for `on_previous_row()`".
class SpecialAnnotatedInternalOutputValueCall : public AnnotatedInternalOutputValueCall {
public:
    using AnnotatedInternalOutputValueCall::AnnotatedInternalOutputValueCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value evaluate_impl(InterpreterRowContext &context) const override;
    using AnnotatedFunctionCall::evaluate_impl;
};

// The interpretation chosen from a set of admissible ones: the only one; integer, else fixed100,
// else the smallest code. Nothing for an empty set.
std::optional<TypeInterpretation> choose_interpretation(const std::set<std::uint16_t> &codes);

} // namespace Vantrel::ExpressionSemantics::Evaluator
