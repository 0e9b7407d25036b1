// The result table of a plov on the window path: a summary window over one or more inputs (its
// dimension, summary and cross columns, its aux tables of subtotals and totals) or a detail
// window over one finished table. The columns and the current rows live in a window data object
// that every holder of the window shares; the window forwards every call to it.
//
// Row r of a window is entry r of the data object's row indirection; filters and sorts change only
// that indirection. A main summary window logs its column edits and sorts, so that an aux table
// added later replays them and shows the same columns in the same order.
#pragma once

#include "genesis/genesis_table.hpp"
#include "genesis/window_services.hpp"

#include "expression_semantics/annotated/column_definition.hpp"
#include "expression_semantics/env.hpp"
#include "expressions/expression.hpp"
#include "table/join_rules.hpp"
#include "table/raw_column.hpp"
#include "table/raw_table.hpp"
#include "table/table_properties.hpp"
#include "table/window_table.hpp"
#include "table/working_set.hpp"

#include "common/name.hpp"
#include "common/vantrel_error.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

namespace Vantrel::Genesis {

using WindowEnv = ExpressionSemantics::Env;

// One sort key of a window: the column and whether it sorts descending.
struct PlovWindowSortColumn {
    Name name;
    bool reverse = false;
};

// One entry of a main window's operation log. The fields present tell the kind:
// sort (sort_columns), rename (index, new_name), replace (index, definition), remove (index),
// add (definition), a column computed by within or appended by a lookup (new_name,
// computed_type), a dimension removed by within (index, removes_dimension).
struct WindowOperationRecord {
    std::optional<std::uint32_t> index;
    std::optional<Name> new_name;
    std::optional<ColumnDefinition> definition;
    std::optional<Table::ColumnType> computed_type;
    std::optional<std::vector<PlovWindowSortColumn>> sort_columns;
    bool removes_dimension = false;
};

using DimensionNameSet = std::unordered_set<Name>;

class PlovWindowTable;
class SummaryPlovWindowTableData;

// The data object behind a window: its current rows and every operation on it.
class PlovWindowTableData {
public:
    virtual ~PlovWindowTableData() = default;

    virtual void check_invariants() const {}
    virtual void filter(std::uint32_t column, const Table::RawColumn &values, bool flag, WindowEnv &env) = 0;
    virtual void filter_by_expression(const Expressions::Expression &expression, WindowEnv &env) = 0;
    virtual void filter_out(std::uint32_t column, const Table::RawColumn &values, bool flag, WindowEnv &env) = 0;
    virtual void filter_range(std::uint32_t column, IntegerValue low, IntegerValue high, WindowEnv &env) = 0;
    virtual Table::WorkingSetContainer unmatched_rows(std::uint32_t column, const Table::RawColumn &other,
                                                      const Table::WorkingSetContainer &other_rows,
                                                      WindowEnv &env) const = 0;
    virtual void sort(const std::vector<PlovWindowSortColumn> &columns, WindowEnv &env) = 0;
    virtual void rename_column(std::uint32_t column, Name new_name) = 0;
    virtual void replace_column(std::uint32_t column, ColumnDefinition definition, WindowEnv &env) = 0;
    virtual void remove_column(std::uint32_t column) = 0;
    virtual void add_column(ColumnDefinition definition, WindowEnv &env) = 0;
    virtual std::uint32_t row_count() const = 0;
    virtual std::uint32_t column_count() const = 0;
    virtual const Table::RawColumn &column(std::uint32_t column) const = 0;
    virtual const Table::TableProperties &table_properties() const = 0;
    virtual std::vector<Table::WorkingSetContainer> release_row_indirections() = 0;
    virtual void add_aux_table(PlovWindowTable &table, std::string name, const DimensionNameSet &dimensions,
                               const std::optional<Expressions::Expression> &filter) = 0;
    virtual void lookup(const Table::TableBase &other, const Table::WorkingSet *other_rows,
                        const std::vector<GenesisLookupKey> &keys, const std::vector<GenesisLookupRangeKey> &range_keys,
                        Table::LookupSummary summary, const std::vector<Name> &columns, const Origin &origin) = 0;
    struct WithinRemoveColumn {
        Name name;
    };
    using WithinOperation =
        std::variant<std::vector<PlovWindowSortColumn>, ColumnDefinition, Expressions::Expression, WithinRemoveColumn>;
    virtual void within(const std::set<Name> &within_columns, const std::vector<WithinOperation> &operations) = 0;
    virtual std::pair<std::vector<Table::RawColumn>, Table::WorkingSetContainer> release_dimension_columns() = 0;
    virtual WindowEnv &env() const = 0;
    virtual void always_sum_total_helper(const Table::RawColumn &body_column, Table::WorkingSetContainer rows,
                                         const std::vector<PlovWindowTableData *> &others) = 0;

    // The number of rows the row indirection selects, or `fallback` when it holds nothing.
    std::uint32_t _selected_rows(std::uint32_t fallback) const;

    // The rows the window shows, as positions over its columns' physical rows.
    Table::WorkingSetContainer row_indirection;
};

// A detail window's data: one table, its rows through the row indirection.
class DetailPlovWindowTableData : public PlovWindowTableData {
public:
    DetailPlovWindowTableData(std::shared_ptr<Table::RawTable> table, Table::WorkingSetContainer rows, WindowEnv &env,
                              std::shared_ptr<const WindowServices> services);

    void filter(std::uint32_t column, const Table::RawColumn &values, bool flag, WindowEnv &env) override;
    void filter_by_expression(const Expressions::Expression &expression, WindowEnv &env) override;
    void filter_out(std::uint32_t column, const Table::RawColumn &values, bool flag, WindowEnv &env) override;
    void filter_range(std::uint32_t column, IntegerValue low, IntegerValue high, WindowEnv &env) override;
    Table::WorkingSetContainer unmatched_rows(std::uint32_t column, const Table::RawColumn &other,
                                              const Table::WorkingSetContainer &other_rows,
                                              WindowEnv &env) const override;
    void sort(const std::vector<PlovWindowSortColumn> &columns, WindowEnv &env) override;
    void rename_column(std::uint32_t column, Name new_name) override;
    void replace_column(std::uint32_t column, ColumnDefinition definition, WindowEnv &env) override;
    void remove_column(std::uint32_t column) override;
    void add_column(ColumnDefinition definition, WindowEnv &env) override;
    std::uint32_t row_count() const override;
    std::uint32_t column_count() const override;
    const Table::RawColumn &column(std::uint32_t column) const override;
    const Table::TableProperties &table_properties() const override;
    std::vector<Table::WorkingSetContainer> release_row_indirections() override;
    void add_aux_table(PlovWindowTable &table, std::string name, const DimensionNameSet &dimensions,
                       const std::optional<Expressions::Expression> &filter) override;
    void lookup(const Table::TableBase &other, const Table::WorkingSet *other_rows,
                const std::vector<GenesisLookupKey> &keys, const std::vector<GenesisLookupRangeKey> &range_keys,
                Table::LookupSummary summary, const std::vector<Name> &columns, const Origin &origin) override;
    void within(const std::set<Name> &within_columns, const std::vector<WithinOperation> &operations) override;
    std::pair<std::vector<Table::RawColumn>, Table::WorkingSetContainer> release_dimension_columns() override;
    WindowEnv &env() const override { return *_env; }
    void always_sum_total_helper(const Table::RawColumn &body_column, Table::WorkingSetContainer rows,
                                 const std::vector<PlovWindowTableData *> &others) override;

    const Table::RawTable &table() const { return *_table; }

private:
    // The definition computed over the table's selected rows.
    Table::RawColumn _compute(const ColumnDefinition &definition, WindowEnv &env);

    WindowEnv *_env;
    std::shared_ptr<Table::RawTable> _table;
    GenesisInput _input;
    std::shared_ptr<const WindowServices> _services;
};

// An aux table of a summary window: a name, the aux window and whether it was made without a
// filter of its own.
class PlovAuxTable;

// A summary window's data, or one of its aux tables' (see the members).
class SummaryPlovWindowTableData : public PlovWindowTableData {
public:
    struct NonAuxData {
        std::vector<GenesisInput> inputs;
        std::vector<ColumnDefinition> dimension_definitions;
        std::vector<ColumnDefinition> summary_definitions;
        std::vector<ColumnDefinition> cross_dimension_definitions;
        std::vector<ColumnDefinition> cross_summary_definitions;
        WindowEnv *env = nullptr;
        std::vector<PlovAuxTable> aux_tables;
        std::vector<WindowOperationRecord> operation_log;
        // The names of the dimension columns the window was built with, in order: the log's
        // column numbers are replayed against the dimensions as they were when each was logged.
        std::vector<Name> initial_dimension_names;
    };
    struct WorkingSetData {
        std::shared_ptr<const SummaryBreaks> cross_breaks;
        std::uint32_t cross_tuple_count = 0;
    };

    // A main window.
    SummaryPlovWindowTableData(std::vector<GenesisInput> inputs, std::vector<ColumnDefinition> dimension_definitions,
                               std::vector<ColumnDefinition> summary_definitions,
                               std::vector<ColumnDefinition> cross_dimension_definitions,
                               std::vector<ColumnDefinition> cross_summary_definitions, bool breaks_requested,
                               WindowEnv &env, WindowBaseTable base, bool cross_flag,
                               std::shared_ptr<const WindowServices> services);
    // An aux table of `parent`: the base table's first `summary_count` summary columns are its
    // summary columns, the rest its extra summary columns.
    SummaryPlovWindowTableData(SummaryPlovWindowTableData *parent, bool breaks_requested, WindowBaseTable base,
                               std::uint64_t summary_count, bool cross_flag, const std::string &locale);
    // Empty: no columns, no inputs, no rows.
    SummaryPlovWindowTableData() = default;
    ~SummaryPlovWindowTableData() override;

    void filter(std::uint32_t column, const Table::RawColumn &values, bool flag, WindowEnv &env) override;
    void filter_by_expression(const Expressions::Expression &expression, WindowEnv &env) override;
    void filter_out(std::uint32_t column, const Table::RawColumn &values, bool flag, WindowEnv &env) override;
    void filter_range(std::uint32_t column, IntegerValue low, IntegerValue high, WindowEnv &env) override;
    Table::WorkingSetContainer unmatched_rows(std::uint32_t column, const Table::RawColumn &other,
                                              const Table::WorkingSetContainer &other_rows,
                                              WindowEnv &env) const override;
    void sort(const std::vector<PlovWindowSortColumn> &columns, WindowEnv &env) override;
    void rename_column(std::uint32_t column, Name new_name) override;
    void replace_column(std::uint32_t column, ColumnDefinition definition, WindowEnv &env) override;
    void remove_column(std::uint32_t column) override;
    void add_column(ColumnDefinition definition, WindowEnv &env) override;
    std::uint32_t row_count() const override;
    std::uint32_t column_count() const override;
    const Table::RawColumn &column(std::uint32_t column) const override;
    const Table::TableProperties &table_properties() const override { return properties; }
    std::vector<Table::WorkingSetContainer> release_row_indirections() override;
    void add_aux_table(PlovWindowTable &table, std::string name, const DimensionNameSet &dimensions,
                       const std::optional<Expressions::Expression> &filter) override;
    void lookup(const Table::TableBase &other, const Table::WorkingSet *other_rows,
                const std::vector<GenesisLookupKey> &keys, const std::vector<GenesisLookupRangeKey> &range_keys,
                Table::LookupSummary summary, const std::vector<Name> &columns, const Origin &origin) override;
    void within(const std::set<Name> &within_columns, const std::vector<WithinOperation> &operations) override;
    std::pair<std::vector<Table::RawColumn>, Table::WorkingSetContainer> release_dimension_columns() override;
    WindowEnv &env() const override;
    void always_sum_total_helper(const Table::RawColumn &body_column, Table::WorkingSetContainer rows,
                                 const std::vector<PlovWindowTableData *> &others) override;

    // The input rows behind the window's current rows (the flag has no effect).
    std::vector<Table::WorkingSetContainer> copy_row_indirections(bool flag, const WindowEnv &env) const;
    // Fails unless the window may be filtered: it must be a main window without aux tables that
    // have dimensions.
    void _assert_filterable() const;

    std::uint64_t _named_column_count() const { return dimension_columns.size() + summary_columns.size(); }
    Table::RawColumn &_named_column(std::uint64_t index);
    const Table::RawColumn *_find_named_column(const Name &name) const;
    // VantrelError "There is already a column named "X"" when a named column other than the one
    // at `skip` has the name.
    void _check_name_free(const Name &name, std::optional<std::uint64_t> skip) const;
    // The definitions computed over the listed columns (moved into a temporary table and back, also
    // when the computation fails) for the window's current rows.
    std::vector<Table::RawColumn> _evaluate_definitions(const std::vector<Table::RawColumn *> &columns,
                                                        const std::vector<ColumnDefinition> &definitions,
                                                        WindowEnv &env);
    const WindowServices &services() const;

    SummaryPlovWindowTableData *parent = nullptr;
    Table::TableProperties properties;
    std::vector<Table::RawColumn> dimension_columns;
    std::vector<Table::RawColumn> extra_summary_columns;
    std::vector<Table::RawColumn> summary_columns;
    std::vector<Table::RawColumn> cross_columns;
    std::optional<NonAuxData> nonaux_data;
    std::vector<Table::WorkingSetContainer> row_indirections;
    std::optional<WorkingSetData> working_set_data;
    std::optional<std::vector<PlovWindowSortColumn>> current_sort;
    bool cross_flag = false;
    std::shared_ptr<const WindowServices> window_services;

private:
    // The sort of this data alone (no aux tables, no log); `strict` refuses unknown columns.
    void _sort_rows(const std::vector<PlovWindowSortColumn> &columns, bool strict, WindowEnv &env);
    // Refuses (VantrelError) a sort that an aux table with dimensions cannot follow.
    void _check_sort_fits_aux_tables(const std::vector<PlovWindowSortColumn> &columns) const;
    void _add_column_here(const ColumnDefinition &definition, WindowEnv &env);
    void _rename_column_here(std::uint32_t index, const Name &new_name);
    void _replace_column_here(std::uint32_t index, const ColumnDefinition &definition, WindowEnv &env);
    void _remove_column_here(std::uint32_t index);
    void _align_cross_columns(SummaryPlovWindowTableData &aux) const;
    void _align_summary_string_tables(SummaryPlovWindowTableData &aux);
};

class PlovWindowTable : public Table::WindowTable {
public:
    using PlovWindowTableData = Genesis::PlovWindowTableData;
    using SummaryPlovWindowTableData = Genesis::SummaryPlovWindowTableData;
    using DetailPlovWindowTableData = Genesis::DetailPlovWindowTableData;
    using WithinRemoveColumn = PlovWindowTableData::WithinRemoveColumn;
    using WithinOperation = PlovWindowTableData::WithinOperation;

    // A summary window over the inputs (no row indirections: all rows of every input). With a
    // totals name, the totals aux table of that name.
    PlovWindowTable(std::vector<GenesisInput> inputs, std::vector<Table::WorkingSetContainer> &&row_indirections,
                    std::vector<ColumnDefinition> dimension_definitions,
                    std::vector<ColumnDefinition> summary_definitions,
                    std::vector<ColumnDefinition> cross_dimension_definitions,
                    std::vector<ColumnDefinition> cross_summary_definitions, bool breaks_requested,
                    const std::optional<Name> &totals_name, bool cross_flag, WindowEnv &env,
                    std::shared_ptr<const WindowServices> services);
    // An aux table of the parent window over the kept dimensions (none: totals).
    PlovWindowTable(const PlovWindowTable &parent,
                    const std::vector<GenesisInputWithWorkingSetMaterializers::Materializer> &parent_materializers,
                    const std::vector<GenesisInputWithWorkingSetMaterializers::Materializer> &current_materializers,
                    const DimensionNameSet &dimensions, const Name &name, bool cross_flag);
    // The one dimension of the input over the rows where all the filters hold.
    PlovWindowTable(GenesisInput input, const std::vector<Expressions::Expression> &filters, const Name &dimension,
                    WindowEnv &env, std::shared_ptr<const WindowServices> services);
    // A detail window over the table's rows that the row indirection selects.
    PlovWindowTable(Table::RawTable table, Table::WorkingSetContainer row_indirection, WindowEnv &env,
                    std::shared_ptr<const WindowServices> services);

    PlovWindowTable(PlovWindowTable &&) = default;
    PlovWindowTable &operator=(PlovWindowTable &&) = default;

    // ---- table interface ----
    unsigned int column_count() const override { return _data->column_count(); }
    unsigned int row_count() const override { return _data->row_count(); }
    const Table::TableProperties &table_properties() const override { return _data->table_properties(); }
    const Name &column_name(unsigned int c) const override { return _data->column(c).name(); }
    Table::ColumnType column_type(unsigned int c) const override { return _data->column(c).type(); }
    const Table::ColumnProperties &column_properties(unsigned int c) const override {
        return _data->column(c).properties();
    }
    const Table::StringTable &string_table(unsigned int c) const override { return _data->column(c).string_table(); }
    const void *get_ptr(unsigned int row, unsigned int column) const override;
    const void *column_head(unsigned int column) const override;
    Table::RawColumn column_copy(unsigned int column) const override { return _data->column(column); }
    unsigned int dimension_count() const override;
    unsigned int aux_table_count() const override;
    const Name &aux_table_name(unsigned int aux) const override;
    const Table::AuxTable &aux_table(unsigned int aux) const override;
    Table::RawTable release_as_raw() override;
    const Table::RawColumn &column(unsigned int c) const override { return _data->column(c); }
    const Table::WorkingSet *working_set() const override;

    // ---- window operations ----
    void filter_by_expression(const Expressions::Expression &expression);
    void sort(std::vector<PlovWindowSortColumn> columns);
    void add_column(ColumnDefinition definition);
    void rename_column(const Name &column, Name new_name);
    void replace_column(const Name &column, ColumnDefinition definition);
    void remove_column(const Name &column);
    void add_aux_table(std::string name, const DimensionNameSet &dimensions,
                       const std::optional<Expressions::Expression> &filter);
    void lookup(const Table::TableBase &other, const Table::WorkingSet *other_rows,
                const std::vector<GenesisLookupKey> &keys, const std::vector<GenesisLookupRangeKey> &range_keys,
                Table::LookupSummary summary, const std::vector<Name> &columns, const Origin &origin);
    void within(const std::set<Name> &within_columns, const std::vector<WithinOperation> &operations);

    // ---- quickview narrowing ----
    void filter(std::uint32_t column, const Table::RawColumn &values, bool flag);
    void filter_out(std::uint32_t column, const Table::RawColumn &values, bool flag);
    void filter_range(std::uint32_t column, IntegerValue low, IntegerValue high);
    void select(std::uint32_t row);
    bool filter_unless_empty(const Expressions::Expression &expression);
    bool filter_values_unless_empty(const Table::RawColumn &values, bool flag);

    const std::shared_ptr<PlovWindowTableData> &data() const { return _data; }

private:
    // A window without data, filled in by the constructors.
    PlovWindowTable() = default;
    std::uint32_t _column_index(const Name &name) const;

    std::shared_ptr<PlovWindowTableData> _data;
};

class PlovAuxTable : public Table::AuxTable {
public:
    PlovAuxTable(Name name_, PlovWindowTable table_, bool unfiltered_)
        : name(std::move(name_)), table(std::move(table_)), unfiltered(unfiltered_) {}

    unsigned int column_count() const override { return table.column_count(); }
    unsigned int row_count() const override { return table.row_count(); }
    const Table::TableProperties &table_properties() const override { return table.table_properties(); }
    const Name &column_name(unsigned int c) const override { return table.column_name(c); }
    Table::ColumnType column_type(unsigned int c) const override { return table.column_type(c); }
    const Table::ColumnProperties &column_properties(unsigned int c) const override {
        return table.column_properties(c);
    }
    const Table::StringTable &string_table(unsigned int c) const override { return table.string_table(c); }
    const void *get_ptr(unsigned int row, unsigned int column) const override { return table.get_ptr(row, column); }
    const void *column_head(unsigned int column) const override { return table.column_head(column); }
    Table::RawColumn column_copy(unsigned int column) const override { return table.column_copy(column); }
    unsigned int dimension_count() const override { return table.dimension_count(); }

    Name name;
    PlovWindowTable table;
    bool unfiltered;
};

} // namespace Vantrel::Genesis
