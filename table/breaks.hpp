// Breaks: the place of every row in its run of rows with equal keys.
#pragma once

#include "table/raw_column.hpp"
#include "table/raw_table.hpp"
#include "table/table_base.hpp"
#include "table/working_set.hpp"

#include "common/env.hpp"
#include "common/name.hpp"
#include "common/vantrel_error.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace Vantrel::Table {

// Over the selected rows in order, a row starts a group when one of the break columns differs from
// the previous row's (cells compared bytewise). The requested outputs, in this order: first and
// last (booleans), index (the 1-based place in the group) and level (how many leading break
// columns equal the previous row's; 0 on the first row), each with the first column's row count;
// rows outside the selection hold false and null.
std::vector<RawColumn> breaks(const std::vector<RawColumn> &break_columns, const WorkingSetContainer &wsc,
                              std::optional<Name> first, std::optional<Name> last, std::optional<Name> index,
                              std::optional<Name> level);

} // namespace Vantrel::Table
