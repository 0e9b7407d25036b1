// Row equality over a list of columns, and the squashing of group breaks whose groups agree on them.
#pragma once

#include "table/raw_column.hpp"
#include "table/raw_table.hpp"
#include "table/table_base.hpp"
#include "table/working_set.hpp"

#include "common/env.hpp"
#include "common/name.hpp"
#include "common/vantrel_error.hpp"

#include <cstdint>
#include <functional>
#include <vector>

namespace Vantrel::Table {

// Whether two rows hold equal cells in every column (doubles as doubles: NaN equals nothing and
// 0.0 equals -0.0; other cells bytewise). No columns: always true.
std::function<bool(std::uint32_t, std::uint32_t)> row_equality(const std::vector<const RawColumn *> &columns);

// The breaks without those whose group's first row equals, in the columns, the first row of the
// group kept before it: adjacent groups that agree merge.
WorkingSetBreaks break_squash(const WorkingSetContainer &rows, const WorkingSetBreaks &breaks,
                              const std::vector<const RawColumn *> &columns);

} // namespace Vantrel::Table
