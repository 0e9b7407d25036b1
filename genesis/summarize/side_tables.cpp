#include "genesis/summarize/side_tables.hpp"

#include "common/parallelism.hpp"
#include "common/timer.hpp"
#include "common/vantrel_error.hpp"
#include "expression_semantics/utils/let_bindings.hpp"
#include "expression_semantics/utils/referenced_columns.hpp"
#include "expressions/expression_walks.hpp"
#include "genesis/genesis_table.hpp"
#include "genesis/summarize/summary_join.hpp"
#include "genesis/table_ops.hpp"
#include "table/arranger.hpp"
#include "table/break_squash.hpp"
#include "table/lookup.hpp"
#include "table/print_table.hpp"
#include "table/table_base.hpp"
#include "types/date_value.hpp"
#include "types/datetime_value.hpp"
#include "types/fixed100_value.hpp"

#include <boost/dynamic_bitset.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <unordered_set>

namespace Vantrel::Genesis {

using Expressions::Expression;
using Expressions::FunctionCall;
using ExpressionSemantics::Evaluator::RankColumnEntry;
using ExpressionSemantics::Evaluator::RankInColumnEntry;
using ExpressionSemantics::Evaluator::SideTableColumn;
using Table::ColumnType;
using Table::RawColumn;
using Table::RawTable;
using Table::WorkingSet;
using Table::WorkingSetBreaks;
using Table::WorkingSetContainer;

namespace {

constexpr std::uint32_t NO_RANK = 0xFFFFFFFFu;
// Integer, 4 bytes, unsigned, neither nulls nor unknowns.
const ColumnType RANK_TYPE(static_cast<std::uint16_t>(48));

using Inputs = std::vector<GenesisInputWithWorkingSetMaterializers>;

bool _debug(const ExpressionSemantics::Env &env) { return env.logger.level() >= LogLevel::DEBUG; }

RawTable _with_locale(RawTable table, const Vantrel::Env &env) {
    table.table_properties().set_locale(env.locale());
    return table;
}

RawTable _table_of(std::vector<RawColumn> dimension_columns, std::vector<RawColumn> summary_columns,
                   const Vantrel::Env &env) {
    return _with_locale(summarize_raw_table(std::move(dimension_columns), std::move(summary_columns)), env);
}

std::string _printed(const Table::TableBase &table, ExpressionSemantics::Env &env) {
    std::ostringstream out;
    Table::print_table(table, out, env.logger, 0, static_cast<Table::PrintFlags>(59), '\t');
    return out.str();
}

// An input whose two materializers give the same rows.
GenesisInputWithWorkingSetMaterializers _fixed_rows(GenesisInput input, std::shared_ptr<const WorkingSetContainer> rows) {
    auto give = [rows] { return rows->shared_copy(); };
    return {std::move(input), give, give};
}

bool _has_all_columns(const Table::TableBase &table, const ExpressionSemantics::ReferencedColumns &columns) {
    return std::all_of(columns.begin(), columns.end(),
                       [&](const auto &entry) { return Table::find_column(table, entry.first).has_value(); });
}

// The outermost _squashmax/_squashmin as max/min of its first argument; nested calls stay.
Expression _outer_squash_to_plain(const Expression &e) {
    const FunctionCall *call = e.as_function_call();
    if (!call || (call->name() != "_squashmax" && call->name() != "_squashmin") || call->argument_count() == 0) return e;
    return Expression(FunctionCall(e.origin(), call->name() == "_squashmax" ? "max" : "min", {call->argument(0)}));
}

ColumnDefinition _squash_rewritten(const ColumnDefinition &d) {
    std::optional<Expression> e, t;
    if (d.expression()) e = _outer_squash_to_plain(*d.expression());
    if (d.expression_for_totals()) t = _outer_squash_to_plain(*d.expression_for_totals());
    ColumnDefinition copy(d.origin(), d.name(), e, t, d.properties());
    copy.set_sort_by(d.sort_by());
    copy.set_always_sum_total(d.always_sum_total());
    if (const auto *type = std::get_if<ColumnType>(&d.type_source())) copy.set_type(*type);
    else copy.set_date_rollup(d.date_rollup().source_column, d.date_rollup().calendar);
    return copy;
}

// The conjuncts of a condition, left to right.
void _conjuncts(const Expression &e, std::vector<Expression> &out) {
    if (const auto *b = e.as_binary_operation(); b && b->op() == static_cast<Expressions::BinaryOperator>(10)) {
        _conjuncts(b->lhs(), out);
        _conjuncts(b->rhs(), out);
        return;
    }
    if (const FunctionCall *call = e.as_function_call(); call && call->name() == "and") {
        for (const Expression &a : call->arguments()) _conjuncts(a, out);
        return;
    }
    out.push_back(e);
}

WorkingSetContainer _rows_of(const GenesisInputWithWorkingSetMaterializers &entry, WorkingSetBehavior behavior) {
    switch (behavior) {
    case WorkingSetBehavior::CURRENT: return entry.current_materializer();
    case WorkingSetBehavior::PARENT: {
        WorkingSetContainer rows = entry.parent_materializer();
        return rows.has_value() ? std::move(rows) : entry.input.top_set();
    }
    case WorkingSetBehavior::TOP: return entry.input.top_set();
    }
    return WorkingSetContainer();
}

const char *_behavior_text(WorkingSetBehavior behavior) {
    switch (behavior) {
    case WorkingSetBehavior::CURRENT: return "    Using the current window's working set";
    case WorkingSetBehavior::PARENT: return "    Using the parent working set";
    case WorkingSetBehavior::TOP: return "    Using the top working set";
    }
    unreachable();
}

// The rank-in column: ranks counted from 1 in table order, restarting where the first column changes.
RawColumn _rank_in_column(const RawTable &table, const Name &name, const Vantrel::Env &) {
    const std::uint32_t n = table.row_count();
    RawColumn out(name, RANK_TYPE, n);
    if (n == 0) return out;
    WorkingSetContainer all(n);
    const WorkingSetBreaks groups = Table::break_squash(all, WorkingSetBreaks::each_row(n), {&table.column(0)});
    auto *cells = static_cast<std::uint32_t *>(out.writable_head());
    std::size_t next_group = 1;
    std::uint32_t counter = 1;
    for (std::uint32_t r = 0; r < n; ++r) {
        if (next_group < groups.boundary_count() && groups[next_group] == r) {
            counter = 1;
            ++next_group;
        }
        cells[r] = counter++;
    }
    return out;
}

struct TaskContext {
    std::vector<SideTableSpecification> &requests;
    const Inputs &inputs;
    std::uint64_t input_index;
    const std::vector<RawColumn> *window_columns;
    std::vector<std::shared_ptr<RawTable>> &slots;
    ExpressionSemantics::Env &env;
};

void _compute_side_table(TaskContext &c, std::size_t i) {
    TimerGuard timer;
    ExpressionSemantics::Env &env = c.env;
    SideTableSpecification &spec = c.requests[i];
    const std::size_t dependency_count = spec.dependencies.size();

    // 2. The input.
    const Inputs &inputs = c.inputs;
    std::size_t index_of_input = c.input_index;
    if (spec.calc_name) {
        index_of_input = 0;
        while (index_of_input < inputs.size() && !(inputs[index_of_input].input.name() == *spec.calc_name))
            ++index_of_input;
    }
    VANTREL_ASSERT(index_of_input < inputs.size());
    const GenesisInputWithWorkingSetMaterializers &chosen = inputs[index_of_input];
    // All inputs joined: each input's own current rows, narrowed by the filter's conjuncts it can answer.
    const bool join_route = inputs.size() >= 2 && dependency_count == 0 && !spec.calc_name;

    // 3. The rows and the input they belong to.
    WorkingSetContainer rows;
    std::optional<GenesisInput> current;
    if (dependency_count == 0) {
        current = chosen.input;
        rows = _rows_of(chosen, spec.working_set_behavior);
        if (spec.filter && !join_route) {
            // A filter over a column the input lacks cannot be evaluated here: refused, not dropped.
            const auto referenced = ExpressionSemantics::get_referenced_columns(env, *spec.filter);
            for (const auto &[column, origin] : referenced)
                if (!Table::find_column(chosen.input.table(), column))
                    throw VantrelError(origin, "The side table's filter reads the column " + quoted(column) +
                                                   ", which the input " + quoted(chosen.input.name()) + " does not have");
            WorkingSetContainer narrowed = filter_with_side_tables(*current, rows, *spec.filter, env);
            rows = std::move(narrowed);
            // The summary of the top set reads the input's top set: it becomes the filtered rows.
            if (spec.working_set_behavior == WorkingSetBehavior::TOP)
                current = GenesisInput(current->name(), current->shared_table(), rows.shared_copy());
        }
    } else if (dependency_count == 1) {
        VANTREL_ASSERT(spec.working_set_behavior == ExpressionSemantics::Evaluator::WorkingSetBehavior::TOP);
        const std::shared_ptr<RawTable> &source = c.slots[*spec.dependencies.begin()];
        VANTREL_ASSERT(source);
        rows = WorkingSetContainer(source->row_count());
        current = GenesisInput(std::shared_ptr<const RawTable>(source));
        if (spec.filter) {
            rows = filter_with_side_tables(*current, rows, *spec.filter, env);
            current = GenesisInput(Name(""), std::shared_ptr<const RawTable>(source), rows.shared_copy());
        }
    } else {
        VANTREL_ASSERT(spec.working_set_behavior == ExpressionSemantics::Evaluator::WorkingSetBehavior::TOP);
        std::vector<ColumnDefinition> carried;
        std::unordered_set<Name> seen;
        for (const SideTableColumn &column : spec.columns) {
            const auto *definition = std::get_if<ColumnDefinition>(&column);
            if (!definition) unreachable();
            if (!definition->expression()) continue;
            for (const auto &[name, origin] : ExpressionSemantics::get_referenced_columns(env, *definition->expression())) {
                if (!seen.insert(name).second) continue;
                const Expressions::ExprGen gen{Origin()};
                carried.emplace_back(Origin(), name,
                                     gen.make_function_call("any", {gen.make_function_call(
                                                                       "value", {gen.make_string_literal(name.text())})}));
            }
        }
        Inputs dependency_inputs;
        for (std::uint64_t d : spec.dependencies) {
            VANTREL_ASSERT(c.slots[d]);
            const std::shared_ptr<const RawTable> table = c.slots[d];
            dependency_inputs.push_back(
                _fixed_rows(GenesisInput(table), std::make_shared<const WorkingSetContainer>(table->row_count())));
        }
        JoinResult joined = join(std::move(dependency_inputs), spec.grouping_columns.value_or(std::vector<ColumnDefinition>{}),
                                 carried, false, false, false, false, env);
        auto table = std::make_shared<const RawTable>(
            _table_of(std::move(joined.dimension_columns), std::move(joined.summary_columns), env));
        rows = WorkingSetContainer(table->row_count());
        current = GenesisInput(table);
    }

    // 4. What is about to be computed, at DEBUG level.
    if (_debug(env)) {
        std::ostringstream text;
        if (spec.grouping_columns) {
            text << "Construct a side table for dimensions [ ";
            for (std::size_t k = 0; k < spec.grouping_columns->size(); ++k)
                text << (k ? ", " : "") << quoted((*spec.grouping_columns)[k].name());
            text << " ]\n";
        } else {
            text << "Construct a side table\n";
        }
        text << "and columns\n";
        for (const SideTableColumn &column : spec.columns)
            if (const auto *definition = std::get_if<ColumnDefinition>(&column))
                text << quoted(definition->name()) << ": "
                     << (definition->expression() ? definition->expression()->to_string() : std::string()) << "\n";
        if (dependency_count)
            for (std::uint64_t d : spec.dependencies) text << "From side table " << d << "\n" << _printed(*c.slots[d], env);
        else
            text << "From the detail table\n";
        text << _behavior_text(spec.working_set_behavior) << "\n";
        if (spec.filter) text << "With extra filter " << spec.filter->to_string() << "\n";
        env.logger.debug(text.str(), std::string());
    }

    // 5. The summaries.
    std::vector<ColumnDefinition> summaries;
    for (const SideTableColumn &column : spec.columns)
        if (const auto *definition = std::get_if<ColumnDefinition>(&column)) summaries.push_back(*definition);
    const std::vector<ColumnDefinition> no_dimensions;
    RawTable side_table;

    if (join_route) {
        // 6. From all inputs joined.
        Inputs filtered = maybe_filter_applicable_inputs(spec, inputs, env);
        JoinResult joined = join(std::move(filtered), spec.grouping_columns ? *spec.grouping_columns : no_dimensions,
                                 summaries, false, false, false, false, env);
        side_table = _table_of(std::move(joined.dimension_columns), std::move(joined.summary_columns), env);
    } else {
        // 8. Outer squash extremes are plain extremes of one input.
        if (spec.grouping_columns)
            for (ColumnDefinition &d : *spec.grouping_columns) d = _squash_rewritten(d);
        for (ColumnDefinition &s : summaries) s = _squash_rewritten(s);
        // 9. One input.
        Inputs one;
        if (dependency_count) {
            auto held = std::make_shared<const WorkingSetContainer>(rows.shared_copy());
            one.push_back({*current, [] () -> WorkingSetContainer { unreachable(); },
                           [held] { return held->shared_copy(); }});
        } else if (spec.filter) {
            VANTREL_ASSERT(rows.has_value());
            one.push_back(_fixed_rows(*current, std::make_shared<const WorkingSetContainer>(rows.shared_copy())));
        } else {
            // The rows chosen above (the parent's, or the top set when the parent gives none).
            auto held = std::make_shared<const WorkingSetContainer>(rows.has_value() ? rows.shared_copy()
                                                                                     : WorkingSetContainer());
            auto give = [held] { return held->shared_copy(); };
            one.push_back({chosen.input, give, give});
        }
        SummarizeResult result;
        if (spec.grouping_columns) {
            result = summarize(std::move(one), 0, spec.working_set_behavior, *spec.grouping_columns, summaries, false,
                               false, false, false, env);
        } else {
            // Every row of the working set is a group of its own.
            if (!rows.has_value()) unreachable();
            const std::uint32_t n = rows.row_count();
            result = summarize(std::move(one), 0, spec.working_set_behavior, WorkingSetBreaks::each_row(n), no_dimensions,
                               summaries, false, false, false, false, env);
        }
        side_table = _table_of(std::move(result.dimension_columns), std::move(result.summary_columns), env);
    }

    // 11. Reshaped to the window's dimensions.
    if (spec.window_columns) {
        if (!c.window_columns)
            // A user can write parent() in a filter or calc of an input outside any window.
            throw VantrelError("This expression summarises rows by the dimensions of a window (as parent() does), "
                               "but it is evaluated where there is no window");
        reshape_with_a_lookup(side_table, spec, inputs, 0, *c.window_columns, env);
    }

    // 12. Rank and rank-in columns, at their places among the columns.
    std::uint32_t p = spec.grouping_columns ? static_cast<std::uint32_t>(spec.grouping_columns->size()) : 0;
    const std::uint32_t dimension_count = p;
    for (const SideTableColumn &column : spec.columns) {
        auto place = [&](RawColumn made) {
            if (p < side_table.column_count()) side_table.insert_column(p, std::move(made));
            else side_table.add_column(std::move(made));
        };
        if (const auto *rank = std::get_if<RankColumnEntry>(&column)) {
            place(rank_column(side_table, rank->name, rank->summary_index + dimension_count, rank->positions, env));
        } else if (const auto *rank_in = std::get_if<RankInColumnEntry>(&column)) {
            place(_rank_in_column(side_table, rank_in->name, env));
            GenesisTable sorted(std::move(side_table));
            std::vector<std::pair<Name, bool>> keys;
            for (unsigned k = 2; k + 1 < sorted.column_count(); ++k) keys.emplace_back(sorted.column_name(k), false);
            sorted.sort(keys, env);
            side_table = sorted.to_raw_table();
        }
        ++p;
    }

    if (_debug(env)) env.logger.debug("Constructed a side table:\n" + _printed(side_table, env), std::string());
    c.slots[i] = std::make_shared<RawTable>(std::move(side_table));
    timer.stop("Computed a side table");
}

} // namespace

RawColumn rank_column(const RawTable &table, const Name &name, std::uint32_t ranked_column,
                      const std::vector<std::uint32_t> &squash_columns, const Vantrel::Env &env) {
    const std::uint32_t n = table.row_count();
    RawColumn out(name, RANK_TYPE, n);
    if (n == 0) return out;
    const RawColumn &ranked = table.column(ranked_column);
    std::vector<Table::ArrangeRowIndirectionColumn> keys;
    std::vector<const RawColumn *> squash;
    for (std::uint32_t k : squash_columns) {
        keys.push_back({&table.column(k), false, {}});
        squash.push_back(&table.column(k));
    }
    const ColumnType &type = ranked.type();
    keys.push_back({&ranked, type.is_integer() || type.is_fixed100() || type.is_double(), {}});
    WorkingSetContainer arranged(n);
    const WorkingSetBreaks equal_keys = Table::arrange_with_breaks(arranged, keys, env);
    WorkingSet &w = arranged.to_unique_working_set(env);
    // Equal values rank in table order, whatever order the arrangement left them in.
    for (std::size_t g = 0; g + 1 < equal_keys.boundary_count(); ++g)
        std::sort(w.data() + equal_keys[g], w.data() + equal_keys[g + 1]);
    const WorkingSetBreaks groups = squash.empty() ? WorkingSetBreaks(std::vector<std::uint32_t>{0, n})
                                                   : Table::break_squash(arranged, WorkingSetBreaks::each_row(n), squash);
    auto *cells = static_cast<std::uint32_t *>(out.writable_head());
    std::size_t next_group = 1;
    std::uint32_t counter = 1;
    for (std::uint32_t position = 0; position < n; ++position) {
        if (next_group < groups.boundary_count() && groups[next_group] == position) {
            counter = 1;
            ++next_group;
        }
        const std::uint32_t row = w[position];
        cells[row] = ranked.is_null(row) ? NO_RANK : counter++;
    }
    return out;
}

std::vector<RawTable> prep_side_tables(std::vector<SideTableSpecification> &requests, const Inputs &inputs,
                                       std::uint64_t input_index, const std::vector<RawColumn> *window_columns,
                                       ExpressionSemantics::Env &env) {
    if (requests.empty()) return {};
    VANTREL_ASSERT(!inputs.empty());
    std::vector<std::shared_ptr<RawTable>> slots(requests.size());
    boost::dynamic_bitset<> ready(requests.size());
    TaskContext context{requests, inputs, input_index, window_columns, slots, env};
    TaskList a, b;
    std::vector<std::size_t> later;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const auto &dependencies = requests[i].dependencies;
        auto task = [&context, i] { _compute_side_table(context, i); };
        if (dependencies.empty()) {
            a.push_back(task);
            ready.set(i);
        } else if (std::all_of(dependencies.begin(), dependencies.end(),
                               [&](std::uint64_t d) { return d < ready.size() && ready.test(d); })) {
            b.push_back(task);
        } else {
            later.push_back(i);
        }
    }
    run_in_parallel(a, env);
    run_in_parallel(b, env);
    for (std::size_t i : later) {
        for (std::uint64_t d : requests[i].dependencies)
            if (d >= slots.size() || !slots[d])
                throw InternalError("The side table " + std::to_string(i) + " depends on the side table " +
                                    std::to_string(d) + ", which is not computed before it");
        _compute_side_table(context, i);
    }
    std::vector<RawTable> result;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        VANTREL_ASSERT(slots[i]);
        result.push_back(RawTable(slots[i]->table_properties(), slots[i]->columns()));
    }
    return result;
}

Inputs maybe_filter_applicable_inputs(const SideTableSpecification &request, const Inputs &inputs,
                                      ExpressionSemantics::Env &env) {
    Inputs copy = inputs;
    if (!request.filter) return copy;
    std::vector<Expression> conjuncts;
    _conjuncts(*request.filter, conjuncts);
    for (GenesisInputWithWorkingSetMaterializers &entry : copy) {
        std::vector<Expression> applicable;
        for (const Expression &e : conjuncts)
            if (_has_all_columns(entry.input.table(), ExpressionSemantics::get_referenced_columns(env, e)))
                applicable.push_back(e);
        if (applicable.empty()) continue;
        const Expressions::ExprGen gen{Origin()};
        Expression condition = applicable.size() == 1 ? applicable[0]
                               : applicable.size() == 2
                                   ? gen.make_binary_operation(static_cast<Expressions::BinaryOperator>(10), applicable[0],
                                                               applicable[1])
                                   : gen.make_function_call("and", applicable);
        auto narrowed = std::make_shared<const WorkingSetContainer>(
            filter_with_side_tables(entry.input, entry.current_materializer(), condition, env));
        entry.current_materializer = [narrowed] { return narrowed->shared_copy(); };
    }
    return copy;
}

namespace {

// The literal (or call) that stands for the cell in row 0 of the column; nothing for a period.
std::optional<Expression> _replacement(const RawColumn &column, const Expression &top_call) {
    const Expressions::ExprGen gen{Origin()};
    if (column.row_count() == 0) return gen.make_function_call("_null_for", {top_call});
    if (column.is_error(0)) return gen.make_function_call("_error_for", {top_call});
    if (column.is_null(0)) return gen.make_function_call("_null_for", {top_call});
    const ColumnType &type = column.type();
    const Origin &origin = top_call.origin();
    if (type.is_integer()) return Expression(Expressions::Literal(origin, column.get_integer(0).value()));
    if (type.is_fixed100())
        return Expression(Expressions::Literal(origin, Fixed100Value::from_hundredths(column.get_integer(0).raw())));
    if (type.is_double()) return Expression(Expressions::Literal(origin, column.get_double(0).value()));
    if (type.is_string()) return Expression(Expressions::Literal(origin, std::string(column.get_string(0).value())));
    if (type.is_boolean()) return Expression(Expressions::Literal(origin, column.get_boolean(0).value()));
    if (type.is_date())
        return gen.make_function_call(
            "date", {gen.make_string_literal(DateValue::from_raw(static_cast<std::int32_t>(column.get_integer(0).raw())).to_string())});
    if (type.is_datetime())
        return gen.make_function_call("datetime",
                                      {gen.make_string_literal(DateTimeValue::from_raw(column.get_integer(0).raw()).to_string())});
    return std::nullopt;
}

bool _resolvable_top(const FunctionCall &call) {
    if (call.name() != "top" || call.argument_count() == 0) return false;
    const FunctionCall *inner = call.arguments()[0].as_function_call();
    if (!inner) return true;
    const std::string &name = inner->name();
    return name == "min" || name == "max" || name == "_squashmin" || name == "_squashmax";
}

} // namespace

void resolve_top_calls(const Inputs &inputs, std::vector<Expression> &expressions, ExpressionSemantics::Env &env) {
    // 1. The resolvable calls, ordered and deduplicated by their canonical text.
    std::map<std::string, std::pair<Expression, Expression>> calls;
    for (const Expression &expression : expressions) {
        const auto [bindings, body] = ExpressionSemantics::strip_let_bindings(expression);
        const std::string body_text = body.node().text_for_equality();
        Expressions::bfs(body, [&](const Expression &node) {
            const FunctionCall *call = node.as_function_call();
            if (!call || !_resolvable_top(*call) || node.node().text_for_equality() == body_text)
                return Expressions::BfsHowToProceed::CONTINUE;
            std::string text = node.node().text_for_equality();
            if (!calls.count(text))
                calls.emplace(std::move(text), std::make_pair(node, ExpressionSemantics::close_over_bindings(node, bindings)));
            return Expressions::BfsHowToProceed::SKIP_CHILDREN;
        });
    }
    if (calls.empty()) return;

    // 3. One summary per call.
    // The join reads every input's top set, so top(e) there is e itself: the argument is summarised
    // directly (plain extremes then take the built-in summaries).
    std::vector<ColumnDefinition> summaries;
    for (const auto &[text, entry] : calls) {
        const auto [lets, call] = ExpressionSemantics::strip_let_bindings(entry.second);
        const Expression argument = ExpressionSemantics::close_over_bindings(call.as_function_call()->argument(0), lets);
        summaries.emplace_back(entry.second.origin(), Name("temp" + std::to_string(summaries.size())), argument);
    }

    // 4, 5. One join over the top sets.
    Inputs over_top = inputs;
    for (GenesisInputWithWorkingSetMaterializers &entry : over_top) {
        const GenesisInput input = entry.input;
        entry.parent_materializer = [input] { return input.top_set(); };
        entry.current_materializer = [input] { return input.top_set(); };
    }
    JoinResult jr = _join(std::move(over_top), nullptr, {}, summaries, false, false, false, false, env);
    VANTREL_ASSERT(jr.summary_columns.size() == calls.size());

    // 6. Every occurrence replaced.
    std::size_t k = 0;
    for (const auto &[text, entry] : calls) {
        const RawColumn &column = jr.summary_columns[k++];
        std::optional<Expression> replacement =
            jr.row_count == 0 ? Expressions::ExprGen(Origin()).make_function_call("_null_for", {entry.first})
                              : _replacement(column, entry.first);
        if (!replacement) continue;
        const std::string &call_text = text;
        for (Expression &expression : expressions)
            expression = Expressions::transformed(expression, [&](const Expression &node) -> std::optional<Expression> {
                if (node.as_function_call() && node.node().text_for_equality() == call_text) return *replacement;
                return std::nullopt;
            });
    }
}

void reshape_with_a_lookup(RawTable &side_table, const SideTableSpecification &spec, const Inputs &inputs, std::uint64_t,
                           const std::vector<RawColumn> &window_columns, ExpressionSemantics::Env &env) {
    VANTREL_ASSERT(spec.window_columns);
    const std::vector<ColumnDefinition> &targets = *spec.window_columns;
    if (targets.empty()) return;
    std::unordered_set<Name> window_names;
    for (const RawColumn &c : window_columns) window_names.insert(c.name());
    const bool window_has_all = std::all_of(targets.begin(), targets.end(),
                                            [&](const ColumnDefinition &d) { return window_names.count(d.name()) != 0; });
    const std::uint32_t dimension_count = spec.grouping_columns ? static_cast<std::uint32_t>(spec.grouping_columns->size()) : 0;
    std::vector<unsigned> value_columns;
    for (const SideTableColumn &column : spec.columns)
        if (std::holds_alternative<ColumnDefinition>(column))
            value_columns.push_back(dimension_count + static_cast<unsigned>(value_columns.size()));

    RawTable base;
    std::vector<Table::LookupKey> keys;
    auto add_unique = [](RawTable &table, std::unordered_set<Name> &taken, RawColumn column) {
        if (taken.insert(column.name()).second) table.add_column(std::move(column));
    };
    if (inputs.size() >= 2 && spec.dependencies.empty() && !spec.calc_name) {
        JoinResult joined = join(inputs, targets, {}, false, false, false, false, env);
        base = _with_locale(RawTable(Table::TableProperties()), env);
        std::unordered_set<Name> taken;
        for (RawColumn &c : joined.dimension_columns) add_unique(base, taken, std::move(c));
    } else if (window_has_all) {
        base = _with_locale(RawTable(Table::TableProperties()), env);
        std::unordered_set<Name> taken;
        for (const RawColumn &c : window_columns) add_unique(base, taken, c.clone());
        VANTREL_ASSERT(base.table_properties().system().has(Table::TableProperties::LOCALE_PROPERTY));
    } else if (inputs.size() == 1) {
        SummarizeResult result =
            summarize(inputs, 0, spec.working_set_behavior, targets, {}, false, false, false, false, env);
        base = _table_of(std::move(result.dimension_columns), std::move(result.summary_columns), env);
    }
    // Every base column is paired with the first side-table column of its name: in every case,
    // so that base rows meet the side-table rows of their own dimension values (a lookup without
    // keys would give every base row the last side-table row).
    for (std::uint32_t i = 0; i < base.column_count(); ++i)
        if (const auto j = Table::find_column(side_table, base.column_name(i))) keys.push_back({i, *j});
    std::vector<RawColumn> looked_up = Table::lookup(base, nullptr, side_table, nullptr, Table::LookupSummary::default_last,
                                                     keys, {}, value_columns, Origin(), nullptr, &env);
    std::vector<RawColumn> columns = base.columns();
    for (RawColumn &c : looked_up) columns.push_back(std::move(c));
    side_table = RawTable(base.table_properties(), std::move(columns));
}

ExpressionSemantics::Evaluator::SideTableMaker side_table_maker(const Inputs &inputs, std::uint64_t input_index,
                                                                const std::vector<RawColumn> *window_columns,
                                                                ExpressionSemantics::Env &env) {
    return [&inputs, input_index, window_columns, &env](const std::vector<SideTableSpecification> &requests) {
        std::vector<SideTableSpecification> copy = requests;
        return prep_side_tables(copy, inputs, input_index, window_columns, env);
    };
}

WorkingSetContainer filter_with_side_tables(const GenesisInput &input, const WorkingSetContainer &rows,
                                            const Expression &expression, ExpressionSemantics::Env &env) {
    WorkingSetContainer kept = rows.has_value() ? rows.shared_copy() : input.top_set();
    filter(input, kept, expression, env);
    return kept;
}

} // namespace Vantrel::Genesis
