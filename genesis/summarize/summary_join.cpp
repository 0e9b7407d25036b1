#include "genesis/summarize/summary_join.hpp"

#include "common/parallelism.hpp"
#include "common/timer.hpp"
#include "common/vantrel_error.hpp"
#include "expression_semantics/utils/referenced_columns.hpp"
#include "genesis/join_plan.hpp"
#include "genesis/summarize/side_tables.hpp"
#include "genesis/summarize/summary_routes.hpp"
#include "table/basic_multi_outer_join.hpp"
#include "table/break_squash.hpp"
#include "table/print_table.hpp"
#include "table/table_base.hpp"

#include <algorithm>
#include <limits>
#include <set>
#include <sstream>
#include <unordered_map>

namespace Vantrel::Genesis {

using Table::RawColumn;
using Table::RawTable;
using Table::WorkingSet;
using Table::WorkingSetBreaks;
using Table::WorkingSetContainer;

JoinBreaks::JoinBreaks(std::vector<WorkingSetBreaks> input_breaks_, std::vector<std::uint32_t> row_map_)
    : input_breaks(std::move(input_breaks_)), row_map(std::move(row_map_)) {
    VANTREL_ASSERT(input_breaks.size() > 1);
}

JoinBreaks::JoinBreaks(WorkingSetBreaks breaks) { input_breaks.push_back(std::move(breaks)); }

JoinResult::JoinResult(SummarizeResult result)
    : row_count(result.row_count), dimension_columns(std::move(result.dimension_columns)),
      summary_columns(std::move(result.summary_columns)), total_columns(std::move(result.total_columns)) {
    row_indirections.push_back(std::move(result.row_indirection));
    if (result.breaks) breaks.emplace(std::move(*result.breaks));
}

namespace {

std::string _count(std::uint64_t n, const std::string &singular) {
    return std::to_string(n) + " " + (n == 1 ? singular : singular + "s");
}

bool _debug(const ExpressionSemantics::Env &env) { return env.logger.level() >= LogLevel::DEBUG; }

// The columns of the table that the dimensions name; "Dimension "X" not found in any input" for
// a missing one.
std::vector<const RawColumn *> _dimension_columns_of(const RawTable &table, const std::vector<ColumnDefinition> &dimensions) {
    std::vector<const RawColumn *> columns;
    for (const ColumnDefinition &d : dimensions) {
        const auto index = Table::find_column(table, d.name());
        if (!index) throw VantrelError("Dimension " + quoted(d.name()) + " not found in any input");
        columns.push_back(&table.column(*index));
    }
    return columns;
}

} // namespace

JoinResult join(std::vector<GenesisInputWithWorkingSetMaterializers> inputs,
                const std::vector<ColumnDefinition> &dimensions, const std::vector<ColumnDefinition> &summaries,
                bool breaks_requested, bool for_aux_table, bool want_totals, bool allow_double_dimensions,
                ExpressionSemantics::Env &env) {
    return _join(std::move(inputs), nullptr, dimensions, summaries, breaks_requested, for_aux_table, want_totals,
                 allow_double_dimensions, env);
}

JoinResult _join(std::vector<GenesisInputWithWorkingSetMaterializers> inputs,
                 const std::vector<WorkingSetBreaks> *input_breaks, std::vector<ColumnDefinition> dimensions,
                 std::vector<ColumnDefinition> summaries, bool breaks_requested, bool for_aux_table, bool want_totals,
                 bool allow_double_dimensions, ExpressionSemantics::Env &env) {
    TimerGuard whole;
    if (input_breaks) VANTREL_ASSERT(input_breaks->size() == inputs.size());
    // 1. The row indirections: the current rows, else the top set.
    std::vector<WorkingSetContainer> indirections;
    for (const auto &entry : inputs) {
        WorkingSetContainer rows = entry.current_materializer ? entry.current_materializer() : WorkingSetContainer();
        if (!rows.has_value()) rows = entry.input.top_set();
        indirections.push_back(std::move(rows));
    }

    // 2. Top calls inside dimension and summary expressions become constants.
    bool expression_dimension = false;
    {
        std::vector<Expressions::Expression> expressions;
        for (const ColumnDefinition &d : dimensions)
            if (d.expression()) {
                expressions.push_back(*d.expression());
                expression_dimension = true;
            }
        for (const ColumnDefinition &s : summaries)
            if (s.expression()) expressions.push_back(*s.expression());
        resolve_top_calls(inputs, expressions, env);
        std::size_t k = 0;
        for (ColumnDefinition &d : dimensions)
            if (d.expression()) d = d.with_expression(expressions[k++]);
        for (ColumnDefinition &s : summaries)
            if (s.expression()) s = s.with_expression(expressions[k++]);
    }

    // 3. One input: a summarise, merging the given groups when there are any.
    if (inputs.size() == 1) {
        if (!input_breaks || expression_dimension)
            return JoinResult(summarize(std::move(inputs), 0, WorkingSetBehavior::CURRENT, dimensions, summaries,
                                        breaks_requested, for_aux_table, want_totals, allow_double_dimensions, env));
        const std::vector<const RawColumn *> columns = _dimension_columns_of(inputs[0].input.table(), dimensions);
        WorkingSetBreaks merged = Table::break_squash(indirections[0], (*input_breaks)[0], columns);
        return JoinResult(summarize(std::move(inputs), 0, WorkingSetBehavior::CURRENT, std::move(merged), dimensions,
                                    summaries, breaks_requested, for_aux_table, want_totals, allow_double_dimensions,
                                    env));
    }

    // 4. Several inputs: each dimension goes to every input that can compute it.
    VANTREL_ASSERT(!want_totals);
    const std::size_t n = inputs.size();
    std::vector<std::vector<ColumnDefinition>> input_dimensions(n);
    std::vector<std::vector<unsigned>> input_positions(n);
    for (const ColumnDefinition &d : dimensions) {
        bool found = false;
        if (!d.expression()) {
            for (std::size_t i = 0; i < n; ++i)
                if (const auto index = Table::find_column(inputs[i].input.table(), d.name())) {
                    input_dimensions[i].push_back(d);
                    input_positions[i].push_back(*index);
                    found = true;
                }
            if (!found) throw VantrelError("Dimension " + quoted(d.name()) + " not found in any input");
        } else {
            const auto referenced = ExpressionSemantics::get_referenced_columns(env, *d.expression());
            for (std::size_t i = 0; i < n; ++i) {
                const bool has_all = std::all_of(referenced.begin(), referenced.end(), [&](const auto &entry) {
                    return Table::find_column(inputs[i].input.table(), entry.first).has_value();
                });
                if (has_all) {
                    input_dimensions[i].push_back(d);
                    found = true;
                }
            }
            if (!found)
                throw VantrelError("The columns required for the expression dimension " + quoted(d.name()) +
                                   " were not found in any input");
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        VANTREL_ASSERT(input_dimensions[i].size() <= std::numeric_limits<ColumnIndex>::max());

    // 5. The plan.
    TimerGuard plan_timer;
    std::vector<GenesisInput> plain_inputs;
    for (const auto &entry : inputs) plain_inputs.push_back(entry.input);
    const JoinPlan plan(plain_inputs, dimensions, summaries, env);
    if (_debug(env)) env.logger.debug("Join plan: " + plan.to_string(), std::string());
    plan_timer.stop("Planned join");

    // 6. Every input summarised by itself.
    TimerGuard summaries_timer;
    std::vector<SummarizeResult> tables(n);
    std::vector<WorkingSetBreaks> per_input_breaks;
    if (breaks_requested) per_input_breaks.resize(n);
    if (!plan.prejoin_side_table_summaries().empty()) throw InternalError("unimplemented: prejoin side table");
    TaskList tasks;
    for (std::size_t j = 0; j < n; ++j)
        tasks.push_back([&, j] {
            TimerGuard timer;
            SummarizeResult result;
            if (!input_breaks || expression_dimension) {
                result = summarize(inputs, j, WorkingSetBehavior::CURRENT, input_dimensions[j],
                                   plan.prejoin_input_summaries()[j], breaks_requested, for_aux_table, false,
                                   allow_double_dimensions, env);
            } else {
                std::vector<const RawColumn *> columns;
                for (unsigned position : input_positions[j]) columns.push_back(&inputs[j].input.table().column(position));
                WorkingSetBreaks merged = Table::break_squash(indirections[j], (*input_breaks)[j], columns);
                result = summarize(inputs, j, WorkingSetBehavior::CURRENT, std::move(merged), input_dimensions[j],
                                   plan.prejoin_input_summaries()[j], breaks_requested, for_aux_table, false,
                                   allow_double_dimensions, env);
            }
            if (_debug(env)) env.logger.debug("PREJOIN TABLE #" + std::to_string(j + 1), summarize_table_text(result, env));
            indirections[j] = std::move(result.row_indirection);
            if (breaks_requested && result.breaks) per_input_breaks[j] = std::move(*result.breaks);
            result.breaks.reset();
            tables[j] = std::move(result);
            timer.stop("Summarized data from input " + std::to_string(j + 1));
        });
    run_in_parallel(tasks, env);
    summaries_timer.stop("Summarized " + _count(n, "input table") + " over " + _count(dimensions.size(), "dimension"));

    // 7. The full outer join on the dimension columns.
    TimerGuard join_timer;
    std::vector<Table::TableForBasicMultiOuterJoin> join_inputs;
    for (SummarizeResult &t : tables)
        join_inputs.emplace_back(std::move(t.dimension_columns), std::move(t.summary_columns), t.row_count);
    tables.clear();
    std::vector<Name> key_names;
    for (const ColumnDefinition &d : dimensions) key_names.push_back(d.name());
    std::vector<std::uint32_t> row_map;
    Table::TableForBasicMultiOuterJoin joined =
        Table::basic_multi_outer_join(key_names, std::move(join_inputs), env, breaks_requested ? &row_map : nullptr);

    // 8. The summaries that need values of several inputs, on the joined rows.
    if (!plan.post_join_summaries().empty()) {
        TimerGuard post_timer;
        std::vector<RawColumn> columns;
        for (const RawColumn &c : joined.key_columns) columns.push_back(c);
        for (const RawColumn &c : joined.summary_columns) columns.push_back(c);
        if (columns.empty()) columns.emplace_back(Name(), Table::ColumnType::string_column(4), joined.row_count);
        auto table = std::make_shared<RawTable>(Table::TableProperties(), std::move(columns));
        if (!summary_routes().calc_columns)
            throw VantrelError("The summary " + quoted(plan.post_join_summaries().front().name()) +
                               " needs the expression interpreter, which is not available to summaries in this build");
        std::vector<RawColumn> computed = summary_routes().calc_columns(
            GenesisInput(table), WorkingSetContainer(joined.row_count), plan.post_join_summaries(), env);
        for (RawColumn &c : computed) joined.summary_columns.push_back(std::move(c));
        post_timer.stop("Post-join calculations");
    }

    // 9. The requested summaries in request order; the intermediate prejoin columns are dropped.
    std::unordered_map<Name, std::vector<RawColumn>> by_name;
    for (RawColumn &c : joined.summary_columns) by_name[c.name()].push_back(std::move(c));
    std::vector<RawColumn> ordered;
    for (const ColumnDefinition &s : summaries) {
        std::vector<RawColumn> &list = by_name.at(s.name());
        if (list.empty()) throw std::out_of_range("No column computed for the summary " + quoted(s.name()));
        ordered.push_back(std::move(list.back()));
        list.pop_back();
    }

    // 10, 11. The result.
    JoinResult result;
    result.row_count = joined.row_count;
    result.dimension_columns = std::move(joined.key_columns);
    result.summary_columns = std::move(ordered);
    result.row_indirections = std::move(indirections);
    if (breaks_requested) result.breaks.emplace(std::move(per_input_breaks), std::move(row_map));
    join_timer.stop("Joined " + _count(n, "table") + " into " + _count(result.row_count, "row") + " and " +
                    _count(result.dimension_columns.size() + result.summary_columns.size(), "column"));
    whole.finish();
    return result;
}

namespace {

std::uint32_t _translate(const WorkingSetContainer &indirection, std::uint32_t position) {
    const WorkingSet *ws = indirection.maybe_readonly_working_set();
    return ws ? (*ws)[position] : position;
}

} // namespace

WorkingSetContainer apply_summary_breaks(const WorkingSetContainer &row_indirection, const WorkingSetBreaks &breaks,
                                         const WorkingSet *selection) {
    VANTREL_ASSERT(selection != nullptr);
    return WorkingSetContainer(WorkingSet::generate(row_indirection.row_count(), [&](WorkingSet &out, std::uint32_t &ri) {
        for (std::uint32_t k = 0; k < selection->size(); ++k) {
            const std::uint32_t g = (*selection)[k];
            for (std::uint32_t p = breaks[g]; p < breaks[g + 1]; ++p) out[ri++] = _translate(row_indirection, p);
        }
    }));
}

std::vector<WorkingSetContainer>
apply_join_breaks(const std::vector<const WorkingSetContainer *> &row_indirections, const JoinBreaks &breaks,
                  const WorkingSet *selection, std::optional<std::size_t> only_input, const Vantrel::Env &env) {
    VANTREL_ASSERT(row_indirections.size() == breaks.input_breaks.size());
    std::vector<WorkingSetContainer> result;
    if (!selection) {
        for (const WorkingSetContainer *c : row_indirections) result.push_back(c->shared_copy());
        return result;
    }
    if (row_indirections.size() == 1) {
        result.push_back(apply_summary_breaks(*row_indirections[0], breaks.input_breaks[0], selection));
        return result;
    }
    VANTREL_ASSERT(breaks.row_map);
    const std::size_t n = row_indirections.size();
    result.resize(n);
    auto task_for = [&](std::size_t i) {
        std::set<std::uint32_t> groups;
        for (std::uint32_t k = 0; k < selection->size(); ++k) {
            const std::uint32_t g = (*breaks.row_map)[static_cast<std::size_t>((*selection)[k]) * n + i];
            if (g != NO_ROW) groups.insert(g);
        }
        const WorkingSetContainer &indirection = *row_indirections[i];
        const WorkingSetBreaks &b = breaks.input_breaks[i];
        result[i] = WorkingSetContainer(WorkingSet::generate(indirection.row_count(), [&](WorkingSet &out, std::uint32_t &ri) {
            for (std::uint32_t g : groups)
                for (std::uint32_t p = b[g]; p < b[g + 1]; ++p) out[ri++] = _translate(indirection, p);
        }));
    };
    if (only_input) {
        VANTREL_ASSERT(*only_input < n);
        task_for(*only_input);
        return result;
    }
    TaskList tasks;
    for (std::size_t i = 0; i < n; ++i) tasks.push_back([&, i] { task_for(i); });
    run_in_parallel(tasks, env);
    return result;
}

std::string join_table_text(JoinResult &result, ExpressionSemantics::Env &env) {
    SummarizeResult view;
    view.dimension_columns = std::move(result.dimension_columns);
    view.summary_columns = std::move(result.summary_columns);
    std::exception_ptr failure;
    std::string text;
    try {
        text = summarize_table_text(view, env);
    } catch (...) {
        failure = std::current_exception();
    }
    result.dimension_columns = std::move(view.dimension_columns);
    result.summary_columns = std::move(view.summary_columns);
    if (failure) std::rethrow_exception(failure);
    return text;
}

} // namespace Vantrel::Genesis
