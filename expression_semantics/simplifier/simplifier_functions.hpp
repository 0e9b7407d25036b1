// The simplifier's rewrite table: the built-in functions whose calls are replaced by code (rather
// than by a pattern of the rule library), each bound to its rewrite with exactly the inputs that
// rewrite needs.
#pragma once

#include "expression_semantics/utils/function_rewriter.hpp"

namespace Vantrel::ExpressionSemantics {

struct Env;
class Simplifier;

// The table for a simplifier of the environment, with its 19 entries in this order: case, switch,
// match, coalesce, concat, is_in_list, _verbose, current_user, today, group_match, current_file,
// eval, fname, or, and, if, file_contents, period, weekday. None logs a warning. The entries keep
// a pointer to the environment and (eval, fname) a weak reference to the simplifier's state, which
// must be alive when they run.
FunctionRewriter make_simplifier_functions(Env &env, Simplifier &simplifier);

} // namespace Vantrel::ExpressionSemantics
