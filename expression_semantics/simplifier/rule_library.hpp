// The built-in rule library: the built-in functions that are defined by other expressions
// (statistics, date parts, the time-series filters, aliases, the defaults of optional arguments,
// the deprecated ts_same_* functions and a few identities), as 197 pattern rules over 105
// function names. The simplifier offers every node to it before simplifying the node by its kind.
#pragma once

#include "expressions/pattern_rewriter.hpp"

#include <memory>

namespace Vantrel::ExpressionSemantics {

// Builds the library: the rules in their order; a rule whose text did not parse would raise the
// parser's error.
Expressions::PatternRewriter make_library_rewriter();

// The process-wide library, built by the first caller (others wait) and read-only afterwards. A
// build that failed is tried again by the next caller.
const Expressions::PatternRewriter &library_rewriter();

} // namespace Vantrel::ExpressionSemantics
