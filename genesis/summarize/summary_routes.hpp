// The roads out of the summariser into the expression interpreter: the interpreted evaluation of
// summaries that are not built-ins (or when the request asks for the interpreter), the computing
// of calc columns (dimension expressions) and row filters. They are the interpreter's
// (interpreted_routes.cpp); the code generator of a later stage replaces them. A road that is
// empty refuses the request with a clear error instead of answering it wrongly.
#pragma once

#include "expression_semantics/annotated/column_definition.hpp"
#include "expression_semantics/env.hpp"
#include "genesis/genesis_input.hpp"
#include "table/raw_column.hpp"
#include "table/working_set.hpp"

#include <functional>
#include <optional>
#include <vector>

namespace Vantrel::Genesis {

// One interpreted evaluation: the (simplified) summaries over the groups of the rows.
struct InterpretedSummaryJob {
    const std::vector<GenesisInputWithWorkingSetMaterializers> &inputs;
    std::size_t input_index;
    const Table::RawTable &table;
    const std::vector<ExpressionSemantics::Evaluator::ColumnDefinition> &summaries;
    const std::vector<unsigned> &dimension_indexes;
    const std::vector<Table::RawColumn> &dimension_columns;
    // Group g is positions breaks[g] .. breaks[g + 1] - 1 of the rows.
    Table::WorkingSetContainer &rows;
    const Table::WorkingSetBreaks &breaks;
    bool want_totals;
    ExpressionSemantics::Env &env;
};

struct InterpretedSummaryColumns {
    // One column per summary, one row per group; with totals one one-row column per summary.
    std::vector<Table::RawColumn> summary_columns;
    std::vector<Table::RawColumn> total_columns;
};

using InterpretedSummaryRoute = std::function<InterpretedSummaryColumns(const InterpretedSummaryJob &job)>;
// The calc columns of the definitions over the selected rows of the input (one column of the
// table's row count per definition, in order).
using CalcColumnRoute = std::function<std::vector<Table::RawColumn>(
    const GenesisInput &input, const Table::WorkingSetContainer &rows,
    const std::vector<ExpressionSemantics::Evaluator::ColumnDefinition> &definitions, ExpressionSemantics::Env &env)>;

// The rows of the table (in row order) for which the boolean filter is true.
using FilterRowsRoute = std::function<Table::WorkingSet(const Table::RawTable &table,
                                                        const Expressions::Expression &filter,
                                                        ExpressionSemantics::Env &env)>;

struct SummaryRoutes {
    InterpretedSummaryRoute interpreted_summaries;
    CalcColumnRoute calc_columns;
    FilterRowsRoute filter_rows;
};

// The process-wide roads: the interpreter's unless replaced. Not changed while a request runs.
SummaryRoutes &summary_routes();
// The roads through the expression interpreter.
SummaryRoutes interpreter_routes();

} // namespace Vantrel::Genesis
