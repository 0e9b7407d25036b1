// The operations on genesis inputs that the window, summarising, data-flow and build code share:
// filtering an input's rows by an expression, adding calc columns, always-sum totals and filters
// made from the cells of a result table.
//
// Filters and calcs run either in the interpreter or as compiled code. The code generator is not
// part of the engine yet: the compiled route is chosen as it will be, and its functions are, for
// now, the interpreter behind the calling convention that compiled code will have.
#pragma once

#include "common/env.hpp"
#include "common/parallelism.hpp"
#include "common/vantrel_error.hpp"
#include "expression_semantics/annotated/column_definition.hpp"
#include "expression_semantics/env.hpp"
#include "expressions/expression.hpp"
#include "genesis/genesis_input.hpp"
#include "table/raw_column.hpp"
#include "table/table_base.hpp"
#include "table/working_set.hpp"

#include <cstdint>
#include <functional>
#include <vector>

namespace Vantrel {

// A parallel fold over n positions: one accumulator per parallel part (value-initialised, then
// passed to init when it is set), the body called with (start, length, the part's accumulator)
// for each part of parallel_for_rows, and reduce called with all accumulators, in part order, on
// the calling thread once every part has finished.
template <class T>
void fold_reduce(std::uint32_t n, const Env &env, const std::function<void(T &)> &init,
                 const std::function<void(std::uint32_t start, std::uint32_t length, T &accumulator)> &body,
                 const std::function<void(std::vector<T> &accumulators)> &reduce) {
    VANTREL_ASSERT(reduce != nullptr);
    std::vector<T> accumulators(max_thread_count(env), T{});
    if (init)
        for (T &accumulator : accumulators) init(accumulator);
    parallel_for_rows(n, env, [&](std::uint64_t chunk, std::uint32_t start, std::uint32_t length) {
        body(start, length, accumulators[chunk]);
    });
    reduce(accumulators);
}

} // namespace Vantrel

namespace Vantrel::Genesis {

// ---- filters ----

enum class FilterRoute { INTERPRETER, COMPILED };

// Which route filter() takes for the expression (after its top() calls are resolved) over the
// selected rows: the interpreter when the environment asks for it, or when fewer than 5,000,000
// rows are selected and the expression is value(...) = "text" or is_in(value("column"), ...) over
// a column of the table with literal members (or _parse_as("text", "column") members of a string
// column); compiled code otherwise.
FilterRoute filter_route(const GenesisInput &input, const Table::WorkingSetContainer &rows,
                         const Expressions::Expression &expression, const Genesis::Env &env);

// A filter function over the positions of a row list, as compiled code provides it: it reads
// positions [start, start + count) of the input rows (the row numbers themselves when there is no
// list), writes the rows it keeps, in order, to the output from position `start` on, and returns
// how many it kept.
struct WorkingSetFilterFunction {
    std::function<std::uint32_t(const std::uint32_t *input, std::uint32_t *output, std::uint32_t start,
                                std::uint32_t count, std::uint32_t total)>
        entry;
    // The function may run on parts of the positions at once.
    bool can_parallelize = false;
};

// The rows the function keeps of the n input positions, in input order: in parallel parts when it
// allows that (the kept rows of each part then move down to close the gaps between parts), else
// in one call. The result's capacity is its size (at least 1).
Table::WorkingSet run_filter_function(const WorkingSetFilterFunction &function, const std::uint32_t *input,
                                      std::uint32_t n, const Env &env);

// Narrows `rows` (rows of the input's table) to the rows for which the boolean expression holds.
// A literal false leaves the row count 0, a literal true and an empty selection leave `rows` as
// they are; otherwise `rows` ends up holding an owned working set of the kept rows in the order of
// the selection, with the selection's ascending flag. top() calls see the input's whole top set.
void filter(const GenesisInput &input, Table::WorkingSetContainer &rows, Expressions::Expression expression,
            ExpressionSemantics::Env &env);

// ---- calc columns ----

// One new column per calc, in order, each with a cell for every row of the input's table (only the
// selected rows are computed, the others hold the null code, or zero bytes when the column's type
// is not nullable; a table without columns gets one more row than the largest selected
// row number, and 1 when nothing is selected). A calc that is value("column") of a column that is
// not a string column with a raw string table is a copy of that column, all of its rows. A calc
// with a sort-by expression gets its strings in the order of that expression's values.
std::vector<Table::RawColumn> add_columns(const GenesisInput &input, const Table::WorkingSetContainer &rows,
                                          const std::vector<ExpressionSemantics::Evaluator::ColumnDefinition> &calcs,
                                          ExpressionSemantics::Env &env);

// The value table through which a calc of one key column is evaluated once per value: the key's
// null code (when its type is nullable), every value from min to max, the key's error code (when
// its type may hold errors); the key's name, type, properties and string table. InternalError
// "Unreachable" for an unsigned 8-byte key.
Table::RawColumn value_range_column(const Table::RawColumn &key, std::int64_t min, std::int64_t max);

// ---- always-sum totals ----

// Writes into row `output_row` of the output column the sum of the body column over the body rows
// (null: all rows) and of every further column over all its rows. Null and error cells do not
// count; a total without any counted cell is null. A double body gives a double total (added in
// that order); any other body 64-bit integer arithmetic, stored at the output's width.
// "Assertion failed: &body_column != &output_column" when they are one column; a body row outside
// the body column fails the row check; an unsigned 8-byte output "Assertion failed: false".
void always_sum_total_helper(const Table::RawColumn &body_column, const Table::WorkingSet *body_rows,
                             const std::vector<const Table::RawColumn *> &further_columns,
                             Table::RawColumn &output_column, std::uint32_t output_row);

// ---- filters from cells ----

// A filter that is true for the input rows whose values in the named columns equal those of one
// of the table's rows (null: all rows), read through the table's own row numbering: one column
// (not a period) gives is_in(value("c"), distinct values); columns of which one is not a string
// give an or of the distinct row conditions (periods matched by their first and last days); only
// string columns (or none) give _multiselect(value("c1"), ..., every row's values). Distinct values
// and conditions keep the order of their first occurrence. InternalError "column type" for a
// boolean or datetime cell.
Expressions::Expression make_filter_for_columns(const Origin &origin, const Table::TableBase &table,
                                                const Table::WorkingSet *rows,
                                                const std::vector<std::uint32_t> &columns);

} // namespace Vantrel::Genesis
