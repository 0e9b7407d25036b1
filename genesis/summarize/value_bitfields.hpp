// Distinct values of an integer-coded column within a known, small range, found with one bit per
// possible value instead of sorting or hashing; and the column of those values in ascending order.
#pragma once

#include "common/env.hpp"
#include "table/raw_column.hpp"
#include "table/working_set.hpp"

#include <boost/dynamic_bitset.hpp>

#include <atomic>
#include <cstdint>

namespace Vantrel::Genesis {

using ValueBitfield = boost::dynamic_bitset<unsigned long>;

// The most values a value bitfield covers (and the whole budget of the parallel bitfields).
inline constexpr std::int64_t VALUE_BITFIELD_LIMIT = 16'777'216;

// max - min + 1 bits; bit v - min is set for every value v among the rows (the working set's, or
// all rows of the column in order when null). A null cell sets no bit but sets `has_null` (the
// caller clears it first). The column is integer-coded, holds no unknown cell and every non-null
// value lies in [min, max]. In parallel parts, one bitfield each, when the range fits the
// per-part share of VALUE_BITFIELD_LIMIT; else in one pass on the calling thread.
ValueBitfield make_bitset(const Table::RawColumn &column, const Table::WorkingSet *working_set, std::int64_t min,
                          std::int64_t max, std::atomic<bool> &has_null, const Vantrel::Env &env);

// make_bitset for a column that may hold unknown cells: they set no bit but set `has_unknown`.
ValueBitfield _make_bitset_with_unknown(const Table::RawColumn &column, const Table::WorkingSet *working_set,
                                        std::int64_t min, std::int64_t max, std::atomic<bool> &has_null,
                                        std::atomic<bool> &has_unknown, const Vantrel::Env &env);

// Writes from cell 0: the null code when has_null, the unknown code when has_unknown, then
// min + d for every set bit d, ascending. The column is sized by the caller to exactly that many
// cells; returns the count written.
std::uint32_t _fill_column_from_bitset(Table::RawColumn &column, std::int64_t min, const ValueBitfield &bits,
                                       bool has_null, bool has_unknown);

} // namespace Vantrel::Genesis
