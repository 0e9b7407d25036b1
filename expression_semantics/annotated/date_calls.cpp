#include "expression_semantics/annotated/date_calls.hpp"

#include "expression_semantics/annotated/annotated_expression_graph.hpp"
#include "expression_semantics/annotated/batch.hpp"
#include "expression_semantics/annotated/interpreter_context.hpp"
#include "expression_semantics/annotated/period_calls.hpp"
#include "expression_semantics/annotated/type_errors.hpp"
#include "expression_semantics/runtime/calendar_functions.hpp"
#include "expression_semantics/runtime/datetime_text_functions.hpp"
#include "expression_semantics/runtime/parsing_functions.hpp"
#include "expression_semantics/utils/evaluator_utilities.hpp"
#include "table/calendar/calendar_manager.hpp"
#include "table/calendar/calendar_names.hpp"
#include "table/table_info_for_calc_compiler.hpp"
#include "types/numeric_format.hpp"

#include <limits>

namespace Vantrel::ExpressionSemantics::Evaluator {

using Expressions::Expression;
using Table::ColumnType;
using Table::TypeSignedness;
using Table::TypeWidth;
using Table::Calendar::CalendarManager;
using Table::Calendar::PeriodElement;

namespace {

constexpr std::int32_t DAYS_1899_TO_2000 = 36526;

ColumnType _integer(TypeWidth width, TypeSignedness signedness) {
    return ColumnType(TypeInterpretation::INTEGER, width, signedness);
}
ColumnType _date_type() { return ColumnType::date_column(4, TypeSignedness::SIGNED); }
ColumnType _datetime_type() { return ColumnType::datetime_column(8, TypeSignedness::SIGNED); }
ColumnType _string_type() { return ColumnType::string_column(4); }

ColumnType _with(ColumnType type, bool nullable, bool errors) {
    if (nullable) type = type.with_nulls();
    if (errors) type = type.with_unknowns();
    return type;
}

bool _nullable(const AnnotatedExpression &call, std::size_t k) {
    return call.argument(static_cast<EdgeLabel>(k))->type().is_nullable();
}

const Expressions::Literal *_literal(const AnnotatedExpression &node) { return node.expression().as_literal(); }

std::string _quote(const std::string &text) { return "\"" + text + "\""; }

CalendarManager &_calendars(const Env &env) { return *env.calendar_manager; }

bool _is_standard(const Table::Calendar::Calendar &calendar) {
    return Table::Calendar::names_equal(calendar.name().text(), "standard");
}

Value _date(std::int32_t days) { return Value::from_i32(TypeInterpretation::DATE, days); }

} // namespace

// ---- time zones ----

Value do_tzshift(const AnnotatedFunctionCall &call, const icu::TimeZone *zone, const Logger &logger,
                 const std::vector<Value> &arguments, const std::function<Value(const DateTimeValue &)> &convert) {
    VANTREL_ASSERT(arguments[0].interpretation() == TypeInterpretation::DATETIME);
    std::unique_ptr<icu::TimeZone> made;
    if (!zone) {
        const std::string &name = arguments[1].string_value();
        made = make_time_zone(name.c_str());
        if (is_unknown_time_zone(*made))
            logger.log_error(VantrelError(call.argument(1)->origin(), "Unknown timezone " + _quote(name)));
        zone = made.get();
    }
    // The run-time shift that compiled code calls: a zone that ICU does not know has no offset to
    // shift by (the name was logged), and a shift past an end of the date range has no datetime;
    // both are unknown.
    return convert(DateTimeValue::from_raw(vantrel_datetime_shift(arguments[0].datetime_value(), zone)));
}

// ---- date ----

AnnotatedDateCall::~AnnotatedDateCall() = default;

void AnnotatedDateCall::type_functioncall(AnnotationBaton &baton) {
    ColumnType type = _date_type().with_unknowns();
    for (const AnnotatedExpression *a : arguments())
        if (a->type().is_nullable()) type = type.with_nulls();
    const std::size_t n = num_sub_expressions();
    const ColumnType &first = argument(0)->type();
    if (!first.is_string() && !first.is_datetime() && !first.is_date()) {
        if (n == 3) {
            for (std::size_t k = 0; k < 3; ++k)
                if (!argument(static_cast<EdgeLabel>(k))->type().is_integer())
                    raise_type_error(baton, *this, "The integer version of date uses three integer arguments: year, month, and day");
        } else {
            raise_type_error(baton, *this, "The first argument is not a date string or a year integer");
        }
    }
    if (n == 2) {
        const AnnotatedExpression &second = *argument(1);
        if (first.is_string() && !second.type().is_string())
            raise_type_error(baton, second, "The format argument must be a string");
        if (first.is_datetime()) {
            if (!second.type().is_string()) raise_type_error(baton, second, "The timezone argument must be a string");
            if (const auto *literal = _literal(second)) {
                VANTREL_ASSERT(literal->value().type() == Expressions::ExpressionValueType::EXPR_STRING);
                _time_zone = make_time_zone(literal->value().string_value());
            }
        }
    }
    set_type(type);
    const std::set<unsigned> &columns = typing()->referenced_columns;
    if (columns.size() == 1 && baton.table_info) _source_column = baton.table_info->column(*columns.begin()).name;
}

Value AnnotatedDateCall::combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const {
    const Logger *logger = context.column->logger;
    const Value &first = values[0];
    switch (first.interpretation()) {
    case TypeInterpretation::INTEGER: {
        for (const Value &v : values)
            if (v.is_null()) return null_result();
        return _date(date_vantrel(logger, NO_ROW, NO_COLUMN, values[0].integer_value(), values[1].integer_value(),
                                  values[2].integer_value()));
    }
    case TypeInterpretation::STRING: {
        if (first.is_null()) return null_result();
        if (values.size() == 2 && values[1].is_null()) throw VantrelError(origin(), "The format argument evaluated to null");
        const char *format = values.size() == 2 && !values[1].string_value().empty() ? values[1].string_value().c_str() : nullptr;
        return _date(date_parse_vantrel(logger, NO_ROW, NO_COLUMN, first.string_value().c_str(), format,
                                        _source_column ? _source_column->text().c_str() : nullptr));
    }
    case TypeInterpretation::DATE: return first;
    case TypeInterpretation::DATETIME: {
        if (first.is_null()) return null_result();
        if (values.size() == 1) return _date(date_of_datetime(first.datetime_value()));
        if (_time_zone && is_unknown_time_zone(*_time_zone))
            logger->log_error(VantrelError(argument(1)->origin(), "Unknown timezone " + _quote(values[1].string_value())));
        return do_tzshift(*this, _time_zone.get(), *logger, values,
                          [](const DateTimeValue &d) { return _date(date_of_datetime(d.raw())); });
    }
    default: unreachable();
    }
}

// ---- datetime ----

void AnnotatedDatetimeCall::type_functioncall(AnnotationBaton &) {
    const ColumnType &first = argument(0)->type();
    if (first.is_datetime()) return type_like_argument(0);
    const bool nullable = first.is_nullable() || (num_sub_expressions() == 2 && _nullable(*this, 1));
    set_type(_with(_datetime_type(), nullable, first.is_string()));
}

Value AnnotatedDatetimeCall::combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const {
    const Logger *logger = context.column->logger;
    const Value &first = values[0];
    if (first.is_null()) return null_result();
    switch (first.interpretation()) {
    case TypeInterpretation::DATETIME: return first;
    case TypeInterpretation::STRING: {
        if (values.size() == 2 && values[1].is_special()) {
            report_error(*context.column,
                         "The format argument to `datetime()` must either not be there or be not null or unknown.");
            return unknown_result();
        }
        const char *format = values.size() == 2 ? values[1].string_value().c_str() : nullptr;
        return Value::from_i64(TypeInterpretation::DATETIME,
                               datetime_parse_vantrel(logger, NO_ROW, NO_COLUMN, first.string_value().c_str(), format));
    }
    case TypeInterpretation::DATE: {
        std::int64_t seconds = 0;
        if (values.size() == 2) {
            if (values[1].is_null()) return null_result();
            seconds = values[1].integer_value();
        }
        // Seconds beyond 32 bits reach past any date: unknown rather than a failed request.
        if (seconds < std::numeric_limits<std::int32_t>::min() || seconds > std::numeric_limits<std::int32_t>::max())
            return unknown_result();
        return Value::from_i64(TypeInterpretation::DATETIME,
                               datetime_vantrel(logger, NO_ROW, NO_COLUMN, first.date_value(), static_cast<std::int32_t>(seconds)));
    }
    default: unreachable();
    }
}

// ---- date numbers ----

void AnnotatedDateNumberCall::type_functioncall(AnnotationBaton &) {
    set_type(_integer(TypeWidth::FOUR_BYTES, TypeSignedness::SIGNED));
}

Value AnnotatedDateNumberCall::combine_impl(InterpreterCombinerContext &, const std::vector<Value> &values) const {
    return Value::integer(std::int64_t{values[0].date_value()} + DAYS_1899_TO_2000);
}

void AnnotatedDateFromDateNumberCall::type_functioncall(AnnotationBaton &) {
    set_type(_date_type().with_nulls().with_unknowns());
    set_uses_string_translator(true);
}

Value AnnotatedDateFromDateNumberCall::combine_impl(InterpreterCombinerContext &context,
                                                    const std::vector<Value> &values) const {
    const std::int64_t n = values[0].integer_value();
    if (n < 0) {
        report_error(*context.column, "Negative KX date number: " + std::to_string(n));
        return unknown_result();
    }
    if (n == 0) return null_result();
    if (n == 1) return unknown_result();
    if (n >= 50424) warn(*context.column, "Very big KX date number: " + std::to_string(n));
    if (n > 2958465) {
        report_error(*context.column, "Date number out of bounds: " + std::to_string(n));
        return unknown_result();
    }
    return _date(static_cast<std::int32_t>(n - DAYS_1899_TO_2000));
}

// ---- hour, minute, second ----

AnnotatedHourCall::~AnnotatedHourCall() = default;

void AnnotatedHourCall::type_functioncall(AnnotationBaton &baton) {
    set_type(_integer(TypeWidth::ONE_BYTE, TypeSignedness::UNSIGNED));
    if (num_sub_expressions() != 2) return;
    const AnnotatedExpression &zone = *argument(1);
    const auto *literal = _literal(zone);
    if (!literal) return;
    if (literal->value().type() != Expressions::ExpressionValueType::EXPR_STRING)
        raise_type_error(baton, *this, "The timezone argument must be a string");
    const std::string name = literal->value().string_value();
    _time_zone = make_time_zone(name.c_str());
    if (is_unknown_time_zone(*_time_zone))
        baton.env.logger.log_error(VantrelError(zone.origin(), "Unknown timezone " + _quote(name)));
}

namespace {

// The hour or minute of a time of day; null and unknown times stay null and unknown.
Value _clock_part(const AnnotatedFunctionCall &call, TimeValue time, bool hour) {
    if (time.raw() == TimeValue::null_raw) return call.null_result();
    if (time.raw() == TimeValue::unknown_raw) return call.unknown_result();
    return Value::integer(hour ? time.hour() : time.minute());
}

} // namespace

Value AnnotatedHourCall::combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const {
    static const std::int32_t HOUR = *builtin_function_id("hour");
    const bool hour = function_id() == HOUR;
    // A null datetime (the zone argument kept it from the all-null rule) has no clock.
    if (values[0].is_null()) return null_result();
    if (values.size() == 1) return _clock_part(*this, time_of_datetime(values[0].datetime_value()), hour);
    return do_tzshift(*this, _time_zone.get(), *context.column->logger, values, [&](const DateTimeValue &d) {
        return _clock_part(*this, time_of_datetime(d.raw()), hour);
    });
}

void AnnotatedSecondCall::type_functioncall(AnnotationBaton &) {
    set_type(_integer(TypeWidth::ONE_BYTE, TypeSignedness::UNSIGNED));
}

Value AnnotatedSecondCall::combine_impl(InterpreterCombinerContext &, const std::vector<Value> &values) const {
    const TimeValue time = time_of_datetime(values[0].datetime_value());
    if (time.raw() == TimeValue::null_raw) return null_result();
    if (time.raw() == TimeValue::unknown_raw) return unknown_result();
    return Value::integer(time.second());
}

// ---- elapsed time ----

void AnnotatedElapsedTimeCall::type_functioncall(AnnotationBaton &baton) {
    const std::size_t n = num_sub_expressions();
    bool nullable = _nullable(*this, 0);
    if (n == 2) nullable = nullable || _nullable(*this, 1);
    if (n == 4) nullable = nullable || _nullable(*this, 1) || _nullable(*this, 2) || _nullable(*this, 3);
    set_type(_with(_string_type(), nullable, true));
    mutable_typing().makes_new_strings = true;
    auto is_date_like = [&](std::size_t k) {
        const ColumnType &t = argument(static_cast<EdgeLabel>(k))->type();
        return t.is_string() || t.is_date() || t.is_datetime();
    };
    if (!is_date_like(0)) raise_type_error(baton, *this, "The first argument must either be a string or a date.");
    if (n == 4 && !is_date_like(2)) raise_type_error(baton, *this, "The third argument must either be a string or a date.");
}

Value AnnotatedElapsedTimeCall::combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const {
    StringAllocations record;
    if (values[0].interpretation() == TypeInterpretation::DATETIME) {
        if (values[0].is_null() || values[1].is_null()) return null_result();
        return Value::from_text_pointer(datetime_elapsed_text(&record, values[0].datetime_value(), values[1].datetime_value()));
    }
    auto date_text = [](const Value &v) -> std::string {
        if (v.is_null()) return "";
        if (v.interpretation() == TypeInterpretation::DATE) return DateValue::from_raw(v.date_value()).to_string();
        return v.string_value();
    };
    const std::string d1 = date_text(values[0]), d2 = date_text(values[2]);
    return Value::from_text_pointer(elapsed_time(&context.column->env, NO_ROW, NO_COLUMN, &record, d1.c_str(),
                                                 values[1].string_value().c_str(), d2.c_str(),
                                                 values[3].string_value().c_str()));
}

void AnnotatedElapsedTimeInSecondsCall::type_functioncall(AnnotationBaton &) {
    set_type(_with(_integer(TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED), _nullable(*this, 0) || _nullable(*this, 1), false));
}

Value AnnotatedElapsedTimeInSecondsCall::combine_impl(InterpreterCombinerContext &, const std::vector<Value> &values) const {
    if (values[0].is_null() || values[1].is_null()) return null_result();
    return Value::from_i64(TypeInterpretation::INTEGER,
                           DateTimeValue::seconds_between(DateTimeValue::from_raw(values[0].datetime_value()),
                                                          DateTimeValue::from_raw(values[1].datetime_value())));
}

// ---- interval_count ----

namespace {

void _require_string_literal(const AnnotatedExpression &node, const char *message) {
    if (!string_literal_text(node.expression())) throw VantrelError(node.origin(), message);
}

// The element an interval name counts: "half", "tertile", "quarter", "month" and "week" are those
// of the year (as extract reads them); other names as the calendars name their elements.
PeriodElement _interval_element(const std::string &name) {
    for (const char *short_name : {"half", "tertile", "quarter", "month", "week"})
        if (Name(name) == Name(short_name)) return Table::Calendar::string_to_period_element("year-" + name);
    return Table::Calendar::string_to_period_element(name);
}

} // namespace

void AnnotatedIntervalCountCall::type_functioncall(AnnotationBaton &baton) {
    set_type(_integer(TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED));
    const std::size_t n = num_sub_expressions();
    if (n == 3) {
        const ColumnType &a = argument(0)->type(), &b = argument(1)->type();
        if (a.is_period() && b.is_period() && a.period_calendar() != b.period_calendar())
            throw VantrelError(origin(), "The period values must have the same calendar");
        _require_string_literal(*argument(2), "The interval name must be a literal string");
    } else if (n == 4) {
        _require_string_literal(*argument(0), "The calendar name must be a literal string");
        _require_string_literal(*argument(3), "The interval name must be a literal string");
        Table::Calendar::Calendar &calendar =
            _calendars(baton.env).lookup(Name(string_literal_text(argument(0)->expression())));
        const PeriodElement element = _interval_element(string_literal_text(argument(3)->expression()));
        set_period_calendar_to_use(calendar.period_calendar(element));
    } else {
        VANTREL_ASSERT(false);
    }
}

Value AnnotatedIntervalCountCall::combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const {
    if (values.size() == 3) {
        const PeriodElement element = _interval_element(values[2].string_value());
        const Value &from = values[0], &to = values[1];
        if (from.calendar() != to.calendar()) throw VantrelError(origin(), "Start and end periods must have the same calendar");
        if (from.is_null() || to.is_null()) return null_result();
        VANTREL_ASSERT(from.interpretation() == TypeInterpretation::PERIOD && to.interpretation() == TypeInterpretation::PERIOD);
        const Table::Calendar::PeriodCalendar &periods = *from.calendar();
        // Intervals are counted by period index: the periods of the interval's element that hold
        // the first days of the two periods (the periods themselves when they are of that element).
        if (periods.element() == element) return Value::integer(std::int64_t{to.period_index()} - from.period_index());
        const PeriodCalendarPtr counted =
            _calendars(context.column->env).lookup(Name(periods.calendar_name())).period_calendar(element);
        const std::int64_t a = counted->period(periods.first(PeriodIndexValue::from_raw(from.period_index()))).raw();
        const std::int64_t b = counted->period(periods.first(PeriodIndexValue::from_raw(to.period_index()))).raw();
        return Value::integer(b - a);
    }
    VANTREL_ASSERT(values.size() == 4);
    if (values[1].is_null() || values[2].is_null()) return null_result();
    const PeriodCalendarPtr &periods = period_calendar_to_use();
    const std::int64_t a = periods->period(DateValue::from_raw(values[1].date_value())).raw();
    const std::int64_t b = periods->period(DateValue::from_raw(values[2].date_value())).raw();
    return Value::integer(b - a);
}

// ---- extract ----

Name AnnotatedExtractCall::_constant_name(AnnotationBaton &baton, std::size_t position, const std::string &word) {
    const AnnotatedExpression &node = *argument(static_cast<EdgeLabel>(position));
    const Logger &logger = baton.env.logger;
    auto problem = [&](const std::string &message) {
        logger.log_error(VantrelError(origin(), message));
        _argument_problem = true;
    };
    std::string text;
    if (const auto *literal = _literal(node)) {
        if (literal->value().type() == Expressions::ExpressionValueType::EXPR_STRING) text = literal->value().string_value();
        else problem("Tried to extract a string value from a non-string expression " + word);
    } else if (node.has_preevaluated_value() || (node.is_typed() && node.typing()->preevaluable)) {
        const Value v = evaluate_without_rows(baton, node);
        if (v.interpretation() != TypeInterpretation::STRING) problem(word + " expression must evaluate to a string");
        else if (!v.is_special()) text = v.string_value();
    } else {
        problem(word + " expression must be able to pre-compile");
    }
    if (text.empty()) problem(word + " expression must be non-empty string");
    return Name(text);
}

void AnnotatedExtractCall::type_functioncall(AnnotationBaton &baton) {
    const ColumnType &first = argument(0)->type();
    auto require_string = [&](std::size_t k, const char *message) {
        if (!argument(static_cast<EdgeLabel>(k))->type().is_string()) raise_type_error(baton, *this, message);
    };
    if (first.is_string()) {
        _calendar_argument = 0;
        if (!argument(1)->type().is_date()) raise_type_error(baton, *this, "second argument when calendar is specified must be a date");
        _date_argument = 1;
        require_string(2, "third argument must be a string");
        _interval_argument = 2;
    } else if (first.is_date() || first.is_datetime()) {
        _date_argument = 0;
        require_string(1, "second argument must be a string");
        _interval_argument = 1;
    } else if (first.is_period()) {
        _period_argument = 0;
        require_string(1, "second argument must be a string");
        _interval_argument = 1;
    } else {
        raise_type_error(baton, *this, "first argument must be a string, date, or period");
    }
    const AnnotatedExpression &target = *argument(static_cast<EdgeLabel>(_date_argument ? *_date_argument : *_period_argument));
    if (_calendar_argument && _constant_name(baton, *_calendar_argument, "calendar").text().empty())
        raise_type_error(baton, *this, "Calendar argument must not be null");
    const AnnotatedExpression &interval_node = *argument(static_cast<EdgeLabel>(*_interval_argument));
    if (!interval_node.type().is_string()) raise_type_error(baton, *this, "Interval argument must be a string.");
    Name interval = _constant_name(baton, *_interval_argument, "interval");
    for (const char *short_name : {"half", "tertile", "quarter", "month", "week"})
        if (interval == Name(short_name)) interval = Name("year-" + interval.text());
    const bool by_day = interval == Name("day") || interval == Name("year_day");
    CalendarManager &calendars = _calendars(baton.env);
    if (_date_argument) {
        Table::Calendar::Calendar *calendar = &calendars.default_calendar();
        if (_calendar_argument) calendar = &calendars.lookup(_constant_name(baton, *_calendar_argument, "calendar"));
        if ((interval == Name("week") || interval == Name("year-week")) && !_calendar_argument && _is_standard(*calendar))
            calendar = &calendars.lookup(Name("iso 8601"));
        set_calendar(calendar);
        if (!_argument_problem && !by_day) {
            const PeriodElement element = Table::Calendar::string_to_period_element(interval.text());
            if (!calendar->has_period_calendar(element))
                raise_type_error(baton, *this, "Calendar " + _quote(calendar->name().text()) + " doesn't have interval " +
                                                   _quote(interval.text()));
        }
    } else {
        const PeriodCalendarPtr &periods = target.type().period_calendar();
        if (!_argument_problem && !by_day) {
            const PeriodElement element = Table::Calendar::string_to_period_element(interval.text());
            if (!periods->has_element(element))
                raise_type_error(baton, *this, "Period Calendar " + _quote(periods->describe()) + " doesn't have interval " +
                                                   _quote(interval.text()));
        }
    }
    // The standard calendar's fast path: a literal interval, compared exactly.
    bool standard = false;
    if (_period_argument) standard = Table::Calendar::names_equal(target.type().period_calendar()->calendar_name(), "standard");
    else if (!_calendar_argument) standard = _is_standard(calendars.default_calendar());
    else standard = Table::Calendar::names_equal(_constant_name(baton, *_calendar_argument, "calendar").text(), "standard");
    if (standard) {
        if (const char *text = string_literal_text(interval_node.expression())) {
            const int code = interval_code(text);
            if (_date_argument && code != 0) _fast_interval = static_cast<std::uint32_t>(code);
            if (_period_argument && code >= 1 && code <= 6 &&
                target.type().period_calendar()->has_element(static_cast<PeriodElement>(code - 1)))
                _fast_interval = static_cast<std::uint32_t>(code - 1);
        }
    }
    ColumnType type = _integer(TypeWidth::TWO_BYTES, TypeSignedness::SIGNED);
    const ColumnType &t = target.type();
    if (t.is_nullable()) type = type.with_nulls();
    if (_calendar_argument || t.is_unknowable() || t.width() > 4) type = type.with_unknowns();
    if (!_fast_interval) {
        type = type.with_unknowns();
        if (interval_node.type().is_nullable()) type = type.with_nulls();
    }
    set_type(type);
}

namespace {

Value _extracted(const AnnotatedFunctionCall &call, std::int16_t v) {
    if (v == EXTRACT_NULL) return call.null_result();
    if (v == EXTRACT_UNKNOWN) return call.unknown_result();
    return Value::integer(v);
}

std::int64_t _extracted_i64(std::int16_t v) {
    if (v == EXTRACT_NULL) return Encoding::I64_NULL;
    if (v == EXTRACT_UNKNOWN) return Encoding::I64_ERROR;
    return v;
}

} // namespace

template <class Context>
Value AnnotatedExtractCall::_evaluate(Context &context) const {
    InterpreterColumnContext &column = [&]() -> InterpreterColumnContext & {
        if constexpr (std::is_same_v<Context, InterpreterRowContext>) return *context.column;
        else return context;
    }();
    const Value target = argument(static_cast<EdgeLabel>(_date_argument ? *_date_argument : *_period_argument))->evaluate(context);
    if (target.is_null()) return null_result();
    if (target.is_unknown()) return unknown_result();
    std::int32_t day = 0;
    if (target.interpretation() == TypeInterpretation::DATE) day = target.date_value();
    else if (target.interpretation() == TypeInterpretation::DATETIME) day = date_of_datetime(target.datetime_value());
    if (_fast_interval) {
        if (target.interpretation() == TypeInterpretation::PERIOD)
            return _extracted(*this, period_extract_vantrel_fast(address_of(*target.calendar()), target.period_index(),
                                                                 static_cast<std::uint8_t>(*_fast_interval)));
        return _extracted(*this, date_extract_vantrel_fast(day, static_cast<std::uint8_t>(*_fast_interval)));
    }
    const Value unit = argument(static_cast<EdgeLabel>(*_interval_argument))->evaluate(context);
    if (unit.is_null()) {
        report_error(column, "extract() got a null argument");
        return unknown_result();
    }
    if (unit.is_unknown()) return unknown_result();
    const Logger *logger = column.logger;
    const char *text = unit.string_value().c_str();
    // A unit that names no element of the calendar raises in the run-time extraction: logged,
    // the unknown value of this row.
    return _extracted(*this, reporting_failures(column, [&]() -> std::int16_t {
        if (target.interpretation() == TypeInterpretation::PERIOD)
            return period_extract_vantrel(logger, NO_ROW, NO_COLUMN, address_of(*target.calendar()), target.period_index(), text);
        if (calendar_to_use())
            return date_extract_vantrel_calendar(logger, NO_ROW, NO_COLUMN, day, text, address_of(*calendar_to_use()));
        return date_extract_vantrel(logger, NO_ROW, NO_COLUMN, day, text);
    }, EXTRACT_UNKNOWN));
}

Value AnnotatedExtractCall::evaluate_impl(InterpreterRowContext &context) const { return _evaluate(context); }
Value AnnotatedExtractCall::evaluate_impl(InterpreterColumnContext &context) const { return _evaluate(context); }

void AnnotatedExtractCall::evaluate_batch(BatchContext &context, const Selection &selection, BatchVector &out) const {
    // The fast path over a batch: the target's typed array, one table read per row (the interval
    // is never read when it has a code).
    const bool kernel = is_typed() && !has_preevaluated_value() && mode() == EvaluationMode::ROW && _fast_interval;
    if (!kernel) return AnnotatedFunctionCall::evaluate_batch(context, selection, out);
    const AnnotatedExpression &target = *argument(static_cast<EdgeLabel>(_date_argument ? *_date_argument : *_period_argument));
    BatchContext::Scratch values(context, target.interpretation());
    target.evaluate_batch(context, selection, *values);
    const auto code = static_cast<std::uint8_t>(*_fast_interval);
    switch (target.interpretation()) {
    case TypeInterpretation::DATE:
        return unary_loop<std::int32_t, std::int64_t>(selection, *values, out, [code](std::int32_t d) -> std::int64_t {
            if (d == Encoding::I32_NULL) return Encoding::I64_NULL;
            if (d == Encoding::I32_ERROR) return Encoding::I64_ERROR;
            return _extracted_i64(date_extract_vantrel_fast(d, code));
        });
    case TypeInterpretation::DATETIME:
        return unary_loop<std::int64_t, std::int64_t>(selection, *values, out, [code](std::int64_t t) -> std::int64_t {
            if (t == Encoding::I64_NULL) return Encoding::I64_NULL;
            if (t == Encoding::I64_ERROR) return Encoding::I64_ERROR;
            return _extracted_i64(date_extract_vantrel_fast(date_of_datetime(t), code));
        });
    case TypeInterpretation::PERIOD: {
        const std::uint64_t periods = address_of(*target.type().period_calendar());
        return unary_loop<std::int32_t, std::int64_t>(selection, *values, out, [&](std::int32_t p) -> std::int64_t {
            if (p == Encoding::I32_NULL) return Encoding::I64_NULL;
            if (p == Encoding::I32_ERROR) return Encoding::I64_ERROR;
            return _extracted_i64(period_extract_vantrel_fast(periods, p, code));
        });
    }
    default: unreachable();
    }
}

// ---- offset ----

void AnnotatedOffsetCall::type_functioncall(AnnotationBaton &baton) {
    const ColumnType &first = argument(0)->type();
    ColumnType type;
    std::size_t subject = 0;
    auto of = [&](const ColumnType &t) {
        if (t.is_date()) return _date_type();
        if (t.is_datetime()) return _datetime_type();
        return ColumnType(ColumnType::period_column(4, TypeSignedness::SIGNED).code(), t.period_calendar());
    };
    if (first.is_date() || first.is_datetime() || first.is_period()) {
        type = of(first);
    } else {
        const char *name = string_literal_text(argument(0)->expression());
        if (!name) raise_type_error(baton, *this, "Illegal first argument");
        set_calendar(&_calendars(baton.env).lookup(Name(name)));
        subject = 1;
        type = of(argument(1)->type());
    }
    const AnnotatedExpression &interval = *argument(static_cast<EdgeLabel>(subject + 1));
    if (const auto *literal = _literal(interval)) {
        if (literal->value().type() != Expressions::ExpressionValueType::EXPR_STRING)
            raise_type_error(baton, *this, "The interval argument must be a string.");
        const std::string text = literal->value().string_value();
        if ((text == "hour" || text == "minute" || text == "second") && !type.is_datetime())
            raise_type_error(baton, *this, "The " + text + " interval only works for datetime arguments.");
    }
    set_type(_with(type, _nullable(*this, subject), true));
}

Value AnnotatedOffsetCall::combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const {
    const std::size_t first = values[0].interpretation() == TypeInterpretation::STRING ? 1 : 0;
    const Value &d = values[first], &s = values[first + 1], &n = values[first + 2];
    if (d.is_null()) return null_result();
    const Logger *logger = context.column->logger;
    const std::string interval = s.string_value();
    // The run-time offsets let range errors escape (a shift past an end of the date range): here
    // they are logged and give the unknown number, as any failure met while evaluating.
    auto guarded = [&](auto shift) -> std::int32_t { return reporting_failures(*context.column, shift, Encoding::I32_ERROR); };
    auto shift_date = [&](std::int32_t date) -> std::int32_t {
        if (s.is_null() || n.is_null()) return Encoding::I32_ERROR;
        const std::int64_t count = n.integer_value();
        if (count < -219145 || count > 2921939) return Encoding::I32_ERROR;
        return guarded([&] {
            if (calendar_to_use())
                return date_offset_vantrel_calendar(logger, NO_ROW, NO_COLUMN, date, interval.c_str(),
                                                    static_cast<std::int32_t>(count), address_of(*calendar_to_use()));
            return date_offset_vantrel(logger, NO_ROW, NO_COLUMN, date, interval.c_str(), static_cast<std::int32_t>(count));
        });
    };
    switch (interpretation()) {
    case TypeInterpretation::DATE: return _date(shift_date(d.date_value()));
    case TypeInterpretation::PERIOD: {
        if (s.is_null() || n.is_null() || n.integer_value() < -2147483646 || n.integer_value() > 2147483647)
            return Value::unknown_of(TypeInterpretation::PERIOD, d.calendar());
        return Value::from_i32(TypeInterpretation::PERIOD, guarded([&] {
                                   return period_offset_vantrel(logger, NO_ROW, NO_COLUMN, address_of(*d.calendar()),
                                                                d.period_index(), interval.c_str(),
                                                                static_cast<std::int32_t>(n.integer_value()));
                               }),
                               d.calendar());
    }
    case TypeInterpretation::DATETIME: {
        if (s.is_null() || n.is_null()) return unknown_result();
        const std::int64_t raw = d.datetime_value();
        const TimeValue time = time_of_datetime(raw);
        const std::int32_t date = date_of_datetime(raw);
        const int unit = interval == "hour" ? 3600 : interval == "minute" ? 60 : interval == "second" ? 1 : 0;
        if (unit == 0) {
            const std::int32_t shifted = shift_date(date);
            if (shifted == Encoding::I32_ERROR || time.raw() == TimeValue::unknown_raw) return unknown_result();
            if (shifted == Encoding::I32_NULL || time.raw() == TimeValue::null_raw) return null_result();
            return Value::datetime(DateTimeValue::combine(DateValue::from_raw(shifted), time).raw());
        }
        if (time.raw() == TimeValue::unknown_raw || date == Encoding::I32_ERROR) return unknown_result();
        if (time.raw() == TimeValue::null_raw || date == Encoding::I32_NULL) return null_result();
        const std::int64_t seconds = n.integer_value() * unit;
        std::int64_t ms = seconds * 1000 + time.ms_since_midnight();
        std::int64_t day = date;
        constexpr std::int64_t DAY_MS = 86400000;
        if (ms < 0) {
            const std::int64_t days = (-ms + DAY_MS - 1) / DAY_MS;
            day -= days;
            ms += days * DAY_MS;
        }
        day += ms / DAY_MS;
        ms %= DAY_MS;
        if (day < DateValue::min_days || day > DateValue::max_days) return unknown_result();
        return Value::datetime(DateTimeValue::combine(DateValue::from_raw(static_cast<std::int32_t>(day)),
                                                      TimeValue::from_ms_since_midnight(static_cast<std::uint32_t>(ms)))
                                   .raw());
    }
    default: unreachable();
    }
}

// ---- weekday ----

void AnnotatedWeekdayCall::type_functioncall(AnnotationBaton &baton) {
    set_type(_integer(TypeWidth::ONE_BYTE, TypeSignedness::UNSIGNED).with_unknowns());
    CalendarManager &calendars = _calendars(baton.env);
    const char *text = num_sub_expressions() == 2 ? string_literal_text(argument(0)->expression()) : nullptr;
    if (text && *text) set_calendar(&calendars.lookup(Name(Name(text) == Name("ISO") ? "iso 8601" : text)));
    else set_calendar(&calendars.default_calendar());
}

Value AnnotatedWeekdayCall::combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const {
    const Value &date = values.size() == 1 ? values[0] : values[1];
    if (date.is_null()) return null_result();
    const std::string where = origin().to_string();
    const std::uint8_t day = weekday_vantrel(&context.column->env, where.c_str(), NO_ROW, NO_COLUMN, date.date_value(),
                                             address_of(*calendar_to_use()));
    if (day == 254) return unknown_result();
    if (day == 255) return null_result();
    return Value::integer(day);
}

// ---- formatting ----

namespace {

void _set_string_type(AnnotatedFunctionCall &call, ColumnType type) {
    call.set_type(std::move(type));
    call.mutable_typing().makes_new_strings = true;
}

template <class F>
Value _formatted(F &&f) {
    StringAllocations record;
    return Value::from_text_pointer(f(&record));
}

} // namespace

void AnnotatedFormatDateCall::type_functioncall(AnnotationBaton &baton) {
    _set_string_type(*this, _with(_string_type(), _nullable(*this, 0), true));
    // A calendar argument must be known at typing: a literal, or a string computed without rows
    // (a calendar read per row would leave the calendar form without a format).
    const AnnotatedExpression &first = *argument(0);
    if (first.type().is_string()) {
        const auto *literal = _literal(first);
        const Name name = literal && literal->value().type() == Expressions::ExpressionValueType::EXPR_STRING
                              ? Name(literal->value().string_value())
                              : constant_string_argument(baton, *this, first, "calendar");
        set_calendar(&_calendars(baton.env).lookup(name));
    }
}

Value AnnotatedFormatDateCall::combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const {
    auto calendar_format = [&] {
        VANTREL_ASSERT(calendar_to_use());
        return Value::string(calendar_to_use()->date_format());
    };
    std::optional<Value> format;
    const Value *date = &values[0];
    switch (values.size()) {
    case 1: break;
    case 2:
        if (values[1].interpretation() != TypeInterpretation::STRING) {
            VANTREL_ASSERT(values[0].interpretation() == TypeInterpretation::STRING);
            format = calendar_format();
            date = &values[1];
        } else {
            format = values[1];
        }
        break;
    case 3:
        format = values[2].is_null() ? calendar_format() : values[2];
        date = &values[1];
        break;
    default: VANTREL_ASSERT(false);
    }
    if (date->is_null()) return Value::null_of(TypeInterpretation::STRING);
    if (format && format->is_null()) {
        report_error(*context.column, "format_date() got a null format string");
        return unknown_result();
    }
    return _formatted([&](StringAllocations *r) {
        return format_date_vantrel(&context.column->env, NO_ROW, NO_COLUMN, r, date->date_value(),
                                   format ? format->string_value().c_str() : nullptr);
    });
}

Value AnnotatedFormatDatetimeCall::combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const {
    const Value *datetime = &values[0];
    const Value *format = nullptr;
    if (values[0].interpretation() == TypeInterpretation::STRING) {
        datetime = &values[1];
        if (values.size() == 3) format = &values[2];
    } else if (values.size() == 2) {
        format = &values[1];
    }
    if (datetime->is_null()) return Value::null_of(TypeInterpretation::STRING);
    if (format && format->is_null()) {
        report_error(*context.column, "format_datetime() got a null format string");
        return unknown_result();
    }
    return _formatted([&](StringAllocations *r) {
        return format_datetime_vantrel(&context.column->env, NO_ROW, NO_COLUMN, r, datetime->datetime_value(),
                                       format ? format->string_value().c_str() : nullptr);
    });
}

void AnnotatedFormatNumberCall::type_functioncall(AnnotationBaton &) {
    _set_string_type(*this, _with(_string_type(), _nullable(*this, 0), num_sub_expressions() == 2 && _nullable(*this, 1)));
}

Value AnnotatedFormatNumberCall::combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const {
    const Value &number = values[0];
    if (number.is_null()) return Value::null_of(TypeInterpretation::STRING);
    std::string format;
    if (values.size() == 2) {
        if (values[1].is_null()) {
            report_error(*context.column, function_name() + "() got a null format string");
            return unknown_result();
        }
        format = values[1].string_value();
    }
    const NumericFormat formatter(context.column->env.locale(), format);
    switch (number.interpretation()) {
    case TypeInterpretation::INTEGER: return Value::string(formatter.format(IntegerValue::from_raw(number.integer_value())));
    case TypeInterpretation::FIXED100: return Value::string(formatter.format(Fixed100Value::from_raw(number.as_fixed100())));
    case TypeInterpretation::DOUBLE: return Value::string(formatter.format(DoubleValue::from_raw(number.as_double())));
    default: unreachable();
    }
}

Value AnnotatedFormatPeriodCall::combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const {
    const Value &period = values[0];
    if (period.is_null()) return Value::null_of(TypeInterpretation::STRING);
    const char *format = nullptr;
    if (values.size() == 2) {
        if (values[1].is_null()) {
            report_error(*context.column, function_name() + "() got a null format string");
            return unknown_result();
        }
        format = values[1].string_value().c_str();
    }
    return _formatted([&](StringAllocations *r) {
        return format_period_vantrel(&context.column->env, NO_ROW, NO_COLUMN, r, address_of(*period.calendar()),
                                     period.period_index(), format);
    });
}

void AnnotatedFormatTimeCall::type_functioncall(AnnotationBaton &) {
    _set_string_type(*this, _with(_string_type(), _nullable(*this, 0), false));
}

Value AnnotatedFormatTimeCall::combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const {
    if (values[0].is_null()) return Value::null_of(TypeInterpretation::STRING);
    return _formatted([&](StringAllocations *r) {
        return format_time_vantrel(&context.column->env, NO_ROW, NO_COLUMN, r, values[0].string_value().c_str(),
                                   values[1].string_value().c_str());
    });
}

void register_date_call_classes(AnnotatedCallFactories &factories) {
    register_call_class(factories, "date", &make_annotated_call<AnnotatedDateCall>);
    register_call_class(factories, "datetime", &make_annotated_call<AnnotatedDatetimeCall>);
    register_call_class(factories, "date_number", &make_annotated_call<AnnotatedDateNumberCall>);
    register_call_class(factories, "date_from_date_number", &make_annotated_call<AnnotatedDateFromDateNumberCall>);
    register_call_class(factories, "hour", &make_annotated_call<AnnotatedHourCall>);
    register_call_class(factories, "minute", &make_annotated_call<AnnotatedMinuteCall>);
    register_call_class(factories, "second", &make_annotated_call<AnnotatedSecondCall>);
    register_call_class(factories, "elapsed_time", &make_annotated_call<AnnotatedElapsedTimeCall>);
    register_call_class(factories, "elapsed_time_in_seconds", &make_annotated_call<AnnotatedElapsedTimeInSecondsCall>);
    register_call_class(factories, "interval_count", &make_annotated_call<AnnotatedIntervalCountCall>);
    register_call_class(factories, "extract", &make_annotated_call<AnnotatedExtractCall>);
    register_call_class(factories, "offset", &make_annotated_call<AnnotatedOffsetCall>);
    register_call_class(factories, "weekday", &make_annotated_call<AnnotatedWeekdayCall>);
    register_call_class(factories, "format_date", &make_annotated_call<AnnotatedFormatDateCall>);
    register_call_class(factories, "format_datetime", &make_annotated_call<AnnotatedFormatDatetimeCall>);
    register_call_class(factories, "format_number", &make_annotated_call<AnnotatedFormatNumberCall>);
    register_call_class(factories, "format_period", &make_annotated_call<AnnotatedFormatPeriodCall>);
    register_call_class(factories, "format_time", &make_annotated_call<AnnotatedFormatTimeCall>);
}

} // namespace Vantrel::ExpressionSemantics::Evaluator
