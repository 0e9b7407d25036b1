// The largest or smallest value of an input column over everything that feeds a computation:
// every call top(max(value("c"))) (or min, _squashmax, _squashmin) of an expression is computed
// once from the inputs' tables and replaced by a literal of the column's type.
#pragma once

#include "expressions/expression.hpp"
#include "genesis/env.hpp"
#include "table/raw_table.hpp"
#include "table/working_set.hpp"

#include <utility>
#include <vector>

namespace Vantrel::Genesis {

// One input: its table and the rows that count.
using TopInput = std::pair<const Table::RawTable *, Table::WorkingSetContainer>;

// The expression with every recognised top call replaced: a literal of the extreme; a call of
// "_null_for" when no input has a value (an empty string literal argument for strings); a call of
// "_error_for" when an unknown cell or bound is met. "Column "X" not found" at the top call when
// no input has the column. Expressions without such calls come back unchanged.
Expressions::Expression maybe_evaluate_top_max(const Env &env, const Expressions::Expression &expression,
                                               const std::vector<TopInput> &inputs);

} // namespace Vantrel::Genesis
