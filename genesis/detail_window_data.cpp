// The data of a detail window: one table, shown through its row indirection. Filters and sorts
// change the indirection; column edits change the table, which every holder of the window sees.
#include "genesis/plov_window_table.hpp"

#include "table/arranger.hpp"
#include "table/range_filters.hpp"

#include "common/vantrel_error.hpp"

namespace Vantrel::Genesis {

using Table::RawColumn;
using Table::RawTable;
using Table::WorkingSetContainer;

DetailPlovWindowTableData::DetailPlovWindowTableData(std::shared_ptr<RawTable> table, WorkingSetContainer rows,
                                                     WindowEnv &env, std::shared_ptr<const WindowServices> services)
    : _env(&env), _table(table), _input(table), _services(std::move(services)) {
    row_indirection = std::move(rows);
}

void DetailPlovWindowTableData::filter(std::uint32_t ci, const RawColumn &values, bool flag, WindowEnv &env) {
    check_invariants();
    const RawColumn &column = _table->columns().at(ci);
    row_indirection = Table::filter_by_value_column(column, row_indirection, values,
                                                    WorkingSetContainer(values.row_count()), flag,
                                                    _table->table_properties().locale(), &env);
    check_invariants();
}

void DetailPlovWindowTableData::filter_out(std::uint32_t ci, const RawColumn &values, bool flag, WindowEnv &env) {
    check_invariants();
    const RawColumn &column = _table->columns().at(ci);
    row_indirection = Table::filter_out_by_value_column(values, WorkingSetContainer(values.row_count()), flag, column,
                                                        row_indirection, _table->table_properties().locale(), &env);
    check_invariants();
}

void DetailPlovWindowTableData::filter_by_expression(const Expressions::Expression &expression, WindowEnv &env) {
    check_invariants();
    _services->filter(_input, row_indirection, expression, env);
    check_invariants();
}

void DetailPlovWindowTableData::filter_range(std::uint32_t ci, IntegerValue low, IntegerValue high, WindowEnv &env) {
    check_invariants();
    row_indirection = Table::filter_range(_table->columns().at(ci), row_indirection, low, high, env);
    check_invariants();
}

WorkingSetContainer DetailPlovWindowTableData::unmatched_rows(std::uint32_t ci, const RawColumn &other,
                                                              const WorkingSetContainer &other_rows,
                                                              WindowEnv &env) const {
    check_invariants();
    return Table::filter_out_by_value_column(_table->columns().at(ci), row_indirection, false, other, other_rows,
                                             _table->table_properties().locale(), &env);
}

void DetailPlovWindowTableData::sort(const std::vector<PlovWindowSortColumn> &columns, WindowEnv &env) {
    check_invariants();
    std::vector<Table::ArrangeRowIndirectionColumn> keys;
    for (const PlovWindowSortColumn &sort_column : columns) {
        const std::optional<unsigned int> index = Table::find_column(*_table, sort_column.name);
        if (!index)
            throw VantrelError("The given sort column \"" + sort_column.name.text() + "\" does not exist in the window");
        Table::ArrangeRowIndirectionColumn key;
        key.column = &_table->column(*index);
        key.descending = sort_column.reverse;
        keys.push_back(std::move(key));
    }
    Table::arrange(row_indirection, keys, env);
    check_invariants();
}

void DetailPlovWindowTableData::rename_column(std::uint32_t ci, Name new_name) {
    check_invariants();
    _table->columns().at(ci);
    _table->rename_column(ci, std::move(new_name));
    check_invariants();
}

RawColumn DetailPlovWindowTableData::_compute(const ColumnDefinition &definition, WindowEnv &env) {
    std::vector<RawColumn> columns = _services->add_columns(_input, row_indirection, {definition}, env);
    VANTREL_ASSERT(!columns.empty());
    return std::move(columns.front());
}

void DetailPlovWindowTableData::replace_column(std::uint32_t ci, ColumnDefinition definition, WindowEnv &env) {
    check_invariants();
    RawColumn column = _compute(definition, env);
    _table->replace_column(ci, std::move(column));
    check_invariants();
}

void DetailPlovWindowTableData::remove_column(std::uint32_t ci) {
    check_invariants();
    _table->remove_column(ci);
    check_invariants();
}

void DetailPlovWindowTableData::add_column(ColumnDefinition definition, WindowEnv &env) {
    check_invariants();
    RawColumn column = _compute(definition, env);
    _table->add_column(std::move(column));
    check_invariants();
}

std::uint32_t DetailPlovWindowTableData::row_count() const { return _selected_rows(_input.table().row_count()); }

std::uint32_t DetailPlovWindowTableData::column_count() const { return _input.table().column_count(); }

const RawColumn &DetailPlovWindowTableData::column(std::uint32_t ci) const { return _table->columns().at(ci); }

const Table::TableProperties &DetailPlovWindowTableData::table_properties() const {
    return _table->table_properties();
}

std::vector<WorkingSetContainer> DetailPlovWindowTableData::release_row_indirections() {
    std::vector<WorkingSetContainer> out;
    out.push_back(std::move(row_indirection));
    return out;
}

void DetailPlovWindowTableData::add_aux_table(PlovWindowTable &, std::string, const DimensionNameSet &,
                                              const std::optional<Expressions::Expression> &) {
    unreachable();
}

void DetailPlovWindowTableData::lookup(const Table::TableBase &, const Table::WorkingSet *,
                                       const std::vector<GenesisLookupKey> &,
                                       const std::vector<GenesisLookupRangeKey> &, Table::LookupSummary,
                                       const std::vector<Name> &, const Origin &) {
    VANTREL_ASSERT(false);
}

void DetailPlovWindowTableData::within(const std::set<Name> &, const std::vector<WithinOperation> &) { unreachable(); }

std::pair<std::vector<RawColumn>, WorkingSetContainer> DetailPlovWindowTableData::release_dimension_columns() {
    unreachable();
}

void DetailPlovWindowTableData::always_sum_total_helper(const RawColumn &, WorkingSetContainer,
                                                        const std::vector<PlovWindowTableData *> &) {
    unreachable();
}

} // namespace Vantrel::Genesis
