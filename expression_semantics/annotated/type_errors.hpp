// Type errors raised for annotated nodes, and the common type of several arguments.
#pragma once

#include "expression_semantics/annotated/annotated_expression.hpp"
#include "expression_semantics/utils/type_error.hpp"
#include "table/column_type.hpp"

#include <string>
#include <utility>
#include <vector>

namespace Vantrel::ExpressionSemantics::Evaluator {

// The type error of a node. The expression named is the root the node belongs to (climbing
// through the first caller of each node), as the user wrote it when the baton has a rewrite
// history; a node made by a rewrite names the rewrite. With the baton's report-at-the-node flag
// the node itself is named.
TypeError make_type_error(const AnnotationBaton &baton, const AnnotatedExpression &node, const std::string &message);
[[noreturn]] void raise_type_error(const AnnotationBaton &baton, const AnnotatedExpression &node,
                                   const std::string &message);

using TypedExpressions = std::vector<std::pair<Expressions::Expression, Table::ColumnType>>;

// The type that holds the values of all the typed expressions: numbers meet in double, or in
// fixed100 (an integer beside a fixed100 takes the fixed100 of its width, one size wider below 8
// bytes); other types must accommodate each other (periods of the first one's calendar). The
// result is nullable and may hold errors when any argument is or may. Type errors for the node:
// "Arguments are not convertible to a common type: `a` is integer but `b` is string." when a
// number meets a non-number, else "Arguments are not convertible to a common type".
Table::ColumnType derive_common_type(const AnnotationBaton &baton, const AnnotatedExpression &node,
                                     const TypedExpressions &arguments);

} // namespace Vantrel::ExpressionSemantics::Evaluator
