// The call classes of the period functions: period (a text, date or datetime as a period of a
// calendar), period_calendar and period_type (the names of a period's calendar and type, known at
// typing), and period_start and period_end (the first and last day of an interval).
//
// A period call takes one of three forms: period(type, value[, format]) in the default calendar,
// period(calendar, type, value[, format]), or the older period(calendar description, value[,
// format]) whose first argument is a description such as "gregorian month" or a period_calendar()
// call. After typing, the value is the call's argument 0 and the format its argument 1; the
// calendar and type arguments are no longer wired.
#pragma once

#include "expression_semantics/annotated/node_making.hpp"

namespace Vantrel::ExpressionSemantics::Evaluator {

// The value of a node computed in a column context over no rows (its preevaluated value when it
// has one): what typing reads of arguments that must be known before any row.
Value evaluate_without_rows(AnnotationBaton &baton, const AnnotatedExpression &node);

// The text of a string argument that must be known before any row is read (a literal, or a node
// computed over no rows), as a Name. Type errors: "Tried to extract a string value from a
// non-string expression <what>", "<what> expression must be able to pre-compile", "<what>
// expression must evaluate to a string", "<what> expression must be non-empty string".
Name constant_string_argument(AnnotationBaton &baton, const AnnotatedFunctionCall &call,
                              const AnnotatedExpression &argument, const std::string &what);

class AnnotatedPeriodCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    Expressions::Expression reconstruct_expression(const Origin &origin, std::vector<Expressions::Expression> arguments,
                                                   std::optional<Expressions::Expression> filter) const override;
    void type_expression(AnnotationBaton &baton) override;
    Value evaluate_impl(InterpreterRowContext &context) const override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
    void type_functioncall(AnnotationBaton &baton) override;

    // Fills the positions of the argument roles.
    void classify_period_arguments(AnnotationBaton &baton);
    // Whether the node names a period type (a literal, or a string computed without rows).
    bool is_period_type_argument(AnnotationBaton &baton, const AnnotatedExpression &node);
    // The period calendar of the call (sets the calendar of the new forms).
    PeriodCalendarPtr resolve_period_calendar(AnnotationBaton &baton);

    const std::optional<std::size_t> &calendar_name_position() const { return _calendar_name_position; }
    const std::optional<std::size_t> &calendar_position() const { return _calendar_position; }
    const std::optional<std::size_t> &period_type_position() const { return _period_type_position; }
    const std::optional<std::size_t> &value_position() const { return _value_position; }
    const std::optional<std::int32_t> &format_position() const { return _format_position; }
    const std::optional<Name> &value_column_name() const { return _value_column_name; }

private:
    template <class Context>
    Value _evaluate(Context &context) const;

    std::optional<std::size_t> _calendar_name_position;
    std::optional<std::size_t> _calendar_position;
    std::optional<std::size_t> _period_type_position;
    std::optional<std::size_t> _value_position;
    std::optional<std::int32_t> _format_position;
    std::optional<Name> _value_column_name;
};

// period_calendar(p) and period_type(p): the name of p's calendar, or of its period type.
class AnnotatedPeriodCalendarCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    Value evaluate_impl(InterpreterRowContext &context) const override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
    void type_functioncall(AnnotationBaton &baton) override;
};
class AnnotatedPeriodTypeCall : public AnnotatedPeriodCalendarCall {
public:
    using AnnotatedPeriodCalendarCall::AnnotatedPeriodCalendarCall;
};
// The classes the node factory makes: constants, their argument no longer evaluated.
class SpecialAnnotatedPeriodCalendarCall : public AnnotatedPeriodCalendarCall {
public:
    using AnnotatedPeriodCalendarCall::AnnotatedPeriodCalendarCall;
    void type_expression(AnnotationBaton &baton) override;
};
class SpecialAnnotatedPeriodTypeCall : public AnnotatedPeriodTypeCall {
public:
    using AnnotatedPeriodTypeCall::AnnotatedPeriodTypeCall;
    void type_expression(AnnotationBaton &baton) override;
};

// period_start([calendar, ]date, interval), period_start(period, interval) and period_end: the
// first (last) day of the interval holding the date, or of the period; the interval is "day"
// when not given; a null interval logs "<name>() got a null interval string".
class AnnotatedPeriodStartEndCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;

protected:
    template <class Context>
    Value _evaluate(Context &context, bool start) const;

    std::optional<std::size_t> _calendar_arg;
    std::optional<std::size_t> _date_arg;
    std::optional<std::size_t> _period_arg;
    std::optional<std::size_t> _interval_arg;
    std::optional<int> _interval;
};
class AnnotatedPeriodStartCall : public AnnotatedPeriodStartEndCall {
public:
    using AnnotatedPeriodStartEndCall::AnnotatedPeriodStartEndCall;
    Value evaluate_impl(InterpreterRowContext &context) const override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
};
class AnnotatedPeriodEndCall : public AnnotatedPeriodStartEndCall {
public:
    using AnnotatedPeriodStartEndCall::AnnotatedPeriodStartEndCall;
    Value evaluate_impl(InterpreterRowContext &context) const override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
};

void register_period_call_classes(AnnotatedCallFactories &factories);

} // namespace Vantrel::ExpressionSemantics::Evaluator
