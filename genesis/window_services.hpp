// What plov windows take from the layers that summarise, filter and compute: the inputs a window
// is built from, the base table a summary or cross computation hands over, and the operations the
// window calls on them. A window receives these operations as one `WindowServices` object when it
// is constructed and hands the same object to its aux tables, so the window code does not depend
// on how summarising, filtering and calc columns are carried out.
#pragma once

#include "expression_semantics/annotated/column_definition.hpp"
#include "expression_semantics/env.hpp"
#include "expressions/expression.hpp"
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

// One input of a window: the table whose rows it summarises or shows. Copies share the table.
class WindowInput {
public:
    // "Assertion failed: table != nullptr" without a table.
    explicit WindowInput(std::shared_ptr<const Table::RawTable> table);

    const Table::RawTable &table() const { return *_table; }
    const std::shared_ptr<const Table::RawTable> &shared_table() const { return _table; }

private:
    std::shared_ptr<const Table::RawTable> _table;
};

// An input paired with the functions that give, on demand, the input rows behind the parent
// window (parent) and the input rows to summarise now (current).
struct WindowInputWithMaterializers {
    using Materializer = std::function<Table::WorkingSetContainer()>;

    WindowInputWithMaterializers(WindowInput input_, Materializer parent_, Materializer current_)
        : input(std::move(input_)), parent_materializer(std::move(parent_)),
          current_materializer(std::move(current_)) {}

    WindowInput input;
    Materializer parent_materializer;
    Materializer current_materializer;
};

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
    std::function<WindowBaseTable(std::vector<WindowInputWithMaterializers> inputs,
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
    std::function<WindowBaseTable(const WindowInput &input, const Name &dimension,
                                  const Expressions::Expression &filter, ExpressionSemantics::Env &env)>
        summarize_single_dimension_with_filter;
    // Narrows `rows` (rows of the input's table) to those for which the expression holds.
    std::function<void(const WindowInput &input, Table::WorkingSetContainer &rows, Expressions::Expression expression,
                       ExpressionSemantics::Env &env)>
        filter;
    // One new column per definition, computed for the selected rows of the input's table, with a
    // cell for every row of that table.
    std::function<std::vector<Table::RawColumn>(const WindowInput &input, const Table::WorkingSetContainer &rows,
                                                const std::vector<ColumnDefinition> &definitions,
                                                ExpressionSemantics::Env &env)>
        add_columns;
    // Writes into row `output_row` of the output column the total of the body column over the body
    // rows (null: all rows) and of every further column over all its rows.
    std::function<void(const Table::RawColumn &body, const Table::WorkingSet *body_rows,
                       const std::vector<const Table::RawColumn *> &further, Table::RawColumn &output,
                       std::uint32_t output_row)>
        always_sum_total;
};

} // namespace Vantrel::Genesis
