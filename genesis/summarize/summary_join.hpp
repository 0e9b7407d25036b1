// Summaries over several inputs: every input is summarised by itself over the dimensions it
// carries, the per-input tables are joined by a full outer join on the dimension columns, the
// summaries that mix inputs are computed on the joined rows, and the summary columns come back in
// the order asked for. With one input the join is a plain summarise.
//
// JoinBreaks link every joined row back to the groups of every input; apply_join_breaks turns a
// selection of joined rows back into rows of every input.
#pragma once

#include "genesis/summarize/summarize.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Vantrel::Genesis {

// The absence of a row in every row map and cell index list of joins and crosstabs.
inline constexpr std::uint32_t NO_ROW = 0xFFFFFFFFu;

struct JoinBreaks {
    // Several inputs; "Assertion failed: input_breaks.size() > 1" otherwise.
    JoinBreaks(std::vector<Table::WorkingSetBreaks> input_breaks, std::vector<std::uint32_t> row_map);
    // One input: no row map.
    explicit JoinBreaks(Table::WorkingSetBreaks breaks);
    JoinBreaks(JoinBreaks &&) noexcept = default;
    JoinBreaks &operator=(JoinBreaks &&) noexcept = default;

    // Per input: the boundaries of its groups in its row indirection.
    std::vector<Table::WorkingSetBreaks> input_breaks;
    // Row-major, entry r x n + i: the group of input i behind joined row r, or NO_ROW.
    std::optional<std::vector<std::uint32_t>> row_map;
};

struct JoinResult {
    JoinResult() = default;
    // A single-input result: its row indirection the only one, its breaks single-input breaks.
    explicit JoinResult(SummarizeResult result);
    JoinResult(JoinResult &&) noexcept = default;
    JoinResult &operator=(JoinResult &&) noexcept = default;

    std::uint32_t row_count = 0;
    std::vector<Table::RawColumn> dimension_columns;
    // In the order of the requested summaries.
    std::vector<Table::RawColumn> summary_columns;
    // Only from a single-input summarise with totals.
    std::vector<Table::RawColumn> total_columns;
    // Per input: the rows that took part, in the order of that input's groups.
    std::vector<Table::WorkingSetContainer> row_indirections;
    std::optional<JoinBreaks> breaks;
};

// The inputs summarised by the dimensions and joined. "Dimension "X" not found in any input",
// "The columns required for the expression dimension "X" were not found in any input".
JoinResult join(std::vector<GenesisInputWithWorkingSetMaterializers> inputs,
                const std::vector<ColumnDefinition> &dimensions, const std::vector<ColumnDefinition> &summaries,
                bool breaks_requested, bool for_aux_table, bool want_totals, bool allow_double_dimensions,
                ExpressionSemantics::Env &env);

// The worker: with input breaks (one per input, groups of the input's current rows), the join
// merges neighbouring groups that agree on the dimensions instead of regrouping the rows.
JoinResult _join(std::vector<GenesisInputWithWorkingSetMaterializers> inputs,
                 const std::vector<Table::WorkingSetBreaks> *input_breaks, std::vector<ColumnDefinition> dimensions,
                 std::vector<ColumnDefinition> summaries, bool breaks_requested, bool for_aux_table, bool want_totals,
                 bool allow_double_dimensions, ExpressionSemantics::Env &env);

// The input rows behind the selected joined rows (null: all rows), one container per input; with
// only_input, only that input's container is filled.
std::vector<Table::WorkingSetContainer>
apply_join_breaks(const std::vector<const Table::WorkingSetContainer *> &row_indirections, const JoinBreaks &breaks,
                  const Table::WorkingSet *selection, std::optional<std::size_t> only_input, const Vantrel::Env &env);

// One input: the rows of the selected groups, in selection order.
Table::WorkingSetContainer apply_summary_breaks(const Table::WorkingSetContainer &row_indirection,
                                                const Table::WorkingSetBreaks &breaks,
                                                const Table::WorkingSet *selection);

// The printed table of a join result's dimension and summary columns (all rows, tab separated).
std::string join_table_text(JoinResult &result, ExpressionSemantics::Env &env);

} // namespace Vantrel::Genesis
