#include "expression_semantics/annotated/side_table_calls.hpp"

#include "expression_semantics/annotated/annotated_expression_graph.hpp"
#include "expression_semantics/annotated/core_calls.hpp"
#include "expression_semantics/annotated/interpreter_context.hpp"
#include "expression_semantics/annotated/type_errors.hpp"
#include "expression_semantics/utils/evaluator_utilities.hpp"
#include "expressions/summary_functions.hpp"
#include "table/raw_column.hpp"
#include "table/table_info_for_calc_compiler.hpp"

#include <boost/dynamic_bitset.hpp>
#include <boost/lexical_cast.hpp>

#include <cstring>
#include <unordered_set>

namespace Vantrel::ExpressionSemantics::Evaluator {

using Expressions::BfsHowToProceed;
using Expressions::Expression;
using Expressions::ExprGen;
using Table::ColumnType;
using Table::TypeSignedness;
using Table::TypeWidth;

namespace {

const ExprGen generated{Origin()};

Expression _value_of(const std::string &name) {
    return generated.make_function_call("value", {generated.make_string_literal(name)});
}

const std::string &_entry_name(const SideTableSpecification &spec, std::size_t index) {
    return side_table_column_name(spec.columns.at(index)).text();
}

AnnotatedSideTableCall::Window _window_of(bool over_current_window) {
    if (over_current_window) return AnnotatedSideTableCall::CurrentWindow{};
    return std::monostate();
}

// The column definitions of the window's dimension columns.
std::vector<ColumnDefinition> _dimension_definitions(const AnnotationBaton &baton) {
    std::vector<ColumnDefinition> columns;
    if (baton.dimension_columns && baton.table_info)
        for (unsigned position : *baton.dimension_columns)
            columns.emplace_back(Origin(), baton.table_info->column(position).name, std::nullopt);
    return columns;
}

ColumnType _double_type() { return ColumnType(TypeInterpretation::DOUBLE, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED); }
ColumnType _int64_type() { return ColumnType(TypeInterpretation::INTEGER, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED); }
ColumnType _uint32_type() { return ColumnType(TypeInterpretation::INTEGER, TypeWidth::FOUR_BYTES, TypeSignedness::UNSIGNED); }

} // namespace

// ---- dimension summaries ----

std::size_t AnnotatedSimpleDimCall::first_grouping_argument() const { return base_name() == "percentile" ? 2 : 1; }

void AnnotatedSimpleDimCall::type_functioncall(AnnotationBaton &baton) {
    const std::string base = base_name();
    if (base == "min" || base == "max" || base == "mode" || base == "first" || base == "last") {
        type_like_argument(0);
    } else if (base == "sum") {
        type_like_argument(0);
        Typing &typing = mutable_typing();
        typing.type = typing.type.widened();
        const TypeInterpretation i = typing.type.interpretation();
        if (i != TypeInterpretation::INTEGER && i != TypeInterpretation::FIXED100 && i != TypeInterpretation::DOUBLE)
            raise_type_error(baton, *this, "Can't sum a string argument.");
    } else {
        set_type(_double_type());
    }
}

AnnotatedSideTableCall::SideTableBehavior AnnotatedSimpleDimCall::modify_behavior(SideTableBehavior behavior) {
    for (ColumnDefinition &c : argument_column_names(first_grouping_argument())) behavior.columns.push_back(std::move(c));
    return behavior;
}

void AnnotatedSimpleDimCall::emit_side_table_specification(AnnotationBaton &baton, const SideTableBehavior &outer,
                                                           const SideTableBehavior &inner, bool over_current_window,
                                                           const RewriteMap &rewrites) {
    auto [dependencies, expression] = prepare_side_table_argument(baton, rewrites);
    std::optional<Expression> filter;
    if (dependencies.empty())
        if (const AnnotatedExpression *f = extra_argument()) filter = f->expression();
    const bool same = outer.columns == inner.columns;
    const auto [t1, s1] = add_side_table_specification_step(baton, same ? nullptr : &inner.columns, expression,
                                                            filter ? &*filter : nullptr, inner.working_set_behavior,
                                                            dependencies, std::monostate());
    VANTREL_ASSERT(t1 < baton.side_table_specs.size());
    SideTableSpecification &first_stage = baton.side_table_specs[t1];
    VANTREL_ASSERT(s1 < first_stage.columns.size());
    if (same) {
        // The first stage carries the grouping values that the second stage groups by.
        for (const ColumnDefinition &c : outer.columns) {
            const bool present = std::any_of(first_stage.columns.begin(), first_stage.columns.end(), [&](const SideTableColumn &e) {
                const auto *d = std::get_if<ColumnDefinition>(&e);
                return d && d->name() == c.name();
            });
            if (!present)
                first_stage.columns.emplace_back(ColumnDefinition(
                    Origin(), c.name(), generated.make_function_call("info", {_value_of(c.name().text())})));
        }
    }
    std::vector<Expression> arguments{_value_of(_entry_name(baton.side_table_specs[t1], s1))};
    if (base_name() == "percentile") arguments.push_back(argument(1)->expression());
    const Expression second = generated.make_function_call(base_name(), std::move(arguments));
    add_side_table_specification_step(baton, &outer.columns, second, nullptr, WorkingSetBehavior::TOP, {t1},
                                      _window_of(over_current_window));
}

void AnnotatedPairDimCall::type_functioncall(AnnotationBaton &) { set_type(_double_type()); }

AnnotatedSideTableCall::SideTableBehavior AnnotatedPairDimCall::modify_behavior(SideTableBehavior behavior) {
    for (ColumnDefinition &c : argument_column_names(2)) behavior.columns.push_back(std::move(c));
    return behavior;
}

void AnnotatedPairDimCall::emit_side_table_specification(AnnotationBaton &baton, const SideTableBehavior &outer,
                                                         const SideTableBehavior &inner, bool over_current_window,
                                                         const RewriteMap &) {
    auto source = [&](EdgeLabel label) {
        const AnnotatedExpression *a = argument(label);
        Expression e = a->expression();
        if (const AnnotatedExpression *f = a->extra_argument())
            e = generated.make_function_call("filter", {e, f->expression()});
        return e;
    };
    const auto [ty, sy] = add_side_table_specification_step(baton, &inner.columns, source(0), nullptr,
                                                            inner.working_set_behavior, {}, std::monostate());
    const auto [tx, sx] = add_side_table_specification_step(baton, &inner.columns, source(1), nullptr,
                                                            inner.working_set_behavior, {}, std::monostate());
    VANTREL_ASSERT(ty == tx);
    const SideTableSpecification &spec = baton.side_table_specs[ty];
    const Expression second = generated.make_function_call(
        function_name().substr(3), {_value_of(_entry_name(spec, sy)), _value_of(_entry_name(spec, sx))});
    add_side_table_specification_step(baton, &outer.columns, second, nullptr, WorkingSetBehavior::TOP, {ty},
                                      _window_of(over_current_window));
}

// ---- dimcount ----

std::int64_t checked_add(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    return __builtin_add_overflow(a, b, &r) ? Encoding::I64_ERROR : r;
}

std::int64_t checked_subtract(std::int64_t a, std::int64_t b) {
    if (b == std::numeric_limits<std::int64_t>::min()) return Encoding::I64_ERROR;
    return checked_add(a, -b);
}

std::int64_t checked_multiply(std::int64_t a, std::int64_t b) {
    if (a > b) std::swap(a, b);
    if (a == 0 || b == 0) return 0;
    std::int64_t r;
    return __builtin_mul_overflow(a, b, &r) ? Encoding::I64_ERROR : r;
}

std::optional<std::pair<std::int64_t, std::int64_t>> declared_value_range(const Table::RawColumn &column) {
    const std::string *low = column.properties().system().find(Table::ColumnProperties::MIN_VALUE_PROPERTY);
    const std::string *high = column.properties().system().find(Table::ColumnProperties::MAX_VALUE_PROPERTY);
    if (!low || !high) return std::nullopt;
    return std::make_pair(boost::lexical_cast<std::int64_t>(*low), boost::lexical_cast<std::int64_t>(*high));
}

void AnnotatedDimcountCall::type_functioncall(AnnotationBaton &baton) {
    if (num_sub_expressions() == 2 && argument(1)->is_typed() && argument(1)->type().is_boolean()) {
        // Every dimcount call is in the set of summary names, so the side table is always used.
        set_type(_int64_type());
        mutable_typing().type = type().with_nulls();
        _uses_side_table = true;
        return;
    }
    _uses_side_table = false;
    set_type(_uint32_type());
    column_name_argument(baton);
    const AnnotatedExpression *first = argument(0);
    Typing &typing = mutable_typing();
    if (const auto *value = dynamic_cast<const AnnotatedValueCall *>(first); value && value->typing()) {
        typing.referenced_columns.insert(value->typing()->referenced_columns.begin(),
                                         value->typing()->referenced_columns.end());
        typing.string_source_columns.insert(value->typing()->referenced_columns.begin(),
                                            value->typing()->referenced_columns.end());
        if (value->type().is_unknowable()) typing.type = typing.type.with_unknowns();
    }
    if (first->is_typed() && first->type().is_double())
        raise_type_error(baton, *this, "dimcount() does not work on doubles");
    mark_as_summary();
    if (first->expression().as_literal()) {
        fix_value(Value::integer(1), generated.make_integer_literal(1));
        Typing &t = mutable_typing();
        t.preevaluable = true;
        t.mode = EvaluationMode::CONSTANT;
        t.mode_known = true;
    }
}

AnnotatedSideTableCall::SideTableBehavior AnnotatedDimcountCall::modify_behavior(SideTableBehavior behavior) {
    if (!_uses_side_table) return behavior;
    const auto &sources = call_expression().arguments();
    const char *name = sources.empty() ? nullptr : string_literal_text(sources[0]);
    if (!name && !sources.empty())
        if (const auto *call = sources[0].as_function_call();
            call && call->name() == "value" && call->argument_count() == 1)
            name = string_literal_text(call->arguments()[0]);
    if (name) behavior.columns.emplace_back(origin(), Name(name), std::nullopt);
    behavior.working_set_behavior = WorkingSetBehavior::PARENT;
    return behavior;
}

void AnnotatedDimcountCall::emit_side_table_specification(AnnotationBaton &baton, const SideTableBehavior &outer,
                                                          const SideTableBehavior &inner, bool,
                                                          const RewriteMap &) {
    VANTREL_ASSERT(_uses_side_table);
    const Expression one_or_zero = generated.make_function_call(
        "if", {call_expression().argument(1), generated.make_integer_literal(1), generated.make_integer_literal(0)});
    std::optional<Expression> filter;
    if (const AnnotatedExpression *f = extra_argument()) filter = f->expression();
    const Expression counted = filter ? generated.make_function_call("filter", {one_or_zero, *filter}) : one_or_zero;
    const auto [t, s] = add_side_table_specification_step(baton, &inner.columns, counted, filter ? &*filter : nullptr,
                                                          WorkingSetBehavior::PARENT, {}, std::monostate());
    const std::string name = _entry_name(baton.side_table_specs[t], s);
    const Expression sum = generated.make_function_call("sum", {_value_of(name)});
    Window window = std::monostate();
    if (filter) window = outer.columns;
    add_side_table_specification_step(baton, &outer.columns, sum, nullptr, WorkingSetBehavior::TOP, {t}, window);
    _uses_side_table = true;
}

namespace {

// The distinct cells of a column within [low, high] in a bitset; nothing when a cell lies outside.
template <class Cell>
std::optional<Value> _count_cells(InterpreterColumnContext &context, const AnnotatedFunctionCall &call,
                                  const Table::RawColumn &column, std::int64_t low, std::int64_t high) {
    boost::dynamic_bitset<std::uint64_t> bits(static_cast<std::size_t>(high - low + 1));
    bool unknown = false, null = false, outside = false;
    const Cell *cells = static_cast<const Cell *>(column.head());
    const std::uint32_t row_count = column.row_count();
    auto take = [&](std::uint32_t row) {
        Table::_column_check_index(row, row_count);
        Cell v;
        std::memcpy(&v, cells + row, sizeof(Cell));
        if (v == Table::CellSentinels<Cell>::error) unknown = true;
        else if (v == Table::CellSentinels<Cell>::null) null = true;
        else if (static_cast<std::int64_t>(v) < low || static_cast<std::int64_t>(v) > high) outside = true;
        else bits.set(static_cast<std::size_t>(static_cast<std::int64_t>(v) - low));
    };
    if (!call.extra_argument()) {
        const auto first = static_cast<std::uint32_t>(context.first_position);
        const auto end = first + static_cast<std::uint32_t>(context.position_count);
        for (std::uint32_t p = first; p < end && !outside; ++p) take(context.row_at(p));
    } else {
        context.for_each_filtered_row(call, unknown, [&](InterpreterRowContext &row) { take(row.current_input_row); });
    }
    // The properties did not bound the cells: the general count answers instead.
    if (outside) return std::nullopt;
    if (unknown) return call.unknown_result();
    return Value::integer(static_cast<std::int64_t>(bits.count()) + (null ? 1 : 0));
}

} // namespace

std::optional<Value> AnnotatedDimcountCall::dimcount_what_might_be_a_column(InterpreterColumnContext &context,
                                                                            const Expression &expression,
                                                                            const AnnotatedFunctionCall &call) {
    const char *text = string_literal_text(expression);
    if (!text) return std::nullopt;
    const Name name(text);
    const Table::RawColumn *column = nullptr;
    for (const Table::RawColumn &c : context.table.columns())
        if (c.name() == name) {
            column = &c;
            break;
        }
    if (!column) return std::nullopt;
    VANTREL_ASSERT(!column->type().is_double());
    const auto range = declared_value_range(*column);
    if (!range) return std::nullopt;
    const auto [low, high] = *range;
    const std::int64_t span = checked_subtract(high, low);
    if (span == Encoding::I64_ERROR || span < 0 || span > 0x1000000) return std::nullopt;
    if (!column->head() && column->row_count() != 0) return std::nullopt;
    switch (column->type().code() & 0x1C) {
    case 0x00: return _count_cells<std::uint8_t>(context, call, *column, low, high);
    case 0x04: return _count_cells<std::int8_t>(context, call, *column, low, high);
    case 0x08: return _count_cells<std::uint16_t>(context, call, *column, low, high);
    case 0x0C: return _count_cells<std::int16_t>(context, call, *column, low, high);
    case 0x10: return _count_cells<std::uint32_t>(context, call, *column, low, high);
    case 0x14: return _count_cells<std::int32_t>(context, call, *column, low, high);
    case 0x1C: return _count_cells<std::int64_t>(context, call, *column, low, high);
    default: unreachable();
    }
}

Value AnnotatedDimcountCall::evaluate_impl(InterpreterColumnContext &context) const {
    if (context.position_count == 0) return Value::integer(0);
    if (_uses_side_table) return AnnotatedSideTableCall::evaluate_impl(context);
    const AnnotatedExpression *first = argument(0);
    const Expression &source = first->expression();
    if (const auto *call = source.as_function_call()) {
        if (call->name() == "value" && call->argument_count() == 1)
            if (std::optional<Value> v = dimcount_what_might_be_a_column(context, call->arguments()[0], *this)) return *v;
    } else if (std::optional<Value> v = dimcount_what_might_be_a_column(context, source, *this)) {
        return *v;
    }
    bool unknown = false;
    const TypeInterpretation interpretation = first->interpretation();
    if (interpretation == TypeInterpretation::STRING) {
        std::unordered_set<std::string> texts;
        context.for_each_filtered_row(*this, unknown, [&](InterpreterRowContext &row) {
            const Value v = first->evaluate(row);
            if (v.is_unknown()) unknown = true;
            else texts.insert(v.is_null() ? std::string() : v.string_value());
        });
        return unknown ? unknown_result() : Value::integer(static_cast<std::int64_t>(texts.size()));
    }
    std::unordered_set<std::int64_t> keys;
    context.for_each_filtered_row(*this, unknown, [&](InterpreterRowContext &row) {
        const Value v = first->evaluate(row);
        if (v.is_unknown()) {
            unknown = true;
            return;
        }
        if (v.is_null()) {
            keys.insert(Encoding::I64_NULL);
            return;
        }
        switch (interpretation) {
        case TypeInterpretation::INTEGER: keys.insert(v.integer_value()); break;
        case TypeInterpretation::FIXED100: keys.insert(v.as_fixed100()); break;
        case TypeInterpretation::DATE: keys.insert(v.date_value()); break;
        case TypeInterpretation::PERIOD: keys.insert(v.period_index()); break;
        case TypeInterpretation::BOOLEAN: keys.insert(v.boolean_value() ? 1 : 0); break;
        default: unreachable();
        }
    });
    return unknown ? unknown_result() : Value::integer(static_cast<std::int64_t>(keys.size()));
}

// ---- internal squashes ----

bool AnnotatedInternalSquashcountCall::wire_arguments_specially(AnnotationBaton &baton, const FilterState &filters,
                                                                const LetBindings &bindings,
                                                                const ExpressionSet &filter_dependent) {
    AnnotatedSideTableCall::wire_arguments_specially(baton, filters, bindings, filter_dependent);
    for (auto id : std::vector<AnnotatedExpressionGraph::EdgeId>(graph().out_edges(vertex())))
        if (graph().edge(id).label != FILTER_EDGE_LABEL) graph().remove_edge(id);
    return true;
}

void AnnotatedInternalSquashcountCall::type_functioncall(AnnotationBaton &baton) {
    for (Vertex v = vertex();;) {
        const auto &in = graph().in_edges(v);
        if (in.empty()) break;
        v = graph().edge(in.front()).source;
        const AnnotatedExpression *n = graph().node(v);
        if (!n) break;
        if (const auto *call = dynamic_cast<const AnnotatedFunctionCall *>(n))
            for (const HoistedFunction &form : call->entry()->signatures)
                if (form.uses_side_table)
                    throw VantrelError(origin(), "_squashcount() does not work under other squashes");
    }
    set_type(_int64_type());
    mark_as_summary();
    const auto &sources = call_expression().arguments();
    VANTREL_ASSERT(sources.size() >= 2);
    _dimensions.clear();
    for (std::size_t i = 0; i + 1 < sources.size(); ++i) {
        if (const char *text = string_literal_text(sources[i]))
            _dimensions.emplace_back(sources[i].origin(), Name(text), std::nullopt);
        else
            _dimensions.emplace_back(sources[i].origin(), Name("__dim" + std::to_string(i)),
                                     LetBindings::resolve(sources[i], bindings()));
    }
}

AnnotatedSideTableCall::SideTableBehavior AnnotatedInternalSquashcountCall::modify_behavior(SideTableBehavior behavior) {
    behavior.columns = _dimensions;
    return behavior;
}

void AnnotatedInternalSquashcountCall::emit_side_table_specification(AnnotationBaton &baton, const SideTableBehavior &,
                                                                     const SideTableBehavior &inner,
                                                                     bool over_current_window, const RewriteMap &) {
    const auto &sources = call_expression().arguments();
    const Expression &predicate = sources.back();
    const auto *literal = predicate.as_literal();
    const bool always = literal && literal->value().type() == Expressions::ExpressionValueType::EXPR_BOOLEAN &&
                        literal->value().boolean_value();
    const Expression counted =
        always ? generated.make_integer_literal(1)
               : generated.make_function_call("if", {predicate, generated.make_integer_literal(1),
                                                     generated.make_integer_literal(0)});
    std::vector<ColumnDefinition> d1 = inner.columns;
    for (const ColumnDefinition &d : _dimensions)
        if (d.expression()) d1.push_back(d);
    std::optional<Expression> filter;
    if (!filter_state().filter_set.empty()) filter = resolved_combined_filter(filter_state(), bindings());
    const auto [t, c] = add_side_table_specification_step(baton, &d1, counted, filter ? &*filter : nullptr,
                                                          inner.working_set_behavior, {}, std::monostate());
    const std::string name = _entry_name(baton.side_table_specs[t], c);
    std::vector<ColumnDefinition> d2;
    for (const ColumnDefinition &d : inner.columns) d2.emplace_back(d.origin(), d.name(), std::nullopt);
    if (!d2.empty()) {
        bool keep = false;
        if (baton.dimension_columns && baton.table_info)
            for (unsigned position : *baton.dimension_columns)
                keep = keep || baton.table_info->column(position).name == d2.back().name();
        if (!keep) d2.pop_back();
    }
    add_side_table_specification_step(baton, &d2, generated.make_function_call("sum", {_value_of(name)}), nullptr,
                                      WorkingSetBehavior::TOP, {}, _window_of(over_current_window));
}

void AnnotatedInternalSquashMinMaxCall::type_functioncall(AnnotationBaton &) {
    const AnnotatedExpression &a = *argument(0);
    set_typing(summary_typing(a.type().with_nulls(), EvaluationMode::COLUMN, a));
}

void AnnotatedInternalSquashMinMaxCall::emit_side_table_specification(AnnotationBaton &baton, const SideTableBehavior &,
                                                                      const SideTableBehavior &inner,
                                                                      bool over_current_window, const RewriteMap &) {
    std::optional<Expression> filter;
    if (!filter_state().filter_set.empty()) filter = resolved_combined_filter(filter_state(), bindings());
    const std::vector<ColumnDefinition> none;
    add_side_table_specification_step(baton, &none, expression(), filter ? &*filter : nullptr,
                                      inner.working_set_behavior, {}, _window_of(over_current_window));
}

Value AnnotatedInternalSquashMinMaxCall::evaluate_impl(InterpreterColumnContext &context) const {
    const std::int32_t saved = context.current_index;
    context.current_index = 0;
    struct Restore {
        InterpreterColumnContext &context;
        std::int32_t saved;
        ~Restore() { context.current_index = saved; }
    } restore{context, saved};
    return AnnotatedSideTableCall::evaluate_impl(context);
}

// ---- argmax, argmin and change_dim ----

bool AnnotatedArgminmaxCall::wire_arguments_specially(AnnotationBaton &baton, const FilterState &filters,
                                                      const LetBindings &bindings, const ExpressionSet &filter_dependent) {
    record_wiring(baton, filters, bindings);
    const auto &call = call_expression();
    const std::string extreme = "dim" + call.name().substr(3);
    const Expression inner = generated.make_function_call(
        "squash_right", {generated.make_function_call(extreme, call.arguments())});
    graph().add_expression(baton, inner, filters, bindings, filter_dependent,
                           AnnotatedExpressionGraph::ChildLink{vertex(), 0});
    graph().add_expression(baton, call.argument(1), filters, bindings, filter_dependent,
                           AnnotatedExpressionGraph::ChildLink{vertex(), 1});
    _calc_name = baton.input;
    return true;
}

void AnnotatedArgminmaxCall::type_functioncall(AnnotationBaton &baton) {
    const auto &sources = call_expression().arguments();
    const char *name = sources.size() > 1 ? string_literal_text(sources[1]) : nullptr;
    if (!name)
        if (const auto *call = sources.size() > 1 ? sources[1].as_function_call() : nullptr;
            call && call->name() == "value" && call->argument_count() == 1)
            name = string_literal_text(call->arguments()[0]);
    std::optional<std::uint32_t> position;
    if (name && baton.table_info) position = baton.table_info->find(Name(name));
    if (!position)
        raise_type_error(baton, *this, std::string("Can't find column \"") + (name ? name : "") + "\"");
    set_type(baton.table_info->column_type(*position));
}

AnnotatedSideTableCall::SideTableBehavior AnnotatedArgminmaxCall::modify_behavior(SideTableBehavior behavior) {
    for (ColumnDefinition &c : argument_column_names(1)) behavior.columns.push_back(std::move(c));
    return behavior;
}

void AnnotatedArgminmaxCall::emit_side_table_specification(AnnotationBaton &baton, const SideTableBehavior &outer,
                                                           const SideTableBehavior &, bool, const RewriteMap &) {
    const auto *arg1 = dynamic_cast<const AnnotatedSideTableCall *>(argument(0));
    VANTREL_ASSERT(arg1);
    const std::uint64_t index = arg1->side_table_idx();
    SideTableSpecification &spec = baton.side_table_specs.at(index);
    VANTREL_ASSERT(spec.grouping_columns);
    const auto *definition = std::get_if<ColumnDefinition>(&spec.columns.at(arg1->summary_idx_in_side_table()));
    const Expressions::FunctionCall *max_call =
        definition && definition->expression() ? definition->expression()->as_function_call() : nullptr;
    VANTREL_ASSERT(max_call && (max_call->name() == "max" || max_call->name() == "min"));
    const Expression &dimension = call_expression().arguments().at(1);
    const auto *l = dimension.as_literal();
    VANTREL_ASSERT(l && l->value().type() == Expressions::ExpressionValueType::EXPR_STRING);
    const Expression m = *definition->expression();
    const Expression picked = generated.make_function_call(
        "filter", {generated.make_function_call("any", {_value_of(l->value().string_value())}),
                   generated.make_binary_operation(Expressions::BinaryOperator::EQ, max_call->argument(0), m)});
    const auto summary = static_cast<std::uint32_t>(spec.columns.size());
    const auto column = static_cast<std::uint32_t>(spec.grouping_columns->size()) + summary;
    const Name entry_name(baton.next_side_table_column_name());
    spec.columns.emplace_back(ColumnDefinition(Origin(), entry_name, picked));
    set_side_table_indices(index, summary, column);
    if (extra_argument()) spec.window_columns = outer.columns;
    mutable_typing().preevaluable = false;
    if (type().is_string()) mutable_typing().makes_new_strings = true;
}

void AnnotatedChangeDimCall::type_functioncall(AnnotationBaton &) { type_like_argument(2); }

AnnotatedSideTableCall::SideTableBehavior AnnotatedChangeDimCall::modify_behavior(SideTableBehavior behavior) {
    const Expressions::FunctionCall *fc = expression().as_function_call();
    VANTREL_ASSERT(fc && fc->name() == "change_dim");
    const Expression &dimension = fc->arguments().at(0);
    const char *text = string_literal_text(dimension);
    if (!text)
        throw VantrelError(dimension.origin(), "The first argument to change_dim() must be the name of a dimension to swap out");
    const Name name(text);
    bool found = false;
    for (ColumnDefinition &c : behavior.columns)
        if (c.name() == name) {
            c = c.with_expression(fc->arguments().at(1));
            found = true;
        }
    if (!found) throw VantrelError(dimension.origin(), "No dimension \"" + std::string(text) + "\" found");
    return behavior;
}

void AnnotatedChangeDimCall::emit_side_table_specification(AnnotationBaton &baton, const SideTableBehavior &,
                                                           const SideTableBehavior &inner, bool, const RewriteMap &) {
    const Expressions::FunctionCall *fc = expression().as_function_call();
    VANTREL_ASSERT(fc && fc->name() == "change_dim");
    std::optional<Expression> filter;
    if (const AnnotatedExpression *f = extra_argument()) filter = f->expression();
    add_side_table_specification_step(baton, &inner.columns, fc->arguments().at(2), filter ? &*filter : nullptr,
                                      WorkingSetBehavior::PARENT, {}, CurrentWindow{});
}

// ---- parent ----

void AnnotatedParentCall::type_functioncall(AnnotationBaton &baton) {
    type_like_argument(0);
    Typing &typing = mutable_typing();
    typing.preevaluable = false;
    typing.type = typing.type.with_nulls();
    bool summary = false;
    graph().bfs_annotated({argument(0)->vertex()}, [&](Vertex v) {
        const AnnotatedExpression *n = graph().node(v);
        if (n && n->is_typed() && n->mode() == EvaluationMode::COLUMN) {
            summary = true;
            return BfsHowToProceed::STOP;
        }
        return BfsHowToProceed::CONTINUE;
    });
    if (!summary) raise_type_error(baton, *this, "The argument to parent() must involve a summary");
}

AnnotatedSideTableCall::SideTableBehavior AnnotatedParentCall::modify_behavior(SideTableBehavior behavior) {
    behavior.columns.clear();
    behavior.working_set_behavior = WorkingSetBehavior::PARENT;
    return behavior;
}

void AnnotatedParentCall::emit_side_table_specification(AnnotationBaton &baton, const SideTableBehavior &outer,
                                                        const SideTableBehavior &inner, bool over_current_window,
                                                        const RewriteMap &rewrites) {
    const AnnotatedExpression *a = argument(0);
    bool nested = false;
    if (!a->uses_side_table())
        graph().bfs_annotated({a->vertex()}, [&](Vertex v) {
            const AnnotatedExpression *n = graph().node(v);
            if (n && n->uses_side_table()) {
                nested = true;
                return BfsHowToProceed::STOP;
            }
            return BfsHowToProceed::CONTINUE;
        });
    if (nested) {
        const Expression e = LetBindings::resolve(a->expression(), bindings());
        std::optional<Expression> filter;
        if (const AnnotatedExpression *f = a->extra_argument()) filter = f->expression();
        add_side_table_specification_step(baton, &inner.columns, e, filter ? &*filter : nullptr,
                                          inner.working_set_behavior, {}, _window_of(over_current_window));
        return;
    }
    // Named variables rather than a structured binding: the lambda below captures the expression.
    std::pair<std::set<std::uint64_t>, Expression> prepared = prepare_side_table_argument(baton, rewrites);
    std::set<std::uint64_t> &dependencies = prepared.first;
    Expression &e = prepared.second;
    WorkingSetBehavior wsb = inner.working_set_behavior;
    graph().bfs_annotated({vertex()}, [&](Vertex v) {
        if (v == vertex()) return BfsHowToProceed::CONTINUE;
        const AnnotatedExpression *n = graph().node(v);
        if (n && n->is_side_table_call()) {
            e = generated.make_function_call("any", {e});
            wsb = WorkingSetBehavior::TOP;
            return BfsHowToProceed::STOP;
        }
        return BfsHowToProceed::CONTINUE;
    });
    std::set<Name> calcs;
    graph().bfs_annotated({vertex()}, [&](Vertex v) {
        if (const auto *call = dynamic_cast<const AnnotatedFunctionCall *>(graph().node(v)); call && call->calc_name())
            calcs.insert(*call->calc_name());
        return BfsHowToProceed::CONTINUE;
    });
    if (calcs.size() == 1) _calc_name = *calcs.begin();
    std::optional<Expression> filter;
    if (dependencies.empty())
        if (const AnnotatedExpression *f = a->extra_argument()) filter = f->expression();
    add_side_table_specification_step(baton, &inner.columns, e, filter ? &*filter : nullptr, wsb, dependencies,
                                      outer.columns);
}

// ---- rank, rank_in, top, squash, squash_right ----

std::string next_rank_column_name() {
    static std::atomic<std::uint64_t> counter{0};
    return "__kx_r_" + std::to_string(counter.fetch_add(1));
}

void AnnotatedRankCall::type_functioncall(AnnotationBaton &) {
    set_type(_uint32_type());
    mark_as_summary();
}

void AnnotatedRankCall::emit_side_table_specification(AnnotationBaton &baton, const SideTableBehavior &,
                                                      const SideTableBehavior &inner, bool top_level,
                                                      const RewriteMap &rewrites) {
    auto [dependencies, e] = prepare_side_table_argument(baton, rewrites);
    std::optional<Expression> filter;
    if (dependencies.empty())
        if (const AnnotatedExpression *f = argument(0)->extra_argument()) filter = f->expression();
    const auto [t, s] = add_side_table_specification_step(baton, &inner.columns, e, filter ? &*filter : nullptr,
                                                          inner.working_set_behavior, dependencies, _window_of(top_level));
    std::set<Name> names;
    for (std::size_t i = 1; i < call_expression().argument_count(); ++i) {
        const unsigned index = column_index_of_argument(baton, static_cast<EdgeLabel>(i));
        mutable_typing().referenced_columns.insert(index);
        names.insert(baton.table_info->column(index).name);
    }
    std::vector<std::uint32_t> positions;
    if (baton.dimension_columns)
        for (std::uint32_t p = 0; p < baton.dimension_columns->size(); ++p)
            if (names.count(baton.table_info->column((*baton.dimension_columns)[p]).name)) positions.push_back(p);
    RankColumnEntry entry{Name(next_rank_column_name()), s, positions};
    SideTableSpecification &spec = baton.side_table_specs[t];
    std::optional<std::uint32_t> at;
    for (std::uint32_t c = 0; c < spec.columns.size() && !at; ++c)
        if (const auto *r = std::get_if<RankColumnEntry>(&spec.columns[c]);
            r && r->summary_index == entry.summary_index && r->positions == entry.positions)
            at = c;
    if (!at) {
        spec.columns.emplace_back(std::move(entry));
        at = static_cast<std::uint32_t>(spec.columns.size() - 1);
    }
    const std::size_t leading = top_level ? (baton.dimension_columns ? baton.dimension_columns->size() : 0)
                                          : inner.columns.size();
    set_side_table_indices(t, *at, static_cast<std::uint32_t>(*at + leading));
}

void AnnotatedRankInCall::type_functioncall(AnnotationBaton &baton) {
    if (!baton.dimension_columns) raise_type_error(baton, *this, "rank_in() only works in summaries");
    set_type(_uint32_type());
    mark_as_summary();
    _break_on_column = column_index_of_argument(baton, 0);
    _break_on_name = baton.table_info->column(_break_on_column).name;
    _sort_on_column = column_index_of_argument(baton, 1);
    _sort_on_name = baton.table_info->column(_sort_on_column).name;
}

AnnotatedSideTableCall::SideTableBehavior AnnotatedRankInCall::modify_behavior(SideTableBehavior behavior) {
    if (_sort_on_name) behavior.columns.emplace_back(Origin(), *_sort_on_name, std::nullopt);
    if (_break_on_name) behavior.columns.emplace_back(Origin(), *_break_on_name, std::nullopt);
    return behavior;
}

void AnnotatedRankInCall::emit_side_table_specification(AnnotationBaton &baton, const SideTableBehavior &,
                                                        const SideTableBehavior &inner, bool top_level,
                                                        const RewriteMap &) {
    const std::uint64_t index = baton.side_table_specs.size();
    SideTableSpecification spec;
    spec.grouping_columns = inner.columns;
    spec.working_set_behavior = inner.working_set_behavior;
    spec.calc_name = calc_name();
    if (top_level) spec.window_columns = _dimension_definitions(baton);
    RankInColumnEntry entry;
    entry.name = Name(next_rank_column_name());
    entry.break_on.emplace_back(Origin(), *_break_on_name, std::nullopt);
    entry.sort_on.emplace_back(Origin(), *_sort_on_name, std::nullopt);
    spec.columns.emplace_back(std::move(entry));
    baton.side_table_specs.push_back(std::move(spec));
    set_side_table_indices(index, 0, static_cast<std::uint32_t>(inner.columns.size()));
}

void AnnotatedTopCall::type_expression(AnnotationBaton &baton) {
    if (baton.dimension_columns || baton.restricted_working_set) {
        _pass_through = false;
        AnnotatedFunctionCall::type_expression(baton);
        if (!is_typed()) return;
        Typing &typing = mutable_typing();
        typing.type = typing.type.with_nulls().with_unknowns();
        const AnnotatedExpression *a = argument(0);
        if (a->is_typed() && !a->has_preevaluated_value() && a->mode() == EvaluationMode::ROW)
            raise_type_error(baton, *this, "The argument to top() must involve a summary");
        _argument_is_ready = a->has_preevaluated_value() || a->is_side_table_call();
        if (!_argument_is_ready) {
            typing.mode = EvaluationMode::COLUMN;
            typing.mode_known = true;
            typing.preevaluable = false;
        }
    } else {
        _pass_through = true;
        AnnotatedFunctionCall::type_expression(baton);
        if (!is_typed()) return;
    }
    if (type().is_string()) {
        mutable_typing().makes_new_strings = true;
        set_uses_string_translator(true);
    }
}

Value AnnotatedTopCall::evaluate_impl(InterpreterRowContext &context) const {
    if (_pass_through || _argument_is_ready) return convert_to_result_type(argument(0)->evaluate(context));
    return side_table_cell(*context.column, 0);
}

Value AnnotatedTopCall::evaluate_impl(InterpreterColumnContext &context) const {
    if (_pass_through || _argument_is_ready) return convert_to_result_type(argument(0)->evaluate(context));
    // A top() side table has no dimensions: one value for every row, read from its first row (a
    // table over a row selection has one row, not one per selected row).
    return side_table_cell(context, 0);
}

AnnotatedSideTableCall::SideTableBehavior AnnotatedTopCall::modify_behavior(SideTableBehavior behavior) {
    behavior.columns.clear();
    behavior.working_set_behavior = WorkingSetBehavior::TOP;
    return behavior;
}

void AnnotatedTopCall::emit_side_table_specification(AnnotationBaton &baton, const SideTableBehavior &,
                                                     const SideTableBehavior &inner, bool top_level,
                                                     const RewriteMap &rewrites) {
    if (_argument_is_ready) return;
    auto [dependencies, e] = prepare_side_table_argument(baton, rewrites);
    if (const auto *a = dynamic_cast<const AnnotatedSideTableCall *>(argument(0))) _calc_name = a->calc_name();
    add_side_table_specification_step(baton, &inner.columns, e, nullptr, inner.working_set_behavior, dependencies,
                                      _window_of(top_level));
}

void AnnotatedSquashCall::type_functioncall(AnnotationBaton &baton) {
    const AnnotatedExpression &a = *argument(0);
    set_typing(summary_typing(a.type(), EvaluationMode::COLUMN, a));
    mark_as_summary();
    _window_columns = _dimension_definitions(baton);
}

AnnotatedSideTableCall::SideTableBehavior AnnotatedSquashCall::modify_behavior(SideTableBehavior behavior) {
    if (behavior.columns.empty()) behavior.columns = _window_columns;
    for (ColumnDefinition &c : argument_column_names(1)) behavior.columns.push_back(std::move(c));
    return behavior;
}

void AnnotatedSquashCall::emit_side_table_specification(AnnotationBaton &baton, const SideTableBehavior &,
                                                        const SideTableBehavior &inner, bool top_level,
                                                        const RewriteMap &rewrites) {
    auto [dependencies, e] = prepare_side_table_argument(baton, rewrites);
    std::optional<Expression> filter;
    if (dependencies.empty())
        if (const AnnotatedExpression *f = extra_argument()) filter = f->expression();
    add_side_table_specification_step(baton, &inner.columns, e, filter ? &*filter : nullptr,
                                      inner.working_set_behavior, dependencies, _window_of(top_level));
}

void AnnotatedSquashRightCall::type_functioncall(AnnotationBaton &) {
    const AnnotatedExpression &a = *argument(0);
    set_typing(summary_typing(a.type().with_nulls(), EvaluationMode::COLUMN, a));
    mutable_typing().preevaluable = false;
}

AnnotatedSideTableCall::SideTableBehavior AnnotatedSquashRightCall::modify_behavior(SideTableBehavior behavior) {
    const auto &sources = call_expression().arguments();
    std::uint32_t k = 1;
    if (sources.size() > 1) {
        const auto *l = sources[1].as_literal();
        if (!l || l->value().type() != Expressions::ExpressionValueType::EXPR_INTEGER)
            throw VantrelError(sources[1].origin(), "The number of dimensions to squash off must be an integer literal");
        k = static_cast<std::uint32_t>(l->value().integer_value());
    }
    if (behavior.columns.size() < k) behavior.columns.clear();
    else behavior.columns.resize(behavior.columns.size() - k);
    behavior.working_set_behavior = WorkingSetBehavior::PARENT;
    return behavior;
}

void AnnotatedSquashRightCall::emit_side_table_specification(AnnotationBaton &baton, const SideTableBehavior &,
                                                             const SideTableBehavior &inner, bool top_level,
                                                             const RewriteMap &rewrites) {
    const AnnotatedExpression *a = argument(0);
    if (a->is_side_table_call()) {
        const auto *afc = dynamic_cast<const AnnotatedSideTableCall *>(a);
        VANTREL_ASSERT(afc);
        if (!top_level) {
            set_side_table_indices(afc->side_table_idx(), afc->summary_idx_in_side_table(),
                                   static_cast<std::uint32_t>(afc->summary_idx_in_side_table() + inner.columns.size()));
            return;
        }
        const SideTableSpecification spec = baton.side_table_specs.at(afc->side_table_idx());
        VANTREL_ASSERT(afc->summary_idx_in_side_table() < spec.columns.size());
        const Expression picked = generated.make_function_call(
            "any", {_value_of(_entry_name(spec, afc->summary_idx_in_side_table()))});
        const std::vector<ColumnDefinition> none;
        add_side_table_specification_step(baton, spec.grouping_columns ? &*spec.grouping_columns : &none, picked,
                                          nullptr, WorkingSetBehavior::TOP, {afc->side_table_idx()}, CurrentWindow{});
        return;
    }
    auto [dependencies, e] = prepare_side_table_argument(baton, rewrites);
    std::optional<Expression> filter;
    if (const AnnotatedExpression *f = a->extra_argument()) filter = f->expression();
    const auto [t, s] = add_side_table_specification_step(baton, &inner.columns, e, filter ? &*filter : nullptr,
                                                          inner.working_set_behavior, dependencies, _window_of(top_level));
    (void)s;
    if (!filter_state().filter_set.empty())
        baton.side_table_specs[t].filter = resolved_combined_filter(filter_state(), bindings());
}

} // namespace Vantrel::ExpressionSemantics::Evaluator
