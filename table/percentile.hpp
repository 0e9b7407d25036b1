// Order statistics of one column over a list of rows: the percentile, the weighted percentile and
// the mode (a row holding the most frequent value). The expression interpreter and compiled
// expressions call them for `percentile`, `weighted_percentile` and `mode`.
//
// Cells are read through a raw pointer and their ColumnType; a row list is an array of row
// numbers into the cells (null: rows 0 .. count - 1). Cells holding the null code of a type
// that may hold it are left out, as the interpreter leaves null values out of what it collects;
// a cell holding the unknown code of a type that may hold it (and any NaN) makes the result
// unknown: NaN for the percentiles, the row of that cell for the mode.
#pragma once

#include "table/column_type.hpp"
#include "table/working_set.hpp"

#include "common/env.hpp"

#include <cstdint>

namespace Vantrel::Table {

// The row number that stands for "no row".
inline constexpr std::uint32_t NO_ROW = 0xFFFFFFFFu;

// The percentile (0 to 100) of the values, interpolating linearly between the order statistics
// at ranks floor(h) and floor(h) + 1 with h = (n - 1) x percent / 100 + 1 (ranks from 1, n the
// number of values). No values: minus infinity; a percentage outside [0, 100]: NaN. Unsigned 1-
// and 2-byte cells are counted in histograms, other cells selected (the row array may be
// reordered: callers pass one they own); fixed100 results are divided by 100. Unsigned 8-byte
// cells raise InternalError "Unreachable".
double percentile(const void *values, std::uint32_t *rows, std::uint32_t count, const ColumnType &type, double percent,
                  const Env &env);

// The counting implementation, T = std::uint8_t or std::uint16_t: one histogram of all cell
// values per parallel part, summed, then walked.
template <class T>
double counting_percentile(const std::uint32_t *rows, const T *values, std::uint32_t count, double percent,
                           bool nullable, bool unknowable, const Env &env);

// The selecting implementation for the cell types double, int8, int16, int32, int64, uint8,
// uint16 and uint32. Below 1,000,000 rows it selects in the row array (which it reorders; rows
// must not be null there); from there on by parallel radix selection over the cells.
template <class T>
double sort_percentile(const T *values, std::uint32_t *rows, std::uint32_t count, double percent, bool nullable,
                       bool unknowable, const Env &env);

// The value at which the running sum of weights, over the rows ordered by value, passes
// percent / 100 of the total weight. A running sum within 1e-5 of that target is an exact hit:
// the mean of that row's value and the next one's (the value itself on the last row). Integer
// cells are read as integers (fixed100 values as hundredths, the result divided by 100 again);
// rows whose value or weight is null are left out. No rows: minus infinity.
double weighted_percentile(const void *values, const ColumnType &value_type, const void *weights,
                           const ColumnType &weight_type, const std::uint32_t *rows, std::uint32_t count,
                           double percent);

// A row holding the most frequent value: the first row (in row-list order) of the longest run
// of equal values, the first such run in ascending value order when several are longest. NO_ROW
// when there is no row or every value occurs once. column_rows is the number of cells; a null
// row list selects all of them.
std::uint32_t mode_row(const void *values, const ColumnType &type, std::uint32_t column_rows,
                       const std::uint32_t *rows, std::uint32_t count, const Env &env);

} // namespace Vantrel::Table
