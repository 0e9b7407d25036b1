// The shape of a crosstab: how its columns and cells are numbered, the bound on its width, the
// check of its cross summaries, the merge pass that finds the multi-table row behind every cell,
// and the multi-table rows behind a selection of cells.
//
// A crosstab has one row per combination of the non-cross dimensions and, for every cross tuple
// (a combination of cross dimension values that occurs in the data), one column per cross
// summary. Cross columns are tuple-major: the column of tuple t and cross summary m is
// t x S + m. Cells are row-major: the cell of row r and tuple t is r x T + t.
#pragma once

#include "common/vantrel_error.hpp"
#include "expression_semantics/annotated/column_definition.hpp"
#include "expressions/expression.hpp"
#include "table/working_set.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace Vantrel::Genesis {

// The multi-table row of an empty cell.
inline constexpr std::uint32_t NO_CROSS_ROW = 0xFFFFFFFFu;

// VantrelError "The 'row_number' function cannot be used in a cross summary" at the first call of
// row_number in the expression (a column or calc merely named so is no call).
void check_cross_summary(const Expressions::Expression &expression);
// The check for every cross summary with an expression, in order.
void check_cross_summaries(const std::vector<ExpressionSemantics::Evaluator::ColumnDefinition> &cross_summaries);

struct CrossTableShape {
    std::uint32_t noncross_dimension_count = 0; // N
    std::uint32_t noncross_summary_count = 0;   // M
    std::uint32_t cross_summary_count = 0;      // S
    std::uint32_t cross_tuple_count = 0;        // T

    // The crosstab's columns, N + M + T x S, counted without wrapping.
    std::uint64_t column_count() const;
    // The most tuples a crosstab of N, M and S may have: (2^32 - 1 - N - M) / S; every tuple count
    // without cross summaries, none when N + M alone exceed the bound.
    static std::uint64_t max_tuple_count(std::uint32_t noncross_dimension_count, std::uint32_t noncross_summary_count,
                                         std::uint32_t cross_summary_count);
    // VantrelError "Too many columns in cross table (T unique combinations of cross dimension
    // values, S cross summaries, N non-cross dimensions, M non-cross summaries)" when the crosstab
    // would have more than 4294967295 columns.
    void check_column_limit() const;

    std::uint32_t cross_column_index(std::uint32_t tuple, std::uint32_t summary) const {
        return tuple * cross_summary_count + summary;
    }
    std::size_t cell_index(std::uint32_t row, std::uint32_t tuple) const {
        return static_cast<std::size_t>(row) * cross_tuple_count + tuple;
    }
};

// The merge pass that fills a crosstab. The multi table's rows are ordered by the non-cross
// dimensions and, within one non-cross group, by cross tuple; group r (rows group_begins[r] to
// group_begins[r + 1] - 1 of the row order) makes crosstab row r. For every crosstab row and every
// tuple in order, calls cell(row, tuple, multi-table row) with the row whose cross values are the
// tuple's, or NO_CROSS_ROW when the group has none. same_tuple(multi-table row, tuple) compares
// a row's cross values with the tuple's. A row that matches no tuple at or after the cursor is
// the assertion failure "next_tuple_id < cross_tuple_count". group_begins holds one entry more
// than there are crosstab rows.
template <typename SameTuple, typename Cell>
void walk_cross_cells(const std::vector<std::uint32_t> &group_begins, std::uint32_t cross_tuple_count,
                      SameTuple &&same_tuple, Cell &&cell) {
    VANTREL_ASSERT(!group_begins.empty());
    const std::size_t row_count = group_begins.size() - 1;
    for (std::size_t r = 0; r < row_count; ++r) {
        const auto row = static_cast<std::uint32_t>(r);
        std::uint32_t next_tuple_id = 0;
        for (std::uint32_t multi_row = group_begins[r]; multi_row < group_begins[r + 1];) {
            VANTREL_ASSERT(next_tuple_id < cross_tuple_count);
            if (same_tuple(multi_row, next_tuple_id)) {
                cell(row, next_tuple_id, multi_row);
                ++multi_row;
            } else {
                cell(row, next_tuple_id, NO_CROSS_ROW);
            }
            ++next_tuple_id;
        }
        for (; next_tuple_id < cross_tuple_count; ++next_tuple_id) cell(row, next_tuple_id, NO_CROSS_ROW);
    }
}

// The row-major cell indexes of a crosstab (what walk_cross_cells finds), reserved in one
// allocation. The assertion "noncross.row_count < std::numeric_limits<size_t>::max() /
// cross_tuple_count" guards the size.
template <typename SameTuple>
std::vector<std::uint32_t> cross_cell_rows(const std::vector<std::uint32_t> &group_begins,
                                           std::uint32_t cross_tuple_count, SameTuple &&same_tuple) {
    std::vector<std::uint32_t> cells;
    if (cross_tuple_count == 0) return cells;
    // The crosstab's rows are the non-cross table's; the bound is checked under that name.
    struct {
        std::size_t row_count;
    } noncross{group_begins.empty() ? 0 : group_begins.size() - 1};
    VANTREL_ASSERT(noncross.row_count < std::numeric_limits<size_t>::max() / cross_tuple_count);
    cells.reserve(noncross.row_count * cross_tuple_count);
    walk_cross_cells(group_begins, cross_tuple_count, same_tuple,
                     [&cells](std::uint32_t, std::uint32_t, std::uint32_t multi_row) { cells.push_back(multi_row); });
    return cells;
}

// The multi-table rows behind the selected cells, for a selection of some of the tuples: for
// every selected crosstab row in selection order (null: every row in order), every selected tuple
// in the given order, the row of that cell unless the cell is empty. The assertions
// "!cross_tuple_ids.empty()" and "cross_tuple_ids.size() < cross_tuple_count" hold the selection
// to some, not all, tuples; the cell list must fit 32 bits, and every selected row and tuple must
// lie inside it.
Table::WorkingSet selected_cross_rows(const std::vector<std::uint32_t> &cell_break_indexes,
                                      std::uint32_t cross_tuple_count,
                                      const std::vector<std::uint32_t> &cross_tuple_ids,
                                      const Table::WorkingSet *row_selection);

} // namespace Vantrel::Genesis
