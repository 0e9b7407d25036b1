// The fixed rules the simplifier's walk applies to operator nodes and to nested dimcount calls:
// column comparisons chained by "or" become membership tests, negations of number literals are
// folded, comparisons of if(c, 1, 0) with a constant and of an if() with one of its constant
// branches are removed, needless case folding is dropped, and chains of "and" become one call.
//
// A rule never changes what the expression computes. Where the plain rule would (a null
// condition, a comparison that holds for a null value), it declines to apply.
#pragma once

#include "expressions/expression.hpp"

#include <optional>

namespace Vantrel::ExpressionSemantics {

// The outcome of disjunction grouping: the expression that replaces the chain and whether the
// walk simplifies it further (an "or" call of several terms) or takes it as it is (one term).
struct GroupedDisjunction {
    Expressions::Expression expression;
    bool simplify = false;
};

// A left-nested chain of at least three disjuncts ((a or b) or c ...) whose column comparisons
// value("S") = V (V a literal that no null value equals: not null, 0, false or the empty text)
// become one is_in(value("S"), V1, ...) per column (names ignore case; the name as written in the
// last comparison of the chain is kept; values in the order of the chain, each once). The walk
// down the left spine stops at the first disjunct that is no such comparison: that node, or the
// leftmost disjunct, is the last term. One term is the result; several become an "or" call. All
// new nodes carry the chain's origin. Nothing when no comparison was found.
std::optional<GroupedDisjunction> group_value_disjunctions(const Expressions::Expression &expression);

// dimcount("D", P, ...) with a string literal D: in P (top down, a replaced node is not entered)
// every dimcount call over the same dimension ("D" or value("D") first) whose number of arguments
// is not one becomes if(Q, 1, 0), Q its second argument, at the origin of its first argument.
// The result has exactly the two arguments D and the rewritten P. Nothing for other expressions.
std::optional<Expressions::Expression> rewrite_nested_dimcount(const Expressions::Expression &expression);

// "-" over an integer, fixed100 or double literal: the negated literal with a generated origin.
// Nothing for anything else.
std::optional<Expressions::Expression> fold_negation(const Expressions::Expression &expression);

// The comparison lhs op rhs of simplified operands, at the origin. With lhs = if(X, 1, 0) and rhs
// an integer literal n >= 0 the comparison is decided (X, not X, true or false by op and n);
// outcomes X and not X only when X cannot be null (a null X makes the if() 0, while not X would be
// null). With lhs = if(X = 0, null, X) and rhs = 0 the result is X op 0. Otherwise the plain
// binary operation.
Expressions::Expression simplify_if_comparison(Expressions::BinaryOperator op, const Expressions::Expression &lhs,
                                               const Expressions::Expression &rhs, const Origin &origin);

// lower(X) = lower(Y), Y a string literal without case (digits, the empty text): X = Y at the
// origin of the comparison; any other expression unchanged.
Expressions::Expression simplify_lower_equality(const Expressions::Expression &expression);

// if(X, Y, Z) = Q with literals Y, Z, Q that "=" tells apart (Y and Z never both equal to one
// value; no null literal): X when Q equals Y, not X when Q equals Z, provided X cannot be null
// (a null X selects Z). Any other expression unchanged.
Expressions::Expression simplify_if_equality(const Expressions::Expression &expression);

// An "and" operation with an "and" operation as an operand becomes an "and" call of the operands
// of all the "and" operations below it, left to right; any other expression unchanged.
Expressions::Expression flatten_and(const Expressions::Expression &expression);

// Whether the boolean expression never yields null: comparisons, true and false, not, "and" and
// "or" of such, and calls of notnull, is_unknown and is_in.
bool never_null(const Expressions::Expression &expression);

} // namespace Vantrel::ExpressionSemantics
