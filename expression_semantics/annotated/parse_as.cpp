// _parse_as(text, target[, format]): the text read as a value of the target's type, as the call
// of the parsing function of that type (or the text itself, or a boolean literal read now).
#include "expression_semantics/annotated/annotated_expression_graph.hpp"

#include "expression_semantics/utils/evaluator_utilities.hpp"
#include "table/table_info_for_calc_compiler.hpp"
#include "types/boolean_format.hpp"

namespace Vantrel::ExpressionSemantics::Evaluator {

using Expressions::Expression;
using Expressions::ExprGen;
using Table::ColumnType;

namespace {

// The type of an expression typed on its own over the caller's table.
ColumnType _type_alone(AnnotationBaton &baton, const Expression &expression) {
    AnnotationBaton temporary(baton.env, baton.table_info, baton.side_table_specs);
    const Vertex root = add_anonymous_expression(temporary, expression);
    temporary.g.type_check(temporary);
    return temporary.g.node(root)->type();
}

const Expressions::Literal *_string_literal(const Expression &e) {
    const Expressions::Literal *l = e.as_literal();
    return l && l->value().type() == Expressions::ExpressionValueType::EXPR_STRING ? l : nullptr;
}

} // namespace

Expression handle_parse_as(AnnotationBaton &baton, const Expressions::FunctionCall &call) {
    const ExprGen gen(call.origin());
    const Expression text = call.argument(0);
    const ColumnType text_type = _type_alone(baton, text);
    if (!text_type.is_string())
        throw VantrelError(call.origin(), "_parse_as() takes a string as its first argument, but it's " +
                                              ColumnType::interpretation_name(text_type.interpretation()) + " here.");
    const Expression target_argument = call.argument(1);
    ColumnType target;
    const Table::ColumnProperties *properties = nullptr;
    const char *target_name = string_literal_text(target_argument);
    std::optional<std::uint32_t> position;
    if (target_name && baton.table_info) position = baton.table_info->find(Name(target_name));
    if (position) {
        target = baton.table_info->column_type(*position);
        properties = &baton.table_info->column_properties(*position);
    } else {
        target = _type_alone(baton, target_argument);
    }
    const bool has_format = call.argument_count() > 2;
    const std::string *property_format =
        properties ? properties->system().find(Table::ColumnProperties::FORMAT_PROPERTY) : nullptr;
    auto with_format = [&](const std::string &name, std::vector<Expression> arguments) {
        if (has_format) arguments.push_back(call.argument(2));
        else if (property_format) arguments.push_back(gen.make_string_literal(*property_format));
        return gen.make_function_call(name, std::move(arguments));
    };
    auto number = [&](const char *name) {
        if (has_format) throw VantrelError(call.origin(), "_parse_as() does not support format strings for number columns");
        return gen.make_function_call(name, {text});
    };
    switch (target.interpretation()) {
    case TypeInterpretation::INTEGER: return number("parse_integer");
    case TypeInterpretation::FIXED100: return number("parse_fixed100");
    case TypeInterpretation::DOUBLE: return number("parse_float");
    case TypeInterpretation::STRING: return text;
    case TypeInterpretation::DATE: return with_format("date", {text});
    case TypeInterpretation::DATETIME: return with_format("datetime", {text});
    case TypeInterpretation::PERIOD: {
        const Expression source = target_name ? gen.make_function_call("value", {target_argument}) : target_argument;
        return with_format("period", {gen.make_function_call("period_calendar", {source}), text});
    }
    case TypeInterpretation::BOOLEAN: {
        std::string format_text;
        if (has_format) {
            const Expressions::Literal *l = _string_literal(call.argument(2));
            VANTREL_ASSERT(l != nullptr && l->value().type() == Expressions::ExpressionValueType::EXPR_STRING);
            format_text = l->value().string_value();
        } else if (property_format) {
            format_text = *property_format;
        }
        const Expressions::Literal *l = _string_literal(text);
        VANTREL_ASSERT(l != nullptr && l->value().type() == Expressions::ExpressionValueType::EXPR_STRING);
        const Expression typed_true = gen.make_boolean_literal(true);
        BooleanValue parsed;
        try {
            parsed = BooleanFormat(format_text).parse(l->value().string_value());
        } catch (const BooleanParseError &) {
            return gen.make_function_call("_error_for", {typed_true});
        }
        if (parsed.is_null()) return gen.make_function_call("_null_for", {typed_true});
        // The format's unknown text is the unknown boolean, not a failure of the request.
        if (parsed.is_unknown()) return gen.make_function_call("_error_for", {typed_true});
        return gen.make_boolean_literal(parsed.value());
    }
    }
    unreachable();
}

} // namespace Vantrel::ExpressionSemantics::Evaluator
