// Typed cell loops shared by the operations of the genesis table: gathering the selected rows of
// a column into a new column, and marking the strings that selected rows use.
#pragma once

#include "table/raw_column.hpp"
#include "table/working_set.hpp"

#include <cstdint>
#include <vector>

namespace Vantrel::Genesis::detail {

// Which reserved codes a gathering copied.
struct CodesSeen {
    bool nulls = false;
    bool errors = false;
};

// Copies the cells of the selected physical rows (positions 0 .. n - 1 of rows, in order) of the
// source into rows 0 .. n - 1 of the destination, which owns at least n cells of the same type.
// With seen, notes whether a null or error code was copied. With a string remap, every copied
// string code below the two reserved codes goes through the map (the cells must be unsigned:
// "Assertion failed: !col.type().is_signed()").
void gather_cells(const Table::RawColumn &source, Table::RawColumn &destination, const Table::WorkingSetContainer &rows,
                  CodesSeen *seen, const std::vector<std::uint32_t> *string_remap);

// A map with one entry per string of the column's string table: 1 for every string a selected
// row uses, else 0 (reserved codes mark nothing). The cells must be unsigned:
// "Assertion failed: !ctw.type.is_signed()".
std::vector<std::uint32_t> mark_used_strings(const Table::RawColumn &column, const Table::WorkingSetContainer &rows);

} // namespace Vantrel::Genesis::detail
