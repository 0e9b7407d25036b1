// Narrowing a row selection of one column by a value range or by the values of another column.
// Both filters are lookups: the column becomes a one-column base table, the condition a small
// lookup table with a constant column, and the rows that find (or do not find) a match are
// collected from the looked-up constant.
#pragma once

#include "table/raw_column.hpp"
#include "table/working_set.hpp"

#include "types/integer_value.hpp"

#include "common/name.hpp"

#include <string>

namespace Vantrel {
struct Env;
}

namespace Vantrel::Table {

// The selected rows whose integer-like value v satisfies low <= v <= high, in the cell encoding
// (fixed100 hundredths, day numbers, period indexes). A null bound leaves its side open; an
// unknown bound keeps nothing; null and unknown cells never match. Integer, fixed100, date,
// period and datetime columns only: InternalError "Bad integral filter_range type: <type>".
// A result holding every row of the column is the row-count form, any other a working set held
// for change.
WorkingSetContainer filter_range(const RawColumn &column, const WorkingSetContainer &rows, IntegerValue low,
                                 IntegerValue high, const Env &env);
// The same with the bounds as one-row columns of one interpretation.
WorkingSetContainer filter_range_columns(const RawColumn &column, const WorkingSetContainer &rows, const RawColumn &lhs,
                                         const RawColumn &rhs, const Env &env);

// A one-row column named `name` of type `t` over the caller's cell, holding the value in the
// cell encoding of T (unsigned char, int or std::int64_t). InternalError "OUT OF RANGE -- max!"
// or "OUT OF RANGE -- min!" for a value the cell cannot hold besides its two sentinels.
template <class T>
RawColumn make_int_range_column(const ColumnType &t, IntegerValue value, T *cell, const Name &name);

// The selected rows of `column` whose value occurs among the selected rows of `values`
// (`keep_errors`: also the rows whose key is unknown), compared as lookup keys under the locale.
WorkingSetContainer filter_by_value_column(const RawColumn &column, const WorkingSetContainer &rows,
                                           const RawColumn &values, const WorkingSetContainer &value_rows,
                                           bool keep_errors, std::string locale, const Env *env);
// The selected rows of `column` whose value does not occur among the selected rows of `values`
// (`keep_errors`: an unknown key counts as not occurring), in the order of the selection.
WorkingSetContainer filter_out_by_value_column(const RawColumn &values, const WorkingSetContainer &value_rows,
                                               bool keep_errors, const RawColumn &column,
                                               const WorkingSetContainer &rows, std::string locale, const Env *env);

namespace detail {
// The name of the value filter's constant column beside a value column of the given name:
// "ZEROS", or "_ZEROS" when the value column itself is called so (in any case).
Name zeros_column_name(const Name &values_name);
} // namespace detail

} // namespace Vantrel::Table
