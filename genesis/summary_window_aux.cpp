// Aux tables of summary windows: the constructor that summarises the parent window's inputs over
// a subset of its dimensions, and add_aux_table, which supplies the rows to summarise and then
// brings the new aux table in step with everything the window has become since it was built.
#include "genesis/plov_window_table.hpp"
#include "genesis/summary_window_support.hpp"

#include "expression_semantics/utils/let_bindings.hpp"
#include "table/align_columns.hpp"
#include "table/arranger.hpp"
#include "types/numeric_format.hpp"

#include "common/timer.hpp"
#include "common/vantrel_error.hpp"

#include <algorithm>

namespace Vantrel::Genesis {

using Table::RawColumn;
using Table::WorkingSet;
using Table::WorkingSetContainer;

namespace {

// _null_for(any(body)) at an empty origin.
Expressions::Expression null_for_any(Expressions::Expression body) {
    const Expressions::ExprGen gen{Origin()};
    return gen.make_function_call("_null_for", {gen.make_function_call("any", {std::move(body)})});
}

// The expression standing in, in an aux table, for a window dimension the aux table does not keep.
Expressions::Expression replacement_for(const ColumnDefinition &definition) {
    const Expressions::ExprGen gen{Origin()};
    if (!definition.expression())
        return null_for_any(gen.make_function_call("value", {gen.make_string_literal(definition.name().text())}));
    auto [bindings, body] = ExpressionSemantics::strip_let_bindings(*definition.expression());
    return ExpressionSemantics::LetBindings::resolve(null_for_any(body), bindings);
}

bool contains(const DimensionNameSet &set, const Name &name) { return set.count(name) != 0; }

} // namespace

PlovWindowTable::PlovWindowTable(
    const PlovWindowTable &parent_window,
    const std::vector<GenesisInputWithWorkingSetMaterializers::Materializer> &parent_materializers,
    const std::vector<GenesisInputWithWorkingSetMaterializers::Materializer> &current_materializers,
                                 const DimensionNameSet &dimensions, const Name &name, bool cross_flag) {
    auto *summary_data = dynamic_cast<SummaryPlovWindowTableData *>(parent_window._data.get());
    VANTREL_ASSERT(summary_data != nullptr);
    VANTREL_ASSERT(parent_materializers.size() == current_materializers.size());
    VANTREL_ASSERT(parent_materializers.size() == summary_data->nonaux_data->inputs.size());
    const SummaryPlovWindowTableData::NonAuxData &parent = *summary_data->nonaux_data;

    std::vector<ColumnDefinition> aux_dimensions;
    std::vector<ColumnDefinition> aux_summaries = parent.summary_definitions;
    std::size_t kept = 0;
    for (const ColumnDefinition &definition : parent.dimension_definitions) {
        if (contains(dimensions, definition.name())) {
            aux_dimensions.push_back(definition);
            ++kept;
            continue;
        }
        ColumnDefinition replacement(definition.origin(), definition.name(), replacement_for(definition));
        aux_summaries.push_back(replacement);
        if (definition.expression() && !dimensions.empty()) aux_dimensions.push_back(replacement);
    }
    if (kept < dimensions.size()) {
        for (const Name &wanted : dimensions) {
            const bool found = std::any_of(aux_dimensions.begin(), aux_dimensions.end(),
                                           [&](const ColumnDefinition &d) { return d.name() == wanted; });
            if (!found) throw VantrelError("No such dimension " + quoted(wanted));
        }
        throw VANTREL_INTERNAL_ERROR("bad counting");
    }

    std::vector<GenesisInputWithWorkingSetMaterializers> inputs;
    for (std::size_t i = 0; i < parent.inputs.size(); ++i)
        inputs.emplace_back(parent.inputs[i], parent_materializers[i], current_materializers[i]);
    WindowEnv &env = *parent.env;
    const WindowServices &services = summary_data->services();
    WindowBaseTable base = services.cross(std::move(inputs), aux_dimensions, aux_summaries,
                                          parent.cross_dimension_definitions, parent.cross_summary_definitions,
                                          summary_data->working_set_data.has_value(), true, false, cross_flag, env);
    if (env.logger.debug_enabled() && services.print)
        env.logger.debug("PLOV WINDOW AUX TABLE " + name.text(), services.print(base, env));
    if (!dimensions.empty())
        std::erase_if(base.dimension_columns, [&](const RawColumn &column) { return !contains(dimensions, column.name()); });

    // Always-sum cross totals: the parent's cross cells summed over the parent rows of each aux row.
    const auto &cross_summaries = parent.cross_summary_definitions;
    if (std::any_of(cross_summaries.begin(), cross_summaries.end(),
                    [](const ColumnDefinition &d) { return d.always_sum_total(); })) {
        std::vector<Table::ArrangeRowIndirectionColumn> keys;
        for (const ColumnDefinition &definition : aux_dimensions) {
            if (definition.expression()) continue;
            const std::size_t ci = index_of_name(summary_data->dimension_columns, definition.name());
            VANTREL_ASSERT(ci < summary_data->dimension_columns.size());
            Table::ArrangeRowIndirectionColumn key;
            key.column = &summary_data->dimension_columns[ci];
            keys.push_back(std::move(key));
        }
        VANTREL_ASSERT(!summary_data->dimension_columns.empty());
        WorkingSetContainer all_rows(summary_data->dimension_columns.front().row_count());
        const Table::WorkingSetBreaks breaks = Table::arrange_with_breaks(all_rows, keys, env);
        const std::size_t n = cross_summaries.size(), h = base.cross_columns.size();
        const std::size_t p = summary_data->cross_columns.size();
        for (std::size_t j = 0; j < p && n > 0; ++j) {
            std::size_t ci2 = j;
            if (n + h == p) {
                if (j < n) continue;
                ci2 = j - n;
            }
            if (!cross_summaries[j % n].always_sum_total()) continue;
            VANTREL_ASSERT(ci2 < base.cross_columns.size());
            VANTREL_ASSERT(breaks.break_count() == base.cross_columns[ci2].row_count());
            const WorkingSet *ws = all_rows.maybe_readonly_working_set();
            for (std::size_t k = 0; k < breaks.break_count(); ++k) {
                const WorkingSet group(breaks[k + 1] - breaks[k], ws->data() + breaks[k]);
                services.always_sum_total(summary_data->cross_columns[j], &group, {}, base.cross_columns[ci2],
                                          static_cast<std::uint32_t>(k));
            }
        }
    }

    auto aux_data = std::make_shared<SummaryPlovWindowTableData>(
        summary_data, summary_data->working_set_data.has_value(), std::move(base), parent.summary_definitions.size(),
        cross_flag, summary_data->properties.locale());

    // Always-sum summary totals: the parent's cells summed over the parent rows of each aux row.
    for (std::size_t ci = 0; ci < parent.summary_definitions.size(); ++ci) {
        const ColumnDefinition &cdef = parent.summary_definitions[ci];
        if (!cdef.always_sum_total()) continue;
        VANTREL_ASSERT(summary_data->summary_columns[ci].name() == cdef.name());
        VANTREL_ASSERT(aux_data->summary_columns[ci].name() == cdef.name());
        if (aux_data->dimension_columns.empty()) {
            services.always_sum_total(summary_data->summary_columns[ci],
                                      summary_data->row_indirection.maybe_readonly_working_set(), {},
                                      aux_data->summary_columns[ci], 0);
        } else {
            aux_data->always_sum_total_helper(summary_data->summary_columns[ci],
                                              summary_data->row_indirection.shared_copy(), {});
        }
    }
    _data = std::move(aux_data);
}

// ---- add_aux_table ----

namespace {

// Puts the window's rows back when the call ends, however it ends.
class RowsRestorer {
public:
    RowsRestorer(WorkingSetContainer &target, WorkingSetContainer saved)
        : _target(target), _saved(std::move(saved)) {}
    ~RowsRestorer() { _target = std::move(_saved); }
    RowsRestorer(const RowsRestorer &) = delete;
    RowsRestorer &operator=(const RowsRestorer &) = delete;

private:
    WorkingSetContainer &_target;
    WorkingSetContainer _saved;
};

} // namespace

void SummaryPlovWindowTableData::add_aux_table(PlovWindowTable &table, std::string name,
                                               const DimensionNameSet &dimensions,
                                               const std::optional<Expressions::Expression> &filter) {
    VANTREL_ASSERT(nonaux_data);
    WindowEnv &env = *nonaux_data->env;
    const std::size_t input_count = nonaux_data->inputs.size();

    std::optional<std::vector<WorkingSetContainer>> current_rows;
    std::vector<GenesisInputWithWorkingSetMaterializers::Materializer> parent_materializers, current_materializers;
    for (std::size_t i = 0; i < input_count; ++i) {
        parent_materializers.push_back([this, i]() { return row_indirections[i].shared_copy(); });
        current_materializers.push_back([this, i, &current_rows]() {
            if (row_indirection.empty()) return row_indirection.shared_copy();
            if (row_indirection.index() == 1) return row_indirections[i].shared_copy();
            if (!current_rows) current_rows = copy_row_indirections(false, *nonaux_data->env);
            return (*current_rows)[i].shared_copy();
        });
    }

    std::optional<RowsRestorer> restorer;
    if (filter) {
        WorkingSetContainer saved = row_indirection.shared_copy();
        saved.make_unique();
        restorer.emplace(row_indirection, std::move(saved));
        TimerGuard timer;
        const std::uint32_t before = row_count();
        filter_by_expression(*filter, env);
        timer.stop("Filtered " + pluralize(before, "row") + " down to " + pluralize(row_count(), "row"));
    }
    PlovWindowTable aux_window(table, parent_materializers, current_materializers, dimensions, Name(name),
                               cross_flag);
    restorer.reset();

    auto *aux = dynamic_cast<SummaryPlovWindowTableData *>(aux_window.data().get());
    VANTREL_ASSERT(aux != nullptr);

    // Replay the log. The window's dimensions are followed through the log, so that every record
    // is shifted by the dimension count the window had when it was logged.
    std::vector<Name> dims = nonaux_data->initial_dimension_names;
    const std::size_t a = aux->dimension_columns.size();
    for (const WindowOperationRecord &record : nonaux_data->operation_log) {
        const std::size_t d = dims.size();
        if (record.index) {
            const std::uint32_t i = *record.index;
            const std::uint32_t shifted = i - static_cast<std::uint32_t>(d) + static_cast<std::uint32_t>(a);
            if (record.removes_dimension) {
                VANTREL_ASSERT(i < dims.size());
                dims.erase(dims.begin() + i);
            } else if (record.definition) {
                aux->replace_column(shifted, *record.definition, env);
            } else if (record.new_name) {
                if (i < d) {
                    const std::size_t ci = index_of_name(aux->dimension_columns, dims[i]);
                    if (ci < aux->dimension_columns.size())
                        aux->rename_column(static_cast<std::uint32_t>(ci), *record.new_name);
                    dims[i] = *record.new_name;
                } else {
                    aux->rename_column(shifted, *record.new_name);
                }
            } else {
                aux->remove_column(shifted);
            }
        } else if (record.definition) {
            aux->add_column(*record.definition, env);
            if (record.definition->always_sum_total() && !filter) {
                const std::optional<unsigned int> maybe_ci = Table::find_column(table, record.definition->name());
                VANTREL_ASSERT(maybe_ci);
                aux->always_sum_total_helper(table.column(*maybe_ci), row_indirection.shared_copy(), {});
            }
        } else if (record.computed_type) {
            VANTREL_ASSERT(record.new_name);
            RawColumn column(*record.new_name, *record.computed_type, physical_row_count(*aux));
            column.fill_with_null();
            aux->summary_columns.push_back(std::move(column));
        } else if (record.sort_columns) {
            const auto &columns = *record.sort_columns;
            for (std::size_t j = 0; j < a; ++j)
                if (j >= columns.size() || !(columns[j].name == aux->dimension_columns[j].name()))
                    throw VantrelError("a sort is incompatible with an aux-table");
            aux->sort(columns, env);
        }
    }

    _align_cross_columns(*aux);
    VANTREL_ASSERT(aux->summary_columns.size() == summary_columns.size());
    _align_summary_string_tables(*aux);
    nonaux_data->aux_tables.emplace_back(Name(name), std::move(aux_window), !filter.has_value());
}

void SummaryPlovWindowTableData::_align_cross_columns(SummaryPlovWindowTableData &aux) const {
    std::vector<RawColumn> &x = aux.cross_columns;
    const std::vector<RawColumn> &w = cross_columns;
    VANTREL_ASSERT(x.size() <= w.size());
    if (x.size() != w.size() && !w.empty()) {
        const Name &summary_name = Table::ColumnProperties::CROSS_SUMMARY_NAME_PROPERTY;
        for (std::size_t c = 0; c < w.size(); ++c) {
            VANTREL_ASSERT(c < x.size() || x.size() < w.size());
            const std::string *xs = c < x.size() ? x[c].properties().system().find(summary_name) : nullptr;
            const std::string *ws = w[c].properties().system().find(summary_name);
            const bool same = c < x.size() && ((xs && ws && *xs == *ws) || (!xs && !ws)) &&
                              x[c].properties().ordered_properties() == w[c].properties().ordered_properties();
            if (!same) {
                VANTREL_ASSERT(x.size() < w.size());
                const std::uint32_t rows = x.empty() ? aux.row_count() : x.front().row_count();
                RawColumn column(w[c].name(), w[c].type().as_nullable(), rows);
                column.fill_with_null();
                if (ws) column.properties().set_cross_summary_name(*ws);
                if (const std::string *label =
                        w[c].properties().system().find(Table::ColumnProperties::CROSS_SUMMARY_LABEL_PROPERTY))
                    column.properties().set_cross_summary_label(*label);
                column.properties().ordered_properties() = w[c].properties().ordered_properties();
                x.insert(x.begin() + static_cast<std::ptrdiff_t>(c), std::move(column));
            }
            if (const std::string *id = w[c].properties().system().find(Table::ColumnProperties::CROSS_TUPLE_ID_PROPERTY))
                x[c].properties().set_cross_tuple_id(*id);
        }
    }
    VANTREL_ASSERT(x.size() == w.size());
}

void SummaryPlovWindowTableData::_align_summary_string_tables(SummaryPlovWindowTableData &aux) {
    for (RawColumn &a : aux.summary_columns) {
        const std::size_t wi = index_of_name(summary_columns, a.name());
        if (wi == summary_columns.size()) continue;
        RawColumn &w = summary_columns[wi];
        const bool strings = w.type().interpretation() == Table::TypeInterpretation::STRING &&
                             a.type().interpretation() == Table::TypeInterpretation::STRING;
        const bool align = w.type().code() != a.type().code() || (strings && a.row_count() > 0 && !a.is_null(0));
        if (!align) continue;
        std::vector<Table::ColumnToAlign> columns;
        columns.push_back({&w, row_indirection.maybe_readonly_working_set()});
        for (const PlovAuxTable &registered : nonaux_data->aux_tables) {
            SummaryPlovWindowTableData *other_summary_data = summary_data_of(registered);
            VANTREL_ASSERT(other_summary_data != nullptr);
            std::size_t ci = index_of_name(other_summary_data->dimension_columns, a.name());
            if (ci < other_summary_data->dimension_columns.size()) {
                columns.push_back({&other_summary_data->dimension_columns[ci], nullptr});
                continue;
            }
            ci = index_of_name(other_summary_data->summary_columns, a.name());
            if (ci < other_summary_data->summary_columns.size())
                columns.push_back({&other_summary_data->summary_columns[ci], nullptr});
        }
        columns.push_back({&a, nullptr});
        Table::align_columns(nonaux_data->env, columns, properties.locale());
    }
}

} // namespace Vantrel::Genesis
