#include "expression_semantics/annotated/previous_row_calls.hpp"

#include "expression_semantics/annotated/annotated_expression_graph.hpp"
#include "expression_semantics/annotated/interpreter_context.hpp"
#include "expression_semantics/annotated/type_errors.hpp"
#include "expression_semantics/annotated/type_formulas.hpp"
#include "expression_semantics/utils/evaluator_utilities.hpp"
#include "table/raw_column.hpp"

#include <unordered_set>

namespace Vantrel::ExpressionSemantics::Evaluator {

using Expressions::BfsHowToProceed;
using Expressions::Expression;
using Expressions::ExprGen;
using Table::ColumnType;
using Table::TypeSignedness;
using Table::TypeWidth;

namespace {

const Expressions::Literal *_integer_literal(const Expression &e) {
    const auto *l = e.as_literal();
    return l && l->value().type() == Expressions::ExpressionValueType::EXPR_INTEGER ? l : nullptr;
}

// Adds the expressions to the nested graph as its roots and types, emits and folds it as a
// top-level graph; returns their vertices.
std::vector<Vertex> _annotate(AnnotationBaton &nested, const std::vector<Expression> &expressions,
                              const LetBindings &bindings) {
    std::vector<Vertex> vertices;
    for (const Expression &e : expressions) vertices.push_back(add_root_expression(nested, 0, Name("_"), e, bindings));
    nested.g.type_check(nested);
    nested.g.emit_side_table_specifications(nested);
    nested.g.shared_vertices.clear();
    fold_and_prune(nested.g, nested);
    nested.g.finalize();
    return vertices;
}

// The calls of a name in an expression replaced (not rewritten again).
Expression _replace_calls(const Expression &e, const std::string &name,
                          const std::function<Expression(const Expressions::FunctionCall &)> &by) {
    return Expressions::transformed(e, [&](const Expression &sub) -> std::optional<Expression> {
        const auto *call = sub.as_function_call();
        if (call && call->name() == name) return by(*call);
        return std::nullopt;
    });
}

} // namespace

// ---- _previous ----

AnnotatedInternalPreviousCall::~AnnotatedInternalPreviousCall() = default;

bool AnnotatedInternalPreviousCall::wire_arguments_specially(AnnotationBaton &baton, const FilterState &filters,
                                                             const LetBindings &bindings, const ExpressionSet &) {
    _filter_state = filters;
    _let_bindings = bindings;
    _calc_name = baton.input;
    return true;
}

std::unique_ptr<AnnotationBaton> AnnotatedInternalPreviousCall::_fresh_baton(AnnotationBaton &baton) const {
    auto nested = std::make_unique<AnnotationBaton>(baton.env, baton.table_info, baton.side_table_specs);
    nested->column_type_callback = baton.column_type_callback;
    nested->rewrite_history = baton.rewrite_history;
    nested->dimension_columns = baton.dimension_columns;
    nested->simplifier = baton.simplifier;
    return nested;
}

void AnnotatedInternalPreviousCall::type_expression(AnnotationBaton &baton) {
    const auto &arguments = call_expression().arguments();
    _has_calc_boundary = arguments.size() == 3;
    const AnnotatedExpression *boundary = nullptr;
    if (_has_calc_boundary) {
        const auto *n = _integer_literal(arguments[2]);
        if (!n) raise_type_error(baton, *this, "Oops");
        Vertex v = vertex();
        for (std::int64_t step = 0; step < n->value().integer_value(); ++step) {
            if (!graph().node(v)) throw VantrelError(origin(), "Illegal calc boundary");
            VANTREL_ASSERT(!graph().in_edges(v).empty());
            v = graph().edge(graph().in_edges(v).front()).source;
        }
        boundary = graph().node(v);
        if (!boundary) throw VantrelError(origin(), "Illegal calc boundary");
    }
    _nested_baton = _fresh_baton(baton);
    if (boundary) {
        // The calc unrolled twice, start standing in for the oldest value: for typing only.
        const Expression calc = boundary->expression();
        const Expression once = _replace_calls(calc, "_previous", [&](const Expressions::FunctionCall &) { return calc; });
        _previous_expression =
            _replace_calls(once, "_previous", [](const Expressions::FunctionCall &c) { return c.argument(1); });
    } else {
        _previous_expression = arguments.at(0);
    }
    if (!_filter_state.filter_set.empty())
        _previous_expression = ExprGen(origin()).make_function_call(
            "filter", {_previous_expression, resolved_combined_filter(_filter_state, _let_bindings)});
    {
        const std::vector<Vertex> roots = _annotate(*_nested_baton, {_previous_expression, arguments.at(1)}, _let_bindings);
        const AnnotatedExpression &e = *_nested_baton->g.node(roots[0]);
        const AnnotatedExpression &s = *_nested_baton->g.node(roots[1]);
        const ColumnType type = derive_common_type(baton, *this, {{arguments.at(0), e.type()}, {arguments.at(1), s.type()}});
        set_type(type);
        pick_overload(baton);
        set_mode(e.mode());
    }
    _nested_baton = _fresh_baton(baton);
    if (boundary) {
        const Vertex b = boundary->vertex();
        std::int64_t slot;
        if (auto found = baton.slot_map.find(b); found != baton.slot_map.end()) {
            slot = found->second;
        } else {
            slot = static_cast<std::int64_t>(baton.slot_map.size());
            baton.slot_map.emplace(b, slot);
        }
        _nested_baton->slot_map.emplace(b, slot);
        const ExprGen gen{Origin()};
        _previous_expression = gen.make_function_call("_previous_slot", {gen.make_integer_literal(slot)});
    }
    _nested_baton->owner_call = this;
    const std::vector<Vertex> roots = _annotate(*_nested_baton, {_previous_expression, arguments.at(1)}, _let_bindings);
    _expression_root = roots[0];
    _start_root = roots[1];
    Typing &typing = mutable_typing();
    if (typing.type.is_string()) typing.makes_new_strings = true;
    typing.preevaluable = false;
    _keeps_source_expression = true;
    drop_filter_edge_if_row(baton);
}

void AnnotatedInternalPreviousCall::_position(InterpreterColumnContext &nested, const InterpreterColumnContext &caller) const {
    nested.slot_values = caller.slot_values;
    nested.working_set = caller.working_set;
    nested.breaks = caller.breaks;
    nested.output_column = caller.output_column;
    nested.string_lookup = caller.string_lookup;
    const std::int32_t g = caller.current_index;
    nested.current_index = g;
    if (caller.breaks) {
        const std::uint32_t first = g == 0 ? 0 : (*caller.breaks)[static_cast<std::size_t>(g - 1)];
        nested.first_position = static_cast<std::int32_t>(first);
        nested.position_count = static_cast<std::int32_t>((*caller.breaks)[static_cast<std::size_t>(g)] - first);
    } else {
        nested.first_position = g - 1;
        nested.position_count = 1;
    }
    // Side-table calls of the nested graph read the tables of the job (one list for both graphs).
    for (const auto &n : _nested_baton->g.nodes)
        if (n && n->uses_side_table()) {
            for (const Table::RawTable &t : caller.side_tables) nested.side_tables.push_back(Table::RawTable::from_table(t));
            break;
        }
}

Value AnnotatedInternalPreviousCall::evaluate_impl(InterpreterRowContext &context) const {
    InterpreterColumnContext &caller = *context.column;
    InterpreterColumnContext nested(caller.env, caller.table, _nested_baton->g);
    _position(nested, caller);
    const std::int32_t g = caller.current_index;
    const std::uint32_t r = context.current_input_row;
    Value v;
    if (g > 0 && r != 0) {
        // The row of the previous position of the range (the previous input row when the range is
        // the table itself).
        const std::uint32_t previous = caller.breaks ? r - 1 : caller.row_at(static_cast<std::uint32_t>(g - 1));
        InterpreterRowContext row{&nested, previous};
        v = _nested_baton->g.node(_expression_root)->evaluate(row);
    } else {
        const AnnotatedExpression &start = *_nested_baton->g.node(_start_root);
        const auto *call = dynamic_cast<const AnnotatedFunctionCall *>(&start);
        if (start.has_preevaluated_value() ||
            (start.mode() == EvaluationMode::CONSTANT && !(call && call->works_on_whole_column()))) {
            InterpreterRowContext row{&nested, r};
            v = start.evaluate(row);
        } else {
            v = start.evaluate(nested);
        }
    }
    caller.slot_values = nested.slot_values;
    return convert_to_result_type(v);
}

Value AnnotatedInternalPreviousCall::evaluate_impl(InterpreterColumnContext &context) const {
    InterpreterColumnContext nested(context.env, context.table, _nested_baton->g);
    _position(nested, context);
    const Value v = context.current_index != 0 ? _nested_baton->g.node(_expression_root)->evaluate(nested)
                                               : _nested_baton->g.node(_start_root)->evaluate(nested);
    context.slot_values = nested.slot_values;
    return convert_to_result_type(v);
}

// ---- _previous_slot ----

void SpecialAnnotatedInternalPreviousSlotCall::type_functioncall(AnnotationBaton &baton) {
    if (!baton.owner_call) raise_type_error(baton, *this, "Oops");
    const AnnotatedExpression &owner = *baton.owner_call;
    set_type(owner.type());
    Typing &typing = mutable_typing();
    typing.preevaluable = false;
    typing.mode = owner.mode();
    typing.mode_known = true;
    if (typing.type.is_string()) typing.makes_new_strings = true;
    const auto &arguments = call_expression().arguments();
    const auto *l = arguments.size() == 1 ? _integer_literal(arguments[0]) : nullptr;
    if (!l) raise_type_error(baton, *this, "Oops");
    _slot = l->value().integer_value();
}

Value SpecialAnnotatedInternalPreviousSlotCall::evaluate_impl(InterpreterRowContext &context) const {
    return context.column->slot_values.at(static_cast<std::size_t>(_slot));
}

Value SpecialAnnotatedInternalPreviousSlotCall::evaluate_impl(InterpreterColumnContext &context) const {
    return context.slot_values.at(static_cast<std::size_t>(_slot));
}

// ---- on_previous_row and previous ----

bool SpecialAnnotatedOnPreviousRowCall::wire_arguments_specially(AnnotationBaton &baton, const FilterState &filters,
                                                                 const LetBindings &bindings,
                                                                 const ExpressionSet &filter_dependent) {
    // The output columns of the calcs this call is part of: the calc roots above it.
    std::set<Name> names;
    if (baton.roots_are_output_columns)
        graph().bfs_annotated(
            {vertex()},
            [&](Vertex v) {
                if (auto found = graph().root_columns.find(v); found != graph().root_columns.end())
                    names.insert(found->second.second.begin(), found->second.second.end());
                return BfsHowToProceed::CONTINUE;
            },
            false);
    const auto &call = call_expression();
    const Expression &argument = call.arguments().at(0);
    const Expression rewritten = Expressions::transformed(argument, [&](const Expression &sub) -> std::optional<Expression> {
        const auto *value = sub.as_function_call();
        if (!value || value->name() != "value" || value->arguments().empty()) return std::nullopt;
        const char *text = string_literal_text(value->arguments()[0]);
        if (!text || !names.count(Name(text))) return std::nullopt;
        std::vector<Expression> arguments{value->arguments()[0]};
        if (call.arguments().size() == 2) arguments.push_back(call.arguments()[1]);
        return ExprGen(sub.origin()).make_function_call("_output_value", std::move(arguments));
    });
    _calc_name = baton.input;
    if (rewritten.to_string() == argument.to_string()) return false;
    graph().add_expression(baton, rewritten, filters, bindings, filter_dependent,
                           AnnotatedExpressionGraph::ChildLink{vertex(), 0});
    if (call.arguments().size() == 2)
        graph().add_expression(baton, call.arguments()[1], filters, bindings, filter_dependent,
                               AnnotatedExpressionGraph::ChildLink{vertex(), 1});
    return true;
}

void SpecialAnnotatedOnPreviousRowCall::type_functioncall(AnnotationBaton &baton) {
    const std::size_t n = num_sub_expressions();
    if (n == 1) {
        type_like_argument(0);
    } else {
        const AnnotatedExpression &a = *argument(0), &b = *argument(1);
        set_type(derive_common_type(baton, *this, {{a.expression(), a.type()}, {b.expression(), b.type()}}));
        if (type().is_string() && (a.typing()->makes_new_strings || b.typing()->makes_new_strings))
            mutable_typing().makes_new_strings = true;
    }
    if (argument(0)->mode() == EvaluationMode::COLUMN || (n == 2 && argument(1)->mode() == EvaluationMode::COLUMN))
        raise_type_error(baton, *this, "on_previous_row() only works in row contexts");
    Typing &typing = mutable_typing();
    typing.mode = EvaluationMode::ROW;
    typing.mode_known = true;
    typing.preevaluable = false;
    if (!(n == 2 && !argument(1)->type().is_nullable())) typing.type = typing.type.with_nulls();
}

Value SpecialAnnotatedOnPreviousRowCall::evaluate_impl(InterpreterRowContext &context) const {
    InterpreterColumnContext &column = *context.column;
    const std::int32_t p = column.current_index;
    if (p > 0) {
        InterpreterRowContext previous{&column, column.row_at(static_cast<std::uint32_t>(p - 1))};
        return convert_to_result_type(argument(0)->evaluate(previous));
    }
    if (num_sub_expressions() == 1) return null_result();
    return convert_to_result_type(argument(1)->evaluate(context));
}

void AnnotatedPreviousCall::type_functioncall(AnnotationBaton &) {
    throw VantrelError(origin(), "previous() cannot be used in this context.");
}

// ---- _output_value ----

std::optional<TypeInterpretation> choose_interpretation(const std::set<std::uint16_t> &codes) {
    if (codes.empty()) return std::nullopt;
    if (codes.size() == 1) return static_cast<TypeInterpretation>(*codes.begin());
    if (codes.count(32)) return TypeInterpretation::INTEGER;
    if (codes.count(64)) return TypeInterpretation::FIXED100;
    return static_cast<TypeInterpretation>(*codes.begin());
}

void SpecialAnnotatedInternalOutputValueCall::type_functioncall(AnnotationBaton &baton) {
    AnnotatedExpressionGraph &g = graph();
    const auto &in = g.in_edges(vertex());
    if (in.empty() || !g.node(g.edge(in.front()).source)) {
        type_like_argument(0);
        return;
    }
    const Expression &column = call_expression().arguments().at(0);
    if (!string_literal_text(column)) raise_type_error(baton, *this, "first argument must be a string");

    std::vector<Vertex> roots;
    g.bfs_annotated(
        {vertex()},
        [&](Vertex v) {
            if (g.in_edges(v).empty()) roots.push_back(v);
            return BfsHowToProceed::CONTINUE;
        },
        false);
    std::vector<Vertex> previous_calls, value_calls;
    g.bfs_annotated(roots, [&](Vertex v) {
        if (const auto *call = dynamic_cast<const AnnotatedFunctionCall *>(g.node(v))) {
            if (call->function_name() == "on_previous_row") previous_calls.push_back(v);
            else if (call->function_name() == "value" && !call->call_expression().arguments().empty() &&
                     call->call_expression().arguments()[0] == column)
                value_calls.push_back(v);
        }
        return BfsHowToProceed::CONTINUE;
    });
    std::unordered_set<Vertex> connected;
    auto collect = [&](Vertex v) {
        connected.insert(v);
        return BfsHowToProceed::CONTINUE;
    };
    g.bfs_annotated(previous_calls, collect, false);
    g.bfs_annotated(previous_calls, collect, true);
    // Everything outside the cycle is typed the ordinary way first.
    for (Vertex v : std::vector<Vertex>(g.topological_order))
        if (AnnotatedExpression *n = g.node(v); n && !n->is_typed() && !connected.count(v) && v != vertex())
            n->type_expression(baton);
    VANTREL_ASSERT(!previous_calls.empty());

    TypeConstraintSet set;
    set.variable_count = g.vertex_capacity();
    const VariableLookup lookup = [](Vertex v) { return static_cast<std::int64_t>(v); };
    const PeriodCalendarPtr *calendar = nullptr;
    g.bfs_annotated(roots, [&](Vertex v) {
        const AnnotatedExpression *n = g.node(v);
        if (n && v != vertex()) {
            n->emit_type_constraints(set.constraints, lookup);
            if (!calendar && n->is_typed() && n->type().is_period()) calendar = &n->type().period_calendar();
        }
        return BfsHowToProceed::CONTINUE;
    });
    const auto self = static_cast<std::int64_t>(vertex());
    for (Vertex r : roots) set.constraints.push_back(TypeConstraint::same(self, r));
    for (Vertex v : value_calls) set.constraints.push_back(TypeConstraint::same(self, v));
    for (Vertex v : previous_calls)
        if (std::optional<Vertex> a = g.find_edge_target(v, 0))
            set.constraints.push_back(TypeConstraint::same(v, *a));
    const std::optional<TypeInterpretation> chosen = choose_interpretation(set.possible_types(vertex()));
    if (!chosen) raise_type_error(baton, *this, "Cannot derive a consistent type for `on_previous_row()`");
    ColumnType type;
    switch (*chosen) {
    case TypeInterpretation::INTEGER:
    case TypeInterpretation::FIXED100:
    case TypeInterpretation::DOUBLE:
    case TypeInterpretation::DATETIME: type = ColumnType(*chosen, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED); break;
    case TypeInterpretation::STRING: type = ColumnType::string_column(4); break;
    case TypeInterpretation::DATE: type = ColumnType::date_column(4, TypeSignedness::SIGNED); break;
    case TypeInterpretation::PERIOD:
        // The calendar of a period met in the calc (none when there is none).
        type = ColumnType(ColumnType::period_column(4, TypeSignedness::SIGNED).code(), calendar ? *calendar : nullptr);
        break;
    case TypeInterpretation::BOOLEAN: type = ColumnType(TypeInterpretation::BOOLEAN, TypeWidth::ONE_BYTE, TypeSignedness::UNSIGNED); break;
    default: unreachable();
    }
    type = type.with_nulls().with_unknowns();
    type.validate();
    set_type(type);
    Typing &typing = mutable_typing();
    typing.preevaluable = false;
    typing.mode = EvaluationMode::ROW;
    typing.mode_known = true;
    if (type.is_string()) typing.makes_new_strings = true;
}

Value SpecialAnnotatedInternalOutputValueCall::evaluate_impl(InterpreterRowContext &context) const {
    const Table::RawColumn *column = context.column->output_column;
    VANTREL_ASSERT(column != nullptr);
    const std::uint32_t r = context.current_input_row;
    Table::_column_check_index(r, column->row_count());
    if (interpretation() == TypeInterpretation::STRING) {
        const auto id = Table::_get_stringid(column->type(), column->get_ptr(r));
        if (id.is_unknown()) return unknown_result();
        if (id.is_null()) return null_result();
        return Value::string(context.column->string_lookup(static_cast<std::uint32_t>(id.raw())));
    }
    return Value::from_cell(*column, r);
}

} // namespace Vantrel::ExpressionSemantics::Evaluator
