// The process-wide set of summary (aggregate) function names, and the test whether an
// expression summarises over rows.
#pragma once

#include "expressions/expression.hpp"

#include <set>
#include <string>
#include <string_view>

namespace Vantrel::ExpressionSemantics {

// The 54 names, compared byte for byte (case matters). Built on first use; read-only.
const std::set<std::string, std::less<>> &summary_function_names();

bool is_summary_function(std::string_view name);

// Whether the expression contains a call of a summary function anywhere.
bool contains_summary_call(const Expressions::Expression &expression);

} // namespace Vantrel::ExpressionSemantics
