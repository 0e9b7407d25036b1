// Rewrites of or() and and(): a literal that decides the call folds it, and disjunctions of like
// tests shrink: ten or more case-insensitive contains tests on one text become one regexp(), the
// _period_match() calls on one period become one, and equalities with one left side become is_in().
#pragma once

#include "expressions/expression.hpp"

namespace Vantrel::ExpressionSemantics {

// or(..., true, ...) -> true; otherwise the merges below, in this order, each on the "or" call the
// one before left (a merge that leaves no "or" call ends the rewrite).
Expressions::Expression rewrite_or(const Expressions::Expression &call);
// and(..., false, ...) -> false; otherwise the call.
Expressions::Expression rewrite_and(const Expressions::Expression &call);
// The "or" call with its tests index(lower(X), lower("text")) != 0 merged per X into
// regexp(X, "escaped|texts", true) after the other arguments, when it has ten or more arguments.
Expressions::Expression merge_contains_tests(const Expressions::Expression &or_call);
// The "or" call with its _period_match(p, ...) calls merged per p, after the other arguments.
Expressions::Expression merge_period_matches(const Expressions::Expression &or_call);
// or(x = v1, ..., x = vn) -> is_in(x, v1, ..., vn) when every argument compares the same left side
// with a literal that no null value equals (not null, 0, false or the empty text: for a null x,
// x = 0 holds but is_in(x, 0) does not); otherwise the call.
Expressions::Expression merge_equality_tests(const Expressions::Expression &or_call);

} // namespace Vantrel::ExpressionSemantics
