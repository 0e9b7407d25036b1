#include "expression_semantics/utils/call_arguments.hpp"

#include "expression_semantics/utils/evaluator_utilities.hpp"
#include "expressions/expression_walks.hpp"
#include "table/table_info_for_calc_compiler.hpp"

#include <atomic>

namespace Vantrel::ExpressionSemantics {

using Expressions::BfsHowToProceed;
using Expressions::BinaryOperator;
using Expressions::Expression;
using Expressions::ExpressionKind;
using Expressions::ExpressionValueType;
using Expressions::FunctionCall;

namespace {

std::atomic<ConstantStringEvaluator> _constant_string_evaluator{nullptr};

DFAToken _literal_token(const Expressions::Literal &literal) {
    switch (literal.value().type()) {
    case ExpressionValueType::EXPR_BOOLEAN: return DFAToken::Boolean;
    case ExpressionValueType::EXPR_INTEGER: return DFAToken::Integer;
    case ExpressionValueType::EXPR_FIXED100: return DFAToken::Fixed100;
    case ExpressionValueType::EXPR_DOUBLE: return DFAToken::Double;
    case ExpressionValueType::EXPR_STRING: return keyword_token(literal.value().string_value()).value_or(DFAToken::String);
    case ExpressionValueType::EXPR_NULL: return DFAToken::Unknown;
    }
    return DFAToken::Unknown;
}

DFAToken _binary_token(BinaryOperator op) {
    switch (op) {
    case BinaryOperator::DIV: return DFAToken::Double;
    case BinaryOperator::GT:
    case BinaryOperator::LT:
    case BinaryOperator::GE:
    case BinaryOperator::LE:
    case BinaryOperator::EQ:
    case BinaryOperator::NE:
    case BinaryOperator::AND:
    case BinaryOperator::OR: return DFAToken::Boolean;
    case BinaryOperator::MUL:
    case BinaryOperator::ADD:
    case BinaryOperator::SUB: return DFAToken::Unknown;
    }
    return DFAToken::Unknown;
}

DFAToken _column_token(const Table::ColumnType &type) {
    switch (type.interpretation()) {
    case Table::TypeInterpretation::INTEGER: return DFAToken::Integer;
    case Table::TypeInterpretation::FIXED100: return DFAToken::Fixed100;
    case Table::TypeInterpretation::DOUBLE: return DFAToken::Double;
    case Table::TypeInterpretation::STRING: return DFAToken::String;
    case Table::TypeInterpretation::DATE: return DFAToken::Date;
    case Table::TypeInterpretation::PERIOD: return DFAToken::Period;
    case Table::TypeInterpretation::BOOLEAN: return DFAToken::Boolean;
    case Table::TypeInterpretation::DATETIME: return DFAToken::DateTime;
    }
    VANTREL_ASSERT(false);
    return DFAToken::Unknown;
}

DFAToken _value_call_token(const FunctionCall &call, const Table::TableInfoForCalcCompiler &table_info) {
    const char *name = string_literal_text(call.argument(0));
    if (!name) return DFAToken::Unknown;
    std::optional<std::uint32_t> position = table_info.find(Name(name));
    if (!position) return DFAToken::Unknown;
    return _column_token(table_info.column_type(*position));
}

DFAToken _call_token(const FunctionCall &call, const FunctionSpecIndex &index) {
    const BuiltinFunction *function = index.find(call.name());
    if (!function) return DFAToken::Unknown;
    const std::vector<HoistedFunction> &fs = function->signatures;
    VANTREL_ASSERT(!fs.empty());
    // Before typing a datetime result is not told apart: only the kinds below give a token.
    const DFAToken token = derive_result_token(fs);
    return token == DFAToken::DateTime ? DFAToken::Unknown : token;
}

DFAToken _argument_token(const Expression &argument, const Table::TableInfoForCalcCompiler *table_info,
                         const FunctionSpecIndex &index) {
    switch (argument.kind()) {
    case ExpressionKind::KIND_LITERAL: return _literal_token(*argument.as_literal());
    case ExpressionKind::KIND_UNARY:
    case ExpressionKind::KIND_METAVAR: return DFAToken::Unknown;
    case ExpressionKind::KIND_BINARY: return _binary_token(argument.as_binary_operation()->op());
    case ExpressionKind::KIND_FUNCTION_CALL: {
        const FunctionCall &call = *argument.as_function_call();
        if (table_info && call.name() == "value") return _value_call_token(call, *table_info);
        return _call_token(call, index);
    }
    }
    return DFAToken::Unknown;
}

bool _contains_calc(const Expression &expression) {
    bool found = false;
    Expressions::bfs(expression, [&found](const Expression &node) {
        const FunctionCall *call = node.as_function_call();
        if (call && call->name() == "calc") {
            found = true;
            return BfsHowToProceed::STOP;
        }
        return BfsHowToProceed::CONTINUE;
    });
    return found;
}

// The text of a column name spelled as a constant expression, or nothing.
std::optional<std::string> _evaluate_constant_name(Env &env, const Expression &argument) {
    if (_contains_calc(argument)) return std::nullopt;
    const ConstantStringEvaluator evaluator = _constant_string_evaluator.load();
    if (!evaluator) return std::nullopt;
    try {
        Env quiet(env);
        quiet.logger = Logger(Logger::discard_sink);
        return evaluator(quiet, argument);
    } catch (const InternalError &) {
        throw;
    } catch (const VantrelError &) {
        return std::nullopt;
    }
}

} // namespace

ArgumentTokens tokenize_arguments(const FunctionCall &call, const Table::TableInfoForCalcCompiler *table_info,
                                  const FunctionSpecIndex &index) {
    ArgumentTokens tokens;
    tokens.reserve(call.argument_count());
    for (const Expression &argument : call.arguments())
        tokens.emplace_back(_argument_token(argument, table_info, index), string_literal_text(argument) != nullptr);
    return tokens;
}

const HoistedFunction *find_overload(const FunctionCall &call, const FunctionSpecIndex &index) {
    const BuiltinFunction *function = index.find(call.name());
    if (!function) return nullptr;
    if (function->signatures.size() == 1) return &function->signatures.front();
    const AutomatonWalk walk = function->automaton.walk(tokenize_arguments(call, nullptr, index));
    if (walk.failed_argument) return nullptr;
    std::optional<std::size_t> signature = function->automaton.accepted_signature(walk.state);
    return signature ? &function->signatures[*signature] : nullptr;
}

std::vector<std::size_t> column_name_argument_indices(const FunctionCall &call, const HoistedFunction *signature,
                                                      const FunctionSpecIndex &index) {
    if (!signature) signature = find_overload(call, index);
    std::vector<std::size_t> positions;
    if (!signature) return positions;
    const std::vector<BuiltinParameter> &parameters = signature->parameters;
    const std::size_t arguments = call.argument_count();
    for (std::size_t i = 0; i < parameters.size() && i < arguments; ++i)
        if (parameters[i].is_column_name()) positions.push_back(i);
    if (!parameters.empty() && parameters.back().is_repeating() && parameters.back().is_column_name())
        for (std::size_t i = parameters.size(); i < arguments; ++i) positions.push_back(i);
    return positions;
}

void visit_column_name_arguments(Env &env, const FunctionCall &call, ColumnNameCallback callback,
                                 const FunctionSpecIndex &index) {
    if (call.argument_count() == 0) return;
    const HoistedFunction *signature = find_overload(call, index);
    if (!signature || call.argument_count() < signature->min_args) return;

    if (call.name() == "_squashcount") {
        for (std::size_t i = 0; i < call.argument_count(); ++i) {
            const Expression &argument = call.arguments()[i];
            if (const char *text = string_literal_text(argument)) callback(Name(text), argument.origin(), *signature, i);
        }
        return;
    }

    for (std::size_t i : column_name_argument_indices(call, signature, index)) {
        const Expression &argument = call.arguments()[i];
        const Expression *spelled = &argument;
        const FunctionCall *inner = argument.as_function_call();
        Expression value_argument;
        if (inner && inner->name() == "value") {
            value_argument = inner->argument(0);
            if (value_argument.as_literal()) spelled = &value_argument;
        }
        if (spelled->as_literal()) {
            const char *text = string_literal_text(*spelled);
            if (!text) throw VantrelError(argument.origin(), "Column name argument must be a literal string");
            callback(Name(text), argument.origin(), *signature, i);
            continue;
        }
        if (std::optional<std::string> text = _evaluate_constant_name(env, argument))
            callback(Name(std::move(*text)), argument.origin(), *signature, i);
    }
}

ConstantStringEvaluator install_constant_string_evaluator(ConstantStringEvaluator evaluator) {
    return _constant_string_evaluator.exchange(evaluator);
}

ConstantStringEvaluator installed_constant_string_evaluator() { return _constant_string_evaluator.load(); }

} // namespace Vantrel::ExpressionSemantics
