// Rule patterns of the expression simplifier: needless case folding in comparisons with string
// literals is removed, and long "or"s of case-insensitive substring tests become one regexp call.
#pragma once

#include "expressions/expression.hpp"

#include <boost/xpressive/xpressive_fwd.hpp>

#include <optional>
#include <string>

namespace Vantrel::ExpressionSemantics {

// lower('X) = lower('Y)
const Expressions::Expression &lower_equality_pattern();
// index(lower('X), lower('Y)) != 0
const Expressions::Expression &lower_index_pattern();
// One character that has a meaning in a regular expression: ^ . $ | ( ) [ ] * + ? / \ { }.
const boost::xpressive::sregex &regex_metachar_pattern();

// The text with a backslash put before every character of regex_metachar_pattern, so that as a
// regular expression it matches exactly the text.
std::string escape_regex_metachars(const std::string &text);

// lower(X) = lower(Y), Y a string literal without upper/lower-case distinction (digits, the
// empty text), becomes X = Y at the origin of the comparison; anything else gives nothing.
std::optional<Expressions::Expression> rewrite_lower_equality(const Expressions::Expression &expression);

// An "or" call of ten or more arguments: the tests index(lower(X), lower("text")) != 0 are taken
// out, grouped by X, and each group becomes regexp(X, "escaped|texts", true) after the other
// arguments; one remaining argument replaces the call. Gives nothing when the call is not such an
// "or" or nothing was merged.
std::optional<Expressions::Expression> merge_lower_index_tests(const Expressions::Expression &expression);

} // namespace Vantrel::ExpressionSemantics
