// The interpreter's entry points: the row filter, the calc column filler, the column type of an
// expression, and interpreted summaries per group.
//
// Each builds the annotated graph of its expressions afresh (typing, side-table requests,
// folding), asks its caller's side-table function for the side tables of the requests, and
// evaluates the graph: rows in batches on oneTBB up to the environment's thread limit, with the
// results of one thread (graphs with previous-row slots or previous output cells run row by row,
// in order).
#pragma once

#include "expression_semantics/annotated/annotated_expression_graph.hpp"
#include "expression_semantics/annotated/evaluation.hpp"
#include "expression_semantics/annotated/group_fold.hpp"
#include "expression_semantics/annotated/interpreter_context.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Table {
class RawColumn;
class RawTable;
class WorkingSet;
class WorkingSetContainer;
class TableInfoForCalcCompiler;
} // namespace Vantrel::Table

namespace Vantrel::ExpressionSemantics::Evaluator {

// Builds one table per request, in order (called exactly once per evaluation, also with no
// requests).
using SideTableMaker =
    std::function<std::vector<Table::RawTable>(const std::vector<SideTableSpecification> &requests)>;

// The rows (the listed ones in order, or all rows) for which the boolean expression is true,
// into `out` in candidate order; null and error values drop the row. Three shapes are answered
// from the column data without building a graph: is_in(value("c"), literals ...) over a column
// with "_min_value" and "_max_value"; and() of two-argument is_in tests of string columns; and
// value("c") = a string literal over a string column. Anything else (or a shape those cannot
// answer) goes the general way. "Filter expressions must be boolean.  This expression's type is
// <type>".
void filter(Env &env, Simplifier *simplifier, const Table::RawTable &table, const Expressions::Expression &e,
            const SideTableMaker &make_side_tables, const Table::WorkingSet *rows, Table::WorkingSet &out);
// The general way alone: the graph evaluated for every candidate row.
void filter_general_path(Env &env, Simplifier *simplifier, const Table::RawTable &table,
                         const Expressions::Expression &e, const SideTableMaker &make_side_tables,
                         const Table::WorkingSet *rows, Table::WorkingSet &out);

// The cells of a calc column: make_column receives the calc's type and returns the output column;
// store receives every row (the listed rows, or all rows of the column) with its value, in row
// order, one call at a time. "This expression is a raw, top-level summary. It would fill the column
// with the single result of it, over and over. If you really want this you must wrap it with
// `top()`." for a summary of rows as the whole calc.
void fill_calc_column(const ColumnDefinition &definition, const Table::RawTable &table, const Table::WorkingSet *rows,
                      const SideTableMaker &make_side_tables, Env &env, Simplifier *simplifier,
                      const std::function<Table::RawColumn &(const Table::ColumnType &)> &make_column,
                      const std::function<void(unsigned row, const Value &value)> &store,
                      const std::function<std::string(unsigned)> &string_lookup);
// The same with the values in typed batches (the encoding of the calc's interpretation, value.hpp):
// the sink receives positions [first, first + count) of the rows; batches arrive from several
// tasks at once and in any order. When the output column's cells are the encoding of the calc's
// type and there is no working set, the values are written into the column's cells directly.
void fill_calc_column(const ColumnDefinition &definition, const Table::RawTable &table, const Table::WorkingSet *rows,
                      const SideTableMaker &make_side_tables, Env &env, Simplifier *simplifier,
                      const std::function<Table::RawColumn &(const Table::ColumnType &)> &make_column,
                      const BatchSink &sink, const std::function<std::string(unsigned)> &string_lookup);

// The type the expression has over the described table (none: a table without columns), without
// evaluating anything; the callback types columns the description lacks (may be empty).
Table::ColumnType compute_column_type(Env &env, const Table::TableInfoForCalcCompiler *table_info,
                                      std::function<std::optional<Table::ColumnType>(const Name &)> callback, Name name,
                                      const Expressions::Expression &e);
// compute_column_type as a function (the name "_" when none is given); the environment and the
// description must outlive it.
std::function<Table::ColumnType(const Name *, const Expressions::Expression &)>
make_column_type_function(Env *env, const Table::TableInfoForCalcCompiler *table_info,
                          std::function<std::optional<Table::ColumnType>(const Name &)> callback);

struct InterpretedSummerData;

// Summary expressions computed once per group of rows. Construct, prepare once, then ask group by
// group (summarize_group) or for every group in one pass (summarize_groups). Copies share one
// state and serve one thread at a time.
class InterpretedSummer {
public:
    // "Expression is not a summary or constant" for a root that stays per row.
    InterpretedSummer(const std::vector<Expressions::Expression> &summaries,
                      const Table::TableInfoForCalcCompiler *name_source, const Table::RawTable &table,
                      std::vector<unsigned> dimension_columns, Env &env, Simplifier *simplifier);

    // The side tables of the summaries' requests (the function is not called without any).
    void prepare_for_summing(const SideTableMaker &make_side_tables);
    // Group `group` spans positions breaks[group] .. breaks[group + 1] - 1 of the rows (all rows
    // when the container holds a count): one value per summary, in order.
    std::vector<Value> summarize_group(const Table::WorkingSetContainer &rows, const std::vector<unsigned> &breaks,
                                       unsigned group);
    // Every group at once, from the group number of each position of the rows: result[g] holds
    // group g's values. Summaries of plain columns (sum, min, max) fold all groups in one pass
    // over the rows; any other summary is computed group by group over the rows of each group.
    std::vector<std::vector<Value>> summarize_groups(const Table::WorkingSetContainer &rows, const GroupNumbers &groups,
                                                     std::uint32_t group_count);

    std::vector<Table::ColumnType> result_types;

private:
    std::shared_ptr<InterpretedSummerData> _data;
};

} // namespace Vantrel::ExpressionSemantics::Evaluator
