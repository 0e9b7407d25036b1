// file_contents(name [, encoding]) reads a whole text file of the project while the expression
// is simplified and becomes a string literal with its text.
#pragma once

#include "expressions/expression.hpp"

#include <cstddef>

namespace Vantrel::ExpressionSemantics {

struct Env;

// The most bytes file_contents() reads (a decimal million).
inline constexpr std::size_t file_contents_limit = 1'000'000;

// file_contents(name [, encoding]) -> the file's text as a string literal at the call. The name
// (evaluated) must end in "current-date.txt" (ASCII case ignored); it is resolved against the
// directory of the request's file and must stay inside the project directory (no "..", absolute
// path elsewhere or symbolic link leading out) and name a regular file of at most
// file_contents_limit bytes. The text is decoded with the ICU converter of the encoding (empty: the
// default one), a leading byte-order mark of a UTF-16 or UTF-8 converter dropped.
Expressions::Expression rewrite_file_contents(Env &env, const Expressions::Expression &call);

} // namespace Vantrel::ExpressionSemantics
