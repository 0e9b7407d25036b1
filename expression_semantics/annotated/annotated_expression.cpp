#include "expression_semantics/annotated/annotated_expression.hpp"

#include "expression_semantics/annotated/annotated_expression_graph.hpp"
#include "expression_semantics/annotated/annotated_literal.hpp"
#include "expression_semantics/annotated/value_semantics.hpp"
#include "expression_semantics/annotated/batch.hpp"
#include "expression_semantics/annotated/interpreter_context.hpp"
#include "expression_semantics/annotated/type_errors.hpp"
#include "expression_semantics/utils/call_arguments.hpp"
#include "expression_semantics/utils/evaluator_utilities.hpp"
#include "expressions/summary_functions.hpp"
#include "table/table_info_for_calc_compiler.hpp"

#include <algorithm>
#include <cmath>
#include <deque>

namespace Vantrel::ExpressionSemantics::Evaluator {

using Expressions::Expression;
using Expressions::ExprGen;
using Table::ColumnType;

// ---- AnnotatedExpression ----

AnnotatedExpression::AnnotatedExpression(AnnotatedExpressionGraph &graph, Vertex vertex, Expression expression,
                                         int window_level)
    : _graph(graph), _vertex(vertex), _window_level(window_level), _expression(std::move(expression)) {}

AnnotatedExpression::~AnnotatedExpression() = default;

Typing &AnnotatedExpression::mutable_typing() {
    if (!_typing) _typing.emplace();
    return *_typing;
}

void AnnotatedExpression::set_mode(EvaluationMode mode) {
    Typing &typing = mutable_typing();
    typing.mode = mode;
    typing.mode_known = true;
}

Value AnnotatedExpression::evaluate(InterpreterColumnContext &context) const {
    if (_preevaluated) return _preevaluated->first;
    std::optional<Value> &slot = context.cache[node_index()];
    if (!slot) slot = evaluate_impl(context);
    return *slot;
}

void AnnotatedExpression::preevaluate(AnnotationBaton &baton) {
    if (baton.skip_preevaluation || !_typing) return;
    if (!_preevaluated && !_typing->preevaluable) return;
    const Table::RawTable &table = baton.table_for_evaluation();
    InterpreterColumnContext context(baton.env, table, _graph);
    context.first_position = 0;
    context.position_count = static_cast<std::int32_t>(table.row_count());
    Value value = evaluate(context);
    // Plus infinity (pow(0, -1), exp(1000)) has no literal: the node stays as it is.
    if (value.is_normal() && value.interpretation() == TypeInterpretation::DOUBLE && std::isinf(value.as_double())) return;
    Expression literal = value_to_literal(origin(), value, interpretation());
    _preevaluated.emplace(std::move(value), std::move(literal));
    _graph.clear_out_edges(_vertex);
    set_mode(EvaluationMode::CONSTANT);
}

bool AnnotatedExpression::wire_arguments_specially(AnnotationBaton &, const FilterState &, const LetBindings &,
                                                   const ExpressionSet &) {
    return false;
}

Value AnnotatedExpression::evaluate_impl(InterpreterColumnContext &) const { unreachable(); }

void AnnotatedExpression::_refresh_arguments() const {
    std::vector<std::pair<EdgeLabel, AnnotatedExpression *>> labelled;
    _filter = nullptr;
    bool filter_seen = false;
    for (auto id : _graph.out_edges(_vertex)) {
        const auto &e = _graph.edge(id);
        if (e.label == FILTER_EDGE_LABEL) {
            if (!filter_seen) _filter = _graph.node(e.target);
            filter_seen = true;
        } else {
            labelled.emplace_back(e.label, _graph.node(e.target));
        }
    }
    std::stable_sort(labelled.begin(), labelled.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    _arguments.clear();
    for (const auto &[label, node] : labelled) _arguments.push_back(node);
    _arguments_valid = true;
}

const std::vector<AnnotatedExpression *> &AnnotatedExpression::arguments() const {
    if (!_arguments_valid) _refresh_arguments();
    return _arguments;
}

AnnotatedExpression *AnnotatedExpression::extra_argument() const {
    if (!_arguments_valid) _refresh_arguments();
    return _filter;
}

AnnotatedExpression *AnnotatedExpression::argument(EdgeLabel label) const {
    return _graph.node(_graph.target_of_edge_label(_vertex, label));
}

void AnnotatedExpression::set_type(ColumnType type) {
    std::set<unsigned> referenced, sources;
    bool row = false, column = false, preevaluable = true, new_strings = false;
    for (const AnnotatedExpression *argument : arguments()) {
        if (!argument->is_typed()) continue;
        const Typing &t = *argument->typing();
        if (t.mode == EvaluationMode::ROW) row = true;
        if (t.mode == EvaluationMode::COLUMN) column = true;
        referenced.insert(t.referenced_columns.begin(), t.referenced_columns.end());
        sources.insert(t.string_source_columns.begin(), t.string_source_columns.end());
        if (!argument->has_preevaluated_value() && !t.preevaluable) preevaluable = false;
        if (!dynamic_cast<const AnnotatedLiteral *>(argument)) new_strings = new_strings || t.makes_new_strings;
        if (t.type.is_unknowable()) type = type.with_unknowns();
    }
    if (column && !row) type = type.with_nulls();
    Typing typing;
    typing.type = type;
    typing.mode = row ? EvaluationMode::ROW : column ? EvaluationMode::COLUMN : EvaluationMode::CONSTANT;
    typing.mode_known = true;
    typing.referenced_columns = std::move(referenced);
    typing.string_source_columns = std::move(sources);
    typing.preevaluable = preevaluable;
    typing.makes_new_strings = type.is_string() && new_strings;
    _typing = std::move(typing);
    if (!type.is_string() && new_strings) _uses_string_translator = true;
}

void AnnotatedExpression::fix_value(Value value, Expression literal) {
    _preevaluated.emplace(std::move(value), std::move(literal));
    _graph.clear_out_edges(_vertex);
    _keeps_source_expression = true;
}

void AnnotatedExpression::drop_filter_edge_if_row(AnnotationBaton &) {
    if (!_typing || _typing->mode != EvaluationMode::ROW) return;
    for (auto id : _graph.out_edges(_vertex))
        if (_graph.edge(id).label == FILTER_EDGE_LABEL) {
            _graph.remove_edge(id);
            return;
        }
}

void AnnotatedExpression::clear_null_warnings() {
    std::vector<AnnotatedExpression *> stack{this};
    while (!stack.empty()) {
        AnnotatedExpression *n = stack.back();
        stack.pop_back();
        n->_warn_on_null_arguments = false;
        for (AnnotatedExpression *argument : n->arguments()) stack.push_back(argument);
    }
}

void walk_subtree(const AnnotatedExpression &node, const std::function<int(const AnnotatedExpression &)> &visitor) {
    std::deque<const AnnotatedExpression *> queue{&node};
    while (!queue.empty()) {
        const AnnotatedExpression *n = queue.front();
        queue.pop_front();
        const int answer = visitor(*n);
        if (answer == 2) return;
        if (answer == 0)
            for (const AnnotatedExpression *argument : n->arguments()) queue.push_back(argument);
    }
}

// ---- AnnotatedFunctionCall ----

AnnotatedFunctionCall::AnnotatedFunctionCall(AnnotatedExpressionGraph &graph, Vertex vertex, Expression expression,
                                             std::int32_t function_id, const BuiltinFunction *entry, int window_level)
    : AnnotatedExpression(graph, vertex, std::move(expression), window_level), _function_id(function_id),
      _entry(entry) {}

AnnotatedFunctionCall::~AnnotatedFunctionCall() = default;

bool AnnotatedFunctionCall::works_on_whole_column() const {
    return _form && (_form->handles_bad_arguments || _form->is_summary || _form->is_special_summary ||
                     _form->uses_side_table);
}

Expression AnnotatedFunctionCall::reconstruct_expression(const Origin &origin, std::vector<Expression> arguments,
                                                         std::optional<Expression> filter) const {
    if (_keeps_source_expression) return expression();
    const std::string &name = function_name();
    const ExprGen gen(origin);
    Expression result;
    if ((name == "parent" || name == "top") && call_expression().arguments().size() == 1 && arguments.size() == 1) {
        result = std::move(arguments.front());
    } else {
        result = gen.make_function_call(name, std::move(arguments));
        if (is_typed() && mode() == EvaluationMode::COLUMN && is_summary_function(name)) {
            if (window_level() == PARENT_WINDOW) result = gen.make_function_call("parent", {result});
            else if (window_level() == TOP_WINDOW && name != "top") result = gen.make_function_call("top", {result});
        }
    }
    if (filter) result = gen.make_function_call("filter", {std::move(result), std::move(*filter)});
    return result;
}

void AnnotatedFunctionCall::type_expression(AnnotationBaton &baton) {
    type_functioncall(baton);
    if (!is_typed()) return;
    Typing &typing = *_typing;
    // Summaries work a column at a time.
    if (std::all_of(_entry->signatures.begin(), _entry->signatures.end(),
                    [](const HoistedFunction &f) { return f.is_summary || f.is_special_summary; })) {
        typing.mode = EvaluationMode::COLUMN;
        typing.mode_known = true;
    }
    const std::vector<AnnotatedExpression *> arguments_now = arguments();
    if (!typing.mode_known) {
        bool row = false, column = false;
        for (const AnnotatedExpression *argument : arguments_now) {
            if (!argument->is_typed()) continue;
            row = row || argument->mode() == EvaluationMode::ROW;
            column = column || argument->mode() == EvaluationMode::COLUMN;
        }
        typing.mode = row ? EvaluationMode::ROW : column ? EvaluationMode::COLUMN : EvaluationMode::CONSTANT;
        typing.mode_known = true;
    }
    const AnnotatedExpression *filter = extra_argument();
    if (filter) typing.type = typing.type.with_nulls();
    for (const AnnotatedExpression *argument : arguments_now) {
        if (!argument->is_typed()) continue;
        const Typing &t = *argument->typing();
        typing.referenced_columns.insert(t.referenced_columns.begin(), t.referenced_columns.end());
        if (argument != filter) {
            typing.referenced_columns.insert(t.string_source_columns.begin(), t.string_source_columns.end());
            typing.string_source_columns.insert(t.string_source_columns.begin(), t.string_source_columns.end());
        }
        if (!argument->has_preevaluated_value() && !t.preevaluable) typing.preevaluable = false;
    }
    pick_overload(baton);
    if (typing.mode == EvaluationMode::COLUMN) typing.preevaluable = false;
    if (!evaluates_own_arguments()) {
        bool non_nullable = false;
        for (const AnnotatedExpression *argument : arguments_now) {
            if (!argument->is_typed()) continue;
            if (argument->type().is_unknowable()) typing.type = typing.type.with_unknowns();
            if (!argument->type().is_nullable()) non_nullable = true;
        }
        if (!non_nullable) typing.type = typing.type.with_nulls();
    }
    drop_filter_edge_if_row(baton);
    if (const AnnotatedExpression *f = extra_argument(); f && f->is_typed()) {
        typing.referenced_columns.insert(f->typing()->referenced_columns.begin(), f->typing()->referenced_columns.end());
        if (f->type().is_unknowable()) typing.type = typing.type.with_unknowns();
    }
}

namespace {

DFAToken _token_of(TypeInterpretation interpretation) {
    switch (interpretation) {
    case TypeInterpretation::INTEGER: return DFAToken::Integer;
    case TypeInterpretation::FIXED100: return DFAToken::Fixed100;
    case TypeInterpretation::DOUBLE: return DFAToken::Double;
    case TypeInterpretation::STRING: return DFAToken::String;
    case TypeInterpretation::DATE: return DFAToken::Date;
    case TypeInterpretation::PERIOD: return DFAToken::Period;
    case TypeInterpretation::BOOLEAN: return DFAToken::Boolean;
    case TypeInterpretation::DATETIME: return DFAToken::DateTime;
    }
    unreachable();
}

bool _is_null_literal(const Expression &e) {
    const auto *literal = e.as_literal();
    return literal && literal->value().type() == Expressions::ExpressionValueType::EXPR_NULL;
}

} // namespace

void AnnotatedFunctionCall::pick_overload(AnnotationBaton &baton) {
    const std::vector<AnnotatedExpression *> arguments_now = arguments();
    ArgumentTokens tokens;
    if (arguments_now.empty() && !call_expression().arguments().empty()) {
        tokens = tokenize_arguments(call_expression(), baton.table_info);
    } else {
        for (const AnnotatedExpression *argument : arguments_now) {
            const Expression &e = argument->expression();
            if (_is_null_literal(e)) {
                tokens.emplace_back(DFAToken::Unknown, false);
            } else if (const char *text = string_literal_text(e)) {
                tokens.emplace_back(keyword_token(text).value_or(DFAToken::String), true);
            } else {
                tokens.emplace_back(_token_of(argument->interpretation()), false);
            }
        }
    }
    const AutomatonWalk walk = _entry->automaton.walk(tokens);
    if (!walk.failed_argument) {
        const std::optional<std::size_t> form = _entry->automaton.accepted_signature(walk.state);
        if (!form) raise_type_error(baton, *this, "Not enough parameters for function");
        _form = &_entry->signatures[*form];
        return;
    }
    const std::vector<DFAToken> expected = _entry->automaton.expected_tokens(walk.state);
    VANTREL_ASSERT(!expected.empty());
    std::string texts;
    for (DFAToken token : expected) texts += (texts.empty() ? "" : " or ") + std::string(dfa_token_to_string(token));
    const std::size_t k = *walk.failed_argument;
    const AnnotatedExpression &failing = k < arguments_now.size() ? *arguments_now[k] : *this;
    const std::string type_name =
        failing.is_typed() ? ColumnType::interpretation_name(failing.interpretation()) : std::string("unknown");
    raise_type_error(baton, failing, "Parameter is of type " + type_name + " but expected " + texts);
}

void AnnotatedFunctionCall::type_like_argument(EdgeLabel label) {
    const AnnotatedExpression *a = argument(label);
    _typing = a->typing();
    if (!_typing) _typing.emplace();
}

void AnnotatedFunctionCall::mark_as_summary() {
    Typing &typing = mutable_typing();
    typing.mode = EvaluationMode::COLUMN;
    typing.mode_known = true;
    typing.type = typing.type.with_nulls();
    typing.preevaluable = false;
}

Typing AnnotatedFunctionCall::summary_typing(ColumnType type, EvaluationMode mode,
                                             const AnnotatedExpression &argument) const {
    Typing typing;
    typing.type = std::move(type);
    typing.mode = mode;
    typing.mode_known = true;
    if (argument.is_typed()) {
        typing.referenced_columns = argument.typing()->referenced_columns;
        typing.string_source_columns = argument.typing()->string_source_columns;
        typing.preevaluable = argument.has_preevaluated_value() || argument.typing()->preevaluable;
        typing.makes_new_strings = argument.typing()->makes_new_strings;
    }
    return typing;
}

namespace {
PeriodCalendarPtr _calendar_of(const AnnotatedExpression &node) {
    return node.type().is_period() ? node.type().period_calendar() : PeriodCalendarPtr();
}
} // namespace

Value AnnotatedFunctionCall::null_result() const { return Value::null_of(interpretation(), _calendar_of(*this)); }

Value AnnotatedFunctionCall::unknown_result() const { return Value::unknown_of(interpretation(), _calendar_of(*this)); }

Value AnnotatedFunctionCall::convert_to_result_type(const Value &value) const {
    if (value.is_null()) return null_result();
    if (value.is_unknown()) return unknown_result();
    const TypeInterpretation target = interpretation();
    if (target == TypeInterpretation::FIXED100 && value.interpretation() == TypeInterpretation::INTEGER)
        return Value::fixed100(Semantics::integer_as_hundredths(value.integer_value()));
    if (target == TypeInterpretation::DOUBLE && (value.interpretation() == TypeInterpretation::INTEGER ||
                                                 value.interpretation() == TypeInterpretation::FIXED100))
        return Value::from_double(value.as_double());
    return value;
}

unsigned AnnotatedFunctionCall::column_index_of_argument(AnnotationBaton &baton, EdgeLabel label) {
    if (!baton.table_info) raise_type_error(baton, *this, "There is no table in this context");
    const auto &sources = call_expression().arguments();
    const char *text = static_cast<std::size_t>(label) < sources.size() ? string_literal_text(sources[label]) : nullptr;
    if (!text)
        raise_type_error(baton, *this,
                         "Argument number " + std::to_string(label + 1) + " must be a literal string with the name of a column");
    const std::optional<std::uint32_t> position = baton.table_info->find(Name(text));
    if (!position) raise_type_error(baton, *this, std::string("Can't find column ") + text);
    return *position;
}

void AnnotatedFunctionCall::column_name_argument(AnnotationBaton &baton) {
    const auto &sources = call_expression().arguments();
    if (sources.empty() || !baton.table_info) return;
    const char *text = string_literal_text(sources[0]);
    if (!text || !baton.table_info->find(Name(text))) return;
    for (auto id : std::vector<AnnotatedExpressionGraph::EdgeId>(graph().out_edges(vertex())))
        if (graph().edge(id).label == 0) graph().remove_edge(id);
    const Expression value = ExprGen(sources[0].origin()).make_function_call("value", {sources[0]});
    const Vertex added = graph().add_expression(baton, value, FilterState(), LetBindings(), ExpressionSet(),
                                                AnnotatedExpressionGraph::ChildLink{vertex(), 0});
    graph().type_subgraph(baton, added);
}

void AnnotatedFunctionCall::warn(InterpreterColumnContext &context, const std::string &message) const {
    context.logger->log_warning(VantrelError(origin(), message));
}

void AnnotatedFunctionCall::report_error(InterpreterColumnContext &context, const std::string &message) const {
    context.logger->log_error(VantrelError(origin(), message));
}

void AnnotatedFunctionCall::emit_type_constraints(std::vector<TypeConstraint> &constraints,
                                                  const VariableLookup &lookup) const {
    const std::int64_t v = lookup(vertex());
    const std::vector<AnnotatedExpression *> &arguments_now = arguments();
    std::vector<TypeConstraint> alternatives;
    auto constraint_for = [](std::int64_t variable, BuiltinValueKind kind, std::vector<TypeConstraint> &out) {
        using K = BuiltinValueKind;
        auto is = [&](TypeInterpretation i) { return TypeConstraint::is(variable, i); };
        switch (kind) {
        case K::Boolean: out.push_back(is(TypeInterpretation::BOOLEAN)); break;
        case K::Date: out.push_back(is(TypeInterpretation::DATE)); break;
        case K::Double: out.push_back(is(TypeInterpretation::DOUBLE)); break;
        case K::Fixed100: out.push_back(is(TypeInterpretation::FIXED100)); break;
        case K::Integer: out.push_back(is(TypeInterpretation::INTEGER)); break;
        case K::Period: out.push_back(is(TypeInterpretation::PERIOD)); break;
        case K::String: out.push_back(is(TypeInterpretation::STRING)); break;
        case K::DateTime: out.push_back(is(TypeInterpretation::DATETIME)); break;
        case K::DateOrPeriod:
            out.push_back(TypeConstraint::one_of({is(TypeInterpretation::DATE), is(TypeInterpretation::PERIOD)}));
            break;
        case K::Number: out.push_back(number_type_pattern(variable)); break;
        default: break;
        }
    };
    for (const HoistedFunction &form : _entry->signatures) {
        constraint_for(v, form.result_kind, alternatives);
        if (!form.parameters.empty() && form.parameters.size() == arguments_now.size())
            for (std::size_t j = 0; j < form.parameters.size(); ++j)
                constraint_for(lookup(arguments_now[j]->vertex()), form.parameters[j].value_kind, alternatives);
    }
    if (!alternatives.empty()) constraints.push_back(TypeConstraint::one_of(std::move(alternatives)));
    if (is_typed()) constraints.push_back(TypeConstraint::is(v, interpretation()));
}

bool AnnotatedFunctionCall::wire_arguments_specially(AnnotationBaton &baton, const FilterState &, const LetBindings &,
                                                     const ExpressionSet &) {
    _calc_name = baton.input;
    return false;
}

Value AnnotatedFunctionCall::evaluate_impl(InterpreterRowContext &) const { unreachable(); }

Value AnnotatedFunctionCall::combine_impl(InterpreterCombinerContext &, const std::vector<Value> &) const {
    unreachable();
}

Value AnnotatedFunctionCall::combine(InterpreterCombinerContext &context, const std::vector<Value> &values) const {
    return combine_impl(context, values);
}

template <class Context>
static Value _argument_rule(const AnnotatedFunctionCall &call, Context &context, InterpreterColumnContext &column) {
    std::vector<Value> values;
    values.reserve(call.num_sub_expressions());
    bool all_null = true;
    for (const AnnotatedExpression *argument : call.arguments()) {
        Value v = argument->evaluate(context);
        if (v.is_unknown()) return call.unknown_result();
        all_null = all_null && v.is_null();
        values.push_back(std::move(v));
    }
    if (!values.empty() && all_null) return call.null_result();
    InterpreterCombinerContext combiner{&column};
    return call.combine(combiner, values);
}

Value AnnotatedFunctionCall::_evaluate_arguments_and_combine(InterpreterRowContext &context) const {
    return _argument_rule(*this, context, *context.column);
}

Value AnnotatedFunctionCall::_evaluate_arguments_and_combine(InterpreterColumnContext &context) const {
    return _argument_rule(*this, context, context);
}

Value AnnotatedFunctionCall::_evaluate_row_path(InterpreterRowContext &context) const {
    if (evaluates_own_arguments()) return evaluate_impl(context);
    return _evaluate_arguments_and_combine(context);
}

Value AnnotatedFunctionCall::evaluate(InterpreterRowContext &context) const {
    if (_preevaluated) return _preevaluated->first;
    // A side-table call reads the row of its side table that the context's current index names:
    // a value per row, never kept in the cache.
    if (uses_side_table()) return evaluate_impl(*context.column);
    const EvaluationMode m = is_typed() ? mode() : EvaluationMode::ROW;
    if (m == EvaluationMode::COLUMN) return evaluate(*context.column);
    if (m == EvaluationMode::CONSTANT) {
        std::optional<Value> &slot = context.column->cache[node_index()];
        if (slot) return *slot;
        Value v = _evaluate_row_path(context);
        slot = v;
        return v;
    }
    return _evaluate_row_path(context);
}

Value AnnotatedFunctionCall::evaluate(InterpreterColumnContext &context) const {
    if (_preevaluated) return _preevaluated->first;
    if (const std::optional<Value> &slot = context.cache[node_index()]) return *slot;
    Value v;
    if (is_typed() && mode() == EvaluationMode::CONSTANT) {
        InterpreterRowContext row{&context, 0};
        v = evaluate(row);
    } else if (works_on_whole_column()) {
        v = evaluate_impl(context);
    } else {
        v = _evaluate_arguments_and_combine(context);
    }
    context.cache[node_index()] = v;
    return v;
}

void AnnotatedFunctionCall::evaluate_batch(BatchContext &context, const Selection &selection, BatchVector &out) const {
    if (!_preevaluated && uses_side_table()) return evaluate_batch_by_rows(*this, context, selection, out);
    if (!is_typed() || _preevaluated || mode() != EvaluationMode::ROW)
        return AnnotatedExpression::evaluate_batch(context, selection, out);
    if (evaluates_own_arguments()) return evaluate_batch_by_rows(*this, context, selection, out);
    const std::vector<AnnotatedExpression *> &args = arguments();
    out.writable<std::uint8_t>();
    std::vector<BatchContext::Scratch> vectors;
    vectors.reserve(args.size());
    BatchContext::SelectionScratch live_positions(context);
    Selection live = selection;
    const Value unknown = unknown_result();
    for (const AnnotatedExpression *argument : args) {
        vectors.emplace_back(context, argument->interpretation());
        BatchVector &v = vectors.back().vector;
        argument->evaluate_batch(context, live, v);
        // The argument rule stops at the first unknown argument of a row.
        bool any_error = false;
        live.for_each([&](std::uint32_t i) {
            if (is_error_at(v, i)) {
                store_value(context, out, i, unknown);
                any_error = true;
            }
        });
        if (any_error) live = select_not_error(live, v, live_positions.positions);
    }
    const Value null = null_result();
    std::vector<Value> values(args.size());
    InterpreterCombinerContext combiner{&context.column};
    live.for_each([&](std::uint32_t i) {
        bool all_null = true;
        for (std::size_t k = 0; k < args.size(); ++k) {
            const BatchVector &v = vectors[k].vector;
            all_null = all_null && is_null_at(v, i);
            values[k] = load_value(v, i, _calendar_of(*args[k]));
        }
        if (!args.empty() && all_null) return store_value(context, out, i, null);
        store_value(context, out, i, combine(combiner, values));
    });
}

} // namespace Vantrel::ExpressionSemantics::Evaluator
