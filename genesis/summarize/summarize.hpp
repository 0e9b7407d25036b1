// Summarising an input by dimensions: the group-by core of every summary request. The rows an
// input selects are grouped by the dimension definitions and every summary definition gets one
// value per group (and, on request, one totals value). Strategies, cheapest first: bitfields of
// dimension values when there are no summaries, the built-in summary runner without sorting
// (builtin_summaries.hpp), and arranging the rows by the dimensions.
#pragma once

#include "expression_semantics/annotated/column_definition.hpp"
#include "expression_semantics/env.hpp"
#include "genesis/genesis_input.hpp"
#include "table/raw_column.hpp"
#include "table/raw_table.hpp"
#include "table/working_set.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Genesis {

using ColumnIndex = std::uint32_t;
using ExpressionSemantics::Evaluator::ColumnDefinition;
using ExpressionSemantics::Evaluator::WorkingSetBehavior;

struct SummarizeResult {
    std::uint32_t row_count = 0;
    std::vector<Table::RawColumn> dimension_columns;
    std::vector<Table::RawColumn> summary_columns;
    // With totals: one one-row column per summary.
    std::vector<Table::RawColumn> total_columns;
    // The input rows the result was computed from (in arranged order when arranged).
    Table::WorkingSetContainer row_indirection;
    // Group boundaries within row_indirection; only when asked for.
    std::optional<Table::WorkingSetBreaks> breaks;
};

// The engine: input `input_index` of `inputs` (whose entry may be replaced by one over a copy of
// its table with the dimension expressions computed) grouped by the dimensions, with the caller's
// breaks as groups when given. "No such dimension "X"" (at the dimension's origin), "Cannot plov
// on column "X", because it is a double column" unless double dimensions are allowed.
SummarizeResult _summarize(std::vector<GenesisInputWithWorkingSetMaterializers> inputs, std::uint64_t input_index,
                           WorkingSetBehavior behavior, std::optional<Table::WorkingSetBreaks> breaks,
                           const std::vector<ColumnDefinition> &dimensions,
                           const std::vector<ColumnDefinition> &summaries, bool breaks_requested, bool for_aux_table,
                           bool want_totals, bool allow_double_dimensions, ExpressionSemantics::Env &env);

// The public entries. Without breaks, one expression dimension and nothing else tries the
// unmaterialised single dimension first.
SummarizeResult summarize(std::vector<GenesisInputWithWorkingSetMaterializers> inputs, std::uint64_t input_index,
                          WorkingSetBehavior behavior, const std::vector<ColumnDefinition> &dimensions,
                          const std::vector<ColumnDefinition> &summaries, bool breaks_requested, bool for_aux_table,
                          bool want_totals, bool allow_double_dimensions, ExpressionSemantics::Env &env);
SummarizeResult summarize(std::vector<GenesisInputWithWorkingSetMaterializers> inputs, std::uint64_t input_index,
                          WorkingSetBehavior behavior, Table::WorkingSetBreaks breaks,
                          const std::vector<ColumnDefinition> &dimensions,
                          const std::vector<ColumnDefinition> &summaries, bool breaks_requested, bool for_aux_table,
                          bool want_totals, bool allow_double_dimensions, ExpressionSemantics::Env &env);

// A single expression dimension without summaries, computed on the distinct values of the one
// column it reads (at most 16,777,216 of them) instead of on every row; nothing when that does not
// apply.
std::optional<SummarizeResult> _summarize_single_unmaterialized_dimension(GenesisInputWithWorkingSetMaterializers input,
                                                                          WorkingSetBehavior behavior,
                                                                          const ColumnDefinition &dimension,
                                                                          bool breaks_requested,
                                                                          ExpressionSemantics::Env &env);

// The distinct values of one column among the rows that pass the filter: the null code when a
// passing row is null, the unknown code when one is unknown, then the values ascending. A string
// column keeps its whole string table and is marked "_string_table_may_be_sparse". "Unknown
// dimension "X"" for a missing column; 8-byte columns are refused
// ("Assertion failed: dimcol.type().width() < 8").
SummarizeResult summarize_single_dimension_with_filter(const Table::RawTable &table, const Name &dimension,
                                                       const Expressions::Expression &filter,
                                                       ExpressionSemantics::Env &env);

// The dimension columns followed by the summary columns.
Table::RawTable summarize_raw_table(std::vector<Table::RawColumn> dimension_columns,
                                    std::vector<Table::RawColumn> summary_columns);
// The printed table of the result's dimension and summary columns (all rows, tab separated).
std::string summarize_table_text(SummarizeResult &result, ExpressionSemantics::Env &env);

// The bitfield of dimension-value combinations (no summaries, plain dimension columns); nothing
// when it declines. "Unknown column "X"" for a missing column.
std::optional<SummarizeResult> _summarize_bitfield(const Table::RawTable &table,
                                                   const std::vector<ColumnDefinition> &dimensions,
                                                   Table::WorkingSetContainer &rows, const Vantrel::Env &env);

// The index of a combination of values in the bitfield of combinations: digits value - min + 2,
// mixed radix max - min + 3, the first dimension most significant.
std::uint64_t _combination_index(const std::vector<std::pair<std::int64_t, std::int64_t>> &bounds,
                                 const std::vector<std::int64_t> &values);

} // namespace Vantrel::Genesis
