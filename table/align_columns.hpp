// Bringing same-named columns from several inputs (the parts of one column that will be
// concatenated, joined or laid side by side) to one cell type before they are combined: the
// common type narrowed to the range of values the columns hold, integer-coded cells re-encoded
// into it, and string columns moved onto one merged string table (or, when their tables are
// already identical, onto the narrowest index width among them).
#pragma once

#include "table/column_type.hpp"
#include "table/raw_column.hpp"
#include "table/working_set.hpp"

#include "common/env.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Table {

// One column of a set to align, changed in place, and the rows of its table that matter for the
// re-indexing of strings (null: every row).
struct ColumnToAlign {
    RawColumn *column = nullptr;
    const WorkingSet *working_set = nullptr;
};

// The type of the cells that hold the values of all the types: the first type when all codes are
// equal; else their accommodating type, made unsigned when lowest >= 0 (below 8 bytes, and not
// a date or period of 4 bytes or more), and narrowed (or widened) to the smallest width whose
// ordinary values hold lowest .. highest (signed: -126 .. 127, -32,766 .. 32,767,
// -2,147,483,646 .. 2,147,483,647; unsigned: up to 253, 65,532, 4,294,967,292), else left as it
// is. None when the types have no accommodating type. Without any ordinary value the caller
// passes lowest 2^63 - 1 and highest -2^63 + 2. The list must not be empty.
std::optional<ColumnType> accommodating_type_for_range(const std::vector<ColumnType> &types, std::int64_t lowest,
                                                       std::int64_t highest);

// Brings every column of the set (two or more; fewer are left alone) to one common type: the
// range is that of every value of every column (all rows, so that no re-encoded row loses its
// value), doubles keep their accommodating type, strings go onto one merged string table made
// for the locale (re-indexed as tasks under env when it is given). VantrelError "Column "A" does
// not have the same type in all inputs." (with the inputs whose interpretations differ from the
// first's) when there is none, before any column changes.
void align_columns(const Env *env, const std::vector<ColumnToAlign> &columns, const std::string &locale);

// The string part of align_columns: merges the columns' string tables and re-indexes every
// column against the merged table at the narrowest index width that holds it ("_min_value" 0 and
// "_max_value" the last index set on every column); identical tables only narrow the columns to
// the narrowest width among them. VantrelErrors: "Column parts for "A" disagree about natural
// string ordering."; a failed merge as "Error merging columns "A" and "B": <its text>".
void _align_string_columns(const Env *env, const std::vector<ColumnToAlign> &columns, const std::string &locale);

// Narrows every column wider than width (1, 2 or 4 bytes) by truncating its cells (the unsigned
// null and unknown codes truncate to the narrower ones); the narrowed column keeps its name and
// string table and loses its properties.
void _narrow_columns_to(const std::vector<ColumnToAlign> &columns, unsigned width);

} // namespace Vantrel::Table
