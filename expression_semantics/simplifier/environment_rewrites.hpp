// Rewrites of the functions that stand for something of the request: current_user(), today(),
// current_file(), eval() and fname() are replaced while the expression is simplified, so the
// result is fixed for the request. file_contents() (which reads a file of the project) is in
// file_contents_rewrite.hpp.
#pragma once

#include "expressions/expression.hpp"

namespace Vantrel::ExpressionSemantics {

struct Env;
class Simplifier;

// current_user() -> the user's name as a string literal (the empty text without a user).
Expressions::Expression rewrite_current_user(const Env &env, const Expressions::Expression &call);
// today() -> date("YYYY/MM/DD") of the request's date, taken once when the environment was made.
Expressions::Expression rewrite_today(const Env &env, const Expressions::Expression &call);
// current_file() -> the project-relative path of the file the request runs in, or "" when the
// environment has no project files or no current path.
Expressions::Expression rewrite_current_file(const Env &env, const Expressions::Expression &call);
// eval(text) -> the expression the evaluated text reads as, positions counted from the call.
// "The argument to eval() must evaluate to a non-empty literal string" (not a string, or null),
// "The argument to eval() evaluated to unknown". A call in the text of a name beginning with "_"
// (an internal function, never checked against the catalogue) is refused at its position.
Expressions::Expression rewrite_eval(Env &env, Simplifier &simplifier, const Expressions::Expression &call);
// fname(name, a1, ...) -> name(a1, ...), the name evaluated and used as it is. "The argument to
// fname() must evaluate to a non-empty string", "The argument to fname() evaluated to unknown"; a
// name beginning with "_" (an internal function) is refused.
Expressions::Expression rewrite_fname(Env &env, Simplifier &simplifier, const Expressions::Expression &call);

} // namespace Vantrel::ExpressionSemantics
