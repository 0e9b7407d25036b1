// The built-in summary functions and the runner that drives them.
//
// Built-ins serve the summaries a request asks for most: count(), and the count of values, sum,
// min, max and average of a plain numeric column (integer, fixed100 or double cells). A request whose summaries are all
// built-ins runs here; anything else goes the interpreter's way. The code generator of summary
// expressions plugs into the same runner later.
//
// The runner folds rows into accumulators in fixed blocks of rows, block by block in parallel,
// and combines the blocks' partial results in block order; the blocks do not depend on the number
// of threads, so double sums come out bit for bit the same on one thread or many. Two ways of
// assigning rows to groups:
// - indexed (scanning): every dimension is an integer-coded column with bounds; a row's group is
//   the mixed-radix code of its digits (unknown 0, null 1, value - min + 2, the first dimension
//   most significant), at most MAX_INDEXED_GROUPS codes. Each block owns dense accumulators over
//   all codes; the occupied codes, ascending, are the output rows, so they come in the arranged
//   order (unknown, null, then values ascending per dimension) without sorting.
// - by breaks: the groups are consecutive position ranges of an arranged working set; a block
//   folds the groups it overlaps.
#pragma once

#include "common/env.hpp"
#include "expressions/expression.hpp"
#include "table/raw_column.hpp"
#include "table/raw_table.hpp"
#include "table/working_set.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace Vantrel::Genesis {

// The most group codes the indexed way takes (2^24).
inline constexpr std::uint64_t MAX_INDEXED_GROUPS = std::uint64_t(1) << 24;
// Positions per block of the fold by breaks and of the totals.
inline constexpr std::uint32_t SUMMARY_BLOCK_ROWS = 65536;

// COUNT_VALUES: the rows whose cell is not null, filter(count(), notnull(x)), of a column without
// unknown cells.
enum class BuiltinKind : std::uint8_t { COUNT, SUM, MIN, MAX, AVERAGE, COUNT_VALUES };

struct BuiltinSummary {
    BuiltinKind kind = BuiltinKind::COUNT;
    // The summarised column; null for COUNT.
    const Table::RawColumn *column = nullptr;
    // The type of the result column.
    Table::ColumnType result_type;
};

// The built-in an expression is, as the simplifier leaves summaries: count() is
// coalesce_nth(1, sum(1), 0), average(x) a conditional quotient of sum(x) and a filtered count.
// `simplified_forms` gives the simplified text of an unsimplified summary (the same simplifier
// that simplified the expression, without a column typer). Nothing when it is not a built-in.
std::optional<BuiltinSummary>
recognise_builtin_summary(const Expressions::Expression &expression, const Table::RawTable &table,
                          const std::function<Expressions::Expression(const Expressions::Expression &)> &simplified_forms);

// The integer-coded bounds a dimension column is coded by (get_bounds, narrowed to the string
// table of a string column and to 0..1 for booleans); nothing for doubles, unsigned 8-byte cells
// and bounds that are not a range.
std::optional<std::pair<std::int64_t, std::int64_t>> indexed_dimension_bounds(const Table::RawColumn &column);

// The product of (max - min + 3) over the dimensions, exact, saturating at 2^64 - 1; nothing when
// a dimension cannot be coded.
std::optional<std::uint64_t> indexed_group_count(const std::vector<const Table::RawColumn *> &dimensions);

struct BuiltinResult {
    std::uint32_t row_count = 0;
    // Indexed way only: one column per dimension (like the input column, given properties).
    std::vector<Table::RawColumn> dimension_columns;
    std::vector<Table::RawColumn> summary_columns;
    // With totals: one row per summary.
    std::vector<Table::RawColumn> total_columns;
};

// Summaries over groups of the rows. Each summary's column is named after `names` and typed by
// its result type, made nullable and unknowable.
class SummaryRunner {
public:
    SummaryRunner(std::vector<BuiltinSummary> summaries, std::vector<Name> names, const Vantrel::Env &env);

    // The indexed way: groups are the occupied codes of the dimensions (indexed_group_count must
    // be at most MAX_INDEXED_GROUPS). A cell outside its column's bounds raises VantrelError.
    // Dimension column j takes the properties given for it.
    BuiltinResult run_indexed(const std::vector<const Table::RawColumn *> &dimensions,
                              const std::vector<Table::ColumnProperties> &dimension_properties,
                              const Table::WorkingSetContainer &rows, bool want_totals) const;

    // By breaks: group g is positions breaks[g] .. breaks[g + 1] - 1 of the rows.
    BuiltinResult run_breaks(const Table::WorkingSetContainer &rows, const Table::WorkingSetBreaks &breaks,
                             bool want_totals) const;

    // The value of every summary over all the rows, as one-row columns.
    std::vector<Table::RawColumn> totals(const Table::WorkingSetContainer &rows) const;

private:
    struct Plan;
    std::vector<BuiltinSummary> _summaries;
    std::vector<Name> _names;
    const Vantrel::Env &_env;
};

} // namespace Vantrel::Genesis
