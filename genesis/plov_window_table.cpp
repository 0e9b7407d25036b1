#include "genesis/plov_window_table.hpp"

#include "table/string_table.hpp"

#include "common/vantrel_error.hpp"

#include <cstring>

namespace Vantrel::Genesis {

using Table::RawColumn;
using Table::RawTable;
using Table::WorkingSet;
using Table::WorkingSetContainer;

std::uint32_t PlovWindowTableData::_selected_rows(std::uint32_t fallback) const {
    if (!row_indirection.has_value()) return fallback;
    return row_indirection.row_count();
}

namespace {

SummaryPlovWindowTableData *as_summary(const std::shared_ptr<PlovWindowTableData> &data) {
    return dynamic_cast<SummaryPlovWindowTableData *>(data.get());
}

// The filters joined by and(), left to right, at an empty origin.
Expressions::Expression and_of(const std::vector<Expressions::Expression> &filters) {
    VANTREL_ASSERT(!filters.empty());
    const Expressions::ExprGen gen{Origin()};
    Expressions::Expression combined = filters.front();
    for (std::size_t i = 1; i < filters.size(); ++i) combined = gen.binary_op_10(combined, filters[i]);
    return combined;
}

} // namespace

// ---- construction ----

PlovWindowTable::PlovWindowTable(std::vector<GenesisInput> inputs, std::vector<WorkingSetContainer> &&row_indirections,
                                 std::vector<ColumnDefinition> dimension_definitions,
                                 std::vector<ColumnDefinition> summary_definitions,
                                 std::vector<ColumnDefinition> cross_dimension_definitions,
                                 std::vector<ColumnDefinition> cross_summary_definitions, bool breaks_requested,
                                 const std::optional<Name> &totals_name, bool cross_flag, WindowEnv &env,
                                 std::shared_ptr<const WindowServices> services) {
    VANTREL_ASSERT(services != nullptr);
    if (!inputs.empty() && row_indirections.empty())
        for (const GenesisInput &input : inputs) row_indirections.emplace_back(input.table().row_count());
    VANTREL_ASSERT(inputs.size() == row_indirections.size());

    std::vector<GenesisInputWithWorkingSetMaterializers> materialized;
    materialized.reserve(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        auto rows = [&row_indirections, i]() { return row_indirections[i].shared_copy(); };
        materialized.emplace_back(inputs[i], rows, rows);
    }
    WindowBaseTable base =
        services->cross(std::move(materialized), dimension_definitions, summary_definitions,
                        cross_dimension_definitions, cross_summary_definitions, breaks_requested, false,
                        totals_name.has_value(), cross_flag, env);
    if (env.logger.debug_enabled() && services->print)
        env.logger.debug("PLOV WINDOW BASE TABLE", services->print(base, env));

    std::vector<RawColumn> totals = std::move(base.totals_columns);
    auto data = std::make_shared<SummaryPlovWindowTableData>(
        std::move(inputs), std::move(dimension_definitions), std::move(summary_definitions),
        std::move(cross_dimension_definitions), std::move(cross_summary_definitions), breaks_requested, env,
        std::move(base), cross_flag, services);

    if (totals_name) {
        auto totals_data = std::make_shared<SummaryPlovWindowTableData>();
        const std::uint32_t rows = totals.empty() ? 1 : totals.front().row_count();
        totals_data->row_indirection = WorkingSetContainer(rows);
        totals_data->summary_columns = std::move(totals);
        totals_data->parent = data.get();
        totals_data->window_services = services;
        totals_data->cross_flag = cross_flag;
        totals_data->properties = data->properties;
        PlovWindowTable totals_window;
        totals_window._data = std::move(totals_data);
        data->nonaux_data->aux_tables.emplace_back(*totals_name, std::move(totals_window), true);
    }
    _data = std::move(data);
}

PlovWindowTable::PlovWindowTable(GenesisInput input, const std::vector<Expressions::Expression> &filters,
                                 const Name &dimension, WindowEnv &env,
                                 std::shared_ptr<const WindowServices> services) {
    VANTREL_ASSERT(services != nullptr);
    const Expressions::Expression filter = env.simplifier.simplify(and_of(filters), {});
    WindowBaseTable base = services->summarize_single_dimension_with_filter(input, dimension, filter, env);
    std::vector<GenesisInput> inputs{std::move(input)};
    _data = std::make_shared<SummaryPlovWindowTableData>(std::move(inputs), std::vector<ColumnDefinition>{},
                                                         std::vector<ColumnDefinition>{},
                                                         std::vector<ColumnDefinition>{},
                                                         std::vector<ColumnDefinition>{}, false, env, std::move(base),
                                                         false, std::move(services));
}

PlovWindowTable::PlovWindowTable(RawTable table, WorkingSetContainer row_indirection, WindowEnv &env,
                                 std::shared_ptr<const WindowServices> services) {
    VANTREL_ASSERT(services != nullptr);
    _data = std::make_shared<DetailPlovWindowTableData>(std::make_shared<RawTable>(std::move(table)),
                                                        std::move(row_indirection), env, std::move(services));
}

// ---- table interface ----

const void *PlovWindowTable::get_ptr(unsigned int r, unsigned int column) const {
    const RawColumn &col = _data->column(column);
    const WorkingSetContainer &rows = _data->row_indirection;
    switch (rows.index()) {
    case 1:
        return col.get_ptr(r);
    case 2:
    case 3: {
        const WorkingSet &ws = rows.working_set();
        VANTREL_ASSERT(r < ws.size());
        return col.get_ptr(ws[r]);
    }
    default:
        unreachable();
    }
}

const void *PlovWindowTable::column_head(unsigned int column) const {
    if (_data->row_indirection.index() != 1) return nullptr;
    return _data->column(column).head();
}

unsigned int PlovWindowTable::dimension_count() const {
    const SummaryPlovWindowTableData *summary_data = as_summary(_data);
    if (!summary_data) return 0;
    return static_cast<unsigned int>(summary_data->dimension_columns.size());
}

unsigned int PlovWindowTable::aux_table_count() const {
    const SummaryPlovWindowTableData *summary_data = as_summary(_data);
    if (!summary_data) return 0;
    VANTREL_ASSERT(summary_data->nonaux_data);
    return static_cast<unsigned int>(summary_data->nonaux_data->aux_tables.size());
}

const Name &PlovWindowTable::aux_table_name(unsigned int aux) const {
    const SummaryPlovWindowTableData *summary_data = as_summary(_data);
    VANTREL_ASSERT(summary_data != nullptr);
    VANTREL_ASSERT(summary_data->nonaux_data);
    return summary_data->nonaux_data->aux_tables[aux].name;
}

const Table::AuxTable &PlovWindowTable::aux_table(unsigned int aux) const {
    const SummaryPlovWindowTableData *summary_data = as_summary(_data);
    VANTREL_ASSERT(summary_data != nullptr);
    VANTREL_ASSERT(summary_data->nonaux_data);
    return summary_data->nonaux_data->aux_tables[aux];
}

const WorkingSet *PlovWindowTable::working_set() const { return _data->row_indirection.maybe_readonly_working_set(); }

RawTable PlovWindowTable::release_as_raw() {
    SummaryPlovWindowTableData *summary_data = as_summary(_data);
    if (summary_data) {
        VANTREL_ASSERT(summary_data->nonaux_data);
        VANTREL_ASSERT(summary_data->cross_columns.empty());
        bool moving = _data->row_indirection.index() == 1 && !summary_data->dimension_columns.empty() &&
                      summary_data->dimension_columns.front().row_count() == _data->row_indirection.row_count();
        for (const WorkingSetContainer &rows : summary_data->row_indirections)
            moving = moving && rows.index() == 1;
        if (moving) {
            std::vector<RawColumn> columns = std::move(summary_data->dimension_columns);
            for (RawColumn &column : summary_data->summary_columns) columns.push_back(std::move(column));
            summary_data->dimension_columns.clear();
            summary_data->summary_columns.clear();
            return RawTable(summary_data->properties, std::move(columns));
        }
    }
    RawTable copy = Table::copy_to_raw_table(*this);
    for (unsigned c = 0; c < copy.column_count(); ++c) {
        RawColumn &column = copy.column(c);
        if (column.type().interpretation() == Table::TypeInterpretation::STRING)
            column.properties().set_string_table_may_be_sparse();
    }
    return copy;
}

// ---- window operations ----

std::uint32_t PlovWindowTable::_column_index(const Name &name) const {
    const std::optional<unsigned int> index = Table::find_column(*this, name);
    if (!index) throw VantrelError("No such column " + quoted(name));
    return *index;
}

void PlovWindowTable::filter_by_expression(const Expressions::Expression &expression) {
    _data->filter_by_expression(expression, _data->env());
}

void PlovWindowTable::sort(std::vector<PlovWindowSortColumn> columns) { _data->sort(columns, _data->env()); }

void PlovWindowTable::add_column(ColumnDefinition definition) {
    _data->add_column(std::move(definition), _data->env());
}

void PlovWindowTable::rename_column(const Name &column, Name new_name) {
    _data->rename_column(_column_index(column), std::move(new_name));
}

void PlovWindowTable::replace_column(const Name &column, ColumnDefinition definition) {
    const std::uint32_t index = _column_index(column);
    _data->replace_column(index, std::move(definition), _data->env());
}

void PlovWindowTable::remove_column(const Name &column) { _data->remove_column(_column_index(column)); }

void PlovWindowTable::add_aux_table(std::string name, const DimensionNameSet &dimensions,
                                    const std::optional<Expressions::Expression> &filter) {
    _data->add_aux_table(*this, std::move(name), dimensions, filter);
}

void PlovWindowTable::lookup(const Table::TableBase &other, const WorkingSet *other_rows,
                             const std::vector<GenesisLookupKey> &keys,
                             const std::vector<GenesisLookupRangeKey> &range_keys, Table::LookupSummary summary,
                             const std::vector<Name> &columns, const Origin &origin) {
    _data->lookup(other, other_rows, keys, range_keys, summary, columns, origin);
}

void PlovWindowTable::within(const std::set<Name> &within_columns, const std::vector<WithinOperation> &operations) {
    _data->within(within_columns, operations);
}

// ---- quickview narrowing ----

void PlovWindowTable::filter(std::uint32_t ci, const RawColumn &values, bool flag) {
    VANTREL_ASSERT(ci < column_count());
    _data->filter(ci, values, flag, _data->env());
}

void PlovWindowTable::filter_out(std::uint32_t ci, const RawColumn &values, bool flag) {
    VANTREL_ASSERT(ci < column_count());
    _data->filter_out(ci, values, flag, _data->env());
}

void PlovWindowTable::filter_range(std::uint32_t ci, IntegerValue low, IntegerValue high) {
    VANTREL_ASSERT(ci < column_count());
    _data->filter_range(ci, low, high, _data->env());
}

void PlovWindowTable::select(std::uint32_t sel) {
    WorkingSetContainer &rows = _data->row_indirection;
    VANTREL_ASSERT(_data->row_indirection.row_count() > sel);
    const std::uint32_t row = rows.row(sel);
    if (rows.index() == 3) {
        WorkingSet &ws = *std::get<std::shared_ptr<WorkingSet>>(rows.value());
        ws[0] = row;
        WorkingSet single(1, &row);
        ws = std::move(single);
    } else {
        rows = WorkingSetContainer(WorkingSet(1, &row));
    }
}

namespace {

// Runs the filter; when it leaves no row, the window gets back the rows it had (a private copy
// kept beforehand, so that a filter changing the working set in place does not reach it).
bool keep_unless_empty(PlovWindowTableData &data, const std::function<void()> &run_filter) {
    WorkingSetContainer saved = data.row_indirection.shared_copy();
    saved.make_unique();
    run_filter();
    if (data.row_indirection.empty()) {
        data.row_indirection = std::move(saved);
        return false;
    }
    return true;
}

} // namespace

bool PlovWindowTable::filter_unless_empty(const Expressions::Expression &expression) {
    return keep_unless_empty(*_data, [&] { _data->filter_by_expression(expression, _data->env()); });
}

bool PlovWindowTable::filter_values_unless_empty(const RawColumn &values, bool flag) {
    return keep_unless_empty(*_data, [&] { _data->filter(0, values, flag, _data->env()); });
}

} // namespace Vantrel::Genesis
