#include "expression_semantics/annotated/period_calls.hpp"

#include "expression_semantics/annotated/annotated_expression_graph.hpp"
#include "expression_semantics/annotated/date_calls.hpp"
#include "expression_semantics/annotated/interpreter_context.hpp"
#include "expression_semantics/annotated/type_errors.hpp"
#include "expression_semantics/runtime/calendar_functions.hpp"
#include "expression_semantics/runtime/parsing_functions.hpp"
#include "expression_semantics/utils/evaluator_utilities.hpp"
#include "table/calendar/calendar_manager.hpp"
#include "table/calendar/calendar_names.hpp"
#include "table/table_info_for_calc_compiler.hpp"

namespace Vantrel::ExpressionSemantics::Evaluator {

using Expressions::Expression;
using Table::ColumnType;
using Table::TypeSignedness;
using Table::Calendar::CalendarManager;
using Table::Calendar::PeriodElement;

Value evaluate_without_rows(AnnotationBaton &baton, const AnnotatedExpression &node) {
    if (node.has_preevaluated_value()) return node.preevaluated_value();
    static const Table::RawTable empty;
    InterpreterColumnContext context(baton.env, empty, baton.g);
    context.first_position = 0;
    context.position_count = 0;
    return node.evaluate(context);
}

namespace {

bool _constant(const AnnotatedExpression &node) {
    return node.has_preevaluated_value() || (node.is_typed() && node.typing()->preevaluable);
}

CalendarManager &_calendars(AnnotationBaton &baton) { return *baton.env.calendar_manager; }

} // namespace

Name constant_string_argument(AnnotationBaton &baton, const AnnotatedFunctionCall &call,
                              const AnnotatedExpression &argument, const std::string &what) {
    std::string text;
    if (const auto *literal = argument.expression().as_literal()) {
        if (literal->value().type() != Expressions::ExpressionValueType::EXPR_STRING)
            raise_type_error(baton, call, "Tried to extract a string value from a non-string expression " + what);
        text = literal->value().string_value();
    } else {
        if (!_constant(argument)) raise_type_error(baton, call, what + " expression must be able to pre-compile");
        const Value v = evaluate_without_rows(baton, argument);
        if (v.interpretation() != TypeInterpretation::STRING)
            raise_type_error(baton, call, what + " expression must evaluate to a string");
        if (v.is_normal()) text = v.string_value();
    }
    if (text.empty()) raise_type_error(baton, call, what + " expression must be non-empty string");
    return Name(text);
}

// ---- period ----

bool AnnotatedPeriodCall::is_period_type_argument(AnnotationBaton &baton, const AnnotatedExpression &node) {
    if (const char *text = string_literal_text(node.expression())) return Table::Calendar::is_valid_period_type(text);
    if (!node.expression().as_function_call() || !_constant(node) || node.uses_side_table()) return false;
    const Value v = evaluate_without_rows(baton, node);
    return v.interpretation() == TypeInterpretation::STRING && v.is_normal() &&
           Table::Calendar::is_valid_period_type(v.string_value());
}

void AnnotatedPeriodCall::classify_period_arguments(AnnotationBaton &baton) {
    const std::size_t n = num_sub_expressions();
    if (is_period_type_argument(baton, *argument(0))) {
        _period_type_position = 0;
        _value_position = 1;
        if (n >= 3) _format_position = 2;
    } else if (n >= 3 && is_period_type_argument(baton, *argument(1))) {
        _calendar_name_position = 0;
        _period_type_position = 1;
        _value_position = 2;
        if (n > 3) _format_position = 3;
    } else {
        _calendar_position = 0;
        _value_position = 1;
        if (n >= 3) _format_position = 2;
    }
}

PeriodCalendarPtr AnnotatedPeriodCall::resolve_period_calendar(AnnotationBaton &baton) {
    CalendarManager &calendars = _calendars(baton);
    if (_calendar_position) {
        const AnnotatedExpression &c = *argument(static_cast<EdgeLabel>(*_calendar_position));
        if (const auto *call = c.expression().as_function_call()) {
            if (call->name() != "period_calendar")
                raise_type_error(baton, *this, "Deprecated period calls don't support functions other than period_calendar");
            return static_cast<const AnnotatedFunctionCall &>(c).period_calendar_to_use();
        }
        const Name description = constant_string_argument(baton, *this, c, "period_calendar");
        const auto [name, element] = Table::Calendar::parse_standard_calendar_name(description);
        return calendars.add(name).period_calendar(element);
    }
    const Name type = constant_string_argument(baton, *this, *argument(static_cast<EdgeLabel>(*_period_type_position)), "period_type");
    if (_calendar_name_position)
        set_calendar(&calendars.lookup(
            constant_string_argument(baton, *this, *argument(static_cast<EdgeLabel>(*_calendar_name_position)), "calendar")));
    else
        set_calendar(&calendars.default_calendar());
    return calendar_to_use()->period_calendar(Table::Calendar::string_to_period_element(type.text()));
}

void AnnotatedPeriodCall::type_functioncall(AnnotationBaton &baton) {
    classify_period_arguments(baton);
    set_period_calendar_to_use(resolve_period_calendar(baton));
    VANTREL_ASSERT(period_calendar_to_use());
    baton.period_calendars.push_back(period_calendar_to_use());
    const AnnotatedExpression &value = *argument(static_cast<EdgeLabel>(*_value_position));
    ColumnType type(ColumnType::period_column(4, TypeSignedness::SIGNED).code(), period_calendar_to_use());
    type = type.with_nulls().with_unknowns();
    auto check = [&](const std::optional<std::size_t> &position, const char *what) {
        if (position && !_constant(*argument(static_cast<EdgeLabel>(*position))))
            throw VANTREL_INTERNAL_ERROR(std::string(what) + " in period cannot preevaluate and was not caught by parse_arguments");
    };
    check(_calendar_name_position, "Calendar Expression");
    check(_period_type_position, "Period Type Expression");
    if (_calendar_position && !argument(static_cast<EdgeLabel>(*_calendar_position))->expression().as_function_call())
        check(_calendar_position, "Deprecated Calendar Expression");
    set_type(type);
    // A named standard calendar over a value that cannot be unknown (and is no text) never makes
    // an unknown period.
    if (_calendar_name_position && _period_type_position && !value.type().is_unknowable() && !value.type().is_string() &&
        string_literal_text(argument(static_cast<EdgeLabel>(*_calendar_name_position))->expression()) &&
        string_literal_text(argument(static_cast<EdgeLabel>(*_period_type_position))->expression()) &&
        !(calendar_to_use() && calendar_to_use()->is_custom()))
        mutable_typing().type = typing()->type.as_non_unknowable();
    const std::set<unsigned> &columns = value.typing()->referenced_columns;
    if (columns.size() == 1 && baton.table_info) _value_column_name = baton.table_info->column(*columns.begin()).name;
}

void AnnotatedPeriodCall::type_expression(AnnotationBaton &baton) {
    AnnotatedFunctionCall::type_expression(baton);
    if (!is_typed()) return;
    // From here on the call reads the value (argument 0) and the format (argument 1) only.
    const Vertex value = argument(static_cast<EdgeLabel>(*_value_position))->vertex();
    const std::optional<Vertex> format =
        _format_position ? std::optional<Vertex>(argument(*_format_position)->vertex()) : std::nullopt;
    AnnotatedExpressionGraph &g = graph();
    for (auto id : std::vector<AnnotatedExpressionGraph::EdgeId>(g.out_edges(this->vertex())))
        if (g.edge(id).label != FILTER_EDGE_LABEL) g.remove_edge(id);
    g.add_edge(this->vertex(), value, 0);
    if (format) g.add_edge(this->vertex(), *format, 1);
    invalidate_arguments();
}

Expression AnnotatedPeriodCall::reconstruct_expression(const Origin &origin, std::vector<Expression> arguments,
                                                       std::optional<Expression>) const {
    const Expressions::ExprGen gen(origin);
    const PeriodCalendarPtr &periods = period_calendar_to_use();
    std::vector<Expression> out{gen.make_string_literal(periods->calendar_name()), gen.make_string_literal(periods->period_type())};
    out.push_back(arguments.at(0));
    if (arguments.size() == 2) out.push_back(arguments[1]);
    return gen.make_function_call("period", std::move(out));
}

template <class Context>
Value AnnotatedPeriodCall::_evaluate(Context &context) const {
    InterpreterColumnContext &column = [&]() -> InterpreterColumnContext & {
        if constexpr (std::is_same_v<Context, InterpreterRowContext>) return *context.column;
        else return context;
    }();
    const PeriodCalendarPtr &periods = period_calendar_to_use();
    const Value x = argument(0)->evaluate(context);
    if (x.is_null()) return null_result();
    if (x.is_unknown()) return unknown_result();
    std::string format;
    const bool format_given = num_sub_expressions() == 2;
    if (format_given) {
        const Value f = argument(1)->evaluate(context);
        if (f.is_special()) return unknown_result();
        format = f.string_value();
    } else {
        format = periods->format();
    }
    const Logger *logger = column.logger;
    std::int32_t index;
    switch (x.interpretation()) {
    case TypeInterpretation::STRING:
        index = period_parse_vantrel(logger, NO_ROW, NO_COLUMN, address_of(*periods), x.string_value().c_str(), format.c_str(),
                                     _value_column_name ? _value_column_name->text().c_str() : nullptr, format_given ? 1 : 0);
        break;
    case TypeInterpretation::DATE: index = period_vantrel(logger, NO_ROW, NO_COLUMN, address_of(*periods), x.date_value()); break;
    case TypeInterpretation::DATETIME: {
        index = period_vantrel(logger, NO_ROW, NO_COLUMN, address_of(*periods), date_of_datetime(x.datetime_value()));
        break;
    }
    default: unreachable();
    }
    return Value::from_i32(TypeInterpretation::PERIOD, index, periods);
}

Value AnnotatedPeriodCall::evaluate_impl(InterpreterRowContext &context) const { return _evaluate(context); }
Value AnnotatedPeriodCall::evaluate_impl(InterpreterColumnContext &context) const { return _evaluate(context); }

// ---- period_calendar, period_type ----

void AnnotatedPeriodCalendarCall::type_functioncall(AnnotationBaton &baton) {
    static const std::int32_t TYPE = *builtin_function_id("period_type");
    const ColumnType &a = argument(0)->type();
    if (!a.is_period()) raise_type_error(baton, *this, "argument must be a period");
    set_period_calendar_to_use(a.period_calendar());
    baton.period_calendars.push_back(a.period_calendar());
    ColumnType type = ColumnType::string_column(4);
    if (function_id() == TYPE) {
        if (a.is_nullable()) type = type.with_nulls();
        if (a.is_unknowable()) type = type.with_unknowns();
    }
    set_type(type);
    mutable_typing().makes_new_strings = true;
}

Value AnnotatedPeriodCalendarCall::evaluate_impl(InterpreterRowContext &context) const {
    return evaluate_impl(*context.column);
}

Value AnnotatedPeriodCalendarCall::evaluate_impl(InterpreterColumnContext &) const {
    static const std::int32_t TYPE = *builtin_function_id("period_type");
    const PeriodCalendarPtr &periods = period_calendar_to_use();
    return Value::string(function_id() == TYPE ? periods->period_type() : periods->calendar_name());
}

namespace {

void _make_constant(AnnotatedFunctionCall &call) {
    if (!call.is_typed()) return;
    Typing &typing = call.mutable_typing();
    typing.type = typing.type.as_non_nullable();
    typing.mode = EvaluationMode::CONSTANT;
    typing.mode_known = true;
    typing.preevaluable = true;
    // The argument is not evaluated: the answer is the type's.
    call.graph().clear_out_edges(call.vertex());
    call.invalidate_arguments();
}

} // namespace

void SpecialAnnotatedPeriodCalendarCall::type_expression(AnnotationBaton &baton) {
    AnnotatedPeriodCalendarCall::type_expression(baton);
    _make_constant(*this);
}

void SpecialAnnotatedPeriodTypeCall::type_expression(AnnotationBaton &baton) {
    AnnotatedPeriodTypeCall::type_expression(baton);
    const bool nullable = is_typed() && type().is_nullable();
    _make_constant(*this);
    // A null period has no type: the nullable flag stays.
    if (nullable) mutable_typing().type = type().with_nulls();
}

// ---- period_start, period_end ----

void AnnotatedPeriodStartEndCall::type_functioncall(AnnotationBaton &baton) {
    const std::size_t n = num_sub_expressions();
    const ColumnType &first = argument(0)->type();
    auto require_string = [&](std::size_t k, const char *message) {
        if (!argument(static_cast<EdgeLabel>(k))->type().is_string()) raise_type_error(baton, *this, message);
    };
    CalendarManager &calendars = _calendars(baton);
    if (first.is_string()) {
        _calendar_arg = 0;
        _date_arg = 1;
        if (!argument(1)->type().is_date() && !argument(1)->type().is_datetime())
            raise_type_error(baton, *this, "second argument when calendar is specified must be a date");
        if (n == 3) {
            _interval_arg = 2;
            require_string(2, "third argument must be a string");
        }
        set_calendar(&calendars.lookup(constant_string_argument(baton, *this, *argument(0), "calendar")));
    } else if (first.is_date() || first.is_datetime() || first.is_period()) {
        (first.is_period() ? _period_arg : _date_arg) = 0;
        if (n == 2) {
            _interval_arg = 1;
            require_string(1, "second argument must be a string");
        }
        set_calendar(&calendars.default_calendar());
    } else {
        raise_type_error(baton, *this, "first argument must be a string, date, or period");
    }
    const AnnotatedExpression &subject = *argument(static_cast<EdgeLabel>(_date_arg ? *_date_arg : *_period_arg));
    ColumnType type = ColumnType::date_column(4, TypeSignedness::SIGNED).with_unknowns();
    if (subject.type().is_nullable()) type = type.with_nulls();
    set_type(type);
    if (_interval_arg) {
        if (const char *text = string_literal_text(argument(static_cast<EdgeLabel>(*_interval_arg))->expression())) {
            const int code = interval_code(text);
            if (code == INTERVAL_NONE) raise_type_error(baton, *this, std::string("Unknown interval '") + text + "'");
            _interval = code;
        }
    }
    if (_period_arg && _interval == INTERVAL_DAY)
        raise_type_error(baton, *this, "The first argument is a period so the interval can't be 'day'");
}

template <class Context>
Value AnnotatedPeriodStartEndCall::_evaluate(Context &context, bool start) const {
    InterpreterColumnContext &column = [&]() -> InterpreterColumnContext & {
        if constexpr (std::is_same_v<Context, InterpreterRowContext>) return *context.column;
        else return context;
    }();
    std::string interval = "day";
    if (_interval_arg) {
        const Value v = argument(static_cast<EdgeLabel>(*_interval_arg))->evaluate(context);
        if (v.is_null()) {
            report_error(column, function_name() + "() got a null interval string");
            return unknown_result();
        }
        if (v.is_unknown()) return unknown_result();
        interval = v.string_value();
    }
    const Value x = argument(static_cast<EdgeLabel>(_date_arg ? *_date_arg : *_period_arg))->evaluate(context);
    if (x.is_null()) return null_result();
    if (x.is_unknown()) return unknown_result();
    const std::string where = origin().to_string();
    const Logger *logger = column.logger;
    auto bound = [&]() -> std::int32_t {
        const char *at = where.c_str();
        const char *word = interval.c_str();
        if (x.interpretation() == TypeInterpretation::PERIOD) {
            const std::uint64_t periods = address_of(*x.calendar());
            return start ? period_start_vantrel_pc(logger, at, NO_ROW, NO_COLUMN, periods, x.period_index(), word)
                         : period_end_vantrel_pc(logger, at, NO_ROW, NO_COLUMN, periods, x.period_index(), word);
        }
        const std::int32_t date =
            x.interpretation() == TypeInterpretation::DATE ? x.date_value() : date_of_datetime(x.datetime_value());
        if (Table::Calendar::names_equal(calendar_to_use()->name().text(), "standard"))
            return start ? period_start_vantrel(logger, at, NO_ROW, NO_COLUMN, date, word)
                         : period_end_vantrel(logger, at, NO_ROW, NO_COLUMN, date, word);
        const std::uint64_t calendar = address_of(*calendar_to_use());
        return start ? period_start_vantrel_calendar(logger, at, NO_ROW, NO_COLUMN, date, word, calendar)
                     : period_end_vantrel_calendar(logger, at, NO_ROW, NO_COLUMN, date, word, calendar);
    };
    // The run-time functions let range errors escape (a week reaching past an end of the date
    // range): logged, the unknown date.
    return Value::from_i32(TypeInterpretation::DATE, reporting_failures(column, bound, Encoding::I32_ERROR));
}

Value AnnotatedPeriodStartCall::evaluate_impl(InterpreterRowContext &context) const { return _evaluate(context, true); }
Value AnnotatedPeriodStartCall::evaluate_impl(InterpreterColumnContext &context) const { return _evaluate(context, true); }
Value AnnotatedPeriodEndCall::evaluate_impl(InterpreterRowContext &context) const { return _evaluate(context, false); }
Value AnnotatedPeriodEndCall::evaluate_impl(InterpreterColumnContext &context) const { return _evaluate(context, false); }

void register_period_call_classes(AnnotatedCallFactories &factories) {
    register_call_class(factories, "period", &make_annotated_call<AnnotatedPeriodCall>);
    register_call_class(factories, "period_calendar", &make_annotated_call<SpecialAnnotatedPeriodCalendarCall>);
    register_call_class(factories, "period_type", &make_annotated_call<SpecialAnnotatedPeriodTypeCall>);
    register_call_class(factories, "period_start", &make_annotated_call<AnnotatedPeriodStartCall>);
    register_call_class(factories, "period_end", &make_annotated_call<AnnotatedPeriodEndCall>);
}

} // namespace Vantrel::ExpressionSemantics::Evaluator
