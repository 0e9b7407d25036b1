// Crosstabs: some dimensions of a summary window spread across the columns. The result has one row
// per combination of the other (non-cross) dimensions and, for every combination of cross
// dimension values that occurs in the data (a cross tuple), one column per cross summary,
// tuple-major. Two joins compute it: a multi table over the non-cross and the cross dimensions
// with the cross summaries, and a non-cross table over the non-cross dimensions with the ordinary
// summaries that merges the multi table's groups instead of regrouping the inputs.
#pragma once

#include "genesis/cross_table_shape.hpp"
#include "genesis/summarize/summary_join.hpp"

#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Genesis {

struct CrossBreaks {
    // The non-cross table's rows back to the inputs' groups.
    JoinBreaks noncross_breaks;
    // The multi table's rows back to the inputs' groups.
    std::optional<JoinBreaks> cross_breaks;
    // Row-major, entry row x cross_tuple_count + tuple: the multi-table row behind that cell, or NO_ROW.
    std::optional<std::vector<std::uint32_t>> cell_break_indexes;
};

struct CrossResult {
    CrossResult() = default;
    // Nothing crossed: the join's table, no cross columns, zero counts.
    explicit CrossResult(JoinResult join);

    std::uint32_t row_count = 0;
    std::vector<Table::RawColumn> dimension_columns;
    std::vector<Table::RawColumn> summary_columns;
    std::vector<Table::RawColumn> total_columns;
    // Tuple-major: the column of tuple t and cross summary m is t x cross_summary_count + m. Each
    // is unnamed, nullable, with "Cross Summary Name" (and "Cross Summary Label"), "_Cross Tuple ID"
    // and the (dimension name, value text) pairs of its tuple as ordered properties.
    std::vector<Table::RawColumn> cross_columns;
    std::vector<Table::WorkingSetContainer> row_indirections;
    std::optional<CrossBreaks> breaks;
    std::uint32_t cross_dimension_count = 0;
    std::uint32_t cross_tuple_count = 0;
    std::uint32_t cross_summary_count = 0;
};

// "The 'row_number' function cannot be used in a cross summary" (before any join); "Too many
// columns in cross table (...)" when the crosstab would be wider than 4294967295 columns.
CrossResult cross(std::vector<GenesisInputWithWorkingSetMaterializers> inputs,
                  const std::vector<ColumnDefinition> &noncross_dimensions,
                  const std::vector<ColumnDefinition> &noncross_summaries,
                  const std::vector<ColumnDefinition> &cross_dimensions,
                  const std::vector<ColumnDefinition> &cross_summaries, bool breaks_requested, bool for_aux_table,
                  bool want_totals, bool allow_double_dimensions, ExpressionSemantics::Env &env);

// The input rows behind the selected cells: the selected crosstab rows (null: all rows) in the
// selected tuples. All tuples: the non-cross breaks; some: the multi-table rows of the non-empty
// cells through the multi table's breaks.
std::vector<Table::WorkingSetContainer> apply_cross_breaks(const std::vector<Table::WorkingSetContainer> &row_indirections,
                                                           std::uint32_t cross_tuple_count,
                                                           const std::vector<std::uint32_t> &cross_tuple_ids,
                                                           const CrossBreaks &breaks, const Table::WorkingSet *row_selection,
                                                           const Vantrel::Env &env);

// The dimension, summary and cross columns printed as one table (all rows, tab separated); the
// result is unchanged.
std::string print_cross_result(CrossResult &result, ExpressionSemantics::Env &env);

} // namespace Vantrel::Genesis
