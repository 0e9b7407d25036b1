// Rewrites that bring calendar functions given in more than one arrangement into one form:
// the deprecated period(period_calendar(p), text, format) gets the period type of p, and
// weekday(date, calendar) becomes weekday(calendar, date).
#pragma once

#include "expression_semantics/utils/let_bindings.hpp"
#include "expressions/expression.hpp"

namespace Vantrel::ExpressionSemantics {

struct Env;

// period(period_calendar(p), s, f) -> period(period_calendar(p), period_type(p), s, f) unless the
// second argument already is a period type (a period_type() call, or a literal period type name
// in any letter case). Any other call unchanged.
Expressions::Expression rewrite_period(const Expressions::Expression &call);
// weekday(a, b): unchanged when a is a string literal; weekday(b, a) when b is one; a call a (not a
// let reference) is evaluated (through the bindings, over an empty table): a text leaves the call
// unchanged, a date swaps the arguments. Anything else (an operation, a number, a let reference, a
// value of another type, a type error) is "Ambiguous call to `weekday()`." at the call. Calls with
// another number of arguments are unchanged.
Expressions::Expression rewrite_weekday(Env &env, const Expressions::Expression &call, const LetBindings &bindings);

} // namespace Vantrel::ExpressionSemantics
