#include "expression_semantics/annotated/membership_calls.hpp"

#include "expression_semantics/annotated/annotated_expression_graph.hpp"
#include "expression_semantics/annotated/batch.hpp"
#include "expression_semantics/annotated/interpreter_context.hpp"
#include "expression_semantics/annotated/logic_calls.hpp"
#include "expression_semantics/annotated/node_making.hpp"
#include "expression_semantics/annotated/type_errors.hpp"
#include "expression_semantics/annotated/value_semantics.hpp"
#include "expression_semantics/utils/evaluator_utilities.hpp"
#include "table/calendar/period_calendar.hpp"
#include "table/table_info_for_calc_compiler.hpp"
#include "types/boolean_format.hpp"
#include "types/date_format.hpp"
#include "types/datetime_format.hpp"
#include "types/fixed100_value.hpp"
#include "types/numeric_format.hpp"

#include <algorithm>

namespace Vantrel::ExpressionSemantics::Evaluator {

using Expressions::Expression;
using Expressions::ExpressionValueType;
using Table::ColumnType;

namespace {

bool _is_null_literal(const Expression &e) {
    const auto *literal = e.as_literal();
    return literal && literal->value().type() == ExpressionValueType::EXPR_NULL;
}

bool _numeric(TypeInterpretation i) {
    return i == TypeInterpretation::INTEGER || i == TypeInterpretation::FIXED100 || i == TypeInterpretation::DOUBLE;
}

ColumnType _boolean_type() {
    return ColumnType(TypeInterpretation::BOOLEAN, Table::TypeWidth::ONE_BYTE, Table::TypeSignedness::UNSIGNED);
}

// A number as exact hundredths (integers scaled without overflow).
__int128 _hundredths(const Value &v) {
    if (v.interpretation() == TypeInterpretation::FIXED100) return v.as_fixed100();
    return static_cast<__int128>(v.integer_value()) * 100;
}

// The column type that holds a constant member.
ColumnType _type_of_constant(const Value &v) {
    switch (v.interpretation()) {
    case TypeInterpretation::INTEGER:
    case TypeInterpretation::FIXED100:
    case TypeInterpretation::DOUBLE:
    case TypeInterpretation::DATETIME:
        return ColumnType(v.interpretation(), Table::TypeWidth::EIGHT_BYTES, Table::TypeSignedness::SIGNED);
    case TypeInterpretation::STRING: return ColumnType::string_column(4);
    case TypeInterpretation::DATE: return ColumnType::date_column(4, Table::TypeSignedness::SIGNED);
    case TypeInterpretation::PERIOD:
        return ColumnType(ColumnType::period_column(4, Table::TypeSignedness::SIGNED).code(), v.calendar());
    case TypeInterpretation::BOOLEAN: return _boolean_type();
    }
    unreachable();
}

// The members of a list that are not literals, typed in a graph of their own: those that fold to
// constants give values; the others are wired into the call's graph as arguments 1, 2, ...
struct FoldedMembers {
    std::vector<std::pair<Expression, Value>> constants;
    std::vector<Expression> computed;
};

FoldedMembers _fold_members(AnnotationBaton &baton, const std::vector<Expression> &members, const LetBindings &bindings) {
    FoldedMembers out;
    if (members.empty()) return out;
    std::vector<SideTableSpecification> specs;
    AnnotationBaton temporary(baton.env, baton.table_info, specs);
    temporary.column_type_callback = baton.column_type_callback;
    temporary.rewrite_history = baton.rewrite_history;
    temporary.skip_preevaluation = baton.skip_preevaluation;
    temporary.input = baton.input;
    std::vector<Vertex> roots;
    for (const Expression &member : members) roots.push_back(add_anonymous_expression(temporary, member, bindings));
    temporary.g.type_check(temporary);
    for (std::size_t i = 0; i < members.size(); ++i) {
        AnnotatedExpression *node = temporary.g.node(roots[i]);
        if (node->is_typed() && (node->has_preevaluated_value() || node->typing()->preevaluable)) {
            node->preevaluate(temporary);
            if (node->has_preevaluated_value()) {
                out.constants.emplace_back(members[i], node->preevaluated_value());
                continue;
            }
        }
        out.computed.push_back(members[i]);
    }
    return out;
}

} // namespace

bool equal_as_members(const Value &a, const Value &b) {
    if (a.is_null() || b.is_null()) return a.is_null() && b.is_null();
    if (a.is_unknown() || b.is_unknown()) return false;
    const TypeInterpretation x = a.interpretation(), y = b.interpretation();
    if (_numeric(x) && _numeric(y)) {
        if (x == TypeInterpretation::DOUBLE || y == TypeInterpretation::DOUBLE)
            return Semantics::compare_f64<Expressions::BinaryOperator::EQ>(a.as_double(), b.as_double()) == 1;
        if (x == TypeInterpretation::FIXED100 || y == TypeInterpretation::FIXED100) return _hundredths(a) == _hundredths(b);
        return a.integer_value() == b.integer_value();
    }
    if (x != y) return false;
    switch (x) {
    case TypeInterpretation::STRING: return a.string_value() == b.string_value();
    case TypeInterpretation::BOOLEAN: return a.boolean_value() == b.boolean_value();
    case TypeInterpretation::DATE: return a.date_value() == b.date_value();
    case TypeInterpretation::PERIOD: return a.period_index() == b.period_index();
    case TypeInterpretation::DATETIME: return a.datetime_value() == b.datetime_value();
    default: unreachable();
    }
}

// ---- member keys ----

std::optional<MemberKeys> MemberKeys::make(TypeInterpretation candidate, const std::vector<Value> &members) {
    MemberKeys keys;
    if (candidate == TypeInterpretation::STRING) {
        for (const Value &m : members)
            if (m.interpretation() != TypeInterpretation::STRING) return std::nullopt;
        keys._by_text = true;
        keys._owned.reserve(members.size());
        for (const Value &m : members) keys._owned.push_back(m.string_value());
        for (const std::string &text : keys._owned) keys._texts.insert(text);
        return keys;
    }
    for (const Value &m : members) {
        const TypeInterpretation kind = m.interpretation();
        switch (candidate) {
        case TypeInterpretation::INTEGER:
            if (kind == TypeInterpretation::INTEGER) keys._sorted.push_back(m.integer_value());
            else if (kind == TypeInterpretation::FIXED100) {
                // A fixed100 member is an integer only when it is whole.
                if (m.as_fixed100() % 100 == 0) keys._sorted.push_back(m.as_fixed100() / 100);
            } else return std::nullopt;
            break;
        case TypeInterpretation::FIXED100:
            if (kind == TypeInterpretation::FIXED100) keys._sorted.push_back(m.as_fixed100());
            else if (kind == TypeInterpretation::INTEGER) {
                std::int64_t h;
                // An integer too large for hundredths matches no fixed100.
                if (!__builtin_mul_overflow(m.integer_value(), std::int64_t{100}, &h) && !Encoding::is_special(h))
                    keys._sorted.push_back(h);
            } else return std::nullopt;
            break;
        case TypeInterpretation::DATE:
            if (kind != TypeInterpretation::DATE) return std::nullopt;
            keys._sorted.push_back(m.date_value());
            break;
        case TypeInterpretation::PERIOD:
            if (kind != TypeInterpretation::PERIOD) return std::nullopt;
            keys._sorted.push_back(m.period_index());
            break;
        case TypeInterpretation::DATETIME:
            if (kind != TypeInterpretation::DATETIME) return std::nullopt;
            keys._sorted.push_back(m.datetime_value());
            break;
        case TypeInterpretation::BOOLEAN:
            if (kind != TypeInterpretation::BOOLEAN) return std::nullopt;
            keys._sorted.push_back(m.boolean_value() ? 1 : 0);
            break;
        default: return std::nullopt;
        }
    }
    std::sort(keys._sorted.begin(), keys._sorted.end());
    keys._sorted.erase(std::unique(keys._sorted.begin(), keys._sorted.end()), keys._sorted.end());
    if (!keys._sorted.empty()) {
        const std::uint64_t span =
            static_cast<std::uint64_t>(keys._sorted.back()) - static_cast<std::uint64_t>(keys._sorted.front()) + 1;
        // Up to a million keys' worth of bits (128 KiB).
        if (span != 0 && span <= (std::uint64_t{1} << 20) && keys._sorted.size() > 4) {
            keys._low = keys._sorted.front();
            keys._span = span;
            keys._bits.assign((span + 1 + 63) / 64, 0);
            for (std::int64_t k : keys._sorted) {
                const std::uint64_t offset = static_cast<std::uint64_t>(k) - static_cast<std::uint64_t>(keys._low);
                keys._bits[offset >> 6] |= std::uint64_t{1} << (offset & 63);
            }
        }
    }
    return keys;
}

bool MemberKeys::_contains_sorted(std::int64_t key) const {
    if (_sorted.size() <= 8) {
        bool found = false;
        for (std::int64_t k : _sorted) found |= k == key;
        return found;
    }
    return std::binary_search(_sorted.begin(), _sorted.end(), key);
}

// ---- is_in ----

AnnotatedIsInCall::~AnnotatedIsInCall() = default;

Expression AnnotatedIsInCall::reconstruct_expression(const Origin &, std::vector<Expression>,
                                                     std::optional<Expression>) const {
    return expression();
}

bool AnnotatedIsInCall::wire_arguments_specially(AnnotationBaton &baton, const FilterState &filters,
                                                 const LetBindings &bindings, const ExpressionSet &filter_dependent) {
    const auto &arguments = call_expression().arguments();
    graph().add_argument(baton, *this, arguments.at(0), 0, filters, bindings, filter_dependent);
    std::vector<Expression> members;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const Expression &member = arguments[i];
        const auto *literal = member.as_literal();
        if (!literal) {
            members.push_back(member);
            continue;
        }
        const Value v = _is_null_literal(member) ? Value::null_of(TypeInterpretation::INTEGER)
                                                 : Value::from_literal(literal->value());
        // The null literal and the empty text are the null member.
        if (v.is_null()) {
            _list_has_null = true;
            continue;
        }
        _constant_values.push_back(v);
        _constant_sources.push_back(member);
    }
    const FoldedMembers folded = _fold_members(baton, members, bindings);
    for (const auto &[source, v] : folded.constants) {
        if (v.is_null()) _list_has_null = true;
        else if (v.is_unknown()) _list_has_unknown = true;
        else {
            _constant_values.push_back(v);
            _constant_sources.push_back(source);
        }
    }
    EdgeLabel label = 1;
    for (const Expression &member : folded.computed)
        graph().add_argument(baton, *this, member, label++, filters, bindings, filter_dependent);
    _calc_name = baton.input;
    return true;
}

void AnnotatedIsInCall::type_expression(AnnotationBaton &baton) {
    const std::vector<AnnotatedExpression *> &args = arguments();
    for (const AnnotatedExpression *a : args)
        if (!a->is_typed()) return;
    const AnnotatedExpression &candidate = *args.at(0);
    // The members must compare with the candidate, as "=" requires of its operands.
    TypedExpressions typed;
    for (const AnnotatedExpression *a : args) typed.emplace_back(a->expression(), a->type());
    for (std::size_t i = 0; i < _constant_values.size(); ++i)
        typed.emplace_back(_constant_sources[i], _type_of_constant(_constant_values[i]));
    if (typed.size() > 1) (void)derive_common_type(baton, *this, typed);

    ColumnType type = _boolean_type();
    bool unknowable = _list_has_unknown;
    for (const AnnotatedExpression *a : args) unknowable = unknowable || a->type().is_unknowable();
    set_type(type);
    _typing->type = unknowable ? type.with_unknowns() : type;
    _typing->makes_new_strings = false;
    pick_overload(baton);
    drop_filter_edge_if_row(baton);
    _keys = MemberKeys::make(candidate.interpretation(), _constant_values);
}

template <class Context>
Value AnnotatedIsInCall::_evaluate(Context &context) const {
    const std::vector<AnnotatedExpression *> &args = arguments();
    const Value x = args[0]->evaluate(context);
    if (x.is_unknown()) return Value::unknown_of(TypeInterpretation::BOOLEAN);
    bool saw_unknown = _list_has_unknown;
    if (x.is_null()) {
        if (_list_has_null) return Value::boolean(true);
    } else {
        for (const Value &member : _constant_values)
            if (equal_as_members(x, member)) return Value::boolean(true);
    }
    for (std::size_t i = 1; i < args.size(); ++i) {
        const Value member = args[i]->evaluate(context);
        if (member.is_unknown()) {
            saw_unknown = true;
            continue;
        }
        if (equal_as_members(x, member)) return Value::boolean(true);
    }
    return saw_unknown ? Value::unknown_of(TypeInterpretation::BOOLEAN) : Value::boolean(false);
}

Value AnnotatedIsInCall::evaluate_impl(InterpreterRowContext &context) const { return _evaluate(context); }
Value AnnotatedIsInCall::evaluate_impl(InterpreterColumnContext &context) const { return _evaluate(context); }

void AnnotatedIsInCall::evaluate_batch(BatchContext &context, const Selection &selection, BatchVector &out) const {
    if (!is_typed() || has_preevaluated_value() || mode() != EvaluationMode::ROW || num_sub_expressions() != 1 || !_keys)
        return AnnotatedFunctionCall::evaluate_batch(context, selection, out);
    const AnnotatedExpression &candidate = *arguments().front();
    BatchContext::Scratch x(context, candidate.interpretation());
    candidate.evaluate_batch(context, selection, *x);
    const std::uint8_t no_match = _list_has_unknown ? Encoding::BOOL_ERROR : 0;
    const std::uint8_t on_null = _list_has_null ? 1 : no_match;
    const MemberKeys &keys = *_keys;
    if (keys.has_bitmap() && physical_kind(candidate.interpretation()) == PhysicalKind::I64) {
        // Without branches: the bit of the key, or the clear bit past the range.
        const std::uint64_t *bits = keys.bitmap();
        const std::uint64_t low = static_cast<std::uint64_t>(keys.low()), span = keys.span();
        return unary_loop<std::int64_t, std::uint8_t>(selection, *x, out, [=](std::int64_t v) -> std::uint8_t {
            const std::uint64_t offset = static_cast<std::uint64_t>(v) - low;
            const std::uint64_t bit = offset < span ? offset : span;
            const auto hit = static_cast<std::uint8_t>((bits[bit >> 6] >> (bit & 63)) & 1u);
            const std::uint8_t special = v == Encoding::I64_NULL ? on_null : Encoding::BOOL_ERROR;
            return v > Encoding::I64_NULL ? (hit ? std::uint8_t{1} : no_match) : special;
        });
    }
    switch (physical_kind(candidate.interpretation())) {
    case PhysicalKind::I64:
        return unary_loop<std::int64_t, std::uint8_t>(selection, *x, out, [&](std::int64_t v) -> std::uint8_t {
            if (Encoding::is_special(v)) return v == Encoding::I64_NULL ? on_null : Encoding::BOOL_ERROR;
            return keys.contains(v) ? 1 : no_match;
        });
    case PhysicalKind::I32:
        return unary_loop<std::int32_t, std::uint8_t>(selection, *x, out, [&](std::int32_t v) -> std::uint8_t {
            if (Encoding::is_special(v)) return v == Encoding::I32_NULL ? on_null : Encoding::BOOL_ERROR;
            return keys.contains(std::int64_t{v}) ? 1 : no_match;
        });
    case PhysicalKind::BOOL:
        return unary_loop<std::uint8_t, std::uint8_t>(selection, *x, out, [&](std::uint8_t v) -> std::uint8_t {
            if (Encoding::is_special(v)) return v == Encoding::BOOL_NULL ? on_null : Encoding::BOOL_ERROR;
            return keys.contains(std::int64_t{v}) ? 1 : no_match;
        });
    case PhysicalKind::TEXT:
        return unary_loop<const char *, std::uint8_t>(selection, *x, out, [&](const char *v) -> std::uint8_t {
            if (v == Encoding::TEXT_ERROR) return Encoding::BOOL_ERROR;
            if (Encoding::is_null(v)) return on_null;
            return keys.contains(std::string_view(v)) ? 1 : no_match;
        });
    case PhysicalKind::F64: break;
    }
    AnnotatedFunctionCall::evaluate_batch(context, selection, out);
}

// ---- is_in_formatted ----

AnnotatedIsInFormattedCall::~AnnotatedIsInFormattedCall() = default;

Expression AnnotatedIsInFormattedCall::reconstruct_expression(const Origin &, std::vector<Expression>,
                                                              std::optional<Expression>) const {
    return expression();
}

bool AnnotatedIsInFormattedCall::wire_arguments_specially(AnnotationBaton &baton, const FilterState &filters,
                                                          const LetBindings &bindings,
                                                          const ExpressionSet &filter_dependent) {
    const auto &arguments = call_expression().arguments();
    const Expression &format = arguments.at(1);
    if (_is_null_literal(format)) _format_text.clear();
    else if (const char *text = string_literal_text(format)) _format_text = text;
    else throw VantrelError(origin(), "The format argument must be a literal string or a literal null");
    graph().add_argument(baton, *this, arguments.at(0), 0, filters, bindings, filter_dependent);
    std::vector<Expression> members;
    for (std::size_t i = 2; i < arguments.size(); ++i) {
        const Expression &member = arguments[i];
        if (!member.as_literal()) {
            members.push_back(member);
            continue;
        }
        if (_is_null_literal(member)) {
            _list_has_null = true;
            continue;
        }
        const char *text = string_literal_text(member);
        if (!text) throw VantrelError(origin(), "The value arguments to `is_in_formatted()` must be strings");
        if (*text == '\0') _list_has_null = true;
        else _constant_texts.emplace_back(text);
    }
    const FoldedMembers folded = _fold_members(baton, members, bindings);
    for (const auto &[source, v] : folded.constants) {
        if (v.is_unknown()) {
            _list_has_unknown = true;
            continue;
        }
        if (v.interpretation() != TypeInterpretation::STRING)
            throw VantrelError(source.origin(), "The value arguments to `is_in_formatted()` must be strings");
        _constant_texts.push_back(v.is_null() ? std::string() : v.string_value());
    }
    EdgeLabel label = 1;
    for (const Expression &member : folded.computed)
        graph().add_argument(baton, *this, member, label++, filters, bindings, filter_dependent);
    _text_set.insert(_constant_texts.begin(), _constant_texts.end());
    _calc_name = baton.input;
    return true;
}

void AnnotatedIsInFormattedCall::type_expression(AnnotationBaton &baton) {
    const std::vector<AnnotatedExpression *> &args = arguments();
    for (const AnnotatedExpression *a : args)
        if (!a->is_typed()) return;
    if (args.size() > 1) {
        TypedExpressions typed;
        for (std::size_t i = 1; i < args.size(); ++i) typed.emplace_back(args[i]->expression(), args[i]->type());
        (void)derive_common_type(baton, *this, typed);
    }
    const AnnotatedExpression &candidate = *args.at(0);
    const ColumnType type = _boolean_type();
    bool unknowable = _list_has_unknown;
    for (const AnnotatedExpression *a : args) unknowable = unknowable || a->type().is_unknowable();
    set_type(type);
    _typing->type = unknowable ? type.with_unknowns() : type;
    _typing->makes_new_strings = false;
    set_form(&entry()->signatures.front());
    drop_filter_edge_if_row(baton);

    std::string format = _format_text;
    const std::string locale = baton.env.locale();
    switch (candidate.interpretation()) {
    case TypeInterpretation::INTEGER:
    case TypeInterpretation::FIXED100:
    case TypeInterpretation::DOUBLE:
        if (format.empty())
            format = candidate.interpretation() == TypeInterpretation::INTEGER    ? "#,0"
                     : candidate.interpretation() == TypeInterpretation::FIXED100 ? "#,##0.0#"
                                                                                   : "#,##0.0######";
        _formatter = std::make_shared<NumericFormatData>(locale, format);
        break;
    case TypeInterpretation::STRING: _formatter = std::monostate(); break;
    case TypeInterpretation::DATE:
        _formatter = std::make_shared<DateParser>(format.empty() ? std::string("YYYY/MM/DD") : format, 1900);
        break;
    case TypeInterpretation::PERIOD: _formatter = candidate.type().period_calendar(); break;
    case TypeInterpretation::BOOLEAN:
        _formatter = std::make_shared<BooleanFormat>(format.empty() ? std::string("True;False") : format);
        break;
    case TypeInterpretation::DATETIME:
        _formatter =
            std::make_shared<DateTimeParser>(format.empty() ? std::string("YYYY/MM/DD hh:mm:ss") : format, nullptr, 1900);
        break;
    }
    set_uses_string_translator(true);
}

std::string AnnotatedIsInFormattedCall::format_candidate(const Value &x) const {
    switch (x.interpretation()) {
    case TypeInterpretation::INTEGER:
        return format_integer(*std::get<std::shared_ptr<NumericFormatData>>(_formatter), IntegerValue::from_raw(x.integer_value()));
    case TypeInterpretation::FIXED100:
        return format_fixed100(*std::get<std::shared_ptr<NumericFormatData>>(_formatter),
                               Fixed100Value::from_raw(x.as_fixed100()));
    case TypeInterpretation::DOUBLE:
        return format_double(*std::get<std::shared_ptr<NumericFormatData>>(_formatter), DoubleValue::from_raw(x.as_double()));
    case TypeInterpretation::STRING: return x.string_value();
    case TypeInterpretation::DATE:
        return std::get<std::shared_ptr<DateParser>>(_formatter)->format_date(DateValue::from_raw(x.date_value()));
    case TypeInterpretation::DATETIME:
        return std::get<std::shared_ptr<DateTimeParser>>(_formatter)->format_datetime(DateTimeValue::from_raw(x.datetime_value()));
    case TypeInterpretation::BOOLEAN:
        return std::get<std::shared_ptr<BooleanFormat>>(_formatter)->format(BooleanValue::from_bool(x.boolean_value()));
    case TypeInterpretation::PERIOD: {
        const PeriodCalendarPtr &calendar = std::get<PeriodCalendarPtr>(_formatter);
        return calendar->format(PeriodIndexValue::from_raw(x.period_index()),
                                _format_text.empty() ? nullptr : _format_text.c_str());
    }
    }
    unreachable();
}

template <class Context>
Value AnnotatedIsInFormattedCall::_evaluate(Context &context) const {
    const std::vector<AnnotatedExpression *> &args = arguments();
    const Value x = args[0]->evaluate(context);
    if (x.is_unknown()) return Value::unknown_of(TypeInterpretation::BOOLEAN);
    bool saw_unknown = _list_has_unknown;
    if (x.is_null()) {
        if (_list_has_null || _text_set.count(std::string())) return Value::boolean(true);
    } else if (_text_set.count(format_candidate(x))) {
        return Value::boolean(true);
    }
    for (std::size_t i = 1; i < args.size(); ++i) {
        const Value member = args[i]->evaluate(context);
        if (member.is_unknown()) {
            saw_unknown = true;
            continue;
        }
        if (equal_as_members(x, member)) return Value::boolean(true);
    }
    return saw_unknown ? Value::unknown_of(TypeInterpretation::BOOLEAN) : Value::boolean(false);
}

Value AnnotatedIsInFormattedCall::evaluate_impl(InterpreterRowContext &context) const { return _evaluate(context); }
Value AnnotatedIsInFormattedCall::evaluate_impl(InterpreterColumnContext &context) const { return _evaluate(context); }

// ---- is_unknown ----

void AnnotatedIsUnknownCall::type_functioncall(AnnotationBaton &) { set_type(_boolean_type()); }

Value AnnotatedIsUnknownCall::evaluate_impl(InterpreterRowContext &context) const {
    return Value::boolean(argument(0)->evaluate(context).is_unknown());
}

Value AnnotatedIsUnknownCall::evaluate_impl(InterpreterColumnContext &context) const {
    return Value::boolean(argument(0)->evaluate(context).is_unknown());
}

void AnnotatedIsUnknownCall::evaluate_batch(BatchContext &context, const Selection &selection, BatchVector &out) const {
    if (!is_typed() || has_preevaluated_value() || mode() != EvaluationMode::ROW)
        return AnnotatedFunctionCall::evaluate_batch(context, selection, out);
    const AnnotatedExpression &value = *argument(0);
    BatchContext::Scratch values(context, value.interpretation());
    value.evaluate_batch(context, selection, *values);
    std::uint8_t *o = out.writable<std::uint8_t>();
    selection.for_each([&](std::uint32_t i) { o[i] = is_error_at(*values, i) ? 1 : 0; });
}

void SpecialAnnotatedIsUnknownCall::type_expression(AnnotationBaton &baton) {
    AnnotatedFunctionCall::type_expression(baton);
    if (!is_typed()) return;
    mutable_typing().type = type().as_non_unknowable().as_non_nullable();
    if (!argument(0)->type().is_unknowable()) {
        fix_value(Value::boolean(false), Expressions::ExprGen(origin()).make_boolean_literal(false));
        set_mode(EvaluationMode::CONSTANT);
    }
}

// ---- _multiselect ----

bool SpecialAnnotatedInternalMultiselectCall::wire_arguments_specially(AnnotationBaton &baton, const FilterState &filters,
                                                                       const LetBindings &bindings,
                                                                       const ExpressionSet &filter_dependent) {
    const auto &arguments = call_expression().arguments();
    _calc_name = baton.input;
    auto refuse = [&](std::string why) {
        _shape_error = std::move(why);
        return true;
    };
    std::size_t k = 0;
    while (k < arguments.size() && !arguments[k].as_literal()) ++k;
    if (k == 0) return refuse("_multiselect() must begin with the values it tests");
    _date_formats.assign(k, std::nullopt);
    _period_formats.assign(k, std::nullopt);
    _integer_candidates.assign(k, false);
    _fixed100_candidates.assign(k, false);
    std::vector<Expression> children(k);
    for (std::size_t i = 0; i < k; ++i) {
        const auto *call = arguments[i].as_function_call();
        const std::string name = call ? call->name() : std::string();
        if (name == "value") {
            children[i] = arguments[i];
        } else if ((name == "format_date" || name == "format_period") && call->arguments().size() == 2) {
            const char *format = string_literal_text(call->arguments()[1]);
            if (!format) return refuse("The format of a value tested by _multiselect() must be a literal string");
            (name == "format_date" ? _date_formats : _period_formats)[i] = format;
            children[i] = call->arguments()[0];
        } else if (name == "string" && call->arguments().size() == 1) {
            const auto *value = call->arguments()[0].as_function_call();
            const char *column = value && value->name() == "value" && value->arguments().size() == 1
                                     ? string_literal_text(value->arguments()[0])
                                     : nullptr;
            if (!column || !baton.table_info)
                return refuse("_multiselect() only tests string() of a column of the table");
            const std::optional<std::uint32_t> position = baton.table_info->find(Name(column));
            if (!position) return refuse("_multiselect() only tests string() of a column of the table");
            const ColumnType type = baton.table_info->column_type(*position);
            if (type.is_integer()) _integer_candidates[i] = true;
            else if (type.is_fixed100()) _fixed100_candidates[i] = true;
            else return refuse("_multiselect() only tests string() of integer and fixed100 columns");
            children[i] = call->arguments()[0];
        } else {
            return refuse("_multiselect() only tests value(), format_date(), format_period() and string() calls");
        }
    }
    const std::size_t texts = arguments.size() - k;
    if (texts % k != 0) return refuse("The texts of _multiselect() must come in rows of " + std::to_string(k));
    for (std::size_t first = k; first < arguments.size(); first += k) {
        std::vector<std::string> row;
        for (std::size_t j = 0; j < k; ++j) {
            const char *text = string_literal_text(arguments[first + j]);
            if (!text) return refuse("The rows of _multiselect() must be literal strings");
            row.emplace_back(text);
        }
        _rows.push_back(std::move(row));
    }
    for (std::size_t i = 0; i < k; ++i)
        graph().add_argument(baton, *this, children[i], static_cast<EdgeLabel>(i), filters, bindings, filter_dependent);
    return true;
}

void SpecialAnnotatedInternalMultiselectCall::type_expression(AnnotationBaton &baton) {
    if (!_shape_error.empty()) raise_type_error(baton, *this, _shape_error);
    bool unknowable = false;
    for (const AnnotatedExpression *a : arguments()) {
        if (!a->is_typed()) return;
        unknowable = unknowable || a->type().is_unknowable();
    }
    for (std::size_t i = 0; i < _date_formats.size(); ++i) {
        const AnnotatedExpression &child = *argument(static_cast<EdgeLabel>(i));
        if (_date_formats[i] && !child.type().is_date())
            raise_type_error(baton, child, "format_date() in _multiselect() needs a date");
        if (_period_formats[i] && !child.type().is_period())
            raise_type_error(baton, child, "format_period() in _multiselect() needs a period");
        if (!_date_formats[i] && !_period_formats[i] && !_integer_candidates[i] && !_fixed100_candidates[i] &&
            !child.type().is_string())
            raise_type_error(baton, child, "_multiselect() compares texts: this value is not a string");
    }
    pick_overload(baton);
    set_type(_boolean_type());
    _typing->type = unknowable ? _boolean_type().with_unknowns() : _boolean_type();
}

std::string SpecialAnnotatedInternalMultiselectCall::_text_of(std::size_t i, const Value &v) const {
    if (_date_formats[i]) return DateParser(*_date_formats[i], 1900).format_date(DateValue::from_raw(v.date_value()));
    if (_period_formats[i]) {
        const PeriodCalendarPtr &calendar = argument(static_cast<EdgeLabel>(i))->type().period_calendar();
        return calendar->format(PeriodIndexValue::from_raw(v.period_index()), _period_formats[i]->c_str());
    }
    if (_integer_candidates[i]) return std::to_string(v.integer_value());
    if (_fixed100_candidates[i]) return Fixed100Value::from_raw(v.as_fixed100()).to_string();
    return v.string_value();
}

template <class Context>
Value SpecialAnnotatedInternalMultiselectCall::_evaluate(Context &context) const {
    const std::vector<AnnotatedExpression *> &args = arguments();
    const std::size_t k = args.size();
    std::vector<Value> values;
    values.reserve(k);
    for (const AnnotatedExpression *a : args) values.push_back(a->evaluate(context));
    std::vector<std::optional<std::string>> texts(k);
    for (const std::vector<std::string> &row : _rows) {
        bool matched = true;
        for (std::size_t i = 0; i < k && matched; ++i) {
            const Value &v = values[i];
            if (v.is_unknown()) return Value::unknown_of(TypeInterpretation::BOOLEAN);
            if (v.is_null()) {
                matched = row[i].empty();
                continue;
            }
            if (!texts[i]) texts[i] = _text_of(i, v);
            matched = *texts[i] == row[i];
        }
        if (matched) return Value::boolean(true);
    }
    return Value::boolean(false);
}

Value SpecialAnnotatedInternalMultiselectCall::evaluate_impl(InterpreterRowContext &context) const {
    return _evaluate(context);
}
Value SpecialAnnotatedInternalMultiselectCall::evaluate_impl(InterpreterColumnContext &context) const {
    return _evaluate(context);
}

// ---- _is_in_period ----

void AnnotatedInternalIsInPeriodCall::type_functioncall(AnnotationBaton &baton) {
    const std::vector<AnnotatedExpression *> &args = arguments();
    if (!args.at(0)->type().is_period())
        raise_type_error(baton, *this, "The candidate argument to `_is_in_period()` must be a period.");
    if (args.size() % 2 == 0) raise_type_error(baton, *this, "The number of arguments to `_is_in_period()` must be odd.");
    for (std::size_t i = 1; i < args.size(); ++i)
        if (!args[i]->type().is_date())
            raise_type_error(baton, *this, "The value arguments to `_is_in_period()` must be dates.");
    set_type(_boolean_type());
    _typing->type = _typing->type.as_non_nullable();
}

Value AnnotatedInternalIsInPeriodCall::combine_impl(InterpreterCombinerContext &, const std::vector<Value> &values) const {
    const Value &p = values[0];
    if (p.is_null()) {
        for (std::size_t i = 1; i < values.size(); ++i)
            if (values[i].is_null()) return Value::boolean(true);
        return Value::boolean(false);
    }
    const PeriodCalendarPtr &calendar = argument(0)->type().period_calendar();
    const PeriodIndexValue period = PeriodIndexValue::from_raw(p.period_index());
    const std::int32_t first = calendar->first(period).raw(), last = calendar->last(period).raw();
    for (std::size_t i = 1; i + 1 < values.size(); i += 2) {
        const Value &start = values[i], &end = values[i + 1];
        if (start.is_normal() && end.is_normal() && start.date_value() == first && end.date_value() == last)
            return Value::boolean(true);
    }
    return Value::boolean(false);
}

// ---- _period_match ----

bool AnnotatedInternalPeriodMatchCall::wire_arguments_specially(AnnotationBaton &baton, const FilterState &filters,
                                                                const LetBindings &bindings,
                                                                const ExpressionSet &filter_dependent) {
    const auto &arguments = call_expression().arguments();
    if (arguments.size() % 2 == 0)
        raise_type_error(baton, *this, "The number of arguments to `_period_match()` must be odd.");
    graph().add_argument(baton, *this, arguments[0], 0, filters, bindings, filter_dependent);
    auto bound = [&](const Expression &e) -> std::int32_t {
        const auto *literal = e.as_literal();
        if (!literal || literal->value().type() != ExpressionValueType::EXPR_INTEGER ||
            literal->value().integer_value() < std::numeric_limits<std::int32_t>::min() ||
            literal->value().integer_value() > std::numeric_limits<std::int32_t>::max())
            raise_type_error(baton, *this, "The bounds of `_period_match()` must be integer literals.");
        return static_cast<std::int32_t>(literal->value().integer_value());
    };
    for (std::size_t i = 1; i + 1 < arguments.size(); i += 2)
        _ranges.emplace_back(bound(arguments[i]), bound(arguments[i + 1]));
    std::sort(_ranges.begin(), _ranges.end());
    _keeps_source_expression = true;
    _calc_name = baton.input;
    return true;
}

void AnnotatedInternalPeriodMatchCall::type_functioncall(AnnotationBaton &) {
    const ColumnType &period = argument(0)->type();
    ColumnType type = _boolean_type();
    // A null period gives null, an unknown one unknown.
    if (period.is_nullable()) type = type.with_nulls();
    if (period.is_unknowable()) type = type.with_unknowns();
    set_type(type);
    _typing->type = type;
}

Value AnnotatedInternalPeriodMatchCall::_match(const Value &period) const {
    if (period.is_null()) return Value::null_of(TypeInterpretation::BOOLEAN);
    if (period.is_unknown()) return Value::unknown_of(TypeInterpretation::BOOLEAN);
    const PeriodCalendarPtr &calendar = argument(0)->type().period_calendar();
    const PeriodIndexValue p = PeriodIndexValue::from_raw(period.period_index());
    const std::int32_t first = calendar->first(p).days_2000(), last = calendar->last(p).days_2000();
    auto it = std::lower_bound(_ranges.begin(), _ranges.end(), std::pair<std::int32_t, std::int32_t>{first, INT32_MIN});
    for (; it != _ranges.end() && it->first == first; ++it)
        if (it->second == last) return Value::boolean(true);
    return Value::boolean(false);
}

Value AnnotatedInternalPeriodMatchCall::evaluate_impl(InterpreterRowContext &context) const {
    return _match(argument(0)->evaluate(context));
}

Value AnnotatedInternalPeriodMatchCall::evaluate_impl(InterpreterColumnContext &context) const {
    return _match(argument(0)->evaluate(context));
}

// ---- _stringswitch ----

std::size_t SpecialAnnotatedInternalStringswitchCall::Fnv1a::operator()(std::string_view text) const noexcept {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return static_cast<std::size_t>(h);
}

bool SpecialAnnotatedInternalStringswitchCall::wire_arguments_specially(AnnotationBaton &baton,
                                                                        const FilterState &filters,
                                                                        const LetBindings &bindings,
                                                                        const ExpressionSet &filter_dependent) {
    graph().add_argument(baton, *this, call_expression().arguments().at(0), 0, filters, bindings, filter_dependent);
    _calc_name = baton.input;
    return true;
}

void SpecialAnnotatedInternalStringswitchCall::type_expression(AnnotationBaton &baton) {
    const AnnotatedExpression &subject = *argument(0);
    if (!subject.is_typed()) return;
    if (!subject.type().is_string())
        raise_type_error(baton, *this,
                         "The first argument is of type " + ColumnType::interpretation_name(subject.interpretation()) +
                             " but the switch() arguments are all strings.");
    const auto &arguments = call_expression().arguments();
    const std::size_t n = arguments.size();
    const char *const not_literal = "_stringswitch() only takes literal strings.";
    // Candidates and results pair up between the subject and the fallback.
    if (n < 2 || (n - 2) % 2 != 0) raise_type_error(baton, *this, not_literal);
    _cases.clear();
    for (std::size_t i = 1; i + 1 < n; i += 2) {
        const char *candidate = string_literal_text(arguments[i]);
        const char *result = string_literal_text(arguments[i + 1]);
        if (!candidate || !result) raise_type_error(baton, *this, not_literal);
        // The first pair of a candidate wins.
        _cases.emplace(candidate, result);
    }
    const Expression &fallback = arguments[n - 1];
    if (!fallback.as_literal()) raise_type_error(baton, *this, "The fallback argument must be a literal");
    if (_is_null_literal(fallback)) _fallback.clear();
    else if (const char *text = string_literal_text(fallback)) _fallback = text;
    else raise_type_error(baton, *this, not_literal);
    set_type(ColumnType::string_column(4).with_nulls());
    mutable_typing().makes_new_strings = true;
    pick_overload(baton);
    _keeps_source_expression = true;
}

const std::string &SpecialAnnotatedInternalStringswitchCall::lookup(std::string_view subject) const {
    const auto found = _cases.find(subject);
    return found == _cases.end() ? _fallback : found->second;
}

Value SpecialAnnotatedInternalStringswitchCall::evaluate_impl(InterpreterRowContext &context) const {
    const Value subject = argument(0)->evaluate(context);
    if (subject.is_unknown()) return unknown_result();
    return Value::string(lookup(subject.is_null() ? std::string_view() : std::string_view(subject.string_value())));
}

Value SpecialAnnotatedInternalStringswitchCall::evaluate_impl(InterpreterColumnContext &context) const {
    const Value subject = argument(0)->evaluate(context);
    if (subject.is_unknown()) return unknown_result();
    return Value::string(lookup(subject.is_null() ? std::string_view() : std::string_view(subject.string_value())));
}

void SpecialAnnotatedInternalStringswitchCall::evaluate_batch(BatchContext &context, const Selection &selection,
                                                              BatchVector &out) const {
    if (!is_typed() || has_preevaluated_value() || mode() != EvaluationMode::ROW)
        return AnnotatedFunctionCall::evaluate_batch(context, selection, out);
    const AnnotatedExpression &subject = *argument(0);
    BatchContext::Scratch texts(context, TypeInterpretation::STRING);
    subject.evaluate_batch(context, selection, *texts);
    // The results are texts of the call, which outlives every batch.
    unary_loop<const char *, const char *>(selection, *texts, out, [&](const char *v) -> const char * {
        if (v == Encoding::TEXT_ERROR) return Encoding::TEXT_ERROR;
        const std::string &result = lookup(v ? std::string_view(v) : std::string_view());
        return result.empty() ? nullptr : result.c_str();
    });
}

void register_membership_call_classes(AnnotatedCallFactories &factories) {
    register_call_class(factories, "is_in", &make_annotated_call<AnnotatedIsInCall>);
    register_call_class(factories, "_is_in_raw", &make_annotated_call<AnnotatedInternalIsInRawCall>);
    register_call_class(factories, "is_in_formatted", &make_annotated_call<AnnotatedIsInFormattedCall>);
    register_call_class(factories, "is_unknown", &make_annotated_call<SpecialAnnotatedIsUnknownCall>);
    register_call_class(factories, "_multiselect", &make_annotated_call<SpecialAnnotatedInternalMultiselectCall>);
    register_call_class(factories, "_is_in_period", &make_annotated_call<AnnotatedInternalIsInPeriodCall>);
    register_call_class(factories, "_period_match", &make_annotated_call<AnnotatedInternalPeriodMatchCall>);
    register_call_class(factories, "_stringswitch", &make_annotated_call<SpecialAnnotatedInternalStringswitchCall>);
}

} // namespace Vantrel::ExpressionSemantics::Evaluator
