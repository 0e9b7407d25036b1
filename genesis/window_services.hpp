// What plov windows take from the layers that summarise and compute: the base table a summary or
// cross computation hands over, and the operations the window calls on its inputs. A window
// receives these operations as one `WindowServices` object when it is constructed and hands the
// same object to its aux tables. Filters, calc columns and always-sum totals are the genesis
// operations unless a caller puts others in their place; summarising and crossing are supplied by
// the caller.
#pragma once

#include "expression_semantics/annotated/column_definition.hpp"
#include "expression_semantics/env.hpp"
#include "expressions/expression.hpp"
#include "genesis/genesis_input.hpp"
#include "genesis/table_ops.hpp"
#include "table/raw_column.hpp"
#include "table/raw_table.hpp"
#include "table/working_set.hpp"

#include "common/name.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Vantrel::Genesis {

using ExpressionSemantics::Evaluator::ColumnDefinition;

// The group boundaries that tie every row of a summary result to the input rows summarised into
// it. A window keeps them (shared, never changed) and asks them to map its current rows back.
class SummaryBreaks {
public:
    virtual ~SummaryBreaks() = default;
    // For every input, the input rows behind the selected result rows (null: all result rows).
    virtual std::vector<Table::WorkingSetContainer>
    join_rows(const std::vector<const Table::WorkingSetContainer *> &row_indirections,
              const Table::WorkingSet *selection, const Vantrel::Env &env) const = 0;
    // For every input, the input rows behind the selected result rows in the listed cross tuples
    // only; with every tuple listed the same as join_rows.
    virtual std::vector<Table::WorkingSetContainer>
    cross_rows(const std::vector<Table::WorkingSetContainer> &row_indirections, std::uint32_t cross_tuple_count,
               const std::vector<std::uint32_t> &cross_tuple_ids, const Table::WorkingSet *selection,
               const Vantrel::Env &env) const = 0;
};

// What a summary or cross computation hands to a window: its columns, the input rows behind all
// its rows (one container per input) and, when breaks were asked for, the breaks.
struct WindowBaseTable {
    std::vector<Table::RawColumn> dimension_columns;
    std::vector<Table::RawColumn> summary_columns;
    // One one-row column per summary; filled when totals were asked for.
    std::vector<Table::RawColumn> totals_columns;
    // Each with the property "_Cross Tuple ID".
    std::vector<Table::RawColumn> cross_columns;
    std::vector<Table::WorkingSetContainer> row_indirections;
    std::shared_ptr<const SummaryBreaks> breaks;
    std::uint32_t cross_tuple_count = 0;
};

struct WindowServices {
    // Summarises (and crosses) the inputs: inputs, dimensions, summaries, cross dimensions, cross
    // summaries, then the flags breaks_requested, for_aux_table, want_totals and cross_flag.
    std::function<WindowBaseTable(std::vector<GenesisInputWithWorkingSetMaterializers> inputs,
                                  const std::vector<ColumnDefinition> &dimensions,
                                  const std::vector<ColumnDefinition> &summaries,
                                  const std::vector<ColumnDefinition> &cross_dimensions,
                                  const std::vector<ColumnDefinition> &cross_summaries, bool breaks_requested,
                                  bool for_aux_table, bool want_totals, bool cross_flag,
                                  ExpressionSemantics::Env &env)>
        cross;
    // The printed form of a base table for the DEBUG log (may be empty: nothing is logged).
    std::function<std::string(WindowBaseTable &table, ExpressionSemantics::Env &env)> print;
    // The one dimension of the input over the rows where the filter holds.
    std::function<WindowBaseTable(const GenesisInput &input, const Name &dimension,
                                  const Expressions::Expression &filter, ExpressionSemantics::Env &env)>
        summarize_single_dimension_with_filter;
    // Narrows `rows` (rows of the input's table) to those for which the expression holds: the
    // genesis filter.
    std::function<void(const GenesisInput &input, Table::WorkingSetContainer &rows, Expressions::Expression expression,
                       ExpressionSemantics::Env &env)>
        filter = [](const GenesisInput &input, Table::WorkingSetContainer &rows, Expressions::Expression expression,
                    ExpressionSemantics::Env &env) { Genesis::filter(input, rows, std::move(expression), env); };
    // One new column per definition, computed for the selected rows of the input's table, with a
    // cell for every row of that table: the genesis add_columns.
    std::function<std::vector<Table::RawColumn>(const GenesisInput &input, const Table::WorkingSetContainer &rows,
                                                const std::vector<ColumnDefinition> &definitions,
                                                ExpressionSemantics::Env &env)>
        add_columns = [](const GenesisInput &input, const Table::WorkingSetContainer &rows,
                         const std::vector<ColumnDefinition> &definitions, ExpressionSemantics::Env &env) {
            return Genesis::add_columns(input, rows, definitions, env);
        };
    // Writes into row `output_row` of the output column the total of the body column over the body
    // rows (null: all rows) and of every further column over all its rows: the genesis always-sum
    // total.
    std::function<void(const Table::RawColumn &body, const Table::WorkingSet *body_rows,
                       const std::vector<const Table::RawColumn *> &further, Table::RawColumn &output,
                       std::uint32_t output_row)>
        always_sum_total = always_sum_total_helper;
};

} // namespace Vantrel::Genesis
