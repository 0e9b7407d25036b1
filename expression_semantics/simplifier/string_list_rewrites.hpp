// Rewrites of text and list functions: concat() becomes a balanced tree of "+", is_in_list()
// splits a literal list into an is_in() call, _verbose() wraps every operation of its argument in
// _debug(), and group_match() becomes is_in() over the groups of the request's user.
#pragma once

#include "expression_semantics/utils/function_rewriter.hpp"
#include "expressions/expression.hpp"

namespace Vantrel::ExpressionSemantics {

struct Env;

// concat(a) -> a; concat(a, b, c, d, e) -> ((a + b) + c) + (d + e). With a typer, each argument
// whose type is known must be a string: "Argument to `concat()` must be a string" at the first one
// that is not (an argument the typer cannot type passes unchecked).
Expressions::Expression rewrite_concat(const Expressions::Expression &call, const ColumnTyper &typer);
// rsubstr(x, start) -> if(is_null(start), error("Null start index"), substr(x, 1, length(x) - start + 1)):
// without a length the piece runs from the start position (counted from the end, 1 being the last
// character) back to the first character, as substr() without a length runs to the last one; it
// is what the three-argument form gives for the length length(x) - start + 1. Other argument
// counts are left as they are (the three-argument form is a library rule).
Expressions::Expression rewrite_rsubstr(const Expressions::Expression &call);
// is_in_list(x, "a, b,c" [, delimiter]) -> is_in(x, "a", "b", "c"): the list split at each match of
// the delimiter pattern (a regular expression, by default ",\s*"; empty pieces stay). Both must be
// string literals ("The second/third argument to is_in_list() must simplify to a literal string"
// at the argument, the third checked first); an invalid pattern is refused at the third argument.
Expressions::Expression rewrite_is_in_list(const Expressions::Expression &call);
// _verbose(e) -> debug_wrap(e).
Expressions::Expression rewrite_verbose(const Expressions::Expression &call);
// Every unary and binary operation and every call of the expression, rebuilt over its wrapped
// operands, inside _debug() at its own origin; literals as they are:
// abs(1) + 2 -> _debug(_debug(abs(1)) + 2).
Expressions::Expression debug_wrap(const Expressions::Expression &expression);
// group_match(x) -> is_in(x, "g1", ...) over the user's groups in the record's order, or
// _null_for(true) for a user without groups (or a request without a user).
Expressions::Expression rewrite_group_match(const Env &env, const Expressions::Expression &call);

} // namespace Vantrel::ExpressionSemantics
