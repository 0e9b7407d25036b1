// The data of a summary window (or of one of its aux tables): construction, column access, the
// filters and the mapping of window rows back to input rows.
#include "genesis/plov_window_table.hpp"
#include "genesis/summary_window_support.hpp"

#include "table/alternate_sort.hpp"
#include "table/range_filters.hpp"

#include "common/vantrel_error.hpp"

#include <charconv>

namespace Vantrel::Genesis {

using Table::RawColumn;
using Table::RawTable;
using Table::WorkingSet;
using Table::WorkingSetContainer;

SummaryPlovWindowTableData::SummaryPlovWindowTableData(
    std::vector<GenesisInput> inputs, std::vector<ColumnDefinition> dimension_definitions,
    std::vector<ColumnDefinition> summary_definitions, std::vector<ColumnDefinition> cross_dimension_definitions,
    std::vector<ColumnDefinition> cross_summary_definitions, bool breaks_requested, WindowEnv &env,
    WindowBaseTable base, bool cross_flag_, std::shared_ptr<const WindowServices> services)
    : window_services(std::move(services)) {
    dimension_columns = std::move(base.dimension_columns);
    summary_columns = std::move(base.summary_columns);
    cross_columns = std::move(base.cross_columns);
    nonaux_data.emplace();
    nonaux_data->env = &env;
    properties.set_locale(inputs.empty() ? env.locale() : inputs.front().table().table_properties().locale());
    nonaux_data->inputs = std::move(inputs);
    nonaux_data->dimension_definitions = std::move(dimension_definitions);
    nonaux_data->summary_definitions = std::move(summary_definitions);
    nonaux_data->cross_dimension_definitions = std::move(cross_dimension_definitions);
    nonaux_data->cross_summary_definitions = std::move(cross_summary_definitions);
    for (const RawColumn &column : dimension_columns) nonaux_data->initial_dimension_names.push_back(column.name());
    row_indirections = std::move(base.row_indirections);
    if (breaks_requested) working_set_data = WorkingSetData{base.breaks, base.cross_tuple_count};
    row_indirection = WorkingSetContainer(row_count());
    cross_flag = cross_flag_;
}

SummaryPlovWindowTableData::SummaryPlovWindowTableData(SummaryPlovWindowTableData *parent_, bool breaks_requested,
                                                       WindowBaseTable base, std::uint64_t summary_count,
                                                       bool cross_flag_, const std::string &locale)
    : parent(parent_) {
    window_services = parent->window_services;
    dimension_columns = std::move(base.dimension_columns);
    cross_columns = std::move(base.cross_columns);
    row_indirections = std::move(base.row_indirections);
    for (std::size_t i = 0; i < base.summary_columns.size(); ++i) {
        if (i < summary_count)
            summary_columns.push_back(std::move(base.summary_columns[i]));
        else
            extra_summary_columns.push_back(std::move(base.summary_columns[i]));
    }
    if (breaks_requested) working_set_data = WorkingSetData{base.breaks, base.cross_tuple_count};
    cross_flag = cross_flag_;
    row_indirection = WorkingSetContainer(row_count());
    properties.set_locale(locale);
}

SummaryPlovWindowTableData::~SummaryPlovWindowTableData() = default;

const WindowServices &SummaryPlovWindowTableData::services() const {
    VANTREL_ASSERT(window_services != nullptr);
    return *window_services;
}

std::uint32_t SummaryPlovWindowTableData::row_count() const {
    if (row_indirection.has_value()) return row_indirection.row_count();
    for (const auto *columns : {&dimension_columns, &summary_columns, &cross_columns, &extra_summary_columns})
        if (!columns->empty()) return columns->front().row_count();
    return 0;
}

std::uint32_t SummaryPlovWindowTableData::column_count() const {
    return static_cast<std::uint32_t>(dimension_columns.size() + summary_columns.size() + cross_columns.size());
}

const RawColumn &SummaryPlovWindowTableData::column(std::uint32_t index) const {
    const std::size_t d = dimension_columns.size(), s = summary_columns.size();
    VANTREL_ASSERT(index < dimension_columns.size() + summary_columns.size() + cross_columns.size());
    if (index < d) return dimension_columns[index];
    if (index < d + s) return summary_columns[index - d];
    return cross_columns[index - d - s];
}

RawColumn &SummaryPlovWindowTableData::_named_column(std::uint64_t index) {
    VANTREL_ASSERT(index < dimension_columns.size() + summary_columns.size());
    if (index < dimension_columns.size()) return dimension_columns[index];
    return summary_columns[index - dimension_columns.size()];
}

const RawColumn *SummaryPlovWindowTableData::_find_named_column(const Name &name) const {
    for (const RawColumn &column : dimension_columns)
        if (column.name() == name) return &column;
    for (const RawColumn &column : summary_columns)
        if (column.name() == name) return &column;
    return nullptr;
}

void SummaryPlovWindowTableData::_check_name_free(const Name &name, std::optional<std::uint64_t> skip) const {
    const std::uint64_t named = _named_column_count();
    for (std::uint64_t i = 0; i < named; ++i) {
        if (skip && *skip == i) continue;
        const RawColumn &column =
            i < dimension_columns.size() ? dimension_columns[i] : summary_columns[i - dimension_columns.size()];
        if (column.name() == name) throw VantrelError("There is already a column named " + quoted(name));
    }
}

std::pair<std::vector<RawColumn>, WorkingSetContainer> SummaryPlovWindowTableData::release_dimension_columns() {
    std::vector<RawColumn> columns = std::move(dimension_columns);
    dimension_columns.clear();
    WorkingSetContainer rows = std::move(row_indirection);
    return {std::move(columns), std::move(rows)};
}

WindowEnv &SummaryPlovWindowTableData::env() const {
    VANTREL_ASSERT(nonaux_data);
    return *nonaux_data->env;
}

// ---- evaluation of definitions over the window's columns ----

std::vector<RawColumn> SummaryPlovWindowTableData::_evaluate_definitions(const std::vector<RawColumn *> &columns,
                                                                         const std::vector<ColumnDefinition> &definitions,
                                                                         WindowEnv &env) {
    ParkedColumns parked(columns, properties);
    std::vector<RawColumn> result =
        services().add_columns(GenesisInput(parked.table()), row_indirection, definitions, env);
    parked.give_back();
    for (RawColumn &column : result) {
        if (const std::string *sort_by = column.properties().system().find(Table::ColumnProperties::SORT_BY_PROPERTY)) {
            std::vector<RawColumn> candidates;
            for (RawColumn *window_column : columns) candidates.push_back(*window_column);
            Table::apply_sort_by_property(column, Name(*sort_by), candidates, env.logger);
        }
    }
    return result;
}

// ---- filters ----

void SummaryPlovWindowTableData::_assert_filterable() const {
    VANTREL_ASSERT(nonaux_data);
    for (const PlovAuxTable &aux : nonaux_data->aux_tables) {
        const auto *aux_data = dynamic_cast<const SummaryPlovWindowTableData *>(aux.table.data().get());
        if (aux_data && !aux_data->dimension_columns.empty())
            throw VANTREL_INTERNAL_ERROR("cannot filter with subtotal");
    }
}

void SummaryPlovWindowTableData::filter(std::uint32_t ci, const RawColumn &values, bool flag, WindowEnv &env) {
    _assert_filterable();
    row_indirection = Table::filter_by_value_column(column(ci), row_indirection, values,
                                                    WorkingSetContainer(values.row_count()), flag,
                                                    properties.locale(), &env);
}

void SummaryPlovWindowTableData::filter_out(std::uint32_t ci, const RawColumn &values, bool flag, WindowEnv &env) {
    _assert_filterable();
    row_indirection = Table::filter_out_by_value_column(values, WorkingSetContainer(values.row_count()), flag,
                                                        column(ci), row_indirection, properties.locale(), &env);
}

void SummaryPlovWindowTableData::filter_range(std::uint32_t ci, IntegerValue low, IntegerValue high, WindowEnv &env) {
    _assert_filterable();
    row_indirection = Table::filter_range(column(ci), row_indirection, low, high, env);
}

void SummaryPlovWindowTableData::filter_by_expression(const Expressions::Expression &expression, WindowEnv &env) {
    _assert_filterable();
    std::vector<RawColumn *> columns;
    for (auto *vector : {&dimension_columns, &summary_columns, &cross_columns, &extra_summary_columns})
        for (RawColumn &column : *vector) columns.push_back(&column);
    // The window's rows depend on everything its inputs depend on.
    FileSystem::Freshness freshness;
    for (const GenesisInput &input : nonaux_data->inputs) freshness.merge(input.freshness());
    const std::uint32_t physical_rows = columns.empty() ? 0u : columns.back()->row_count();
    ParkedColumns parked(columns, properties);
    const GenesisInput input(Name(), parked.table(), freshness, WorkingSetContainer(physical_rows));
    // A failed filter leaves the rows as they were: it works on a private copy.
    WorkingSetContainer rows = row_indirection.shared_copy();
    rows.make_unique();
    services().filter(input, rows, expression, env);
    parked.give_back();
    row_indirection = std::move(rows);
}

WorkingSetContainer SummaryPlovWindowTableData::unmatched_rows(std::uint32_t ci, const RawColumn &other,
                                                               const WorkingSetContainer &other_rows,
                                                               WindowEnv &env) const {
    return Table::filter_out_by_value_column(column(ci), row_indirection, false, other, other_rows,
                                             properties.locale(), &env);
}

// ---- rows behind the window's rows ----

std::vector<WorkingSetContainer> SummaryPlovWindowTableData::copy_row_indirections(bool, const WindowEnv &env) const {
    VANTREL_ASSERT(working_set_data);
    VANTREL_ASSERT(working_set_data->cross_breaks != nullptr);
    const SummaryBreaks &breaks = *working_set_data->cross_breaks;
    const WorkingSet *selection = row_indirection.index() == 1 ? nullptr : row_indirection.maybe_readonly_working_set();
    if (summary_columns.empty()) {
        std::vector<std::uint32_t> tuple_ids;
        for (const RawColumn &column : cross_columns) {
            const std::string *id = column.properties().system().find(Table::ColumnProperties::CROSS_TUPLE_ID_PROPERTY);
            if (!id) throw VANTREL_INTERNAL_ERROR("no cross tuple id");
            std::uint32_t value = 0;
            std::from_chars(id->data(), id->data() + id->size(), value);
            tuple_ids.push_back(value);
        }
        if (!tuple_ids.empty())
            return breaks.cross_rows(row_indirections, working_set_data->cross_tuple_count, tuple_ids, selection, env);
    }
    std::vector<const WorkingSetContainer *> pointers;
    for (const WorkingSetContainer &rows : row_indirections) pointers.push_back(&rows);
    return breaks.join_rows(pointers, selection, env);
}

std::vector<WorkingSetContainer> SummaryPlovWindowTableData::release_row_indirections() {
    if (row_indirection.index() == 1 ||
        (column_count() > 0 && column(0).row_count() == row_indirection.row_count())) {
        std::vector<WorkingSetContainer> released = std::move(row_indirections);
        row_indirections.clear();
        return released;
    }
    if (!working_set_data) throw VANTREL_INTERNAL_ERROR("no working set data");
    std::vector<WorkingSetContainer> result = copy_row_indirections(false, env());
    working_set_data.reset();
    return result;
}

} // namespace Vantrel::Genesis
