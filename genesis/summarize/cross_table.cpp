#include "genesis/summarize/cross_table.hpp"

#include "common/timer.hpp"
#include "common/vantrel_error.hpp"
#include "table/arranger.hpp"
#include "table/break_squash.hpp"
#include "table/print_table.hpp"

#include <cstring>
#include <sstream>

namespace Vantrel::Genesis {

using Table::RawColumn;
using Table::RawTable;
using Table::WorkingSet;
using Table::WorkingSetBreaks;
using Table::WorkingSetContainer;

CrossResult::CrossResult(JoinResult join)
    : row_count(join.row_count), dimension_columns(std::move(join.dimension_columns)),
      summary_columns(std::move(join.summary_columns)), total_columns(std::move(join.total_columns)),
      row_indirections(std::move(join.row_indirections)) {
    if (join.breaks) breaks.emplace(CrossBreaks{std::move(*join.breaks), std::nullopt, std::nullopt});
}

namespace {

std::string _count(std::uint64_t n, const std::string &singular) {
    return std::to_string(n) + " " + (n == 1 ? singular : singular + "s");
}

bool _debug(const ExpressionSemantics::Env &env) { return env.logger.level() >= LogLevel::DEBUG; }

// A column one row longer whose first row is null.
void _prepend_null(std::vector<RawColumn> &columns, std::uint32_t new_row_count) {
    for (RawColumn &column : columns) {
        column = column.with_leading_null();
        VANTREL_ASSERT(column.row_count() == new_row_count);
    }
}

bool _first_row_null(const std::vector<RawColumn> &columns, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (!columns[i].is_null(0)) return false;
    return true;
}

} // namespace

CrossResult cross(std::vector<GenesisInputWithWorkingSetMaterializers> inputs,
                  const std::vector<ColumnDefinition> &noncross_dimensions,
                  const std::vector<ColumnDefinition> &noncross_summaries,
                  const std::vector<ColumnDefinition> &cross_dimensions,
                  const std::vector<ColumnDefinition> &cross_summaries, bool breaks_requested, bool for_aux_table,
                  bool want_totals, bool allow_double_dimensions, ExpressionSemantics::Env &env) {
    // 1. Nothing to cross.
    if (cross_dimensions.empty() || cross_summaries.empty())
        return CrossResult(join(std::move(inputs), noncross_dimensions, noncross_summaries, breaks_requested,
                                for_aux_table, want_totals, allow_double_dimensions, env));

    // 2. The multi table and the non-cross table.
    check_cross_summaries(cross_summaries);
    TimerGuard multi_timer;
    std::vector<ColumnDefinition> all_dimensions = noncross_dimensions;
    all_dimensions.insert(all_dimensions.end(), cross_dimensions.begin(), cross_dimensions.end());
    JoinResult multitab = join(inputs, all_dimensions, cross_summaries, true, false, want_totals,
                               allow_double_dimensions, env);
    if (_debug(env)) env.logger.debug(std::string(for_aux_table ? "AUX " : "") + "CROSS TABLE", join_table_text(multitab, env));
    VANTREL_ASSERT(multitab.breaks);
    multi_timer.stop("Computed cross values for " + _count(noncross_dimensions.size(), "dimension") + " and " +
                     _count(cross_dimensions.size(), "cross dimension"));
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        auto rows = std::make_shared<const WorkingSetContainer>(multitab.row_indirections[i].shared_copy());
        inputs[i].current_materializer = [rows] { return rows->shared_copy(); };
    }
    TimerGuard noncross_timer;
    JoinResult noncross = _join(std::move(inputs), &multitab.breaks->input_breaks, noncross_dimensions,
                                noncross_summaries, breaks_requested, for_aux_table, want_totals,
                                allow_double_dimensions, env);
    if (_debug(env)) env.logger.debug("NON-CROSS TABLE", join_table_text(noncross, env));
    VANTREL_ASSERT(!breaks_requested || noncross.breaks);
    noncross_timer.stop("Computed non-cross values for " + _count(noncross_dimensions.size(), "dimension"));
    if (!breaks_requested) multitab.breaks.reset();
    const std::size_t k = noncross.dimension_columns.size();
    // The multi table begins with a group whose non-cross values are all null that the non-cross
    // table lacks: the non-cross table gets a null row in front.
    if (noncross.row_count > 0 && multitab.row_count > 0 && _first_row_null(multitab.dimension_columns, k) &&
        !_first_row_null(noncross.dimension_columns, k)) {
        const std::uint32_t new_row_count = noncross.row_count + 1;
        _prepend_null(noncross.dimension_columns, new_row_count);
        _prepend_null(noncross.summary_columns, new_row_count);
        _prepend_null(noncross.total_columns, new_row_count);
        noncross.row_count = new_row_count;
    }

    // 3. The multi-table rows of every crosstab row.
    std::vector<const RawColumn *> noncross_keys;
    for (std::size_t i = 0; i < k; ++i) noncross_keys.push_back(&multitab.dimension_columns[i]);
    const WorkingSetContainer all_multi(multitab.row_count);
    const WorkingSetBreaks noncross_to_multitab =
        Table::break_squash(all_multi, WorkingSetBreaks::each_row(multitab.row_count), noncross_keys);
    VANTREL_ASSERT(noncross_to_multitab.break_count() == noncross.row_count ||
                   (for_aux_table && multitab.row_count == 0));

    // 4. The cross tuples, in the arranged order of the cross dimension values.
    std::vector<Table::ArrangeRowIndirectionColumn> tuple_keys;
    std::vector<const RawColumn *> cross_columns_of_multi;
    for (std::size_t i = k; i < multitab.dimension_columns.size(); ++i) {
        tuple_keys.push_back({&multitab.dimension_columns[i], false, {}});
        cross_columns_of_multi.push_back(&multitab.dimension_columns[i]);
    }
    WorkingSetContainer arranged(multitab.row_count);
    const WorkingSetBreaks tuples = Table::arrange_with_breaks(arranged, tuple_keys, env);
    std::vector<std::uint32_t> representatives;
    if (multitab.row_count > 0)
        for (std::size_t t = 0; t < tuples.break_count(); ++t) representatives.push_back(arranged.row(tuples[t]));
    const auto same_cross_values = Table::row_equality(cross_columns_of_multi);

    // 5. The width bound.
    CrossTableShape shape;
    shape.noncross_dimension_count = static_cast<std::uint32_t>(k);
    shape.noncross_summary_count = static_cast<std::uint32_t>(noncross.summary_columns.size());
    shape.cross_summary_count = static_cast<std::uint32_t>(multitab.summary_columns.size());
    shape.cross_tuple_count = static_cast<std::uint32_t>(representatives.size());
    shape.check_column_limit();
    const std::uint32_t tuple_count = shape.cross_tuple_count, summary_count = shape.cross_summary_count;

    CrossResult result;
    std::optional<std::vector<std::uint32_t>> cells;
    if (tuple_count > 0) {
        // 6. The cross columns.
        for (RawColumn &column : multitab.summary_columns) {
            column.properties().set_cross_summary_name(column.name().text());
            if (const std::string *label = column.properties().system().find(Table::ColumnProperties::LABEL_PROPERTY))
                column.properties().set_cross_summary_label(*label);
        }
        const std::string locale = env.locale();
        for (std::uint32_t t = 0; t < tuple_count; ++t) {
            Table::ColumnProperties::OrderedProperties pairs;
            for (const RawColumn *c : cross_columns_of_multi)
                pairs.emplace_back(c->name(), c->get_normalized_string(representatives[t], locale));
            for (const RawColumn &summary : multitab.summary_columns) {
                RawColumn column = RawColumn::make_similar(summary, summary.type().as_nullable(), noncross.row_count);
                column.set_name(Name());
                column.properties().set_cross_tuple_id(std::to_string(t));
                column.properties().ordered_properties() = pairs;
                column.fill_with_null();
                result.cross_columns.push_back(std::move(column));
            }
        }
        // 7. The cells, in one merge pass over the multi table.
        if (breaks_requested) {
            VANTREL_ASSERT(noncross.row_count < std::numeric_limits<size_t>::max() / tuple_count);
            cells.emplace();
            cells->reserve(static_cast<std::size_t>(noncross.row_count) * tuple_count);
        }
        walk_cross_cells(
            noncross_to_multitab.data(), tuple_count,
            [&](std::uint32_t multi_row, std::uint32_t t) { return same_cross_values(multi_row, representatives[t]); },
            [&](std::uint32_t row, std::uint32_t t, std::uint32_t multi_row) {
                if (multi_row != NO_CROSS_ROW)
                    for (std::uint32_t m = 0; m < summary_count; ++m) {
                        const RawColumn &from = multitab.summary_columns[m];
                        RawColumn &to = result.cross_columns[shape.cross_column_index(t, m)];
                        std::memcpy(to.get_writable_ptr(row), from.get_ptr(multi_row), from.width());
                    }
                if (cells) cells->push_back(multi_row);
            });
        // 8.
        for (RawColumn &column : result.cross_columns) column.update_min_max_properties();
    }

    // 9.
    result.row_count = noncross.row_count;
    result.dimension_columns = std::move(noncross.dimension_columns);
    result.summary_columns = std::move(noncross.summary_columns);
    result.total_columns = std::move(noncross.total_columns);
    result.row_indirections = std::move(noncross.row_indirections);
    if (breaks_requested)
        result.breaks.emplace(CrossBreaks{std::move(*noncross.breaks), std::move(multitab.breaks), std::move(cells)});
    result.cross_dimension_count = static_cast<std::uint32_t>(cross_dimensions.size());
    result.cross_tuple_count = tuple_count;
    result.cross_summary_count = summary_count;
    return result;
}

std::vector<WorkingSetContainer> apply_cross_breaks(const std::vector<WorkingSetContainer> &row_indirections,
                                                    std::uint32_t cross_tuple_count,
                                                    const std::vector<std::uint32_t> &cross_tuple_ids,
                                                    const CrossBreaks &breaks, const WorkingSet *row_selection,
                                                    const Vantrel::Env &env) {
    std::vector<const WorkingSetContainer *> indirections;
    for (const WorkingSetContainer &c : row_indirections) indirections.push_back(&c);
    if (cross_tuple_ids.size() == cross_tuple_count)
        return apply_join_breaks(indirections, breaks.noncross_breaks, row_selection, std::nullopt, env);
    VANTREL_ASSERT(breaks.cross_breaks);
    VANTREL_ASSERT(breaks.cell_break_indexes);
    // Without a row selection every crosstab row counts.
    const WorkingSet multi_rows = selected_cross_rows(*breaks.cell_break_indexes, cross_tuple_count, cross_tuple_ids,
                                                      row_selection);
    return apply_join_breaks(indirections, *breaks.cross_breaks, &multi_rows, std::nullopt, env);
}

std::string print_cross_result(CrossResult &result, ExpressionSemantics::Env &env) {
    const std::size_t d = result.dimension_columns.size(), s = result.summary_columns.size();
    std::vector<RawColumn> columns;
    for (auto *group : {&result.dimension_columns, &result.summary_columns, &result.cross_columns})
        for (RawColumn &c : *group) columns.push_back(std::move(c));
    RawTable table(Table::TableProperties(), std::move(columns));
    std::ostringstream out;
    std::exception_ptr failure;
    try {
        Table::print_table(table, out, env.logger, 0, static_cast<Table::PrintFlags>(59), '\t');
    } catch (...) {
        failure = std::current_exception();
    }
    Table::ReleasedRawTable released = table.release();
    auto it = std::make_move_iterator(released.columns.begin());
    result.dimension_columns.assign(it, it + static_cast<std::ptrdiff_t>(d));
    result.summary_columns.assign(it + static_cast<std::ptrdiff_t>(d), it + static_cast<std::ptrdiff_t>(d + s));
    result.cross_columns.assign(it + static_cast<std::ptrdiff_t>(d + s), std::make_move_iterator(released.columns.end()));
    if (failure) std::rethrow_exception(failure);
    return out.str();
}

} // namespace Vantrel::Genesis
