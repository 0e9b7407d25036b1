// Expand: a row per value of the range that a start and an end column give each row.
#pragma once

#include "table/raw_column.hpp"
#include "table/raw_table.hpp"
#include "table/table_base.hpp"
#include "table/working_set.hpp"

#include "common/env.hpp"
#include "common/name.hpp"
#include "common/vantrel_error.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace Vantrel::Table {

// For each selected row whose start and end cells are values with start <= end, one row per value
// start .. end (a period start column skips values whose period begins on the same day as the
// next one): the output column holds the value, the carried columns' copies repeat the row's
// cells. Other rows disappear. VantrelErrors (with the origin): "Cannot derive a consistent type
// for the output column."; "`expand` does not work for datetime columns."; "The start and end
// columns must have the same universe of strings."; "This `expand` would add N rows. This is above
// the safety limit of one billion rows.".
std::pair<RawColumn, std::vector<RawColumn>> expand(const Origin &origin, const RawColumn &start, const RawColumn &end,
                                                    Name output_name, std::vector<const RawColumn *> carried,
                                                    const WorkingSetContainer &wsc);

// The most rows one expand may add.
inline constexpr std::int64_t EXPAND_ROW_LIMIT = 1'000'000'000;

} // namespace Vantrel::Table
