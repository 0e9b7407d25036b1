// within: window operations run separately inside each group of window rows that share the values
// of some dimensions. Sorts reorder the rows of each group, filters keep rows group by group, calc
// columns are computed per group (so that calls over other rows see only the group's rows) and
// removes drop columns.
//
// Calcs and filters go through the window's services on a table of the group's rows (the cells of
// the window's dimension and summary columns at those rows); the per-group results of a calc are
// brought to one type and one string table before they are written into the window's column, so
// string results of every group keep their texts.
#include "genesis/plov_window_table.hpp"
#include "genesis/summary_window_support.hpp"

#include "table/align_columns.hpp"
#include "table/arranger.hpp"

#include "common/timer.hpp"
#include "common/vantrel_error.hpp"

#include <cstring>

namespace Vantrel::Genesis {

using Table::RawColumn;
using Table::RawTable;
using Table::WorkingSet;
using Table::WorkingSetContainer;

namespace {

// A table of the listed rows of the columns (cells copied, string tables shared).
std::shared_ptr<const RawTable> gather_rows(const std::vector<const RawColumn *> &columns, const std::uint32_t *rows,
                                            std::uint32_t n, const Table::TableProperties &properties) {
    std::vector<RawColumn> gathered;
    gathered.reserve(columns.size());
    for (const RawColumn *column : columns) {
        RawColumn out(column->name(), column->type(), n, column->string_table());
        out.properties() = column->properties();
        const std::size_t width = column->width();
        if (n) {
            auto *cells = static_cast<std::byte *>(out.writable_head());
            for (std::uint32_t i = 0; i < n; ++i) std::memcpy(cells + i * width, column->get_ptr(rows[i]), width);
        }
        gathered.push_back(std::move(out));
    }
    return std::make_shared<RawTable>(properties, std::move(gathered));
}

// What one operation of the list needs while the groups run.
struct PreparedWithinOperation {
    enum class Kind { SORT, CALC, FILTER, REMOVE } kind = Kind::SORT;
    std::vector<Table::ArrangeRowIndirectionColumn> sort_keys;
    const ColumnDefinition *definition = nullptr;
    const Expressions::Expression *filter = nullptr;
    // Calcs: the result column of each group and the window rows its cells belong to.
    std::vector<RawColumn> group_results;
    std::vector<std::vector<std::uint32_t>> group_rows;
};

} // namespace

void SummaryPlovWindowTableData::within(const std::set<Name> &within_columns,
                                        const std::vector<WithinOperation> &operations) {
    VANTREL_ASSERT(nonaux_data);
    WindowEnv &window_env = env();
    TimerGuard overall;
    VANTREL_ASSERT(row_indirections.size() == 1);
    WindowTransaction transaction(*this, true);

    // Arranging.
    TimerGuard arranging;
    std::vector<Table::ArrangeRowIndirectionColumn> keys;
    std::set<Name> found;
    for (const RawColumn &column : dimension_columns) {
        if (!within_columns.count(column.name())) continue;
        Table::ArrangeRowIndirectionColumn key;
        key.column = &column;
        keys.push_back(std::move(key));
        found.insert(column.name());
    }
    for (const Name &name : within_columns)
        if (!found.count(name)) throw VantrelError("Column " + quoted(name) + " is not a dimension.");
    std::vector<const RawColumn *> offered;
    for (const RawColumn &column : dimension_columns) offered.push_back(&column);
    for (const RawColumn &column : summary_columns) offered.push_back(&column);
    row_indirection.to_unique_working_set(window_env);
    const Table::WorkingSetBreaks breaks = Table::arrange_with_breaks(row_indirection, keys, window_env);
    arranging.stop("Arranged on `within` columns");

    // Preparing.
    TimerGuard preparing;
    std::vector<PreparedWithinOperation> prepared(operations.size());
    std::vector<Name> computed_names;
    bool has_filter = false;
    for (std::size_t k = 0; k < operations.size(); ++k) {
        PreparedWithinOperation &op = prepared[k];
        if (const auto *sort_columns = std::get_if<std::vector<PlovWindowSortColumn>>(&operations[k])) {
            op.kind = PreparedWithinOperation::Kind::SORT;
            for (const PlovWindowSortColumn &sort_column : *sort_columns) {
                const RawColumn *column = _find_named_column(sort_column.name);
                if (!column)
                    throw VantrelError("The given sort column \"" + sort_column.name.text() +
                                       "\" does not exist in the window");
                Table::ArrangeRowIndirectionColumn key;
                key.column = column;
                key.descending = sort_column.reverse;
                op.sort_keys.push_back(std::move(key));
            }
        } else if (const auto *definition = std::get_if<ColumnDefinition>(&operations[k])) {
            op.kind = PreparedWithinOperation::Kind::CALC;
            _check_name_free(definition->name(), std::nullopt);
            for (const Name &name : computed_names)
                if (name == definition->name())
                    throw VantrelError("There is already a column named " + quoted(definition->name()));
            computed_names.push_back(definition->name());
            op.definition = definition;
        } else if (const auto *filter = std::get_if<Expressions::Expression>(&operations[k])) {
            op.kind = PreparedWithinOperation::Kind::FILTER;
            op.filter = filter;
            has_filter = true;
        } else {
            op.kind = PreparedWithinOperation::Kind::REMOVE;
        }
    }
    preparing.stop("Prepared operations");

    // Running, group by group.
    TimerGuard running;
    WorkingSet &ws = std::get<std::shared_ptr<WorkingSet>>(row_indirection.value()).operator*();
    const std::size_t group_count = breaks.break_count();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> group_results(group_count);
    for (std::size_t g = 0; g < group_count; ++g) {
        const std::uint32_t start = breaks[g];
        std::uint32_t length = breaks[g + 1] - start;
        for (PreparedWithinOperation &op : prepared) {
            switch (op.kind) {
            case PreparedWithinOperation::Kind::CALC: {
                const auto table = gather_rows(offered, ws.data() + start, length, properties);
                std::vector<RawColumn> result = services().add_columns(
                    GenesisInput(table), WorkingSetContainer(length), {*op.definition}, window_env);
                VANTREL_ASSERT(result.size() == 1);
                op.group_results.push_back(std::move(result.front()));
                op.group_rows.emplace_back(ws.data() + start, ws.data() + start + length);
                break;
            }
            case PreparedWithinOperation::Kind::FILTER: {
                const auto table = gather_rows(offered, ws.data() + start, length, properties);
                WorkingSetContainer kept(length);
                services().filter(GenesisInput(table), kept, *op.filter, window_env);
                const std::uint32_t count = kept.row_count();
                std::vector<std::uint32_t> rows(count);
                for (std::uint32_t i = 0; i < count; ++i) rows[i] = ws[start + kept.row(i)];
                std::copy(rows.begin(), rows.end(), ws.data() + start);
                length = count;
                break;
            }
            case PreparedWithinOperation::Kind::SORT:
                if (!op.sort_keys.empty() && length > 1)
                    Table::arrange_row_range(op.sort_keys.data(), op.sort_keys.data() + op.sort_keys.size(),
                                             row_indirection, start, length, nullptr, window_env);
                break;
            case PreparedWithinOperation::Kind::REMOVE:
                break;
            }
        }
        group_results[g] = {start, length};
    }
    running.stop("Ran `within` operations");

    // Gathering the kept rows of every group.
    if (has_filter && group_count > 0) {
        TimerGuard gathering;
        std::uint32_t total = group_results[0].second;
        for (std::size_t g = 1; g < group_count; ++g) {
            std::memmove(ws.data() + total, ws.data() + group_results[g].first,
                         std::size_t(group_results[g].second) * sizeof(std::uint32_t));
            total += group_results[g].second;
        }
        WorkingSet compact(total, ws.data());
        compact.set_ascending(false);
        compact.assert_structural_invariants();
        ws = std::move(compact);
        gathering.stop("Gathered up new working set");
    }

    // The computed columns: every group's results on one type and string table, then written into
    // one column at the rows they were computed for (other rows hold nulls).
    const std::uint32_t physical_rows = offered.empty() ? row_count() : offered.front()->row_count();
    std::vector<RawColumn> computed;
    for (PreparedWithinOperation &op : prepared) {
        if (op.kind != PreparedWithinOperation::Kind::CALC) continue;
        if (op.group_results.empty()) {
            const auto table = gather_rows(offered, nullptr, 0, properties);
            std::vector<RawColumn> result =
                services().add_columns(GenesisInput(table), WorkingSetContainer(0u), {*op.definition}, window_env);
            VANTREL_ASSERT(result.size() == 1);
            op.group_results.push_back(std::move(result.front()));
            op.group_rows.emplace_back();
        }
        if (op.group_results.size() > 1) {
            std::vector<Table::ColumnToAlign> align;
            for (RawColumn &column : op.group_results) align.push_back({&column, nullptr});
            Table::align_columns(&window_env, align, properties.locale());
        }
        const RawColumn &first = op.group_results.front();
        RawColumn column(op.definition->name(), first.type().as_nullable(), physical_rows, first.string_table());
        column.properties() = first.properties();
        column.fill_with_null();
        const std::size_t width = column.width();
        for (std::size_t g = 0; g < op.group_results.size(); ++g) {
            const RawColumn &result = op.group_results[g];
            const std::vector<std::uint32_t> &rows = op.group_rows[g];
            for (std::size_t i = 0; i < rows.size(); ++i)
                std::memcpy(column.get_writable_ptr(rows[i]), result.get_ptr(static_cast<std::uint32_t>(i)), width);
        }
        computed.push_back(std::move(column));
    }

    // Appending: every computed column is logged, and the registered aux tables get it as nulls.
    for (RawColumn &column : computed) {
        WindowOperationRecord record;
        record.new_name = column.name();
        record.computed_type = column.type();
        for (PlovAuxTable &aux : nonaux_data->aux_tables) {
            if (SummaryPlovWindowTableData *aux_data = summary_data_of(aux)) {
                RawColumn nulls(column.name(), column.type(), physical_row_count(*aux_data));
                nulls.fill_with_null();
                aux_data->summary_columns.push_back(std::move(nulls));
            }
        }
        summary_columns.push_back(std::move(column));
        nonaux_data->operation_log.push_back(std::move(record));
    }

    // Removing, in operation order, after the computed columns are in place (a remove may name one).
    for (const WithinOperation &operation : operations) {
        const auto *remove = std::get_if<WithinRemoveColumn>(&operation);
        if (!remove) continue;
        const std::size_t d = dimension_columns.size();
        WindowOperationRecord record;
        std::size_t ci = index_of_name(dimension_columns, remove->name);
        if (ci < d) {
            dimension_columns.erase(dimension_columns.begin() + static_cast<std::ptrdiff_t>(ci));
            record.index = static_cast<std::uint32_t>(ci);
            record.removes_dimension = true;
        } else {
            ci = index_of_name(summary_columns, remove->name);
            if (ci == summary_columns.size()) throw VantrelError("Unknown column " + quoted(remove->name));
            summary_columns.erase(summary_columns.begin() + static_cast<std::ptrdiff_t>(ci));
            record.index = static_cast<std::uint32_t>(d + ci);
            for (PlovAuxTable &aux : nonaux_data->aux_tables) {
                if (SummaryPlovWindowTableData *aux_data = summary_data_of(aux))
                    aux_data->summary_columns.erase(aux_data->summary_columns.begin() +
                                                    static_cast<std::ptrdiff_t>(ci));
            }
        }
        nonaux_data->operation_log.push_back(std::move(record));
    }

    // Restoring the order.
    TimerGuard restoring;
    if (current_sort) {
        const std::vector<PlovWindowSortColumn> sort_columns = *current_sort;
        sort(sort_columns, window_env);
    } else {
        std::vector<Table::ArrangeRowIndirectionColumn> dimension_keys;
        for (const RawColumn &column : dimension_columns) {
            Table::ArrangeRowIndirectionColumn key;
            key.column = &column;
            dimension_keys.push_back(std::move(key));
        }
        if (!dimension_keys.empty()) Table::arrange(row_indirection, dimension_keys, window_env);
    }
    restoring.stop("Restoring working set order");
    overall.stop("Processed `within` tag");
    transaction.commit();
}

} // namespace Vantrel::Genesis
