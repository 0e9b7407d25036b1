// Keyed lookup: brings columns of a lookup table into the row order of a base table, matching
// rows by exact keys (equal values; two nulls are equal) and range keys (the base value lies
// between a lookup row's begin and end, both included). The result is one new column per
// requested lookup column, with the base table's row count.
#pragma once

#include "table/join_rules.hpp"
#include "table/raw_column.hpp"
#include "table/table_base.hpp"
#include "table/working_set.hpp"

#include "common/vantrel_error.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace Vantrel {
struct Env;
class Logger;
} // namespace Vantrel

namespace Vantrel::Table {

// One exact key: a base column and the lookup column it must equal.
struct LookupKey {
    std::uint32_t base_column = 0;
    std::uint32_t lookup_column = 0;
};

// One range key: a base column whose value must lie in [begin, end] of a lookup row.
struct LookupRangeKey {
    std::uint32_t base_column = 0;
    std::uint32_t lookup_begin_column = 0;
    std::uint32_t lookup_end_column = 0;
};

// The key readers' code of a column's cells: 0-3 signed 1, 2, 4, 8 bytes; 4-6 unsigned 1, 2,
// 4 bytes; 7 double.
std::uint8_t make_type_info(const ColumnType &type);

// The most base rows a lookup takes.
inline constexpr std::uint32_t MAX_LOOKUP_BASE_ROWS = 2147483647u;

// Looks up the value columns of the lookup table for the base rows (null working sets: all rows,
// in row order). Each output column has the lookup column's name and type, shares its string
// table and has the base table's row count; a base row receives the cell of the lookup row that
// matches its key (several matches resolved by the summary), the null code when none matches or
// the row lies outside the base working set, the unknown code when its key holds an unknown
// value. Null keys match null keys; an unknown lookup key matches nothing.
//
// Refused with VantrelError before any work: the summary `cross` (LOOKUP_SUMMARY_MESSAGE); once
// there are value columns, an exact key on a double column, an exact key pairing a string column
// with a non-string column, and a base table of more than MAX_LOOKUP_BASE_ROWS rows.
//
// With an environment the per-column phases run as parallel tasks, and a lookup whose keys
// turn out unique in the lookup table is done by a parallel pass over the base rows; the result
// never depends on the thread count. The logger (may be null) receives the strict warning.
std::vector<RawColumn> lookup(const TableBase &base_table, const WorkingSet *base_ws, const TableBase &lookup_table,
                              const WorkingSet *lookup_ws, LookupSummary summary, std::vector<LookupKey> keys,
                              std::vector<LookupRangeKey> range_keys, std::vector<unsigned int> value_columns,
                              Origin origin, const Logger *logger, const Env *env);

namespace detail {

// Which way a lookup finds its matches: as the lookup sees fit, or always through the grouped
// base keys (never the parallel pass for unique lookup keys). Tests compare the two.
enum class LookupRoad { automatic, grouped };

std::vector<RawColumn> lookup_by_road(LookupRoad road, const TableBase &base_table, const WorkingSet *base_ws,
                                      const TableBase &lookup_table, const WorkingSet *lookup_ws,
                                      LookupSummary summary, std::vector<LookupKey> keys,
                                      std::vector<LookupRangeKey> range_keys,
                                      std::vector<unsigned int> value_columns, Origin origin, const Logger *logger,
                                      const Env *env);

} // namespace detail

} // namespace Vantrel::Table
