// Side tables and top() values computed from genesis inputs before expressions over them are
// evaluated.
//
// So far only the entry points are here: an expression that needs a side table, or a top() call
// that must be computed over the inputs beforehand, is refused with an error that says so.
// Everything else passes through unchanged.
#pragma once

#include "expression_semantics/annotated/column_definition.hpp"
#include "expression_semantics/env.hpp"
#include "genesis/genesis_input.hpp"
#include "table/raw_table.hpp"

#include <cstdint>
#include <vector>

namespace Vantrel::Genesis {

// One table per specification, in order, computed from the inputs' rows as their materializers
// give them. "Assertion failed: !inputs.empty()" without inputs; no specifications give no tables.
std::vector<Table::RawTable>
prep_side_tables(const std::vector<ExpressionSemantics::Evaluator::SideTableSpecification> &specifications,
                 const std::vector<GenesisInputWithWorkingSetMaterializers> &inputs, std::uint64_t flags,
                 const std::vector<Table::RawColumn> *key_columns, ExpressionSemantics::Env &env);

// Rewrites, in place, every top() call that is computed once over all rows of the inputs (a top
// of min, max, _squashmin or _squashmax, or of something that is not a call, nested inside a
// larger expression) into its value. Top calls that the evaluators compute themselves (the whole
// expression, or a top of any other summary) are left alone.
void resolve_top_calls(const std::vector<GenesisInputWithWorkingSetMaterializers> &inputs,
                       std::vector<Expressions::Expression> &expressions, ExpressionSemantics::Env &env);

} // namespace Vantrel::Genesis
