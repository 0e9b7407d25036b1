// Small constructors shared by the semantic passes and the typed-expression layer.
#pragma once

#include "expressions/expression.hpp"
#include "expressions/expression_walks.hpp"
#include "table/column_type.hpp"

#include <string>

namespace Vantrel::ExpressionSemantics {

// The text of a string literal, or null for any other expression.
const char *string_literal_text(const Expressions::Expression &expression);

// The date column type with signed 4-byte cells, neither nullable nor holding errors (code 180).
Table::ColumnType date_type();

// transform of the expression, or the expression itself when the callback replaced nothing.
Expressions::Expression transform_or_same(const Expressions::Expression &expression,
                                          const Expressions::TransformCallback &callback, bool repeat);

// The call name(first, second, third) at the origin.
Expressions::Expression make_function_call(const Origin &origin, std::string name, Expressions::Expression first,
                                           Expressions::Expression second, Expressions::Expression third);

} // namespace Vantrel::ExpressionSemantics
