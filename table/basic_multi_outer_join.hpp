// The basic multi-way outer join: any number of small column sets (key columns and summary
// columns of one row count each) joined left-deep into one full outer join over the key columns
// that share a name, then sorted by all key columns. The summarising layer puts the summaries of
// several inputs side by side this way; the data-flow graph's multi-arrange step does the same.
#pragma once

#include "table/percentile.hpp"
#include "table/raw_column.hpp"
#include "table/working_set.hpp"

#include "common/env.hpp"
#include "common/name.hpp"

#include <cstdint>
#include <vector>

namespace Vantrel::Table {

// One join input or result: key columns (found by name) and summary columns (carried along).
class TableForBasicMultiOuterJoin {
public:
    // The row count is the first key column's, else the first summary column's, else the given
    // one (then 0 or 1: "Assertion failed: row_count == 0 || row_count == 1"); every column must
    // have it ("Assertion failed: col.row_count() == row_count").
    TableForBasicMultiOuterJoin(std::vector<RawColumn> key_columns, std::vector<RawColumn> summary_columns,
                                std::uint32_t row_count);

    std::uint32_t row_count = 0;
    std::vector<RawColumn> key_columns;
    std::vector<RawColumn> summary_columns;
};

// Joins the inputs (consumed) left-deep: each step a sort-merge full outer join on the keys both
// sides have (none: the cross product), keys of one name aligned to one type first (failures
// collected into one VantrelError, "Error joining column "K": <text>; ..."). Key columns come in
// key_names order, then the summary columns of every input in input order; the result is sorted
// by its key columns. With a row map, entry r x T + t is the row of input t that joined row r came
// from, or NO_ROW. No inputs: no columns and one row (the row map untouched). VantrelError "The
// joined table would have N rows, which is more than the maximum of 4,294,967,293 rows".
TableForBasicMultiOuterJoin basic_multi_outer_join(const std::vector<Name> &key_names,
                                                   std::vector<TableForBasicMultiOuterJoin> &&inputs, Env &env,
                                                   std::vector<std::uint32_t> *row_map);

} // namespace Vantrel::Table
