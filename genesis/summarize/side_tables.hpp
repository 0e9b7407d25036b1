// Side tables and top calls: the summary values an expression refers to that cannot be computed
// row by row from the table being evaluated.
//
// The semantic layer types an expression and emits side-table requests (summaries over the
// parent window or the whole input, by other dimensions, ranks, summaries of summaries);
// prep_side_tables builds one table per request. resolve_top_calls computes the top() calls
// nested in expressions once, over the inputs' top sets, and writes them back as constants.
//
// Wiring: wherever expressions are evaluated over genesis inputs (calc columns, filters,
// interpreted summaries), resolve the top calls first and hand the interpreter side_table_maker()
// as its side-table function.
#pragma once

#include "expression_semantics/annotated/entry_points.hpp"
#include "genesis/summarize/summarize.hpp"

#include <cstdint>
#include <vector>

namespace Vantrel::Genesis {

using ExpressionSemantics::Evaluator::SideTableSpecification;

// One table per request, in order. The input index picks the input of requests that
// name none; the window columns (may be null) serve requests reshaped to the window. The
// dimensions of requests summarised directly have their outermost _squashmax/_squashmin
// rewritten to max/min in place. "Assertion failed: !inputs.empty()" with requests but no
// inputs; "Assertion failed: index_of_input < inputs.size()" for an input name no input bears.
std::vector<Table::RawTable> prep_side_tables(std::vector<SideTableSpecification> &requests,
                                              const std::vector<GenesisInputWithWorkingSetMaterializers> &inputs,
                                              std::uint64_t input_index,
                                              const std::vector<Table::RawColumn> *window_columns,
                                              ExpressionSemantics::Env &env);

// The inputs with the request's extra filter applied: each input keeps the conjuncts whose
// columns it has and its current rows are narrowed by them; an input with none is unchanged.
std::vector<GenesisInputWithWorkingSetMaterializers>
maybe_filter_applicable_inputs(const SideTableSpecification &request,
                               const std::vector<GenesisInputWithWorkingSetMaterializers> &inputs,
                               ExpressionSemantics::Env &env);

// Every top() call nested in the expressions whose argument is an extreme (or no call at all) is
// computed once, by one join over the inputs' top sets, and replaced by a literal (a call of
// "date"/"datetime" for dates; "_null_for"/"_error_for" around the call for no value or the
// unknown value). A top call that is a whole expression is left to normal evaluation.
void resolve_top_calls(const std::vector<GenesisInputWithWorkingSetMaterializers> &inputs,
                       std::vector<Expressions::Expression> &expressions, ExpressionSemantics::Env &env);

// The side table replaced by one whose leading columns are the target dimension combinations of
// the request's window_dimensions_to_reshape_to and whose other columns are its summary
// columns looked up through the columns both share by name. The index is not read.
void reshape_with_a_lookup(Table::RawTable &side_table, const SideTableSpecification &request,
                           const std::vector<GenesisInputWithWorkingSetMaterializers> &inputs, std::uint64_t unused_index,
                           const std::vector<Table::RawColumn> &window_columns, ExpressionSemantics::Env &env);

// The interpreter's side-table function over the inputs (which, with the window columns, must
// outlive it): prep_side_tables on a copy of the requests.
ExpressionSemantics::Evaluator::SideTableMaker
side_table_maker(const std::vector<GenesisInputWithWorkingSetMaterializers> &inputs, std::uint64_t input_index,
                 const std::vector<Table::RawColumn> *window_columns, ExpressionSemantics::Env &env);

// The rows of the container (nothing held: the input's top set) where the boolean expression
// holds, as Genesis::filter keeps them: top calls over the input's top set, side tables over the
// container's rows.
Table::WorkingSetContainer filter_with_side_tables(const GenesisInput &input, const Table::WorkingSetContainer &rows,
                                                   const Expressions::Expression &expression,
                                                   ExpressionSemantics::Env &env);

// The rank column of a side table: rows arranged by the squash columns ascending and the ranked
// column (descending for integer, fixed100 and double), ranks counted from 1 within each group of
// equal squash values, equal values ranked in table order; a null ranked cell gets 4294967295.
Table::RawColumn rank_column(const Table::RawTable &table, const Name &name, std::uint32_t ranked_column,
                             const std::vector<std::uint32_t> &squash_columns, const Vantrel::Env &env);

} // namespace Vantrel::Genesis
