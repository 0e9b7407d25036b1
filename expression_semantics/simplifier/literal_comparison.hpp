// Literals compared as the "=" operator compares their values when the expression runs, so that
// a rewrite that decides a comparison of literals early decides it the same way.
#pragma once

#include "expressions/expression.hpp"

#include <optional>

namespace Vantrel::ExpressionSemantics {

// Whether "=" holds between the two literals: numbers of any of the numeric types by value
// (an integer and a fixed100 exactly, with a double side within 1e-10), texts byte for byte,
// booleans by value. Nothing when the operator would not compare them (a text and a number, a
// boolean and a number) or when either is the null literal.
std::optional<bool> literals_equal_as_compared(const Expressions::Literal &a, const Expressions::Literal &b);

// Whether no value can equal both literals under "=": they compare, are unequal, and doubles lie
// at least 2e-10 apart (closer ones can both lie within 1e-10 of one value).
bool literals_exclusive(const Expressions::Literal &a, const Expressions::Literal &b);

// Whether "=" holds between a null value and the literal: the null literal, the empty text, a
// number 0 (a double within 1e-10 of it) and false, since a null side counts as the empty text,
// 0 or false in a comparison.
bool literal_equals_null(const Expressions::Literal &literal);

} // namespace Vantrel::ExpressionSemantics
