// The input columns an expression reads, and whether its value depends on the order of the rows.
//
// Columns are named by string arguments in the column-name positions of built-in calls,
// possibly through value(), a constant expression or a let binding. Expressions are expected
// to be simplified: a calc or measure call met outside _previous is an internal error.
#pragma once

#include "common/name.hpp"
#include "expression_semantics/catalogue/function_call_validator.hpp"
#include "expression_semantics/env.hpp"
#include "expression_semantics/utils/call_arguments.hpp"
#include "expression_semantics/utils/let_bindings.hpp"
#include "expressions/expression.hpp"

#include <map>

namespace Vantrel::ExpressionSemantics {

// Each column once, with the origin of the first reference met, in the names' collation order.
using ReferencedColumns = std::map<Name, Origin>;

// Calls the callback for every column reference: breadth first, through the bindings, every node
// once; the subtree of a _previous call depth first, where unexpanded calc and measure calls are
// allowed and references to unbound names are passed over. InternalError "Expression has not been
// processed: <expression>" at a calc or measure call elsewhere.
void visit_referenced_columns(ColumnNameCallback callback, Env &env, const Expressions::Expression &expression,
                              const LetBindings &bindings,
                              const FunctionSpecIndex &index = FunctionCallValidator::function_spec_index());

ReferencedColumns get_referenced_columns(Env &env, const Expressions::Expression &expression,
                                         const LetBindings &bindings,
                                         const FunctionSpecIndex &index = FunctionCallValidator::function_spec_index());
// The outer let bindings are stripped first; the body is visited with them.
ReferencedColumns get_referenced_columns(Env &env, const Expressions::Expression &expression,
                                         const FunctionSpecIndex &index = FunctionCallValidator::function_spec_index());
// The column names of the call's own arguments only. InternalError "Expression has not been
// simplified: <call>" for a calc or measure call.
ReferencedColumns get_referenced_columns(Env &env, const Expressions::FunctionCall &call,
                                         const FunctionSpecIndex &index = FunctionCallValidator::function_spec_index());

// Whether the expression calls a function whose first overload depends on the order of the rows
// (depth first, left to right, references not followed). InternalError "Expression has not been
// simplified: <expression>" at a calc or measure call met before such a call.
bool has_order_dependence(const Expressions::Expression &expression,
                          const FunctionSpecIndex &index = FunctionCallValidator::function_spec_index());

} // namespace Vantrel::ExpressionSemantics
