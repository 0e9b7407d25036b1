// The hash join of two tables into a new raw table, by equality of pairs of key columns: integer
// keys by value across widths and signedness, string keys by text across string tables, a null
// key equal to a null key (and unknown to unknown). Every matching pair of rows gives one output
// row; outer joins add the rows of one or both sides that match nothing, with null cells on the
// other side. Called for the join input operations and build operations of inputs and for the
// data-flow graph's join node.
#pragma once

#include "table/join_rules.hpp"
#include "table/lookup.hpp"
#include "table/raw_table.hpp"
#include "table/table_base.hpp"
#include "table/working_set.hpp"

#include "common/env.hpp"
#include "common/name.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace Vantrel::Table {

// The fixed number of partitions into which a join divides its base rows and its row map for
// counting and filling in parallel. Fixed, so that no result depends on the thread count.
inline constexpr std::uint32_t JOIN_PARTITIONS = 128;

// The columns a join worker makes, all of the output row count.
struct JoinColumnsResult {
    std::vector<RawColumn> key_columns;
    std::vector<RawColumn> base_columns;
    std::vector<RawColumn> lookup_columns;
};

// Joins left and right (each with its working set: the rows that take part, in this order; null
// means all rows). A key is a LookupKey (base_column a column of left, lookup_column a column of
// right) and the name of its output column; no keys pairs every row with every row. `columns`
// names the value columns wanted besides the keys; the include flags add every non-key column of
// that table after them. The output: the key columns (the type that holds both sides' keys), the
// left table's value columns, then the right table's, every value column nullable; the left
// table's properties (the right table's for a right outer join). Rows: the base side's rows in
// order (the left table's, the right table's for a right outer join, which runs as a left outer
// join with the sides exchanged), each with its matches in the other side's order; then, for a
// full outer join, the right rows that matched nothing. The summaries are accepted and not used.
//
// VantrelErrors: "Unrecognized join type specified."; "Cannot join on double column "X"";
// "Join on strings has mismatching locales."; "Specified column "x" is ambiguous because it
// exists in both left and right table of join.", "... names a column specified as an output
// key.", "... does not name a column in base or lookup table."; "Apparent integer overflow." when
// the output would have more than 4,294,967,293 rows. env must not be null.
RawTable join(const TableBase &left, const WorkingSet *left_working_set, const TableBase &right,
              const WorkingSet *right_working_set, LookupSummary first_summary, LookupSummary second_summary,
              std::vector<std::pair<LookupKey, Name>> keys, std::vector<Name> columns,
              bool include_other_left_columns, bool include_other_right_columns, JoinType type, const Env *env);

} // namespace Vantrel::Table
