// The expression simplifier: every calc, filter, dimension and summary expression of a request
// passes through it before it is typed, interpreted or compiled. It rewrites a tree bottom-up
// into an equivalent, simpler one (the rule library, the rewrite table of named functions, the
// operator rules), checks every call against the built-in catalogue, keeps let bindings, and
// remembers what it produced so that later stages can assert that an expression was simplified
// and find the text the user wrote.
//
// The walk keeps its own stack: operator chains of any length (an "or" of 100,000 terms) and the
// deep "if" chains that rewrites make of long case() and switch() calls are simplified without
// recursion.
#pragma once

#include "common/name.hpp"
#include "expression_semantics/utils/function_rewriter.hpp"
#include "expression_semantics/utils/let_bindings.hpp"
#include "expressions/expression.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Vantrel::ExpressionSemantics {

struct Env;

class Simplifier {
public:
    struct SimplifierData;

    // A simplifier for the environment (not owned; it outlives every copy of the handle).
    explicit Simplifier(Env &env);

    // The simplified expression, with its let bindings.
    Expressions::Expression simplify(const Expressions::Expression &expression, const ColumnTyper &typer) const;
    // The simplified expression under bindings that are used, not simplified and not attached.
    Expressions::Expression simplify_under_bindings(const Expressions::Expression &expression, const ColumnTyper &typer,
                                                    const LetBindings &bindings) const;
    // The simplified expression and the simplified bindings it needs (directly or through other
    // bindings), in the order of the bindings.
    std::pair<Expressions::Expression, LetBindings> simplify_with_bindings(const Expressions::Expression &expression,
                                                                           const ColumnTyper &typer,
                                                                           const LetBindings &bindings) const;

    // For calcs also evaluated on totals rows: simplified, then every reference value("<name>")
    // to one of the named columns (case-insensitive) replaced by null, each intermediate handed to
    // the typer. The typer must not be empty ("Assertion failed: typer != nullptr").
    Expressions::Expression simplify_and_sanitize_totals_adds(const Expressions::Expression &expression,
                                                              const std::vector<std::string> &names,
                                                              const ColumnTyper &typer) const;
    // Simplified, then every reference value("<column>") to one of the columns (exact text)
    // wrapped in _null_for. "Attempted to reference-eliminate a column from a multi-argument
    // function" and "Attempted to reference-eliminate a nonstring argument" at the value() call.
    Expressions::Expression reference_eliminate(const Expressions::Expression &expression,
                                                const std::vector<std::string> &columns) const;
    // Simplified, then the summary functions any, info, squash, squash_plus and parent brought
    // into their guarded forms.
    Expressions::Expression rewrite(const Expressions::Expression &expression, const ColumnTyper &typer) const;

    // Whether the simplifier produced the expression (a literal always counts).
    bool has_been_simplified(const Expressions::Expression &expression) const;
    // The expression from which the simplifier produced this one, followed back through every
    // recorded step; the argument itself when it was not produced here.
    Expressions::Expression as_written(const Expressions::Expression &expression) const;

    // The number of (before, after) pairs recorded so far.
    std::size_t history_size() const;

private:
    friend FunctionRewriter make_simplifier_functions(Env &env, Simplifier &simplifier);
    explicit Simplifier(std::shared_ptr<SimplifierData> data) : _data(std::move(data)) {}

    std::shared_ptr<SimplifierData> _data;
};

// A column-name argument written as a constant expression, evaluated: simplified by the
// environment's simplifier (no typer) and computed by the constant evaluator; the text of a string
// value that is neither null nor unknown, else nothing. Installed as the constant string evaluator
// of the call-argument analysis when the first simplifier is made (unless another is installed).
std::optional<std::string> simplify_and_evaluate_constant_string(Env &quiet_env, const Expressions::Expression &argument);

} // namespace Vantrel::ExpressionSemantics
