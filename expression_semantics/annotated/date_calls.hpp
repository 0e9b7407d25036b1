// The call classes of the date and time functions: construction (date, datetime, date_number,
// date_from_date_number), time zones (do_tzshift), clock parts (hour, minute, second), distances
// (elapsed_time, elapsed_time_in_seconds, interval_count), extract, offset, weekday and the
// formatting calls (format_date, format_datetime, format_number, format_period, format_time).
//
// Dates are day numbers from 2000-01-01; a datetime holds the day number in its upper 32 bits and
// the milliseconds of the day in its lower 32 bits. Parsing, construction, extraction and shifting
// are the run-time functions that compiled expressions call too.
#pragma once

#include "expression_semantics/annotated/node_making.hpp"
#include "expression_semantics/runtime/time_zone_functions.hpp"
#include "common/logger.hpp"
#include "types/datetime_value.hpp"
#include "types/time_value.hpp"

#include <unicode/timezone.h>

#include <functional>
#include <memory>

namespace Vantrel::ExpressionSemantics::Evaluator {

// make_time_zone, is_unknown_time_zone, date_of_datetime and time_of_datetime are the run-time
// functions' (time_zone_functions.hpp).

// The datetime arguments[0] (read as UTC) shifted into the zone `zone`, or, without one, the zone
// named by arguments[1] ("Unknown timezone "<name>"" logged at argument 1 for a name ICU does not
// know); the result is `convert` of the shifted datetime. Whole seconds: milliseconds are dropped.
// ICU's unknown zone, and a shift past an end of the date range, give `convert` of the unknown
// datetime.
Value do_tzshift(const AnnotatedFunctionCall &call, const icu::TimeZone *zone, const Logger &logger,
                 const std::vector<Value> &arguments, const std::function<Value(const DateTimeValue &)> &convert);

// date(text[, format]), date(datetime[, zone]), date(date), date(year, month, day).
class AnnotatedDateCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    ~AnnotatedDateCall() override;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;

    const std::optional<Name> &source_column() const { return _source_column; }

private:
    std::optional<Name> _source_column;
    std::unique_ptr<icu::TimeZone> _time_zone;
};

// datetime(text[, format]), datetime(datetime), datetime(date[, seconds]).
class AnnotatedDatetimeCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// date_number(d): days since 1899-12-30.
class AnnotatedDateNumberCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// date_from_date_number(n): the date n days after 1899-12-30; 0 null, 1 unknown, negative numbers
// and numbers past 9999-12-31 unknown (logged).
class AnnotatedDateFromDateNumberCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// hour(dt[, zone]) and minute(dt[, zone]); a null datetime gives null whatever the zone.
class AnnotatedHourCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    ~AnnotatedHourCall() override;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;

private:
    std::unique_ptr<icu::TimeZone> _time_zone;
};

class AnnotatedMinuteCall : public AnnotatedHourCall {
public:
    using AnnotatedHourCall::AnnotatedHourCall;
};

class AnnotatedSecondCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// elapsed_time(dt1, dt2) or elapsed_time(date1, time1, date2, time2): "[-]HH:MM:SS".
class AnnotatedElapsedTimeCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

class AnnotatedElapsedTimeInSecondsCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// interval_count(from period, to period, interval) or interval_count(calendar, from date, to date,
// interval): the number of intervals between the two, counted by period index.
class AnnotatedIntervalCountCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// extract([calendar, ]date, interval) or extract(period, interval): an element of the date or
// period as a signed 2-byte integer. Everything is decided at typing; a literal interval of the
// standard calendar gets a code that the batch kernel extracts with one table read per row.
class AnnotatedExtractCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    // The call evaluates its own arguments: the date or period first (null and unknown pass on),
    // the interval only when it has no code (a null interval logs "extract() got a null argument").
    Value evaluate_impl(InterpreterRowContext &context) const override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
    void evaluate_batch(BatchContext &context, const Selection &selection, BatchVector &out) const override;

    const std::optional<std::size_t> &calendar_argument() const { return _calendar_argument; }
    const std::optional<std::size_t> &date_argument() const { return _date_argument; }
    const std::optional<std::size_t> &period_argument() const { return _period_argument; }
    const std::optional<std::size_t> &interval_argument() const { return _interval_argument; }
    const std::optional<std::uint32_t> &fast_interval() const { return _fast_interval; }
    bool argument_problem() const { return _argument_problem; }

private:
    Name _constant_name(AnnotationBaton &baton, std::size_t position, const std::string &word);
    template <class Context>
    Value _evaluate(Context &context) const;

    std::optional<std::size_t> _calendar_argument;
    std::optional<std::size_t> _date_argument;
    std::optional<std::size_t> _period_argument;
    std::optional<std::size_t> _interval_argument;
    std::optional<std::uint32_t> _fast_interval;
    bool _argument_problem = false;
};

// offset([calendar, ]date | datetime | period, interval, count).
class AnnotatedOffsetCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// weekday([calendar | "iso", ]date): 1 for the first day of the calendar's week .. 7.
class AnnotatedWeekdayCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// The formatting calls: a null value gives null; a null format where one is given logs
// "<name>() got a null format string" and gives unknown (format_time reads it as empty).
class AnnotatedFormatDateCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};
class AnnotatedFormatDatetimeCall : public AnnotatedFormatDateCall {
public:
    using AnnotatedFormatDateCall::AnnotatedFormatDateCall;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};
class AnnotatedFormatNumberCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};
class AnnotatedFormatPeriodCall : public AnnotatedFormatNumberCall {
public:
    using AnnotatedFormatNumberCall::AnnotatedFormatNumberCall;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};
class AnnotatedFormatTimeCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

void register_date_call_classes(AnnotatedCallFactories &factories);

} // namespace Vantrel::ExpressionSemantics::Evaluator
