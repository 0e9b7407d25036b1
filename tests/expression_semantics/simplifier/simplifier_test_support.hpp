// Helpers of the simplifier tests: an environment whose log is kept, a typer over a fixed set of
// columns, and the simplified text (or the error) of an expression text.
#pragma once

#include "expression_semantics/env.hpp"
#include "expressions/expression.hpp"
#include "expressions/expression_parser.hpp"
#include "table/column_type.hpp"

#include <functional>
#include <string>
#include <vector>

namespace Vantrel::ExpressionSemantics::Testing {

// Parses at the origin t.calc:1:1, so that every node carries its own column.
inline Expressions::Expression parse(const std::string &text) {
    return Expressions::parse_expression(text, Origin("t.calc", 1, 1));
}

// An environment whose logger keeps its entries and prints nothing; its request date is
// 2024-05-17.
inline Env test_env() {
    Env env(Logger(Logger::Sink()), nullptr, std::string(), nullptr);
    env.now = DateTimeValue::from_parts(2024, 5, 17, 10, 30, 0);
    return env;
}

// The messages of the log entries of a level, in order.
inline std::vector<std::string> log_messages(const Logger &logger, LogLevel level) {
    std::vector<std::string> texts;
    for (const LogEntry &entry : logger.entries())
        if (entry.level == level) texts.push_back(entry.message);
    return texts;
}

// Types literals by their value and value("<column>") by the columns i (integer), f (fixed100),
// r (double), s and t (strings), d (date), b (boolean); anything else it cannot type
// (VantrelError "untyped").
inline Table::ColumnType test_type(const Name *, const Expressions::Expression &expression) {
    using Table::ColumnType;
    using Table::TypeInterpretation;
    using Table::TypeSignedness;
    using Table::TypeWidth;
    auto of = [](TypeInterpretation interpretation) {
        return ColumnType(interpretation, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED).with_nulls();
    };
    if (const Expressions::Literal *literal = expression.as_literal()) {
        switch (literal->value().type()) {
        case Expressions::ExpressionValueType::EXPR_BOOLEAN: return ColumnType(static_cast<std::uint16_t>(224));
        case Expressions::ExpressionValueType::EXPR_INTEGER: return of(TypeInterpretation::INTEGER);
        case Expressions::ExpressionValueType::EXPR_FIXED100: return of(TypeInterpretation::FIXED100);
        case Expressions::ExpressionValueType::EXPR_DOUBLE: return of(TypeInterpretation::DOUBLE);
        case Expressions::ExpressionValueType::EXPR_STRING: return ColumnType::string_column(4);
        default: break;
        }
    }
    if (const Expressions::FunctionCall *call = expression.as_function_call();
        call && call->name() == "value" && call->argument_count() == 1) {
        if (const Expressions::Literal *name = call->arguments()[0].as_literal();
            name && name->value().type() == Expressions::ExpressionValueType::EXPR_STRING) {
            const std::string column = name->value().string_value();
            if (column == "i") return of(TypeInterpretation::INTEGER);
            if (column == "f") return of(TypeInterpretation::FIXED100);
            if (column == "r") return of(TypeInterpretation::DOUBLE);
            if (column == "s" || column == "t") return ColumnType::string_column(4);
            if (column == "d") return ColumnType::date_column(4, Table::TypeSignedness::SIGNED);
            if (column == "b") return ColumnType(static_cast<std::uint16_t>(224));
        }
    }
    throw VantrelError(expression.origin(), "untyped");
}

// The printed text of the simplified expression, or "error: " and the error's message with its
// origin.
inline std::string simplified_text(Env &env, const std::string &text, const ColumnTyper &typer = &test_type) {
    try {
        return env.simplifier.simplify(parse(text), typer).to_string();
    } catch (const VantrelError &e) {
        return "error: " + e.full_message();
    }
}

} // namespace Vantrel::ExpressionSemantics::Testing
