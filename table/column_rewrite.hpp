// Rewriting integer-coded columns into another width or signedness, carrying the null and
// error sentinels over to those of the new type; and narrowing a column to the smallest integer
// type that holds its values.
#pragma once

#include "table/raw_column.hpp"

#include <optional>

namespace Vantrel::Table {

// Writes the cells of rc into new_rc (which must own its cells and have at least rc's rows),
// converted to new_rc's width and signedness: null becomes null, error becomes error, other
// values convert as integers (sign or zero extension when widening, the low bytes when
// narrowing). Double columns are refused; a pair involving the unsigned 8-byte encoding (no
// valid type has it) writes nothing.
void do_rewrite_column(const RawColumn &rc, RawColumn &new_rc);

// A new column of the given type with rc's name, rows and a copy of its properties, filled by
// do_rewrite_column; a string type shares rc's string table.
RawColumn rewrite_column(const RawColumn &rc, const ColumnType &type);

// rc in the smallest integer encoding that holds all its values (unsigned 1 or 2 bytes for
// values from 0, signed 1, 2 or 4 bytes otherwise), or nothing when none is narrower than its
// own, or rc is a double or datetime column, is 1 byte wide or has no rows. The result has a copy
// of the properties and an empty string table.
std::optional<RawColumn> narrow_column(const RawColumn &rc);

} // namespace Vantrel::Table
