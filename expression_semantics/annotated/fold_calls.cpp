#include "expression_semantics/annotated/fold_calls.hpp"

#include "expression_semantics/annotated/annotated_expression_graph.hpp"
#include "expression_semantics/annotated/interpreter_context.hpp"
#include "expression_semantics/annotated/type_errors.hpp"
#include "expression_semantics/annotated/value_semantics.hpp"
#include "expression_semantics/runtime/calendar_functions.hpp"
#include "expression_semantics/utils/evaluator_utilities.hpp"
#include "table/calendar/calendar_manager.hpp"
#include "types/date_value.hpp"

#include <cmath>

namespace Vantrel::ExpressionSemantics::Evaluator {

using Table::ColumnType;
using Table::TypeSignedness;
using Table::TypeWidth;

namespace {

ColumnType _unsigned_count_type() {
    return ColumnType(TypeInterpretation::INTEGER, TypeWidth::FOUR_BYTES, TypeSignedness::UNSIGNED);
}

} // namespace

// ---- min and max ----

AnnotatedMinMaxCall::AnnotatedMinMaxCall(AnnotatedExpressionGraph &graph, Vertex vertex,
                                         Expressions::Expression expression, std::int32_t function_id,
                                         const BuiltinFunction *entry, int window_level, bool minimum)
    : AnnotatedFunctionCall(graph, vertex, std::move(expression), function_id, entry, window_level),
      _minimum(minimum) {}

void AnnotatedMinMaxCall::type_functioncall(AnnotationBaton &baton) {
    const std::size_t n = num_sub_expressions();
    if (n > 0 && argument(0)->is_typed() && argument(0)->type().is_boolean())
        raise_type_error(baton, *this, function_name() + "() does not work on booleans");
    const bool second_boolean = n >= 2 && argument(1)->is_typed() && argument(1)->type().is_boolean();
    const bool aggregate = n == 1 || (_minimum ? second_boolean : (n == 2 && second_boolean));
    if (aggregate) {
        if (n == 2) {
            // The condition becomes the call's filter.
            std::optional<AnnotatedExpressionGraph::EdgeId> found;
            for (auto id : graph().out_edges(vertex()))
                if (graph().edge(id).label == 1) found = id;
            VANTREL_ASSERT(found);
            const Vertex condition = graph().edge(*found).target;
            graph().remove_edge(*found);
            graph().add_edge(vertex(), condition, FILTER_EDGE_LABEL);
        }
        set_typing(summary_typing(argument(0)->type(), EvaluationMode::COLUMN, *argument(0)));
        mark_as_summary();
        return;
    }
    TypedExpressions typed;
    for (const AnnotatedExpression *a : arguments()) typed.emplace_back(a->expression(), a->type());
    set_type(derive_common_type(baton, *this, typed));
    if (type().is_string() && std::any_of(arguments().begin(), arguments().end(), [](const AnnotatedExpression *a) {
            return a->typing()->makes_new_strings;
        }))
        mutable_typing().makes_new_strings = true;
}

Value AnnotatedMinMaxCall::evaluate_impl(InterpreterColumnContext &context) const {
    return fold_group(context, *this, _minimum ? FoldOperation::MIN : FoldOperation::MAX);
}

namespace {

// The order of two non-null values under the result interpretation: negative, 0 or positive.
int _compare(const Value &a, const Value &b, TypeInterpretation interpretation, const icu::Collator *collator) {
    auto three_way = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (interpretation) {
    case TypeInterpretation::INTEGER: return three_way(a.integer_value(), b.integer_value());
    case TypeInterpretation::FIXED100: return three_way(a.as_fixed100(), b.as_fixed100());
    case TypeInterpretation::DOUBLE: return three_way(a.as_double(), b.as_double());
    case TypeInterpretation::DATE: return three_way(a.date_value(), b.date_value());
    case TypeInterpretation::DATETIME: return three_way(a.datetime_value(), b.datetime_value());
    case TypeInterpretation::PERIOD: return three_way(a.period_index(), b.period_index());
    case TypeInterpretation::BOOLEAN: return three_way(a.boolean_value(), b.boolean_value());
    case TypeInterpretation::STRING: {
        UErrorCode err = U_ZERO_ERROR;
        const UCollationResult r =
            collator->compareUTF8(icu::StringPiece(a.string_value()), icu::StringPiece(b.string_value()), err);
        VANTREL_ASSERT(U_SUCCESS(err));
        return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
    }
    }
    unreachable();
}

} // namespace

Value AnnotatedMinMaxCall::combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &vs) const {
    VANTREL_ASSERT(call_expression().arguments().size() == vs.size());
    std::vector<const Value *> nonnull_vs;
    for (const Value &v : vs)
        if (!v.is_null()) nonnull_vs.push_back(&v);
    VANTREL_ASSERT(!nonnull_vs.empty());
    const TypeInterpretation interpretation = this->interpretation();
    std::shared_ptr<const icu::Collator> collator;
    if (interpretation == TypeInterpretation::STRING) collator = context.column->env.collator();
    const Value *chosen = nonnull_vs.front();
    for (std::size_t i = 1; i < nonnull_vs.size(); ++i) {
        const int order = _compare(*nonnull_vs[i], *chosen, interpretation, collator.get());
        if (_minimum ? order < 0 : order > 0) chosen = nonnull_vs[i];
    }
    return convert_to_result_type(*chosen);
}

// ---- sum and mul ----

void AnnotatedSumCall::type_functioncall(AnnotationBaton &) {
    const AnnotatedExpression &a = *argument(0);
    ColumnType type = a.type().with_nulls().widened();
    if (type.interpretation() == TypeInterpretation::INTEGER || type.interpretation() == TypeInterpretation::FIXED100)
        type = type.with_unknowns();
    Typing typing = summary_typing(type, EvaluationMode::COLUMN, a);
    typing.preevaluable = a.has_preevaluated_value() || (a.typing() && a.typing()->preevaluable);
    set_typing(std::move(typing));
}

Value AnnotatedSumCall::evaluate_impl(InterpreterColumnContext &context) const {
    return fold_group(context, *this, FoldOperation::SUM);
}

Value AnnotatedMulCall::evaluate_impl(InterpreterColumnContext &context) const {
    return fold_group(context, *this, FoldOperation::MUL);
}

// ---- abs and age ----

void AnnotatedAbsCall::type_functioncall(AnnotationBaton &) {
    set_type(ColumnType(TypeInterpretation::DOUBLE, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED));
}

Value AnnotatedAbsCall::combine_impl(InterpreterCombinerContext &, const std::vector<Value> &values) const {
    return Value::from_double(std::fabs(values.at(0).as_double()));
}

void AnnotatedAgeCall::type_functioncall(AnnotationBaton &baton) {
    set_type(_unsigned_count_type().with_nulls());
    const auto &sources = call_expression().arguments();
    if (!sources.empty())
        if (const char *name = string_literal_text(sources[0]))
            set_calendar(&baton.env.calendar_manager->lookup(Name(name)));
}

Value AnnotatedAgeCall::combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const {
    std::size_t i = 0;
    if (i < values.size() && values[i].interpretation() == TypeInterpretation::STRING) ++i;
    if (i >= values.size()) return null_result();
    const Value &birth = values[i];
    const Value today = Value::date(context.column->env.now.date_part().raw());
    const Value &day = i + 1 < values.size() ? values[i + 1] : today;
    if (birth.is_null() || day.is_null()) return null_result();
    if (birth.is_unknown() || day.is_unknown()) return unknown_result();
    if (const Table::Calendar::Calendar *calendar = calendar_to_use()) {
        const std::uint32_t years = age_vantrel_calendar(birth.date_value(), day.date_value(),
                                                         reinterpret_cast<std::uint64_t>(calendar));
        if (years == 0xFFFFFFFFu) return null_result();
        if (years == 0xFFFFFFFEu) return unknown_result();
        return Value::integer(years);
    }
    const YearMonthDay a = civil_from_days_2000(birth.date_value());
    const YearMonthDay b = civil_from_days_2000(day.date_value());
    std::int64_t years = b.year - a.year;
    if (b.month < a.month || (b.month == a.month && b.day < a.day)) --years;
    return Value::integer(std::max<std::int64_t>(years, 0));
}

// ---- row_count, row_number, some ----

void AnnotatedRowCountCall::type_functioncall(AnnotationBaton &) {
    set_type(_unsigned_count_type());
    mark_as_summary();
}

Value AnnotatedRowCountCall::evaluate_impl(InterpreterColumnContext &context) const {
    if (context.breaks) return Value::integer(static_cast<std::int64_t>(context.breaks->size()) - 1);
    return Value::integer(context.position_count);
}

void AnnotatedRowNumberCall::type_functioncall(AnnotationBaton &) {
    set_type(_unsigned_count_type());
    Typing &typing = mutable_typing();
    typing.mode = EvaluationMode::ROW;
    typing.mode_known = true;
    typing.preevaluable = false;
}

Value AnnotatedRowNumberCall::evaluate_impl(InterpreterRowContext &context) const {
    return Value::integer(static_cast<std::int64_t>(context.column->current_index) + 1);
}

void AnnotatedSomeCall::type_functioncall(AnnotationBaton &) {
    const AnnotatedExpression &a = *argument(0);
    set_typing(summary_typing(a.type().with_nulls(), EvaluationMode::COLUMN, a));
    mark_as_summary();
}

Value AnnotatedSomeCall::evaluate_impl(InterpreterColumnContext &context) const {
    bool error = false, seen = false, found = false;
    const AnnotatedExpression *condition = argument(0);
    context.for_each_filtered_row(*this, error, [&](InterpreterRowContext &row) {
        const Value v = condition->evaluate(row);
        if (v.is_unknown()) {
            error = true;
            return;
        }
        if (v.is_null()) return;
        seen = true;
        if (v.boolean_value()) found = true;
    });
    if (error) return unknown_result();
    if (seen) return Value::boolean(found);
    return null_result();
}

} // namespace Vantrel::ExpressionSemantics::Evaluator
