// The exact number of distinct cell values among a list of rows of one column (the distinct-count
// summaries of the expression language). Cells are compared as unsigned integers of their
// width: equal bytes are one value (so 0.0 and -0.0 are two, and the null code counts as a value
// like any other).
#pragma once

#include "common/env.hpp"

#include <cstdint>

namespace Vantrel::Table {

// cells: 1-, 2-, 4- or 8-byte cells described by the type code; rows: count row numbers into
// them, reordered in place (never null: "Assertion failed: ws != nullptr"). The reserved values
// stand in the run-time callback's argument list and are not read; callers pass 0.
//
// Below 1,000,000 rows the count is taken by three-way partitioning of the row array (no
// allocation); from there on in parallel: 1- and 2-byte cells through bitmaps of all values,
// wider cells by a radix partition of their (bijectively mixed) bits followed by a count per
// partition. Either way the result is exact and does not depend on the thread count.
std::uint32_t count_unique_values(const void *cells, std::uint32_t *rows, std::uint32_t reserved, std::uint32_t count,
                                  std::uint16_t type_code, std::uint64_t reserved_a, std::uint64_t reserved_b,
                                  const Env &env);

// The partitioning count alone, for any count (the form below the parallel threshold).
std::uint32_t _count_unique_values_by_partitioning(const void *cells, std::uint32_t *rows, std::uint32_t count,
                                                   std::uint16_t type_code);

} // namespace Vantrel::Table
