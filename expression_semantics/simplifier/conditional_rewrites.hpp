// Rewrites of the conditional family: case() and match() become chains of if(), coalesce()
// becomes coalesce_nth(), and an if() whose condition compares two literals becomes the branch it
// selects. Each takes a call whose arguments are simplified and returns its replacement, or the
// call itself when nothing is to be rewritten.
#pragma once

#include "expression_semantics/utils/function_rewriter.hpp"
#include "expression_semantics/utils/let_bindings.hpp"
#include "expressions/expression.hpp"
#include "table/column_type.hpp"

#include <cstddef>
#include <optional>
#include <vector>

namespace Vantrel::ExpressionSemantics {

// case(c1, r1, ..., ck, rk, f) -> if(c1, r1, if(c2, r2, ... if(ck, rk, f))). An even number of
// arguments: "case() takes an odd number of arguments" at the call.
Expressions::Expression rewrite_case(const Expressions::Expression &call);
// match(t, e1, ..., ek) -> if(t = e1, 1, if(t = e2, 2, ... if(t = ek, k, 0))), the numbers with a
// generated origin.
Expressions::Expression rewrite_match(const Expressions::Expression &call);
// coalesce(a1, ..., ak) -> coalesce_nth(1, a1, ..., ak).
Expressions::Expression rewrite_coalesce(const Expressions::Expression &call);
// if(L1 = L2, a, b) with two literals, neither null, that "=" compares: the branch "=" selects,
// when it is not the null literal and the two branches have a common type; otherwise the call.
Expressions::Expression rewrite_if(const Expressions::Expression &call, const LetBindings &bindings, ColumnTyper typer);

// Whether the arguments at the positions, typed by the typer with no column name, have a common
// column type (true for no position; false with an empty typer, which knows no types). Errors of
// the typer propagate.
bool arguments_have_common_type(const ColumnTyper &typer, const Expressions::FunctionCall &call,
                                const std::vector<std::size_t> &indices);
// The common type of two column types: of two numbers the double, else the fixed100, else the
// accommodating integer; of two other types of one interpretation their accommodating type;
// nothing otherwise.
std::optional<Table::ColumnType> common_column_type(const Table::ColumnType &a, const Table::ColumnType &b);

} // namespace Vantrel::ExpressionSemantics
