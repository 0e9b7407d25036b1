// How mode_row groups its rows: the rows of a container arranged ascending by the cells of one
// column, rows of equal cells kept in the container's order, and the boundaries of the runs of
// equal cells.
//
// This is the arranger's job (one ascending key column without a date roll-up); the function
// stands between mode_row and the arranger so that either arrangement can serve. The present body
// sorts (cell, position) pairs of its own; the arranger, when it arranges equal keys in row
// order as it is required to, gives the same rows and boundaries.
#pragma once

#include "table/raw_column.hpp"
#include "table/working_set.hpp"

#include "common/env.hpp"

namespace Vantrel::Table {

// Arranges the container's rows (a row count becomes a working set) by the column's cells and
// returns the boundaries [0, run starts..., row count]. Double cells compare as numbers (minus
// zero equals zero); the cells must hold no NaN.
WorkingSetBreaks arrange_by_column_with_breaks(const RawColumn &column, WorkingSetContainer &rows, const Env &env);

} // namespace Vantrel::Table
