// The output column of a dimension: one value per group of arranged rows, read from each group's
// first row, optionally rolled up from dates to the periods of a calendar; and the column of a
// string dimension whose groups are exactly the strings of its string table.
#pragma once

#include "common/logger.hpp"
#include "table/column_properties.hpp"
#include "table/column_type.hpp"
#include "table/raw_column.hpp"
#include "table/working_set.hpp"

#include <optional>

namespace Vantrel::Genesis {

// One cell per group of the breaks, in group order: the cell of the group's first row (through
// the working set when given), copied unchanged. A desired type of another interpretation asks for
// a date-to-period roll-up ("Assertion failed: input_column.type().is_date()",
// "...desired_type->is_period()", "...desired_type->period_calendar()"): null and unknown dates
// become the period codes, a date a custom calendar cannot place becomes the unknown period and
// every date of its group is logged as an error. A single group without rows is null; an empty
// working set with two or more groups fails "Assertion failed: row_count == 0". The result's
// "_min_value" and "_max_value" are recorded afresh.
Table::RawColumn make_and_populate_dimension_column(const Table::RawColumn &input_column,
                                                    const std::optional<Table::ColumnType> &desired_type,
                                                    const Table::WorkingSet *working_set,
                                                    const Table::WorkingSetBreaks &breaks,
                                                    Table::ColumnProperties properties, Logger &logger);

// 0, 1, 2, ... into every cell, after one null cell when with_null. "Assertion failed:
// (int64_t)col.row_count() <= (int64_t)std::numeric_limits<Type>::max()" when the cell type cannot
// count that far; InternalError "column type" for unsigned 8-byte cells.
void _fill_identity_column(Table::RawColumn &column, bool with_null);

} // namespace Vantrel::Genesis
