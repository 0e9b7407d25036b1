#include "expression_semantics/annotated/core_calls.hpp"

#include "expression_semantics/annotated/annotated_expression_graph.hpp"
#include "expression_semantics/annotated/batch.hpp"
#include "expression_semantics/annotated/interpreter_context.hpp"
#include "expression_semantics/annotated/node_making.hpp"
#include "expression_semantics/annotated/type_errors.hpp"
#include "expression_semantics/utils/evaluator_utilities.hpp"
#include "common/unicode.hpp"
#include "table/raw_column.hpp"
#include "table/table_info_for_calc_compiler.hpp"

#include <cstring>
#include <limits>

namespace Vantrel::ExpressionSemantics::Evaluator {

using Expressions::Expression;
using Expressions::ExprGen;
using Table::ColumnType;

namespace {

std::string _quote(const std::string &text) { return "\"" + text + "\""; }

std::size_t _levenshtein(const std::u16string &a, const std::u16string &b) {
    std::vector<std::size_t> previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j)
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (a[i - 1] != b[j - 1])});
        std::swap(previous, current);
    }
    return previous[b.size()];
}

} // namespace

std::optional<std::string> suggest_closest_name(const std::string &name, const std::vector<std::string> &candidates) {
    const std::u16string key = utf8_to_utf16(Name::make_key(name));
    std::optional<std::size_t> best;
    std::size_t best_count = 0;
    const std::string *best_name = nullptr;
    for (const std::string &candidate : candidates) {
        const std::size_t d = _levenshtein(key, utf8_to_utf16(Name::make_key(candidate)));
        if (!best || d < *best) {
            best = d;
            best_count = 1;
            best_name = &candidate;
        } else if (d == *best) {
            ++best_count;
        }
    }
    if (!best || best_count != 1 || *best > 2 || 2 * *best >= key.size()) return std::nullopt;
    return *best_name;
}

// ---- value ----

void AnnotatedValueCall::type_functioncall(AnnotationBaton &baton) {
    const auto &sources = call_expression().arguments();
    const Expression *argument = sources.size() == 1 ? &sources[0] : nullptr;
    const auto *literal = argument ? argument->as_literal() : nullptr;
    const bool is_text = literal && literal->value().type() == Expressions::ExpressionValueType::EXPR_STRING;
    const bool is_number = literal && literal->value().type() == Expressions::ExpressionValueType::EXPR_INTEGER;
    if (!is_text && !is_number)
        raise_type_error(baton, *this, "The argument to value() must be a string or a positive integer literal.");
    const Table::TableInfoForCalcCompiler *table = baton.table_info;
    if (!table) raise_type_error(baton, *this, "value() being called without a table.");
    if (is_text) {
        const std::string text = literal->value().string_value();
        const std::optional<std::uint32_t> position = table->find(Name(text));
        if (!position) {
            if (baton.column_type_callback) {
                if (std::optional<ColumnType> type = baton.column_type_callback(Name(text))) {
                    Typing typing;
                    typing.type = *type;
                    typing.mode = EvaluationMode::ROW;
                    typing.mode_known = true;
                    set_typing(std::move(typing));
                    return;
                }
            }
            std::vector<std::string> names;
            for (std::uint32_t j = 0; j < table->column_count(); ++j) names.push_back(table->column(j).name.text());
            if (baton.env.logger.debug_enabled()) {
                std::string listing = "Column in the table at this point:";
                for (std::uint32_t j = 0; j < names.size(); ++j)
                    listing += "\n  Column " + std::to_string(j) + ": " + _quote(names[j]);
                baton.env.logger.debug(listing);
            }
            std::string message = "Unknown column " + _quote(text);
            if (table->name()) message += " in input " + _quote(table->name()->text());
            if (std::optional<std::string> suggestion = suggest_closest_name(text, names))
                message += ". Did you mean " + _quote(*suggestion) + "?";
            else
                message += ".";
            raise_type_error(baton, *this, message);
        }
        _column_index = *position;
    } else {
        const std::int64_t number = literal->value().integer_value();
        if (number < 0 || number >= static_cast<std::int64_t>(table->column_count()))
            raise_type_error(baton, *this, "Invalid column number " + std::to_string(number));
        _column_index = static_cast<std::uint32_t>(number);
    }
    Typing typing;
    typing.type = table->column_type(_column_index);
    typing.mode = EvaluationMode::ROW;
    typing.mode_known = true;
    typing.referenced_columns = {_column_index};
    typing.string_source_columns = {_column_index};
    set_typing(std::move(typing));
    _column_count = static_cast<std::int32_t>(table->column_count());
}

void AnnotatedValueCall::emit_type_constraints(std::vector<TypeConstraint> &constraints,
                                               const VariableLookup &lookup) const {
    if (is_typed()) constraints.push_back(TypeConstraint::is(lookup(vertex()), interpretation()));
}

Value AnnotatedValueCall::evaluate_impl(InterpreterRowContext &context) const {
    const Table::RawColumn &column = context.column->table.column(_column_index);
    if (_row_count_for_bounds_check) VANTREL_ASSERT(context.current_input_row < *_row_count_for_bounds_check);
    return Value::from_cell(column, context.current_input_row);
}

namespace {

// A cell of the width mapped onto the encoding of Out (sentinels to sentinels).
template <class Cell, class Out>
inline Out _map_integer_cell(Cell v) {
    constexpr Out out_null = std::is_same_v<Out, std::int64_t> ? Encoding::I64_NULL : Out(Encoding::I32_NULL);
    constexpr Out out_error = std::is_same_v<Out, std::int64_t> ? Encoding::I64_ERROR : Out(Encoding::I32_ERROR);
    if constexpr (sizeof(Cell) == sizeof(Out) && std::is_signed_v<Cell>) {
        return static_cast<Out>(v);
    } else if constexpr (std::is_signed_v<Cell>) {
        if (v == std::numeric_limits<Cell>::min()) return out_error;
        if (v == std::numeric_limits<Cell>::min() + 1) return out_null;
        return static_cast<Out>(v);
    } else {
        if (v == std::numeric_limits<Cell>::max()) return out_null;
        if (v == std::numeric_limits<Cell>::max() - 1) return out_error;
        return static_cast<Out>(v);
    }
}

template <class Cell, class Out>
inline Out _map_cell(Cell v) {
    if constexpr (std::is_floating_point_v<Cell>) return v;
    else return _map_integer_cell<Cell, Out>(v);
}

template <class Cell, class Out>
void _gather(BatchContext &context, const Selection &selection, const Table::RawColumn &column, BatchVector &out) {
    const auto *cells = static_cast<const std::byte *>(column.head());
    Out *o = out.writable<Out>();
    auto read = [cells](std::uint32_t row) {
        Cell v;
        std::memcpy(&v, cells + std::size_t(row) * sizeof(Cell), sizeof(Cell));
        return v;
    };
    if (context.contiguous_rows()) {
        const std::uint32_t first = context.first_position();
        selection.for_each([&](std::uint32_t i) { o[i] = _map_cell<Cell, Out>(read(first + i)); });
    } else {
        const std::uint32_t *rows = context.rows();
        selection.for_each([&](std::uint32_t i) { o[i] = _map_cell<Cell, Out>(read(rows[i])); });
    }
}

template <class Out>
void _gather_integer(BatchContext &context, const Selection &selection, const Table::RawColumn &column, BatchVector &out) {
    switch (column.type().code() & 0x1C) {
    case 0x00: return _gather<std::uint8_t, Out>(context, selection, column, out);
    case 0x04: return _gather<std::int8_t, Out>(context, selection, column, out);
    case 0x08: return _gather<std::uint16_t, Out>(context, selection, column, out);
    case 0x0C: return _gather<std::int16_t, Out>(context, selection, column, out);
    case 0x10: return _gather<std::uint32_t, Out>(context, selection, column, out);
    case 0x14: return _gather<std::int32_t, Out>(context, selection, column, out);
    case 0x1C:
        if constexpr (std::is_same_v<Out, std::int64_t>) return _gather<std::int64_t, Out>(context, selection, column, out);
        [[fallthrough]];
    default: Table::detail::raise_invalid_column_type();
    }
}

} // namespace

void AnnotatedValueCall::evaluate_batch(BatchContext &context, const Selection &selection, BatchVector &out) const {
    if (!is_typed() || mode() != EvaluationMode::ROW) return AnnotatedFunctionCall::evaluate_batch(context, selection, out);
    const Table::RawColumn &column = context.column.table.column(_column_index);
    const ColumnType &type = column.type();
    if (!column.head())
        return broadcast_value(context, out,
                               Value::null_of(type.interpretation(), type.is_period() ? type.period_calendar() : nullptr));
    // Every row of the batch must lie in the column.
    const std::uint32_t rows = column.row_count();
    if (selection.count) {
        if (context.contiguous_rows()) {
            Table::_column_check_index(context.first_position() + selection.at(selection.count - 1), rows);
        } else {
            selection.for_each([&](std::uint32_t i) { Table::_column_check_index(context.row(i), rows); });
        }
        if (_row_count_for_bounds_check)
            selection.for_each([&](std::uint32_t i) { VANTREL_ASSERT(context.row(i) < *_row_count_for_bounds_check); });
    }
    const bool contiguous = context.contiguous_rows();
    auto view = [&](std::size_t width) {
        out.data = static_cast<const std::byte *>(column.head()) + std::size_t(context.first_position()) * width;
        out.constant = false;
    };
    switch (physical_kind(type.interpretation())) {
    case PhysicalKind::I64:
        if (contiguous && (type.code() & 0x1C) == 0x1C) return view(8);
        return _gather_integer<std::int64_t>(context, selection, column, out);
    case PhysicalKind::I32:
        if (contiguous && (type.code() & 0x1C) == 0x14) return view(4);
        return _gather_integer<std::int32_t>(context, selection, column, out);
    case PhysicalKind::F64:
        if (type.width() != 8) Table::detail::raise_invalid_column_type();
        if (contiguous) return view(8);
        return _gather<double, double>(context, selection, column, out);
    case PhysicalKind::BOOL: {
        const auto *cells = static_cast<const std::uint8_t *>(column.head());
        std::uint8_t *o = out.writable<std::uint8_t>();
        selection.for_each([&](std::uint32_t i) {
            const std::uint8_t v = cells[context.row(i)];
            o[i] = v >= Encoding::BOOL_ERROR ? v : static_cast<std::uint8_t>(v != 0);
        });
        return;
    }
    case PhysicalKind::TEXT: {
        const Table::StringTable &strings = column.string_table();
        const char *const *texts =
            strings.table_type() == Table::StringTableType::Raw ? strings.raw_strings() : nullptr;
        const std::uint32_t text_count = strings.string_count();
        const char **o = out.writable<const char *>();
        selection.for_each([&](std::uint32_t i) {
            const StringIndexValue id = Table::_get_stringid(type, column.get_ptr(context.row(i)));
            if (id.is_unknown()) o[i] = Encoding::TEXT_ERROR;
            else if (id.is_null()) o[i] = nullptr;
            else {
                const auto index = static_cast<std::uint32_t>(id.raw());
                o[i] = texts && index < text_count ? texts[index] : strings.get(index);
            }
        });
        return;
    }
    }
}

// ---- filter calls ----

void AnnotatedInternalNamedfilterCall::type_functioncall(AnnotationBaton &) { VANTREL_ASSERT(false); }
Value AnnotatedInternalNamedfilterCall::evaluate_impl(InterpreterRowContext &) const { VANTREL_ASSERT(false); unreachable(); }
Value AnnotatedInternalNamedfilterCall::evaluate_impl(InterpreterColumnContext &) const { VANTREL_ASSERT(false); unreachable(); }
void AnnotatedInternalUnfilterCall::type_functioncall(AnnotationBaton &) { VANTREL_ASSERT(false); }
Value AnnotatedInternalUnfilterCall::evaluate_impl(InterpreterRowContext &) const { VANTREL_ASSERT(false); unreachable(); }
Value AnnotatedInternalUnfilterCall::evaluate_impl(InterpreterColumnContext &) const { VANTREL_ASSERT(false); unreachable(); }

// ---- _error_for, _null_for ----

namespace {

// The node's arguments replaced by a constant of the interpretation, typed; false for periods,
// which have none.
bool _replace_by_placeholder(AnnotatedFunctionCall &call, AnnotationBaton &baton, TypeInterpretation interpretation) {
    const std::optional<Expression> placeholder = placeholder_expression_for_type(interpretation);
    if (!placeholder) return false;
    // A placeholder call (date(), now()) whose class is not registered: the argument stays, as
    // for periods; it is never evaluated either way.
    if (const auto *call = placeholder->as_function_call())
        if (!annotated_call_factories()[static_cast<std::size_t>(*builtin_function_id(call->name()))]) return false;
    AnnotatedExpressionGraph &graph = call.graph();
    for (auto id : std::vector<AnnotatedExpressionGraph::EdgeId>(graph.out_edges(call.vertex())))
        if (graph.edge(id).label != FILTER_EDGE_LABEL) graph.remove_edge(id);
    const Vertex added = graph.add_expression(baton, *placeholder, FilterState(), LetBindings(), ExpressionSet(),
                                              AnnotatedExpressionGraph::ChildLink{call.vertex(), 0});
    graph.type_subgraph(baton, added);
    return true;
}

} // namespace

Expression AnnotatedInternalErrorForCall::reconstruct_expression(const Origin &, std::vector<Expression>,
                                                                 std::optional<Expression>) const {
    return expression();
}

void AnnotatedInternalErrorForCall::type_functioncall(AnnotationBaton &baton) {
    ColumnType type = argument(0)->type();
    type = type.with_unknowns().as_non_nullable();
    type.validate();
    _replace_by_placeholder(*this, baton, type.interpretation());
    Typing typing;
    typing.type = type;
    typing.preevaluable = true;
    set_typing(std::move(typing));
}

Value AnnotatedInternalErrorForCall::evaluate_impl(InterpreterRowContext &) const { return unknown_result(); }
Value AnnotatedInternalErrorForCall::evaluate_impl(InterpreterColumnContext &) const { return unknown_result(); }

Expression AnnotatedInternalNullForCall::reconstruct_expression(const Origin &, std::vector<Expression>,
                                                                std::optional<Expression>) const {
    return expression();
}

void AnnotatedInternalNullForCall::type_functioncall(AnnotationBaton &baton) {
    ColumnType type = argument(0)->type();
    _replace_by_placeholder(*this, baton, type.interpretation());
    type = type.with_nulls().as_non_unknowable();
    type.validate();
    Typing typing;
    typing.type = type;
    typing.preevaluable = true;
    typing.mode = EvaluationMode::CONSTANT;
    typing.mode_known = true;
    set_typing(std::move(typing));
}

Value AnnotatedInternalNullForCall::evaluate_impl(InterpreterRowContext &) const { return null_result(); }
Value AnnotatedInternalNullForCall::evaluate_impl(InterpreterColumnContext &) const { return null_result(); }

// ---- _info_helper ----

void AnnotatedInternalInfoHelperCall::type_functioncall(AnnotationBaton &baton) {
    const ColumnType type = argument(0)->type();
    if (type.is_double()) raise_type_error(baton, *this, "info() does not work with doubles.");
    set_type(type.with_unknowns());
    mutable_typing().makes_new_strings = type.is_string();
}

Value AnnotatedInternalInfoHelperCall::combine_impl(InterpreterCombinerContext &context,
                                                    const std::vector<Value> &values) const {
    std::vector<const Value *> present;
    for (const Value &v : values)
        if (!v.is_null()) present.push_back(&v);
    if (present.empty()) return values.front();
    const Value &first = *present.front();
    for (std::size_t i = 1; i < present.size(); ++i) {
        if (*present[i] == first) continue;
        report_error(*context.column, "Different values for info(): " + first.to_string() + " versus " +
                                          present[i]->to_string());
        return Value::unknown_of(first.interpretation(), first.calendar());
    }
    return first;
}

void register_core_call_classes(AnnotatedCallFactories &factories) {
    register_call_class(factories, "value", &make_annotated_call<AnnotatedValueCall>);
    register_call_class(factories, "_namedfilter", &make_annotated_call<AnnotatedInternalNamedfilterCall>);
    register_call_class(factories, "_unfilter", &make_annotated_call<AnnotatedInternalUnfilterCall>);
    register_call_class(factories, "_error_for", &make_annotated_call<AnnotatedInternalErrorForCall>);
    register_call_class(factories, "_null_for", &make_annotated_call<AnnotatedInternalNullForCall>);
    register_call_class(factories, "_info_helper", &make_annotated_call<AnnotatedInternalInfoHelperCall>);
}

} // namespace Vantrel::ExpressionSemantics::Evaluator
