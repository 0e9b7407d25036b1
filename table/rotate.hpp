// Rotate: turning columns into rows. Every selected input row becomes one output row per rotate
// row, in which a new dimension column names the rotate row and value columns take the cells of
// the input columns that the rotate row names.
#pragma once

#include "table/raw_column.hpp"
#include "table/raw_table.hpp"
#include "table/table_base.hpp"
#include "table/working_set.hpp"

#include "common/env.hpp"
#include "common/name.hpp"
#include "common/vantrel_error.hpp"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace Vantrel::Table {

// One rotate row: the text of the new dimension column on its output rows, and per value column
// the input column whose cells it takes.
struct RotateRow {
    std::string dimension_value;
    std::vector<std::uint32_t> value_columns;
};

// One rotate row per input column of first_column .. last_column (inclusive), named like the
// column, with that column as its single value column.
struct RotateAutoRows {
    std::uint32_t first_column = 0;
    std::uint32_t last_column = 0;
};

struct RotateTask {
    Name dimension_column_name;
    std::vector<Name> value_column_names;
    // The dimension values sort in the order of their first appearance instead of the locale's.
    bool use_script_order = true;
    std::vector<std::variant<RotateRow, RotateAutoRows>> row_specs;
};

// For every selected input row (in selection order) one output row per rotate row: output row
// s x R + k is selected row s with rotate row k. The columns no rotate row uses are kept and
// repeated; then comes the dimension column, then the value columns (the widest type of their
// sources, narrowed afterwards to what their cells hold). VantrelErrors (with the origin): "The
// column "X" does not have a compatible type for the rotate."; "String tables in rotate disagree
// about string ordering"; "The rotated table would have N rows, which is more than the maximum of
// 4,294,967,293 rows".
RawTable rotate(const Origin &origin, const RotateTask &task, const TableBase &input, Env &env,
                const WorkingSetContainer &wsc);

} // namespace Vantrel::Table
