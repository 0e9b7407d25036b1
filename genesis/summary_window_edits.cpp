// Sorting summary windows and editing their columns. A main window is changed first, then each of
// its aux tables (column numbers shifted to the aux table's own dimensions), then the change is
// logged; a failure anywhere puts the window and all its aux tables back as they were.
#include "genesis/plov_window_table.hpp"
#include "genesis/summary_window_support.hpp"

#include "table/arranger.hpp"

#include "common/vantrel_error.hpp"

namespace Vantrel::Genesis {

using Table::RawColumn;
using Table::RawTable;
using Table::WorkingSet;
using Table::WorkingSetContainer;

// ---- helpers ----

ParkedColumns::ParkedColumns(const std::vector<RawColumn *> &columns, const Table::TableProperties &properties)
    : _places(columns) {
    std::vector<RawColumn> moved;
    moved.reserve(columns.size());
    for (RawColumn *column : columns) moved.push_back(std::move(*column));
    try {
        _table = std::make_shared<RawTable>(properties, std::move(moved));
    } catch (...) {
        for (std::size_t i = 0; i < moved.size(); ++i) *_places[i] = std::move(moved[i]);
        throw;
    }
}

ParkedColumns::~ParkedColumns() { give_back(); }

void ParkedColumns::give_back() noexcept {
    if (_given_back) return;
    _given_back = true;
    for (std::size_t i = 0; i < _places.size(); ++i) *_places[i] = std::move(_table->column(static_cast<unsigned>(i)));
}

WindowDataSnapshot::WindowDataSnapshot(SummaryPlovWindowTableData &data, bool with_rows)
    : _data(&data), _dimension_columns(data.dimension_columns), _extra_summary_columns(data.extra_summary_columns),
      _summary_columns(data.summary_columns), _cross_columns(data.cross_columns), _current_sort(data.current_sort) {
    if (with_rows && data.row_indirection.has_value()) {
        _rows = data.row_indirection.shared_copy();
        _rows->make_unique();
    }
    if (data.nonaux_data) _log_size = data.nonaux_data->operation_log.size();
}

void WindowDataSnapshot::restore() noexcept {
    _data->dimension_columns = std::move(_dimension_columns);
    _data->extra_summary_columns = std::move(_extra_summary_columns);
    _data->summary_columns = std::move(_summary_columns);
    _data->cross_columns = std::move(_cross_columns);
    _data->current_sort = std::move(_current_sort);
    if (_rows) _data->row_indirection = std::move(*_rows);
    if (_data->nonaux_data) _data->nonaux_data->operation_log.resize(_log_size);
}

WindowTransaction::WindowTransaction(SummaryPlovWindowTableData &main, bool with_rows) {
    _snapshots.emplace_back(main, with_rows);
    if (main.nonaux_data)
        for (const PlovAuxTable &aux : main.nonaux_data->aux_tables)
            if (SummaryPlovWindowTableData *aux_data = summary_data_of(aux)) _snapshots.emplace_back(*aux_data, with_rows);
}

WindowTransaction::~WindowTransaction() {
    if (_committed) return;
    for (WindowDataSnapshot &snapshot : _snapshots) snapshot.restore();
}

SummaryPlovWindowTableData *summary_data_of(const PlovAuxTable &aux) {
    return dynamic_cast<SummaryPlovWindowTableData *>(aux.table.data().get());
}

std::uint32_t physical_row_count(const SummaryPlovWindowTableData &data) {
    for (const auto *columns :
         {&data.dimension_columns, &data.summary_columns, &data.cross_columns, &data.extra_summary_columns})
        if (!columns->empty()) return columns->front().row_count();
    return data.row_count();
}

std::size_t index_of_name(const std::vector<RawColumn> &columns, const Name &name) {
    std::size_t i = 0;
    while (i < columns.size() && !(columns[i].name() == name)) ++i;
    return i;
}

namespace {

// The column number of a main-window column in an aux table with `aux_dimensions` dimensions.
std::uint32_t aux_index(std::uint32_t index, std::size_t window_dimensions, std::size_t aux_dimensions) {
    return index - static_cast<std::uint32_t>(window_dimensions) + static_cast<std::uint32_t>(aux_dimensions);
}

std::size_t dimensions_of(const PlovAuxTable &aux) {
    const SummaryPlovWindowTableData *data = summary_data_of(aux);
    return data ? data->dimension_columns.size() : 0;
}

} // namespace

// ---- sort ----

void SummaryPlovWindowTableData::_check_sort_fits_aux_tables(const std::vector<PlovWindowSortColumn> &columns) const {
    if (!nonaux_data) return;
    for (const PlovAuxTable &aux : nonaux_data->aux_tables) {
        const unsigned k = aux.table.dimension_count();
        for (unsigned i = 0; i < k; ++i)
            if (i >= columns.size() || !(columns[i].name == aux.table.column_name(i)))
                throw VantrelError("a sort is incompatible with an aux-table");
    }
}

void SummaryPlovWindowTableData::_sort_rows(const std::vector<PlovWindowSortColumn> &columns, bool strict,
                                            WindowEnv &env) {
    check_invariants();
    std::vector<Table::ArrangeRowIndirectionColumn> keys;
    for (const PlovWindowSortColumn &sort_column : columns) {
        const RawColumn *column = _find_named_column(sort_column.name);
        if (!column) {
            if (strict)
                throw VantrelError("The given sort column " + quoted(sort_column.name) + " does not exist in the window");
            continue;
        }
        Table::ArrangeRowIndirectionColumn key;
        key.column = column;
        key.descending = sort_column.reverse;
        keys.push_back(std::move(key));
    }
    if (!keys.empty()) Table::arrange(row_indirection, keys, env);
    current_sort = columns;
    check_invariants();
}

void SummaryPlovWindowTableData::sort(const std::vector<PlovWindowSortColumn> &columns, WindowEnv &env) {
    if (!nonaux_data) {
        _sort_rows(columns, false, env);
        return;
    }
    // Everything that can refuse the sort is checked before any row moves.
    for (const PlovWindowSortColumn &sort_column : columns)
        if (!_find_named_column(sort_column.name))
            throw VantrelError("The given sort column " + quoted(sort_column.name) + " does not exist in the window");
    _check_sort_fits_aux_tables(columns);
    WindowTransaction transaction(*this, true);
    _sort_rows(columns, true, env);
    for (PlovAuxTable &aux : nonaux_data->aux_tables) aux.table.data()->sort(columns, env);
    WindowOperationRecord record;
    record.sort_columns = columns;
    nonaux_data->operation_log.push_back(std::move(record));
    transaction.commit();
}

// ---- column edits ----

void SummaryPlovWindowTableData::_add_column_here(const ColumnDefinition &definition, WindowEnv &env) {
    check_invariants();
    _check_name_free(definition.name(), std::nullopt);
    std::vector<RawColumn *> offered;
    for (auto *vector : {&dimension_columns, &summary_columns, &cross_columns, &extra_summary_columns})
        for (RawColumn &column : *vector) offered.push_back(&column);
    std::vector<RawColumn> result = _evaluate_definitions(offered, {definition}, env);
    VANTREL_ASSERT(result.size() == 1);
    summary_columns.push_back(std::move(result.front()));
    check_invariants();
}

void SummaryPlovWindowTableData::add_column(ColumnDefinition definition, WindowEnv &env) {
    if (!nonaux_data) {
        _add_column_here(definition, env);
        return;
    }
    WindowTransaction transaction(*this, false);
    _add_column_here(definition, env);
    std::vector<PlovAuxTable> &aux_tables = nonaux_data->aux_tables;
    for (std::size_t i = 0; i < aux_tables.size(); ++i) {
        aux_tables[i].table.data()->add_column(definition, env);
        // Each aux row gets the sum of the window's new column over the window rows it stands for;
        // the columns of the other aux tables are not added in (their whole sums would be counted
        // into every group of this one).
        if (aux_tables[i].unfiltered && definition.always_sum_total())
            aux_tables[i].table.data()->always_sum_total_helper(summary_columns.back(), row_indirection.shared_copy(),
                                                                {});
    }
    WindowOperationRecord record;
    record.definition = std::move(definition);
    nonaux_data->operation_log.push_back(std::move(record));
    transaction.commit();
}

void SummaryPlovWindowTableData::_rename_column_here(std::uint32_t index, const Name &new_name) {
    VANTREL_ASSERT(index < _named_column_count());
    check_invariants();
    _check_name_free(new_name, index);
    _named_column(index).set_name(new_name);
    check_invariants();
}

void SummaryPlovWindowTableData::rename_column(std::uint32_t index, Name new_name) {
    if (!nonaux_data) {
        _rename_column_here(index, new_name);
        return;
    }
    VANTREL_ASSERT(index < _named_column_count());
    const Name old_name = _named_column(index).name();
    const std::size_t d = dimension_columns.size();
    WindowTransaction transaction(*this, false);
    _rename_column_here(index, new_name);
    for (PlovAuxTable &aux : nonaux_data->aux_tables) {
        if (index < d) {
            // A dimension: the aux table's dimension of the same name, when it keeps it, follows.
            SummaryPlovWindowTableData *aux_data = summary_data_of(aux);
            if (!aux_data) continue;
            const std::size_t ci = index_of_name(aux_data->dimension_columns, old_name);
            if (ci < aux_data->dimension_columns.size()) aux_data->rename_column(static_cast<std::uint32_t>(ci), new_name);
        } else {
            aux.table.data()->rename_column(aux_index(index, d, dimensions_of(aux)), new_name);
        }
    }
    WindowOperationRecord record;
    record.index = index;
    record.new_name = std::move(new_name);
    nonaux_data->operation_log.push_back(std::move(record));
    transaction.commit();
}

void SummaryPlovWindowTableData::_replace_column_here(std::uint32_t index, const ColumnDefinition &definition,
                                                      WindowEnv &env) {
    check_invariants();
    if (index < dimension_columns.size())
        throw VantrelError("Cannot replace dimension " + quoted(dimension_columns[index].name()));
    VANTREL_ASSERT(index < _named_column_count());
    _check_name_free(definition.name(), index);
    std::vector<RawColumn *> offered;
    for (auto *vector : {&dimension_columns, &summary_columns, &extra_summary_columns})
        for (RawColumn &column : *vector) offered.push_back(&column);
    std::vector<RawColumn> result = _evaluate_definitions(offered, {definition}, env);
    VANTREL_ASSERT(result.size() == 1);
    summary_columns[index - dimension_columns.size()] = std::move(result.front());
    check_invariants();
}

void SummaryPlovWindowTableData::replace_column(std::uint32_t index, ColumnDefinition definition, WindowEnv &env) {
    if (!nonaux_data) {
        _replace_column_here(index, definition, env);
        return;
    }
    const std::size_t d = dimension_columns.size();
    WindowTransaction transaction(*this, false);
    _replace_column_here(index, definition, env);
    for (PlovAuxTable &aux : nonaux_data->aux_tables)
        aux.table.data()->replace_column(aux_index(index, d, dimensions_of(aux)), definition, env);
    WindowOperationRecord record;
    record.index = index;
    record.definition = std::move(definition);
    nonaux_data->operation_log.push_back(std::move(record));
    transaction.commit();
}

void SummaryPlovWindowTableData::_remove_column_here(std::uint32_t index) {
    check_invariants();
    if (index < dimension_columns.size())
        throw VantrelError("Cannot remove dimension " + quoted(dimension_columns[index].name()));
    VANTREL_ASSERT(index < _named_column_count());
    summary_columns.erase(summary_columns.begin() + (index - dimension_columns.size()));
    check_invariants();
}

void SummaryPlovWindowTableData::remove_column(std::uint32_t index) {
    if (!nonaux_data) {
        _remove_column_here(index);
        return;
    }
    const std::size_t d = dimension_columns.size();
    WindowTransaction transaction(*this, false);
    _remove_column_here(index);
    for (PlovAuxTable &aux : nonaux_data->aux_tables)
        aux.table.data()->remove_column(aux_index(index, d, dimensions_of(aux)));
    WindowOperationRecord record;
    record.index = index;
    nonaux_data->operation_log.push_back(std::move(record));
    transaction.commit();
}

// ---- always-sum totals of an aux table ----

void SummaryPlovWindowTableData::always_sum_total_helper(const RawColumn &body_column, WorkingSetContainer rows,
                                                         const std::vector<PlovWindowTableData *> &others) {
    VANTREL_ASSERT(parent != nullptr);
    std::vector<Table::ArrangeRowIndirectionColumn> keys;
    for (const RawColumn &dimension : dimension_columns) {
        const std::size_t ci = index_of_name(parent->dimension_columns, dimension.name());
        VANTREL_ASSERT(ci < parent->dimension_columns.size());
        Table::ArrangeRowIndirectionColumn key;
        key.column = &parent->dimension_columns[ci];
        keys.push_back(std::move(key));
    }
    const std::size_t ci = index_of_name(summary_columns, body_column.name());
    VANTREL_ASSERT(ci < summary_columns.size());
    RawColumn &output = summary_columns[ci];
    std::vector<const RawColumn *> further;
    for (PlovWindowTableData *other : others) {
        auto *sum_data = dynamic_cast<SummaryPlovWindowTableData *>(other);
        VANTREL_ASSERT(sum_data != nullptr);
        const std::size_t ci2 = index_of_name(sum_data->summary_columns, body_column.name());
        VANTREL_ASSERT(ci2 < sum_data->summary_columns.size());
        further.push_back(&sum_data->summary_columns[ci2]);
    }
    if (!rows.has_value() || rows.row_count() == 0) return;
    const Table::WorkingSetBreaks breaks = Table::arrange_with_breaks(rows, keys, parent->env());
    const WorkingSet &ws = rows.working_set();
    for (std::size_t g = 0; g < breaks.break_count(); ++g) {
        const WorkingSet group(breaks[g + 1] - breaks[g], ws.data() + breaks[g]);
        services().always_sum_total(body_column, &group, further, output, static_cast<std::uint32_t>(g));
    }
}

} // namespace Vantrel::Genesis
