// Reads the text of one expression into an expression tree.
//
// Operators by level, tightest first: * /; + -; > < >= <=; = !=; and; or. All are
// left-associative; unary - and not apply to the following term only. Every node carries the
// origin of the token it was made from, and every syntax error is a VantrelError there.
#pragma once

#include "expressions/expression.hpp"
#include "expressions/expression_lexer.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Vantrel::Expressions {

// Deepest nesting the parser accepts: brackets, unary operators and call arguments read inside
// one another. Deeper text is refused with a clear error rather than risking the parser's stack.
// Operators in a row are not nesting: a chain of any number of operator-term pairs is read
// without recursion (and the tree it gives, however deep, is printed, compared and freed
// without recursion too).
inline constexpr std::size_t max_expression_depth = 1000;

// The map, when not null, has one entry per byte of the text (see PositionMap).
Expression parse_expression(const std::string &text, const Origin &origin, const std::int8_t *map);
Expression parse_expression(const std::string &text, const Origin &origin, PositionMap map);
Expression parse_expression(const std::string &text, const Origin &origin);
// Generated origin, no map.
Expression parse_expression(const std::string &text);

// Reads one expression and leaves the token that ended it (")", "," or the end) untaken.
Expression next_expression(ExpressionLexer &lexer);
// Reads one operand: a parenthesised expression, a unary operation, a literal, a call or a
// metavariable.
Expression next_term(ExpressionLexer &lexer);
// The operator whose text equals the token's text exactly, whatever the token type.
BinaryOperator token_to_binary_operator(const ExpressionToken &token);

} // namespace Vantrel::Expressions
