#include "expression_semantics/simplifier/calendar_rewrites.hpp"

#include "common/vantrel_error.hpp"
#include "expression_semantics/env.hpp"
#include "expression_semantics/simplifier/constant_evaluator.hpp"
#include "expression_semantics/utils/evaluator_utilities.hpp"
#include "expression_semantics/utils/type_error.hpp"
#include "table/calendar/calendar_names.hpp"
#include "table/raw_table.hpp"

namespace Vantrel::ExpressionSemantics {

using Expressions::Expression;
using Expressions::ExprGen;
using Expressions::FunctionCall;

namespace {

bool _is_call_of(const Expression &expression, const char *name) {
    const FunctionCall *call = expression.as_function_call();
    return call && call->name() == name;
}

} // namespace

Expression rewrite_period(const Expression &call) {
    const FunctionCall *fc = call.as_function_call();
    if (fc->argument_count() != 3 || !_is_call_of(fc->arguments()[0], "period_calendar")) return call;
    const Expression &second = fc->arguments()[1];
    if (_is_call_of(second, "period_type")) return call;
    if (const char *text = string_literal_text(second); text && Table::Calendar::is_valid_period_type(text)) return call;
    const Expression p = fc->arguments()[0].as_function_call()->argument(0);
    const ExprGen gen(call.origin());
    return gen.make_function_call("period", {fc->arguments()[0], gen.make_function_call("period_type", {p}), second,
                                             fc->arguments()[2]});
}

Expression rewrite_weekday(Env &env, const Expression &call, const LetBindings &bindings) {
    const FunctionCall *fc = call.as_function_call();
    if (fc->argument_count() != 2) return call;
    const Expression &a = fc->arguments()[0];
    const Expression &b = fc->arguments()[1];
    if (string_literal_text(a)) return call;
    const ExprGen gen(call.origin());
    if (string_literal_text(b)) return gen.make_function_call("weekday", {b, a});
    if (a.as_function_call() && !letref_name(a)) {
        static const Table::RawTable empty_table;
        std::optional<ConstantValue> value;
        try {
            value = evaluate_constant(env, nullptr, &empty_table, LetBindings::resolve(a, bindings));
        } catch (const Evaluator::TypeError &) {
            // Neither a calendar name nor a date that can be known now: ambiguous, below.
        }
        if (value && value->type_code == ConstantValue::string_code) return call;
        if (value && value->type_code == ConstantValue::date_code) return gen.make_function_call("weekday", {b, a});
    }
    throw VantrelError(call.origin(), "Ambiguous call to `weekday()`.");
}

} // namespace Vantrel::ExpressionSemantics
