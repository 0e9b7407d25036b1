// The call classes of the logical and conditional functions: and, or, if, switch, catch,
// coalesce_nth, notnull, error, now, and the row-picking summaries any, all and const.
//
// and, or, if, catch and coalesce_nth look at their arguments themselves (their catalogue forms
// handle bad arguments): each decides from the values seen so far which argument to evaluate
// next, on the row path and on the batch path alike (the batch path narrows its selection of
// rows argument by argument, so that every argument is computed on exactly the rows where the
// row path computes it and logs exactly its messages).
//
// The value rules:
//   and: false when an argument is false; else unknown when one is; else true when one is true;
//        else (all null, or no argument) null. or mirrors it. The operators "and" and "or" give
//        the same results.
//   if:  an unknown condition gives unknown; true selects the then-leg, false and null the
//        else-leg; a leg error(text) logs the text (unless a catch() above silences it) and gives
//        unknown; the selected value is converted to the call's type.
//   switch: the first candidate equal to the subject selects the value after it (non-null values
//        compare as "=" compares them; a null subject matches only a null candidate); else the
//        last argument.
//   catch: the expression, or the fallback where the expression is unknown; what the expression
//        logs is dropped.
//   coalesce_nth(n, v1, ...): the n-th argument that is not null (unknown counts), converted.
#pragma once

#include "expression_semantics/annotated/annotated_expression.hpp"
#include "expression_semantics/annotated/node_making.hpp"
#include "common/logger.hpp"

namespace Vantrel::ExpressionSemantics::Evaluator {

// and() and or(): null literal arguments are left out when wiring (a null argument never decides
// anything); constant arguments are folded before any row is read. A constant argument that
// cannot decide (true in and, false in or) is dropped, and the call remembers that it saw it, so
// that a call whose other arguments are all null still gives true (and) or false (or): folding
// never changes a result.
class AnnotatedConnectiveCall : public AnnotatedFunctionCall {
public:
    AnnotatedConnectiveCall(AnnotatedExpressionGraph &graph, Vertex vertex, Expressions::Expression expression,
                            std::int32_t function_id, const BuiltinFunction *entry, int window_level, bool is_and);

    bool wire_arguments_specially(AnnotationBaton &baton, const FilterState &filters, const LetBindings &bindings,
                                  const ExpressionSet &filter_dependent) override;
    // Boolean, may hold errors when an argument may, nullable when every argument is. A COLUMN
    // call of two arguments whose second is constant loses its filter edge.
    void type_functioncall(AnnotationBaton &baton) override;
    void preevaluate(AnnotationBaton &baton) override;
    Value evaluate_impl(InterpreterRowContext &context) const override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
    void evaluate_batch(BatchContext &context, const Selection &selection, BatchVector &out) const override;

    bool is_and() const { return _is_and; }
    // A constant argument that does not decide was dropped.
    bool dropped_constant() const { return _dropped_constant; }

private:
    template <class Context>
    Value _evaluate(Context &context) const;

    bool _is_and;
    bool _dropped_constant = false;
};

class AnnotatedAndCall : public AnnotatedConnectiveCall {
public:
    AnnotatedAndCall(AnnotatedExpressionGraph &graph, Vertex vertex, Expressions::Expression expression,
                     std::int32_t function_id, const BuiltinFunction *entry, int window_level)
        : AnnotatedConnectiveCall(graph, vertex, std::move(expression), function_id, entry, window_level, true) {}
};

class AnnotatedOrCall : public AnnotatedConnectiveCall {
public:
    AnnotatedOrCall(AnnotatedExpressionGraph &graph, Vertex vertex, Expressions::Expression expression,
                    std::int32_t function_id, const BuiltinFunction *entry, int window_level)
        : AnnotatedConnectiveCall(graph, vertex, std::move(expression), function_id, entry, window_level, false) {}
};

// if(condition, then, else). Wiring: "Cannot have both legs of an if() statement be an error()",
// "One of the legs of an if() statement must not be error() or not be null.", "Cannot have both
// legs of an if() statement be a literal null"; a literal null leg gets no edge. Typing: "The
// condition must be boolean"; the common type of the legs (the other leg's type, nullable, beside
// a null leg; may hold errors beside an error() leg).
class AnnotatedIfCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;

    Expressions::Expression reconstruct_expression(const Origin &origin, std::vector<Expressions::Expression> arguments,
                                                   std::optional<Expressions::Expression> filter) const override;
    void type_expression(AnnotationBaton &baton) override;
    void emit_type_constraints(std::vector<TypeConstraint> &constraints, const VariableLookup &lookup) const override;
    bool wire_arguments_specially(AnnotationBaton &baton, const FilterState &filters, const LetBindings &bindings,
                                  const ExpressionSet &filter_dependent) override;
    void type_functioncall(AnnotationBaton &baton) override;
    Value evaluate_impl(InterpreterRowContext &context) const override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
    void evaluate_batch(BatchContext &context, const Selection &selection, BatchVector &out) const override;

    bool then_is_null() const { return _then_null; }
    bool else_is_null() const { return _else_null; }
    bool then_is_error() const { return _then_error; }
    bool else_is_error() const { return _else_error; }

private:
    template <class Context>
    Value _evaluate(Context &context) const;
    // The value of the selected leg (1 then, 2 else) once the condition chose it.
    template <class Context>
    Value _leg(Context &context, EdgeLabel leg) const;

    bool _then_null = false;
    bool _else_null = false;
    bool _then_error = false;
    bool _else_error = false;
};

// switch(x, candidate1, result1, ..., fallback), evaluated by the argument rule and combined.
// Typing: "Argument type is not comparable to that of the first argument" (a candidate that "="
// could not compare with x), "Candidate types are not convertible" (results without a common
// type).
class AnnotatedSwitchCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// any(x): x at the first row of the column context whose filter holds (the first row without a
// filter); null when none.
class AnnotatedAnyCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
    using AnnotatedFunctionCall::evaluate_impl;
};

// all(c): unknown when a counted row (or its filter) is unknown; else true when no counted row
// is false and one is true; else null.
class AnnotatedAllCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
    using AnnotatedFunctionCall::evaluate_impl;
};

// const(x): x at the first row of the context (the first of its working set); null for an empty
// working set.
class AnnotatedConstCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
    using AnnotatedFunctionCall::evaluate_impl;
};

// catch(x, fallback). A fallback that is the null literal or a _null_for() call is not wired.
class AnnotatedCatchCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;

    Expressions::Expression reconstruct_expression(const Origin &origin, std::vector<Expressions::Expression> arguments,
                                                   std::optional<Expressions::Expression> filter) const override;
    void type_expression(AnnotationBaton &baton) override;
    bool wire_arguments_specially(AnnotationBaton &baton, const FilterState &filters, const LetBindings &bindings,
                                  const ExpressionSet &filter_dependent) override;
    void type_functioncall(AnnotationBaton &) override {}
    Value evaluate_impl(InterpreterRowContext &context) const override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
    void evaluate_batch(BatchContext &context, const Selection &selection, BatchVector &out) const override;

    bool fallback_is_null() const { return _fallback_is_null; }

private:
    template <class Context>
    Value _evaluate(Context &context) const;

    bool _fallback_is_null = false;
};

// coalesce_nth(n, v1, ...): "coalesce_nth() must have at least two arguments"; n must be an
// integer. A negative, null or unknown n logs "The nth argument to coalesce_nth() must be a
// positive integer" and gives unknown; 0 gives null. Null literal values are not wired.
class AnnotatedCoalesceNthCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    bool wire_arguments_specially(AnnotationBaton &baton, const FilterState &filters, const LetBindings &bindings,
                                  const ExpressionSet &filter_dependent) override;
    void type_functioncall(AnnotationBaton &baton) override;
    Value evaluate_impl(InterpreterRowContext &context) const override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;

private:
    template <class Context>
    Value _evaluate(Context &context) const;
};

// notnull(x): true for a value, false for null, unknown for unknown. Typing warns "notnull() of a
// non-empty literal string is always true" or "notnull() of a literal is always true".
class AnnotatedNotnullCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value evaluate_impl(InterpreterRowContext &context) const override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
    void evaluate_batch(BatchContext &context, const Selection &selection, BatchVector &out) const override;
};

// The class the factory builds: not nullable, and fixed to true when x cannot be null.
class SpecialAnnotatedNotnullCall : public AnnotatedNotnullCall {
public:
    using AnnotatedNotnullCall::AnnotatedNotnullCall;
    void type_expression(AnnotationBaton &baton) override;
};

// now(): the request's date and time (the environment's), the same on every row; never folded.
class AnnotatedNowCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// error(text): typed as its argument; its value is the argument's (the text an if() leg logs).
class AnnotatedErrorCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value evaluate_impl(InterpreterRowContext &context) const override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
};

// A logger that keeps nothing: what catch() evaluates logs into it.
const Logger &silent_logger();

// The registration of the classes of each family (register_logic_and_summary_call_classes runs
// them all).
void register_logic_call_classes(AnnotatedCallFactories &factories);
void register_membership_call_classes(AnnotatedCallFactories &factories);
void register_summary_call_classes(AnnotatedCallFactories &factories);
void register_math_call_classes(AnnotatedCallFactories &factories);

} // namespace Vantrel::ExpressionSemantics::Evaluator
