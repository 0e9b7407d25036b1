#include "expression_semantics/annotated/logic_calls.hpp"

#include "expression_semantics/annotated/annotated_expression_graph.hpp"
#include "expression_semantics/annotated/batch.hpp"
#include "expression_semantics/annotated/interpreter_context.hpp"
#include "expression_semantics/annotated/membership_calls.hpp"
#include "expression_semantics/annotated/type_errors.hpp"
#include "expression_semantics/annotated/value_semantics.hpp"
#include "expression_semantics/utils/evaluator_utilities.hpp"
#include "table/working_set.hpp"

namespace Vantrel::ExpressionSemantics::Evaluator {

using Expressions::Expression;
using Expressions::ExprGen;
using Table::ColumnType;

namespace {

bool _is_null_literal(const Expression &e) {
    const auto *literal = e.as_literal();
    return literal && literal->value().type() == Expressions::ExpressionValueType::EXPR_NULL;
}

bool _is_call_named(const Expression &e, const char *name) {
    const auto *call = e.as_function_call();
    return call && call->name() == name;
}

ColumnType _boolean_type() {
    return ColumnType(TypeInterpretation::BOOLEAN, Table::TypeWidth::ONE_BYTE, Table::TypeSignedness::UNSIGNED);
}

InterpreterColumnContext &_column(InterpreterRowContext &context) { return *context.column; }
InterpreterColumnContext &_column(InterpreterColumnContext &context) { return context; }

// Removes the call's filter edge, if it has one.
void _remove_filter_edge(AnnotatedExpression &node) {
    AnnotatedExpressionGraph &graph = node.graph();
    for (auto id : graph.out_edges(node.vertex()))
        if (graph.edge(id).label == FILTER_EDGE_LABEL) {
            graph.remove_edge(id);
            return;
        }
}

// The mode of a value computed from the counted nodes: ROW when one is, else COLUMN when one is,
// else CONSTANT.
EvaluationMode _mode_of(const std::vector<const AnnotatedExpression *> &counted) {
    bool row = false, column = false;
    for (const AnnotatedExpression *n : counted) {
        if (!n->is_typed()) continue;
        row = row || n->mode() == EvaluationMode::ROW;
        column = column || n->mode() == EvaluationMode::COLUMN;
    }
    return row ? EvaluationMode::ROW : column ? EvaluationMode::COLUMN : EvaluationMode::CONSTANT;
}

bool _is_constant(const AnnotatedExpression &n) {
    return n.has_preevaluated_value() || (n.is_typed() && n.typing()->preevaluable);
}

void _merge_columns(Typing &typing, const AnnotatedExpression &n) {
    if (!n.is_typed()) return;
    const Typing &t = *n.typing();
    typing.referenced_columns.insert(t.referenced_columns.begin(), t.referenced_columns.end());
    typing.string_source_columns.insert(t.string_source_columns.begin(), t.string_source_columns.end());
}

// Copies the raw entries of the selected positions between vectors of one physical kind.
void _copy_entries(const Selection &selection, const BatchVector &from, BatchVector &to) {
    switch (physical_kind(to.interpretation)) {
    case PhysicalKind::I64: {
        auto *o = static_cast<std::int64_t *>(to.buffer);
        selection.for_each([&](std::uint32_t i) { o[i] = from.at<std::int64_t>(i); });
        break;
    }
    case PhysicalKind::F64: {
        auto *o = static_cast<double *>(to.buffer);
        selection.for_each([&](std::uint32_t i) { o[i] = from.at<double>(i); });
        break;
    }
    case PhysicalKind::I32: {
        auto *o = static_cast<std::int32_t *>(to.buffer);
        selection.for_each([&](std::uint32_t i) { o[i] = from.at<std::int32_t>(i); });
        break;
    }
    case PhysicalKind::BOOL: {
        auto *o = static_cast<std::uint8_t *>(to.buffer);
        selection.for_each([&](std::uint32_t i) { o[i] = from.at<std::uint8_t>(i); });
        break;
    }
    case PhysicalKind::TEXT: {
        auto *o = static_cast<const char **>(to.buffer);
        selection.for_each([&](std::uint32_t i) { o[i] = from.at<const char *>(i); });
        break;
    }
    }
}

// The values of a node on the selected positions, converted to the call's type, into `out`
// (which the caller made writable).
void _store_converted(const AnnotatedFunctionCall &call, BatchContext &context, const Selection &selection,
                      const AnnotatedExpression &node, BatchVector &out) {
    if (!selection.count) return;
    BatchContext::Scratch values(context, node.interpretation());
    node.evaluate_batch(context, selection, *values);
    if (node.interpretation() == call.interpretation()) return _copy_entries(selection, *values, out);
    const PeriodCalendarPtr calendar = node.type().is_period() ? node.type().period_calendar() : PeriodCalendarPtr();
    selection.for_each(
        [&](std::uint32_t i) { store_value(context, out, i, call.convert_to_result_type(load_value(*values, i, calendar))); });
}

// Makes the entries of the output writable without changing the ones already there.
void _make_writable(BatchVector &out) {
    out.data = out.buffer;
    out.constant = false;
}

} // namespace

const Logger &silent_logger() {
    static const Logger logger = [] {
        Logger l{Logger::Sink()};
        // Below every level: nothing is recorded.
        l.set_level(LogLevel::RAW);
        return l;
    }();
    return logger;
}

// ---- and, or ----

AnnotatedConnectiveCall::AnnotatedConnectiveCall(AnnotatedExpressionGraph &graph, Vertex vertex, Expression expression,
                                                 std::int32_t function_id, const BuiltinFunction *entry,
                                                 int window_level, bool is_and)
    : AnnotatedFunctionCall(graph, vertex, std::move(expression), function_id, entry, window_level), _is_and(is_and) {}

bool AnnotatedConnectiveCall::wire_arguments_specially(AnnotationBaton &baton, const FilterState &filters,
                                                       const LetBindings &bindings,
                                                       const ExpressionSet &filter_dependent) {
    EdgeLabel label = 0;
    for (const Expression &argument : call_expression().arguments()) {
        // A null argument never decides: and(null, x) is and(x).
        if (_is_null_literal(argument)) continue;
        graph().add_argument(baton, *this, argument, label++, filters, bindings, filter_dependent);
    }
    // Only nulls: the call stands as written.
    if (label == 0) _keeps_source_expression = true;
    _calc_name = baton.input;
    return true;
}

void AnnotatedConnectiveCall::type_functioncall(AnnotationBaton &) {
    set_type(_boolean_type());
    bool all_nullable = true;
    for (const AnnotatedExpression *argument : arguments())
        if (argument->is_typed() && !argument->type().is_nullable()) all_nullable = false;
    Typing &typing = *_typing;
    if (all_nullable && !_dropped_constant) typing.type = typing.type.with_nulls();
    if (typing.mode == EvaluationMode::COLUMN && num_sub_expressions() == 2 && argument(1)->is_typed() &&
        argument(1)->mode() == EvaluationMode::CONSTANT)
        _remove_filter_edge(*this);
}

void AnnotatedConnectiveCall::preevaluate(AnnotationBaton &baton) {
    if (baton.skip_preevaluation || !_typing) return;
    if (_preevaluated || _typing->preevaluable) return AnnotatedExpression::preevaluate(baton);
    // The value that decides the call (false for and, true for or), and the one that cannot.
    const bool decisive = !_is_and;
    bool safe = true;
    std::vector<AnnotatedExpression *> neutral;
    for (AnnotatedExpression *argument : std::vector<AnnotatedExpression *>(arguments())) {
        argument->preevaluate(baton);
        if (argument->has_preevaluated_value()) {
            const Value &v = argument->preevaluated_value();
            if (v.is_normal() && v.boolean_value() != decisive) neutral.push_back(argument);
        } else if (argument->is_typed() && argument->type().is_unknowable()) {
            safe = false;
        }
    }
    for (AnnotatedExpression *argument : neutral) graph().remove_edges_between(vertex(), argument->vertex());
    if (!neutral.empty()) {
        // The dropped value still counts: with only nulls left the call gives it.
        _dropped_constant = true;
        _typing->type = _typing->type.as_non_nullable();
        invalidate_arguments();
    }
    if (!safe) return;
    for (const AnnotatedExpression *argument : arguments()) {
        if (!argument->has_preevaluated_value()) continue;
        const Value &v = argument->preevaluated_value();
        if (!v.is_normal() || v.boolean_value() != decisive) continue;
        const Value fixed = Value::boolean(decisive);
        _preevaluated.emplace(fixed, value_to_literal(origin(), fixed, TypeInterpretation::BOOLEAN));
        graph().clear_out_edges(vertex());
        set_mode(EvaluationMode::CONSTANT);
        return;
    }
}

template <class Context>
Value AnnotatedConnectiveCall::_evaluate(Context &context) const {
    const bool decisive = !_is_and;
    bool saw_unknown = false, saw_value = false;
    for (const AnnotatedExpression *argument : arguments()) {
        const Value v = argument->evaluate(context);
        if (v.is_null()) continue;
        if (v.is_unknown()) {
            saw_unknown = true;
            continue;
        }
        if (v.boolean_value() == decisive) return Value::boolean(decisive);
        saw_value = true;
    }
    if (saw_unknown) return Value::unknown_of(TypeInterpretation::BOOLEAN);
    if (saw_value || _dropped_constant) return Value::boolean(!decisive);
    return Value::null_of(TypeInterpretation::BOOLEAN);
}

Value AnnotatedConnectiveCall::evaluate_impl(InterpreterRowContext &context) const { return _evaluate(context); }
Value AnnotatedConnectiveCall::evaluate_impl(InterpreterColumnContext &context) const { return _evaluate(context); }

void AnnotatedConnectiveCall::evaluate_batch(BatchContext &context, const Selection &selection, BatchVector &out) const {
    if (!is_typed() || has_preevaluated_value() || mode() != EvaluationMode::ROW)
        return AnnotatedFunctionCall::evaluate_batch(context, selection, out);
    std::uint8_t *o = out.writable<std::uint8_t>();
    const std::uint8_t start = _dropped_constant ? (_is_and ? 1 : 0) : Encoding::BOOL_NULL;
    selection.for_each([&](std::uint32_t i) { o[i] = start; });
    BatchContext::SelectionScratch undecided(context);
    Selection live = selection;
    for (const AnnotatedExpression *argument : arguments()) {
        if (!live.count) break;
        BatchContext::Scratch v(context, TypeInterpretation::BOOLEAN);
        argument->evaluate_batch(context, live, *v);
        const BatchVector &values = *v;
        // The combining rules are those of the operators: the order of the arguments does not
        // change the outcome, only which arguments are looked at.
        if (_is_and)
            live.for_each([&](std::uint32_t i) { o[i] = Semantics::and_combine(o[i], values.at<std::uint8_t>(i)); });
        else
            live.for_each([&](std::uint32_t i) { o[i] = Semantics::or_combine(o[i], values.at<std::uint8_t>(i)); });
        live = _is_and ? select_not_false(live, out, undecided.positions) : select_not_true(live, out, undecided.positions);
    }
}

// ---- if ----

bool AnnotatedIfCall::wire_arguments_specially(AnnotationBaton &baton, const FilterState &filters,
                                               const LetBindings &bindings, const ExpressionSet &filter_dependent) {
    const auto &arguments = call_expression().arguments();
    VANTREL_ASSERT(arguments.size() == 3);
    _then_error = _is_call_named(arguments[1], "error");
    _else_error = _is_call_named(arguments[2], "error");
    _then_null = _is_null_literal(arguments[1]);
    _else_null = _is_null_literal(arguments[2]);
    if (_then_error && _else_error)
        raise_type_error(baton, *this, "Cannot have both legs of an if() statement be an error()");
    if ((_then_error && _else_null) || (_else_error && _then_null))
        raise_type_error(baton, *this, "One of the legs of an if() statement must not be error() or not be null.");
    if (_then_null && _else_null)
        raise_type_error(baton, *this, "Cannot have both legs of an if() statement be a literal null");
    graph().add_argument(baton, *this, arguments[0], 0, filters, bindings, filter_dependent);
    if (!_then_null) graph().add_argument(baton, *this, arguments[1], 1, filters, bindings, filter_dependent);
    if (!_else_null) graph().add_argument(baton, *this, arguments[2], 2, filters, bindings, filter_dependent);
    _calc_name = baton.input;
    return true;
}

Expression AnnotatedIfCall::reconstruct_expression(const Origin &origin, std::vector<Expression> arguments,
                                                   std::optional<Expression> filter) const {
    if (_keeps_source_expression) return expression();
    const auto &sources = call_expression().arguments();
    // The literal null legs come back from the source.
    if (_then_null) arguments.insert(arguments.begin() + 1, sources[1]);
    if (_else_null) arguments.push_back(sources[2]);
    return AnnotatedFunctionCall::reconstruct_expression(origin, std::move(arguments), std::move(filter));
}

void AnnotatedIfCall::type_functioncall(AnnotationBaton &) {}

void AnnotatedIfCall::type_expression(AnnotationBaton &baton) {
    const AnnotatedExpression *condition = argument(0);
    if (!condition->is_typed()) return;
    if (!condition->type().is_boolean()) raise_type_error(baton, *this, "The condition must be boolean");
    const AnnotatedExpression *then_leg = _then_null ? nullptr : argument(1);
    const AnnotatedExpression *else_leg = _else_null ? nullptr : argument(2);
    if ((then_leg && !then_leg->is_typed()) || (else_leg && !else_leg->is_typed())) return;

    ColumnType type;
    if (_then_error) {
        type = else_leg->type().with_unknowns();
    } else if (_else_error) {
        type = then_leg->type().with_unknowns();
    } else if (_then_null) {
        type = else_leg->type().with_nulls();
    } else if (_else_null) {
        type = then_leg->type().with_nulls();
    } else {
        type = derive_common_type(baton, *this,
                                  {{then_leg->expression(), then_leg->type()}, {else_leg->expression(), else_leg->type()}});
        // Texts of different string tables may need more ids than either leg.
        if (type.is_string() && type.width() < 4 &&
            then_leg->typing()->string_source_columns != else_leg->typing()->string_source_columns)
            type = type.as_wider_type();
    }
    if (condition->type().is_nullable()) type = type.with_nulls();
    if (condition->type().is_unknowable()) type = type.with_unknowns();

    // if(notnull(X), X, y) and if(not notnull(X), y, X) are not null when y is not.
    if (!_then_null && !_else_null) {
        const Expression &c = call_expression().arguments()[0];
        const auto &sources = call_expression().arguments();
        auto notnull_of = [](const Expression &e) -> const Expression * {
            const auto *call = e.as_function_call();
            if (!call || call->name() != "notnull" || call->arguments().size() != 1) return nullptr;
            return &call->arguments()[0];
        };
        if (const auto *negation = c.as_unary_operation(); negation && negation->op() == Expressions::UnaryOperator::NOT) {
            if (const Expression *x = notnull_of(negation->operand());
                x && *x == sources[2] && !then_leg->type().is_nullable())
                type = type.as_non_nullable();
        } else if (const Expression *x = notnull_of(c); x && *x == sources[1] && !else_leg->type().is_nullable()) {
            type = type.as_non_nullable();
        }
    }

    std::vector<const AnnotatedExpression *> counted{condition};
    if (then_leg && !_then_error) counted.push_back(then_leg);
    if (else_leg && !_else_error) counted.push_back(else_leg);
    Typing typing;
    typing.type = type;
    typing.preevaluable = true;
    for (const AnnotatedExpression *n : counted) {
        _merge_columns(typing, *n);
        if (!_is_constant(*n)) typing.preevaluable = false;
    }
    if (type.is_string()) {
        bool new_strings = typing.string_source_columns.size() > 1;
        for (const AnnotatedExpression *leg : {then_leg, else_leg}) {
            if (!leg || leg == condition) continue;
            if (string_literal_text(leg->expression()) || leg->typing()->makes_new_strings) new_strings = true;
        }
        typing.makes_new_strings = new_strings;
    }
    typing.mode = _mode_of(counted);
    typing.mode_known = true;
    if (extra_argument()) typing.type = typing.type.with_nulls();
    _typing = std::move(typing);
    set_form(&entry()->signatures.front());
    drop_filter_edge_if_row(baton);
}

void AnnotatedIfCall::emit_type_constraints(std::vector<TypeConstraint> &constraints, const VariableLookup &lookup) const {
    using TC = TypeConstraint;
    const std::int64_t v = lookup(vertex());
    if (has_preevaluated_value()) {
        constraints.push_back(TC::is(v, preevaluated_value().interpretation()));
        return;
    }
    if (num_sub_expressions() == 0) return;
    constraints.push_back(TC::is(lookup(argument(0)->vertex()), TypeInterpretation::BOOLEAN));
    const bool then_open = _then_null || _then_error, else_open = _else_null || _else_error;
    if (then_open && !else_open) {
        constraints.push_back(TC::same(v, lookup(argument(2)->vertex())));
        return;
    }
    if (else_open && !then_open) {
        constraints.push_back(TC::same(v, lookup(argument(1)->vertex())));
        return;
    }
    if (then_open || else_open) return;
    const std::int64_t t = lookup(argument(1)->vertex()), e = lookup(argument(2)->vertex());
    const auto I = TypeInterpretation::INTEGER, F = TypeInterpretation::FIXED100, D = TypeInterpretation::DOUBLE;
    std::vector<TC> alternatives;
    auto alt = [&](TypeInterpretation node, TypeInterpretation a, TypeInterpretation b) {
        alternatives.push_back(TC::all_of({TC::is(v, node), TC::is(t, a), TC::is(e, b)}));
    };
    alt(I, I, I);
    alt(F, F, I);
    alt(D, D, I);
    alt(F, I, F);
    alt(F, F, F);
    alt(D, D, F);
    alt(D, I, D);
    alt(D, F, D);
    alt(D, D, D);
    for (TypeInterpretation same : {TypeInterpretation::STRING, TypeInterpretation::DATE, TypeInterpretation::PERIOD,
                                    TypeInterpretation::BOOLEAN, TypeInterpretation::DATETIME})
        alt(same, same, same);
    constraints.push_back(TC::one_of(std::move(alternatives)));
}

template <class Context>
Value AnnotatedIfCall::_leg(Context &context, EdgeLabel leg) const {
    const bool null = leg == 1 ? _then_null : _else_null;
    const bool error = leg == 1 ? _then_error : _else_error;
    if (null) return null_result();
    const AnnotatedExpression *node = argument(leg);
    if (error) {
        // The text of error() is the message; a catch() above has switched the reports off.
        if (warn_on_null_arguments()) {
            const Value text = node->evaluate(context);
            _column(context).logger->log_error(VantrelError(node->origin(), text.to_string()));
        }
        return unknown_result();
    }
    return convert_to_result_type(node->evaluate(context));
}

template <class Context>
Value AnnotatedIfCall::_evaluate(Context &context) const {
    const Value condition = argument(0)->evaluate(context);
    if (condition.is_unknown()) return unknown_result();
    return _leg(context, condition.is_normal() && condition.boolean_value() ? 1 : 2);
}

Value AnnotatedIfCall::evaluate_impl(InterpreterRowContext &context) const { return _evaluate(context); }
Value AnnotatedIfCall::evaluate_impl(InterpreterColumnContext &context) const { return _evaluate(context); }

void AnnotatedIfCall::evaluate_batch(BatchContext &context, const Selection &selection, BatchVector &out) const {
    if (!is_typed() || has_preevaluated_value() || mode() != EvaluationMode::ROW)
        return AnnotatedFunctionCall::evaluate_batch(context, selection, out);
    BatchContext::Scratch condition(context, TypeInterpretation::BOOLEAN);
    argument(0)->evaluate_batch(context, selection, *condition);
    BatchContext::SelectionScratch then_positions(context), else_positions(context);
    std::uint32_t then_count = 0, else_count = 0;
    _make_writable(out);
    const Value unknown = unknown_result();
    selection.for_each([&](std::uint32_t i) {
        const std::uint8_t c = condition->at<std::uint8_t>(i);
        if (c == Encoding::BOOL_ERROR) store_value(context, out, i, unknown);
        else if (c == 1) then_positions.positions[then_count++] = static_cast<std::uint16_t>(i);
        else else_positions.positions[else_count++] = static_cast<std::uint16_t>(i);
    });
    for (EdgeLabel leg : {EdgeLabel{1}, EdgeLabel{2}}) {
        const Selection rows{leg == 1 ? then_count : else_count,
                             leg == 1 ? then_positions.positions : else_positions.positions};
        if (!rows.count) continue;
        const bool null = leg == 1 ? _then_null : _else_null;
        const bool error = leg == 1 ? _then_error : _else_error;
        if (null) {
            const Value v = null_result();
            rows.for_each([&](std::uint32_t i) { store_value(context, out, i, v); });
        } else if (error) {
            // The texts are logged row by row, as the row path logs them.
            rows.for_each([&](std::uint32_t i) {
                context.column.current_index = static_cast<std::int32_t>(context.first_position() + i);
                InterpreterRowContext row{&context.column, context.row(i)};
                store_value(context, out, i, _leg(row, leg));
            });
        } else {
            _store_converted(*this, context, rows, *argument(leg), out);
        }
    }
}

// ---- switch ----

void AnnotatedSwitchCall::type_functioncall(AnnotationBaton &baton) {
    const std::size_t n = num_sub_expressions();
    const AnnotatedExpression &subject = *argument(0);
    // A candidate must compare with the subject as "=" compares (numbers of any kind meet).
    for (std::size_t position = 1; position + 1 < n; position += 2) {
        const AnnotatedExpression &candidate = *argument(static_cast<EdgeLabel>(position));
        try {
            (void)derive_common_type(baton, *this,
                                     {{subject.expression(), subject.type()}, {candidate.expression(), candidate.type()}});
        } catch (const TypeError &) {
            raise_type_error(baton, candidate, "Argument type is not comparable to that of the first argument");
        }
    }
    TypedExpressions results;
    auto add_result = [&](std::size_t position) {
        const AnnotatedExpression &result = *argument(static_cast<EdgeLabel>(position));
        results.emplace_back(result.expression(), result.type());
        try {
            (void)derive_common_type(baton, *this, results);
        } catch (const TypeError &) {
            raise_type_error(baton, result, "Candidate types are not convertible");
        }
    };
    for (std::size_t position = 2; position < n; position += 2) add_result(position);
    if (n % 2 == 0) add_result(n - 1);
    set_type(derive_common_type(baton, *this, results));
}

Value AnnotatedSwitchCall::combine_impl(InterpreterCombinerContext &, const std::vector<Value> &values) const {
    const std::size_t n = values.size();
    for (std::size_t position = 1; position + 1 < n; position += 2)
        if (equal_as_members(values[0], values[position])) return convert_to_result_type(values[position + 1]);
    return convert_to_result_type(values[n - 1]);
}

// ---- any, all, const ----

void AnnotatedAnyCall::type_functioncall(AnnotationBaton &) {
    type_like_argument(0);
    mark_as_summary();
}

Value AnnotatedAnyCall::evaluate_impl(InterpreterColumnContext &context) const {
    const AnnotatedExpression *filter = extra_argument();
    const AnnotatedExpression *value = argument(0);
    const auto first = static_cast<std::uint32_t>(context.first_position);
    const auto end = first + static_cast<std::uint32_t>(context.position_count);
    for (std::uint32_t p = first; p < end; ++p) {
        InterpreterRowContext row{&context, context.row_at(p)};
        if (filter) {
            const Value keep = filter->evaluate(row);
            if (!keep.is_normal() || !keep.boolean_value()) continue;
        }
        return value->evaluate(row);
    }
    return null_result();
}

void AnnotatedAllCall::type_functioncall(AnnotationBaton &) {
    type_like_argument(0);
    mark_as_summary();
}

Value AnnotatedAllCall::evaluate_impl(InterpreterColumnContext &context) const {
    bool saw_unknown = false, saw_value = false, saw_false = false;
    const AnnotatedExpression *condition = argument(0);
    context.for_each_filtered_row(*this, saw_unknown, [&](InterpreterRowContext &row) {
        const Value v = condition->evaluate(row);
        if (v.is_null()) return;
        if (v.is_unknown()) {
            saw_unknown = true;
            return;
        }
        saw_value = true;
        if (!v.boolean_value()) saw_false = true;
    });
    if (saw_unknown) return unknown_result();
    if (saw_value) return Value::boolean(!saw_false);
    return null_result();
}

void AnnotatedConstCall::type_functioncall(AnnotationBaton &) { type_like_argument(0); }

Value AnnotatedConstCall::evaluate_impl(InterpreterColumnContext &context) const {
    // The first row of the context's own range: a group of a working set starts where its
    // group starts, not at the working set's first row.
    if (context.position_count <= 0) return null_result();
    InterpreterRowContext row{&context, context.row_at(static_cast<std::uint32_t>(context.first_position))};
    if (!context.working_set && row.current_input_row >= context.table.row_count()) return null_result();
    return argument(0)->evaluate(row);
}

// ---- catch ----

bool AnnotatedCatchCall::wire_arguments_specially(AnnotationBaton &baton, const FilterState &filters,
                                                  const LetBindings &bindings, const ExpressionSet &filter_dependent) {
    const auto &arguments = call_expression().arguments();
    VANTREL_ASSERT(arguments.size() == 2);
    graph().add_argument(baton, *this, arguments[0], 0, filters, bindings, filter_dependent);
    _fallback_is_null = _is_null_literal(arguments[1]) || _is_call_named(arguments[1], "_null_for");
    if (!_fallback_is_null) graph().add_argument(baton, *this, arguments[1], 1, filters, bindings, filter_dependent);
    _calc_name = baton.input;
    return true;
}

Expression AnnotatedCatchCall::reconstruct_expression(const Origin &origin, std::vector<Expression> arguments,
                                                      std::optional<Expression> filter) const {
    if (!_fallback_is_null || _keeps_source_expression)
        return AnnotatedFunctionCall::reconstruct_expression(origin, std::move(arguments), std::move(filter));
    const ExprGen gen(origin);
    Expression result = gen.make_function_call("catch", {std::move(arguments.at(0)), gen.make_null_literal()});
    if (filter) result = gen.make_function_call("filter", {std::move(result), std::move(*filter)});
    return result;
}

void AnnotatedCatchCall::type_expression(AnnotationBaton &baton) {
    AnnotatedExpression *expression_node = argument(0);
    const AnnotatedExpression *fallback = _fallback_is_null ? nullptr : argument(1);
    if (!expression_node->is_typed() || (fallback && !fallback->is_typed())) return;
    Typing typing = *expression_node->typing();
    std::vector<const AnnotatedExpression *> counted{expression_node};
    if (expression_node->type().is_unknowable()) {
        if (_fallback_is_null) {
            typing.type = typing.type.with_nulls();
        } else {
            typing.type = derive_common_type(baton, *this,
                                             {{expression_node->expression(), expression_node->type()},
                                              {fallback->expression(), fallback->type()}});
            if (fallback->type().is_nullable()) typing.type = typing.type.with_nulls();
            if (!fallback->type().is_unknowable()) typing.type = typing.type.as_non_unknowable();
            _merge_columns(typing, *fallback);
            counted.push_back(fallback);
            typing.preevaluable = typing.preevaluable && _is_constant(*fallback);
        }
        // What the expression would report is dropped: the if() legs below it stay silent too.
        expression_node->clear_null_warnings();
        if (typing.type.is_string())
            typing.makes_new_strings = (expression_node->typing()->makes_new_strings ||
                                        (fallback && fallback->typing()->makes_new_strings) ||
                                        typing.string_source_columns.size() > 1);
    }
    typing.mode = _mode_of(counted);
    typing.mode_known = true;
    _typing = std::move(typing);
    set_form(&entry()->signatures.front());
    drop_filter_edge_if_row(baton);
}

template <class Context>
Value AnnotatedCatchCall::_evaluate(Context &context) const {
    InterpreterColumnContext &column = _column(context);
    const Logger *saved = column.logger;
    column.logger = &silent_logger();
    Value v;
    try {
        v = argument(0)->evaluate(context);
    } catch (...) {
        column.logger = saved;
        throw;
    }
    column.logger = saved;
    if (!v.is_unknown()) return convert_to_result_type(v);
    if (_fallback_is_null) return null_result();
    return convert_to_result_type(argument(1)->evaluate(context));
}

Value AnnotatedCatchCall::evaluate_impl(InterpreterRowContext &context) const { return _evaluate(context); }
Value AnnotatedCatchCall::evaluate_impl(InterpreterColumnContext &context) const { return _evaluate(context); }

void AnnotatedCatchCall::evaluate_batch(BatchContext &context, const Selection &selection, BatchVector &out) const {
    if (!is_typed() || has_preevaluated_value() || mode() != EvaluationMode::ROW)
        return AnnotatedFunctionCall::evaluate_batch(context, selection, out);
    const AnnotatedExpression &expression_node = *argument(0);
    BatchContext::Scratch values(context, expression_node.interpretation());
    const Logger *saved = context.column.logger;
    context.column.logger = &silent_logger();
    try {
        expression_node.evaluate_batch(context, selection, *values);
    } catch (...) {
        context.column.logger = saved;
        throw;
    }
    context.column.logger = saved;
    _make_writable(out);
    BatchContext::SelectionScratch fine(context), unknown(context);
    std::uint32_t fine_count = 0, unknown_count = 0;
    selection.for_each([&](std::uint32_t i) {
        if (is_error_at(*values, i)) unknown.positions[unknown_count++] = static_cast<std::uint16_t>(i);
        else fine.positions[fine_count++] = static_cast<std::uint16_t>(i);
    });
    const Selection kept{fine_count, fine.positions};
    if (expression_node.interpretation() == interpretation()) {
        _copy_entries(kept, *values, out);
    } else {
        const PeriodCalendarPtr calendar =
            expression_node.type().is_period() ? expression_node.type().period_calendar() : PeriodCalendarPtr();
        kept.for_each([&](std::uint32_t i) {
            store_value(context, out, i, convert_to_result_type(load_value(*values, i, calendar)));
        });
    }
    const Selection replaced{unknown_count, unknown.positions};
    if (!replaced.count) return;
    if (_fallback_is_null) {
        const Value null = null_result();
        replaced.for_each([&](std::uint32_t i) { store_value(context, out, i, null); });
        return;
    }
    _store_converted(*this, context, replaced, *argument(1), out);
}

// ---- coalesce_nth ----

bool AnnotatedCoalesceNthCall::wire_arguments_specially(AnnotationBaton &baton, const FilterState &filters,
                                                        const LetBindings &bindings,
                                                        const ExpressionSet &filter_dependent) {
    const auto &arguments = call_expression().arguments();
    if (arguments.size() < 2) raise_type_error(baton, *this, "coalesce_nth() must have at least two arguments");
    graph().add_argument(baton, *this, arguments[0], 0, filters, bindings, filter_dependent);
    EdgeLabel label = 1;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        // A null is skipped and never counted: it need not be wired.
        if (_is_null_literal(arguments[i])) continue;
        graph().add_argument(baton, *this, arguments[i], label++, filters, bindings, filter_dependent);
    }
    _calc_name = baton.input;
    return true;
}

void AnnotatedCoalesceNthCall::type_functioncall(AnnotationBaton &baton) {
    const AnnotatedExpression &nth = *argument(0);
    if (!nth.type().is_integer())
        raise_type_error(baton, nth, "The nth argument to coalesce_nth() must be an integer");
    TypedExpressions values;
    const std::vector<AnnotatedExpression *> &args = arguments();
    for (std::size_t i = 1; i < args.size(); ++i) values.emplace_back(args[i]->expression(), args[i]->type());
    if (values.empty())
        raise_type_error(baton, *this, "coalesce_nth() needs a value argument other than the literal null");
    ColumnType common = derive_common_type(baton, *this, values).with_nulls();
    // A count that is not a literal 0 or more may be negative, null or unknown: unknown.
    const auto *literal = nth.expression().as_literal();
    if (!literal || literal->value().type() != Expressions::ExpressionValueType::EXPR_INTEGER ||
        literal->value().integer_value() < 0)
        common = common.with_unknowns();
    set_type(common);
    if (common.is_string()) mutable_typing().makes_new_strings = true;
    set_form(&entry()->signatures.front());
}

template <class Context>
Value AnnotatedCoalesceNthCall::_evaluate(Context &context) const {
    const std::vector<AnnotatedExpression *> &args = arguments();
    const Value nth = args[0]->evaluate(context);
    // A null or unknown count is no count.
    if (nth.is_special() || nth.integer_value() < 0) {
        report_error(_column(context), "The nth argument to coalesce_nth() must be a positive integer");
        return unknown_result();
    }
    std::int64_t n = nth.integer_value();
    for (std::size_t i = 1; i < args.size(); ++i) {
        Value v = args[i]->evaluate(context);
        if (v.is_null()) continue;
        if (n == 1) return convert_to_result_type(v);
        --n;
    }
    return null_result();
}

Value AnnotatedCoalesceNthCall::evaluate_impl(InterpreterRowContext &context) const { return _evaluate(context); }
Value AnnotatedCoalesceNthCall::evaluate_impl(InterpreterColumnContext &context) const { return _evaluate(context); }

// ---- notnull ----

void AnnotatedNotnullCall::type_functioncall(AnnotationBaton &baton) {
    set_type(_boolean_type());
    const auto *literal = argument(0)->expression().as_literal();
    if (!literal) return;
    if (literal->value().type() == Expressions::ExpressionValueType::EXPR_STRING) {
        if (*literal->value().string_value() == '\0') return;
        baton.env.logger.log_warning(VantrelError(origin(), "notnull() of a non-empty literal string is always true"));
        return;
    }
    baton.env.logger.log_warning(VantrelError(origin(), "notnull() of a literal is always true"));
}

namespace {
Value _notnull_of(const Value &v) {
    if (v.is_unknown()) return Value::unknown_of(TypeInterpretation::BOOLEAN);
    return Value::boolean(!v.is_null());
}
} // namespace

Value AnnotatedNotnullCall::evaluate_impl(InterpreterRowContext &context) const {
    return _notnull_of(argument(0)->evaluate(context));
}

Value AnnotatedNotnullCall::evaluate_impl(InterpreterColumnContext &context) const {
    return _notnull_of(argument(0)->evaluate(context));
}

void AnnotatedNotnullCall::evaluate_batch(BatchContext &context, const Selection &selection, BatchVector &out) const {
    if (!is_typed() || has_preevaluated_value() || mode() != EvaluationMode::ROW)
        return AnnotatedFunctionCall::evaluate_batch(context, selection, out);
    const AnnotatedExpression &value = *argument(0);
    BatchContext::Scratch values(context, value.interpretation());
    value.evaluate_batch(context, selection, *values);
    std::uint8_t *o = out.writable<std::uint8_t>();
    selection.for_each([&](std::uint32_t i) {
        o[i] = is_error_at(*values, i) ? Encoding::BOOL_ERROR : static_cast<std::uint8_t>(!is_null_at(*values, i));
    });
}

void SpecialAnnotatedNotnullCall::type_expression(AnnotationBaton &baton) {
    AnnotatedFunctionCall::type_expression(baton);
    if (!is_typed()) return;
    mutable_typing().type = type().as_non_nullable();
    // Only a value that can be neither null nor unknown is always there: notnull of an unknown is
    // unknown, not true.
    const ColumnType &argument_type = argument(0)->type();
    if (!argument_type.is_nullable() && !argument_type.is_unknowable()) {
        fix_value(Value::boolean(true), ExprGen(origin()).make_boolean_literal(true));
        mutable_typing().type = type().as_non_unknowable();
        set_mode(EvaluationMode::CONSTANT);
    }
}

// ---- now ----

void AnnotatedNowCall::type_functioncall(AnnotationBaton &) {
    set_type(ColumnType::datetime_column(8, Table::TypeSignedness::SIGNED));
    mutable_typing().preevaluable = false;
}

Value AnnotatedNowCall::combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &) const {
    return Value::datetime(context.column->env.now.raw());
}

// ---- error ----

void AnnotatedErrorCall::type_functioncall(AnnotationBaton &) { type_like_argument(0); }

Value AnnotatedErrorCall::evaluate_impl(InterpreterRowContext &context) const { return argument(0)->evaluate(context); }

Value AnnotatedErrorCall::evaluate_impl(InterpreterColumnContext &context) const {
    return argument(0)->evaluate(context);
}

void register_logic_call_classes(AnnotatedCallFactories &factories) {
    register_call_class(factories, "and", &make_annotated_call<AnnotatedAndCall>);
    register_call_class(factories, "or", &make_annotated_call<AnnotatedOrCall>);
    register_call_class(factories, "if", &make_annotated_call<AnnotatedIfCall>);
    register_call_class(factories, "switch", &make_annotated_call<AnnotatedSwitchCall>);
    register_call_class(factories, "any", &make_annotated_call<AnnotatedAnyCall>);
    register_call_class(factories, "all", &make_annotated_call<AnnotatedAllCall>);
    register_call_class(factories, "const", &make_annotated_call<AnnotatedConstCall>);
    register_call_class(factories, "catch", &make_annotated_call<AnnotatedCatchCall>);
    register_call_class(factories, "coalesce_nth", &make_annotated_call<AnnotatedCoalesceNthCall>);
    register_call_class(factories, "notnull", &make_annotated_call<SpecialAnnotatedNotnullCall>);
    register_call_class(factories, "now", &make_annotated_call<AnnotatedNowCall>);
    register_call_class(factories, "error", &make_annotated_call<AnnotatedErrorCall>);
}

void register_logic_and_summary_call_classes(AnnotatedCallFactories &factories) {
    register_logic_call_classes(factories);
    register_membership_call_classes(factories);
    register_summary_call_classes(factories);
    register_math_call_classes(factories);
}

} // namespace Vantrel::ExpressionSemantics::Evaluator
