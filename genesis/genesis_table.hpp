// The table under construction: a raw input passes through it while build operations filter,
// sort, rename, remove, look up, expand and chop it, until it is written as a detail file or
// released as a raw table. Its rows are the rows its row indirection selects; filters and sorts
// change only the indirection, and the cells are gathered once, when the table is materialized.
//
// A column may still be held as a chunk vector ("unlifted") and becomes a raw column ("lifted")
// the first time anything needs its cells. Every accessor and every change of the columns runs
// under the table's own mutex, which is not recursive.
#pragma once

#include "genesis/env.hpp"

#include "chunk_table/chunk_table.hpp"
#include "expression_semantics/annotated/column_definition.hpp"
#include "expression_semantics/env.hpp"
#include "chunk_table/typed_chunk_vector.hpp"
#include "expressions/expression.hpp"
#include "expression_semantics/annotated/column_definition.hpp"
#include "expression_semantics/env.hpp"
#include "table/detail_table.hpp"
#include "table/join_rules.hpp"
#include "table/raw_column.hpp"
#include "table/raw_table.hpp"
#include "table/table_base.hpp"
#include "table/working_set.hpp"

#include "common/env.hpp"
#include "common/file_sink.hpp"
#include "common/logger.hpp"
#include "common/name.hpp"
#include "common/vantrel_error.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Vantrel::Genesis {

using ExpressionSemantics::Evaluator::ColumnDefinition;

// An exact lookup key: the base column and the lookup column whose values must be equal.
struct GenesisLookupKey {
    Name base;
    Name lookup;
};

// A range lookup key: the base column whose value must lie between a lookup row's start and end.
struct GenesisLookupRangeKey {
    Name base;
    Name start;
    Name end;
};

// The columns a table holds as chunk vectors: entry i of each list belongs to column i; a null
// chunk vector means column i is lifted (or never was a chunk column). The lists may be shorter
// than the table's column list.
struct UnliftedColumns {
    std::vector<Name> names;
    std::vector<std::unique_ptr<ChunkTable::TypedChunkVector>> data;
    std::vector<Table::ColumnProperties> properties;

    bool empty() const { return data.empty(); }
};

// A dimension or summary of a squash, as the table checks it: its name and origin, whether it
// has an expression, and the columns its expression reads (in name order).
struct SquashDefinition {
    Name name;
    Origin origin;
    bool has_expression = false;
    std::vector<Name> referenced_columns;
};

// One column that a column computation places: a replacement of the column named `replace`, or
// an appended column when it is empty. `name` is the name the new column will bear.
struct ColumnPlacement {
    std::optional<Name> replace;
    Name name;
};

class GenesisTable : public Table::TableBase {
public:
    // The raw table's properties and columns; all its rows (0 without columns).
    explicit GenesisTable(Table::RawTable table);
    // The raw table's columns with the given rows as the table's rows.
    GenesisTable(Table::RawTable table, Table::WorkingSetContainer rows);
    // Every column of the chunk table, still unlifted; all its rows.
    explicit GenesisTable(ChunkTable::ChunkTable chunks);
    // The source is locked while its members move out; its row indirection is left holding
    // nothing.
    GenesisTable(GenesisTable &&other);
    GenesisTable &operator=(GenesisTable &&other);
    GenesisTable(const GenesisTable &) = delete;
    GenesisTable &operator=(const GenesisTable &) = delete;
    ~GenesisTable() override;

    // ---- the table interface ----
    unsigned int column_count() const override { return static_cast<unsigned int>(_raw_columns.size()); }
    unsigned int row_count() const override { return _row_indirection.row_count(); }
    const Table::TableProperties &table_properties() const override { return _properties; }
    const Name &column_name(unsigned int column) const override;
    Table::ColumnType column_type(unsigned int column) const override;
    // Does not lift.
    const Table::ColumnProperties &column_properties(unsigned int column) const override;
    const Table::StringTable &string_table(unsigned int column) const override;
    // The cell of table row r: "Assertion failed: r < _row_indirection.row_count()" past the end.
    const void *get_ptr(unsigned int row, unsigned int column) const override;
    // The cells while the table selects all its rows in order; null after any filter or sort.
    const void *column_head(unsigned int column) const override;
    Table::RawColumn column_copy(unsigned int column) const override;

    // ---- lifting and finding columns ----
    // The raw column of column c, lifted first when it is still a chunk vector. The unlocked
    // forms need the caller to hold mutex().
    Table::RawColumn &lift_unlocked(std::uint32_t column) const;
    // VantrelError "No such column "<name>"" when no column bears the name.
    Table::RawColumn &lift_unlocked(const Name &name) const;
    Table::RawColumn &lift(std::uint32_t column) const;
    // The first column bearing the name (case-insensitively): unlifted names first, then the
    // lifted columns.
    std::optional<std::uint32_t> find_column(const Name &name) const;
    // Whether the rows select fewer rows than the columns physically hold.
    bool is_filtered() const;
    const Table::WorkingSetContainer &row_indirection() const { return _row_indirection; }
    std::mutex &mutex() const { return _mutex; }

    // Lends the lifted columns (copies sharing their cells, all physical rows) and the table's
    // properties to fn as a shared raw table, and takes them back by position afterwards. fn may
    // change cells and properties and append columns, never remove or reorder them, and must not
    // keep the table. Returns the lent table with the taken-back columns moved out: the columns
    // fn appended follow them. The caller holds mutex(). A table without columns fails
    // "Assertion failed: !_raw_columns.empty()". The columns come back also when fn throws.
    Table::ReleasedRawTable with_temporary_raw_table(const std::function<void(std::shared_ptr<Table::RawTable>)> &fn);

    // ---- lookups ----
    // The lookup table's columns for this table's rows, matched by the keys; no column names
    // means every lookup column that is not a key column. The table is not changed (apart from
    // lifting).
    std::vector<Table::RawColumn> lookup(const Table::TableBase &lookup_table, const Table::WorkingSet *lookup_rows,
                                         std::vector<GenesisLookupKey> keys,
                                         std::vector<GenesisLookupRangeKey> range_keys, Table::LookupSummary summary,
                                         std::vector<Name> columns, const Origin &origin, const Logger *logger,
                                         const Vantrel::Env *env);

    // ---- column edits ----
    // Places computed columns: every placement is checked against the table as it was ("No such
    // column ", "There is already a column named "), the referenced columns that exist are
    // lifted, then compute receives the lent table and the table's rows and returns one column
    // per placement, in order. Replacements keep their position, new columns are appended;
    // while the table selects all its rows, the placed columns are narrowed to the smallest
    // integer encoding that holds their values, in parallel.
    using ColumnComputation = std::function<std::vector<Table::RawColumn>(const std::shared_ptr<Table::RawTable> &,
                                                                          const Table::WorkingSetContainer &)>;
    void add_or_replace_computed_columns(const std::vector<ColumnPlacement> &placements,
                                         const std::vector<Name> &referenced_columns,
                                         const ColumnComputation &compute, const Vantrel::Env &env);
    // Calculated columns computed by add_columns over the lent columns for the table's rows: a
    // pair with a name replaces the column of that name (keeping its place), a pair without one
    // appends a column; the new column bears the definition's name. Names are checked as above
    // before anything is computed; a failed computation leaves the table as it was.
    using ColumnEdit = std::pair<std::optional<Name>, ColumnDefinition>;
    void add_or_replace_columns(ExpressionSemantics::Env &env, const std::vector<ColumnEdit> &columns);
    void add_column(ColumnDefinition definition, ExpressionSemantics::Env &env);
    // Renaming a column to its own exact name does nothing. A name that another column bears
    // in any letter case is refused: "There is already a column named "<new>"".
    void rename_column(const Name &old_name, Name new_name);
    void remove_column(const Name &name);

    // ---- rows ----
    // Narrows the rows: narrow receives the lent table (all physical rows) and the row
    // indirection, and keeps the physical rows it wants in it. Runs under the table's lock. While
    // the table holds chunk columns, the referenced columns are lifted first ("No such column
    // "<name>"" for a missing one).
    using RowNarrowing =
        std::function<void(const std::shared_ptr<Table::RawTable> &, Table::WorkingSetContainer &rows)>;
    void filter_rows(const std::vector<Name> &referenced_columns, const RowNarrowing &narrow);
    // Keeps the rows for which the expression holds (the genesis filter over the lent columns, all
    // their physical rows, narrowing the row indirection in place).
    void filter(const Expressions::Expression &expression, ExpressionSemantics::Env &env);
    // Orders the rows by the keys (column name, descending), the first key most significant.
    // "No such column "<name>"" before any row moves.
    void sort(std::vector<std::pair<Name, bool>> keys, const Vantrel::Env &env);
    // The selected rows, in order, as a raw table; the nulls and errors flags of the copied
    // columns say what the copied cells hold. All rows in order: columns sharing the cells.
    Table::RawTable to_raw_table() const;
    // Every column with all its physical rows, and the former rows; the table then selects all
    // its rows.
    std::pair<Table::RawTable, Table::WorkingSetContainer> release_as_raw_and_working_set();

    // ---- writing ----
    // Writes the table as a detail file through the detail-table writer and consumes it:
    // afterwards nothing may use the table except to destroy it. The two flags have no effect.
    void write_detail(IO::FileSink &sink, Vantrel::Env &env, const std::string &path,
                      const Table::NameStringMap &name_map, bool flag1, bool flag2,
                      const std::optional<std::string> &previous_hash, std::function<void()> on_written);

    // ---- reshaping ----
    // Replaces the columns by a summary of the table: the names of the dimensions and summaries
    // must differ (case-insensitively; "There already is a column with name "<name>"." with the
    // repeating definition's origin), the columns they read are lifted ("No such column
    // "<name>"" for a missing one; a dimension without expression reads the column of its own
    // name), and summarise receives the lent table and a shared copy of the rows and returns the
    // dimension columns followed by the summary columns, which become the table's columns.
    using Summarisation = std::function<std::vector<Table::RawColumn>(const std::shared_ptr<Table::RawTable> &,
                                                                      Table::WorkingSetContainer rows)>;
    void squash_columns(const std::vector<SquashDefinition> &dimensions, const std::vector<SquashDefinition> &summaries,
                        const Summarisation &summarise);
    // The squash of a build: squash_columns with the summariser, which builds a summary window
    // (no breaks, no totals, no crosses) over the lent table and its rows and takes the window's
    // columns. The columns a definition reads come from its expression. Defined with the
    // summariser (genesis/summarize/genesis_table_squash.cpp).
    void squash(const Origin &origin, std::vector<ExpressionSemantics::Evaluator::ColumnDefinition> dimensions,
                std::vector<ExpressionSemantics::Evaluator::ColumnDefinition> summaries, ExpressionSemantics::Env &env);
    // One row per value from the start column's cell to the end column's cell of each selected
    // row, the value in the output column at the start column's place; start and end disappear.
    void expand(const Origin &origin, const Name &start, const Name &end, const Name &output, Genesis::Env &env);
    // One row per piece of the input column's text split at the separator (backslash escapes,
    // double quotes grouping when quotes is set, pieces trimmed when trim is set); the pieces
    // fill the output column at the input column's place, every other column repeats the row.
    void chop(const Origin &origin, const Name &input, char separator, bool trim, bool quotes, const Name &output,
              Genesis::Env &env);

private:
    friend class GenesisTableWriter;

    bool _is_unlifted(std::uint32_t column) const;
    // The columns the expressions read, when the table still holds chunk columns that may need
    // lifting before the expressions are evaluated; none otherwise (the evaluation resolves the
    // names itself).
    std::vector<Name> _columns_to_lift(const std::vector<const Expressions::Expression *> &expressions,
                                       ExpressionSemantics::Env &env) const;
    Table::ColumnType column_type_unlocked(std::uint32_t column) const;
    // Lifts the unlifted columns whose "Sort By" names the column.
    void _lift_sorted_by(const Name &name) const;
    // The new columns replace the table's; all their rows are selected; nothing stays unlifted.
    void _replace_all_columns(std::vector<Table::RawColumn> columns);
    void _lift_all_unlocked() const;
    // The physical row count of the stored columns.
    std::uint32_t _physical_row_count() const;

    Table::TableProperties _properties;
    mutable std::vector<Table::RawColumn> _raw_columns;
    mutable UnliftedColumns _unlifted;
    Table::WorkingSetContainer _row_indirection;
    mutable std::mutex _mutex;
};

// The rows of the selected groups, group by group in the order the groups are listed, each in
// the order of its positions: group g covers positions offsets[g] .. offsets[g + 1] - 1 of rows.
// The filler writes them into a working set that WorkingSet::generate hands it; rows, groups and
// offsets must outlive it.
Table::WorkingSet::FillFunction selected_groups_filler(const Table::WorkingSetContainer &rows,
                                                       const Table::WorkingSet &groups,
                                                       const std::vector<std::uint32_t> &offsets);
// The working set of the rows of the selected groups, made with the filler above.
Table::WorkingSet rows_of_selected_groups(const Table::WorkingSetContainer &rows, const Table::WorkingSet &groups,
                                          const std::vector<std::uint32_t> &offsets);

// The empty shell of a summary output column: like the input column (name, type, string table,
// n rows of owned, unwritten cells), without its properties whose names begin with "_", then
// with every system and custom entry of the given properties (replacing equal names).
Table::RawColumn make_summary_output_column(const Table::RawColumn &like, Table::ColumnProperties properties,
                                            std::uint32_t row_count);
// The name the summarising code knows it by.
inline Table::RawColumn _make_output_column(const Table::RawColumn &like, Table::ColumnProperties properties,
                                            std::uint32_t row_count) {
    return make_summary_output_column(like, std::move(properties), row_count);
}

// Every call "_squashmax" becomes "max" and every "_squashmin" "min" (exact, case-sensitive
// names), with the same arguments and origin; the expression itself when there is none.
Expressions::Expression rewrite_squashmax_to_max(const Expressions::Expression &expression);

} // namespace Vantrel::Genesis
