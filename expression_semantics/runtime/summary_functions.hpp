// The run-time functions of the row summaries that compiled expressions call: the percentile,
// the weighted percentile and the mode of a column's cells over a list of rows (the order
// statistics of table/percentile.hpp, the types given by their 16-bit codes), and the HyperLogLog
// sketch of the approximate distinct count (table/hyperloglog.hpp). The interpreter's calls
// reach the same routines, so both give the same values.
#pragma once

#include "common/env.hpp"
#include "table/hyperloglog.hpp"

#include <cstdint>

namespace Vantrel::ExpressionSemantics {

// The percentile (0 to 100) of the cells of the type over the rows (null: rows 0 .. count - 1;
// an array the caller owns, which may be reordered); minus infinity without values, NaN for a
// percent outside 0 .. 100.
double percentile_of_cells(const void *values, std::uint32_t *rows, std::uint32_t count, std::int16_t type_code,
                           double percent, const Vantrel::Env *env);
// The weighted percentile of the values under the weights (two cell arrays of the rows).
double weighted_percentile_of_cells(const void *values, std::int16_t value_type_code, const void *weights,
                                    std::int16_t weight_type_code, const std::uint32_t *rows, std::uint32_t count,
                                    double percent, const Vantrel::Env *env);
// A row holding the most frequent value, or 4294967295 (no row); column_rows cells.
std::uint32_t mode_row_of_cells(const void *values, std::int16_t type_code, std::uint32_t column_rows,
                                const std::uint32_t *rows, std::uint32_t count, const Vantrel::Env *env);

// The sketch: zeroed registers of the precision (4 .. 18; another precision leaves it without
// registers, and adding to it does nothing); its bytes added through their hash; two sketches
// merged; its registers freed; its estimate.
void hyperloglog_init(std::int8_t precision, HyperLogLogSketch *sketch);
void hyperloglog_add_bytes(HyperLogLogSketch *sketch, const void *bytes, std::int64_t length);
void hyperloglog_combine(HyperLogLogSketch *destination, const HyperLogLogSketch *source);
void hyperloglog_destroy(HyperLogLogSketch *sketch);
double hyperloglog_size(const HyperLogLogSketch *sketch);

} // namespace Vantrel::ExpressionSemantics
