#include "expression_semantics/annotated/side_table_call.hpp"

#include "expression_semantics/annotated/annotated_expression_graph.hpp"
#include "expression_semantics/annotated/interpreter_context.hpp"
#include "expression_semantics/utils/evaluator_utilities.hpp"
#include "expression_semantics/utils/referenced_columns.hpp"
#include "expressions/summary_functions.hpp"
#include "table/cell_access.hpp"
#include "table/table_info_for_calc_compiler.hpp"

#include <algorithm>

namespace Vantrel::ExpressionSemantics::Evaluator {

using Expressions::BfsHowToProceed;
using Expressions::Expression;
using Expressions::ExprGen;

AnnotatedSideTableCall::AnnotatedSideTableCall(AnnotatedExpressionGraph &graph, Vertex vertex, Expression expression,
                                               std::int32_t function_id, const BuiltinFunction *entry, int window_level)
    : AnnotatedFunctionCall(graph, vertex, std::move(expression), function_id, entry, window_level) {}

std::uint64_t AnnotatedSideTableCall::side_table_idx() const {
    VANTREL_ASSERT(_side_table_idx);
    return *_side_table_idx;
}

std::uint32_t AnnotatedSideTableCall::summary_idx_in_side_table() const {
    VANTREL_ASSERT(_summary_idx_in_side_table);
    return *_summary_idx_in_side_table;
}

std::uint32_t AnnotatedSideTableCall::column_idx_in_side_table() const {
    VANTREL_ASSERT(_column_idx_in_side_table);
    return *_column_idx_in_side_table;
}

void AnnotatedSideTableCall::type_functioncall(AnnotationBaton &) { type_like_argument(0); }

void AnnotatedSideTableCall::type_expression(AnnotationBaton &baton) {
    AnnotatedFunctionCall::type_expression(baton);
    if (!is_typed()) return;
    Typing &typing = mutable_typing();
    typing.type = typing.type.with_nulls().with_unknowns();
    if (typing.type.is_string()) {
        typing.makes_new_strings = true;
        set_uses_string_translator(true);
    }
}

void AnnotatedSideTableCall::record_wiring(AnnotationBaton &baton, const FilterState &filters,
                                           const LetBindings &bindings) {
    if (&bindings != &_bindings) _bindings = bindings;
    _filter_state = filters;
    _baton_flag = baton.restricted_working_set;
    _calc_name = baton.input;
}

bool AnnotatedSideTableCall::wire_arguments_specially(AnnotationBaton &baton, const FilterState &filters,
                                                      const LetBindings &bindings, const ExpressionSet &filter_dependent) {
    record_wiring(baton, filters, bindings);
    const auto &call = call_expression();
    for (std::size_t i = 0; i < call.argument_count(); ++i)
        graph().add_expression(baton, call.argument(i), filters, bindings, filter_dependent,
                               AnnotatedExpressionGraph::ChildLink{vertex(), static_cast<EdgeLabel>(i)});
    return true;
}

Value AnnotatedSideTableCall::evaluate_impl(InterpreterColumnContext &context) const {
    return side_table_cell(context, static_cast<std::uint32_t>(context.current_index));
}

Value AnnotatedSideTableCall::side_table_cell(InterpreterColumnContext &context, std::uint32_t r) const {
    const Table::RawTable &table = context.side_tables.at(side_table_idx());
    const Table::RawColumn &column = table.column(column_idx_in_side_table());
    if (r == 0 && column.row_count() == 0) return null_result();
    Table::_column_check_index(r, column.row_count());
    const Table::ColumnType &type = column.type();
    const void *cell = column.get_ptr(r);
    switch (interpretation()) {
    case TypeInterpretation::INTEGER: return Value::integer(Table::_get_integer(type, cell, false).raw());
    case TypeInterpretation::FIXED100: return Value::fixed100(Table::_get_fixed100(type, cell).raw());
    case TypeInterpretation::DOUBLE: return Value::from_double(Table::_get_double(type, cell).raw());
    case TypeInterpretation::DATE: return Value::date(Table::_get_date(type, cell).raw());
    case TypeInterpretation::DATETIME: return Value::datetime(Table::_get_datetime(type, cell).raw());
    case TypeInterpretation::PERIOD: return Value::period(Table::_get_period(type, cell).raw(), this->type().period_calendar());
    case TypeInterpretation::STRING: {
        const StringIndexValue id = Table::_get_stringid(type, cell);
        if (id.is_unknown()) return unknown_result();
        if (id.is_null()) return null_result();
        return Value::from_text_pointer(column.string_table().get(static_cast<std::uint32_t>(id.raw())));
    }
    case TypeInterpretation::BOOLEAN: {
        const std::uint8_t raw = Table::_get_boolean(type, cell).raw();
        if (raw == Encoding::BOOL_NULL) return null_result();
        if (raw == Encoding::BOOL_ERROR) return unknown_result();
        return Value::boolean(raw != 0);
    }
    }
    unreachable();
}

namespace {

std::vector<ColumnDefinition> _deduplicated(const std::vector<ColumnDefinition> &columns) {
    std::vector<ColumnDefinition> out;
    for (const ColumnDefinition &c : columns)
        if (std::none_of(out.begin(), out.end(), [&](const ColumnDefinition &o) { return o.name() == c.name(); }))
            out.push_back(c);
    return out;
}

bool _same(const std::optional<Expression> &a, const std::optional<Expression> &b) {
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

} // namespace

std::pair<std::uint64_t, std::uint32_t> AnnotatedSideTableCall::add_side_table_specification_step(
    AnnotationBaton &baton, const std::vector<ColumnDefinition> *grouping_columns, Expression summary,
    const Expression *filter, WorkingSetBehavior working_set_behavior, const std::set<std::uint64_t> &dependencies,
    Window window) {
    std::optional<std::vector<ColumnDefinition>> grouping;
    if (grouping_columns) grouping = _deduplicated(*grouping_columns);
    if (!dependencies.empty()) working_set_behavior = WorkingSetBehavior::TOP;
    std::optional<std::vector<ColumnDefinition>> window_columns;
    if (std::holds_alternative<CurrentWindow>(window)) {
        std::vector<ColumnDefinition> columns;
        if (baton.dimension_columns && baton.table_info)
            for (unsigned position : *baton.dimension_columns)
                columns.emplace_back(Origin(), baton.table_info->column(position).name, std::nullopt);
        window_columns = _deduplicated(columns);
    } else if (const auto *given = std::get_if<std::vector<ColumnDefinition>>(&window)) {
        window_columns = _deduplicated(*given);
    }
    if (!dependencies.empty()) {
        const AnnotatedExpression *a = argument(0);
        const bool needs_aggregate = a->uses_side_table() || contains_summary_call(a->expression());
        VANTREL_ASSERT(expression().as_function_call() != nullptr);
        if (needs_aggregate && !contains_summary_call(summary))
            summary = ExprGen(Origin()).make_function_call("any", {summary});
    }
    summary = LetBindings::resolve(summary, _bindings);
    std::optional<Expression> resolved_filter;
    if (filter) resolved_filter = LetBindings::resolve(*filter, _bindings);

    std::vector<SideTableSpecification> &specs = baton.side_table_specs;
    const std::uint64_t start = dependencies.empty() ? 0 : *dependencies.rbegin();
    std::optional<std::pair<std::uint64_t, std::uint32_t>> result;
    for (std::uint64_t i = start; i < specs.size() && !result; ++i) {
        SideTableSpecification &spec = specs[i];
        if (spec.working_set_behavior != working_set_behavior || spec.grouping_columns != grouping ||
            spec.dependencies != dependencies || spec.calc_name != _calc_name || !_same(spec.filter, resolved_filter) ||
            spec.window_columns != window_columns)
            continue;
        for (std::size_t c = 0; c < spec.columns.size(); ++c) {
            const auto *definition = std::get_if<ColumnDefinition>(&spec.columns[c]);
            if (definition && definition->expression() && *definition->expression() == summary) {
                result.emplace(i, static_cast<std::uint32_t>(c));
                break;
            }
        }
        if (!result) {
            const std::string name = baton.next_side_table_column_name();
            spec.columns.emplace_back(ColumnDefinition(Origin(), Name(name), summary));
            result.emplace(i, static_cast<std::uint32_t>(spec.columns.size() - 1));
        }
    }
    if (!result) {
        SideTableSpecification spec;
        spec.dependencies = dependencies;
        spec.grouping_columns = grouping;
        spec.columns.emplace_back(ColumnDefinition(Origin(), Name(baton.next_side_table_column_name()), summary));
        spec.calc_name = _calc_name;
        spec.filter = resolved_filter;
        spec.working_set_behavior = working_set_behavior;
        spec.window_columns = window_columns;
        specs.push_back(std::move(spec));
        result.emplace(specs.size() - 1, 0);
    }
    _side_table_idx = result->first;
    _summary_idx_in_side_table = result->second;
    const std::size_t leading = window_columns && !window_columns->empty() ? window_columns->size()
                                : grouping                                 ? grouping->size()
                                                                           : 0;
    _column_idx_in_side_table = static_cast<std::uint32_t>(result->second + leading);
    mutable_typing().preevaluable = false;
    return *result;
}

std::vector<ColumnDefinition> AnnotatedSideTableCall::argument_column_names(std::size_t first) const {
    std::vector<ColumnDefinition> columns;
    const auto &sources = call_expression().arguments();
    for (std::size_t i = first; i < sources.size(); ++i) {
        const char *name = string_literal_text(sources[i]);
        if (!name)
            if (const auto *call = sources[i].as_function_call(); call && call->name() == "value" && call->argument_count() == 1)
                name = string_literal_text(call->arguments()[0]);
        if (name) columns.emplace_back(origin(), Name(name), std::nullopt);
        else
            columns.emplace_back(origin(), Name("__tmp" + std::to_string(i)),
                                 argument(static_cast<EdgeLabel>(i))->expression());
    }
    return columns;
}

std::pair<std::set<std::uint64_t>, Expression> AnnotatedSideTableCall::prepare_side_table_argument(AnnotationBaton &baton,
                                                                                                   const RewriteMap &rewrites) {
    const Vertex a = graph().target_of_edge_label(vertex(), 0);
    std::map<Vertex, std::uint64_t> remembered;
    auto rewrite = [&](Vertex v) -> std::optional<Expression> {
        auto found = rewrites.find(v);
        if (found == rewrites.end()) return std::nullopt;
        if (found->second.side_table_idx) remembered.emplace(v, *found->second.side_table_idx);
        return found->second.replacement;
    };
    auto [expression, bindings] = graph().rebuild_expression(a, _bindings, baton.binding_counter, rewrite);
    std::set<std::uint64_t> dependencies;
    graph().bfs_annotated({vertex()}, [&](Vertex v) {
        if (auto found = remembered.find(v); found != remembered.end()) {
            dependencies.insert(found->second);
            return BfsHowToProceed::SKIP_CHILDREN;
        }
        return BfsHowToProceed::CONTINUE;
    });
    if (dependencies.empty()) return {dependencies, LetBindings::resolve(expression, bindings)};

    const SideTableSpecification &first = baton.side_table_specs.at(*dependencies.begin());
    if (const AnnotatedExpression *f = extra_argument(); f && first.grouping_columns) {
        std::uint64_t counter = baton.binding_counter;
        auto [predicate, predicate_bindings] = graph().rebuild_expression(f->vertex(), _bindings, counter, rewrite);
        baton.binding_counter = counter;
        const ReferencedColumns referred = get_referenced_columns(baton.env, predicate, predicate_bindings);
        const bool covered = std::all_of(referred.begin(), referred.end(), [&](const auto &column) {
            return std::any_of(first.grouping_columns->begin(), first.grouping_columns->end(),
                               [&](const ColumnDefinition &g) { return g.name() == column.first; });
        });
        if (covered) expression = ExprGen(Origin()).make_function_call("filter", {expression, f->expression()});
    }
    std::vector<Name> available;
    for (std::uint64_t index : dependencies) {
        const SideTableSpecification &spec = baton.side_table_specs.at(index);
        if (spec.grouping_columns)
            for (const ColumnDefinition &g : *spec.grouping_columns) available.push_back(g.name());
        for (const SideTableColumn &column : spec.columns) available.push_back(side_table_column_name(column));
    }
    const ExprGen gen{Origin()};
    std::vector<Expression> conditions;
    for (const auto &[name, where] : get_referenced_columns(baton.env, expression, bindings)) {
        if (std::find(available.begin(), available.end(), name) == available.end())
            throw VantrelError(where, "Column \"" + name.text() + "\" is not accessible in this context");
        conditions.push_back(
            gen.make_function_call("notnull", {gen.make_function_call("value", {gen.make_string_literal(name.text())})}));
    }
    if (is_typed() && mode() == EvaluationMode::COLUMN) {
        expression = gen.make_function_call("any", {expression});
        if (conditions.size() == 1) expression = gen.make_function_call("filter", {expression, conditions[0]});
        else if (conditions.size() > 1)
            expression = gen.make_function_call("filter", {expression, gen.make_function_call("and", conditions)});
    }
    return {dependencies, LetBindings::resolve(expression, bindings)};
}

} // namespace Vantrel::ExpressionSemantics::Evaluator
