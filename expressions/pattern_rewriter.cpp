#include "expressions/pattern_rewriter.hpp"

#include "expressions/expression_parser.hpp"

namespace Vantrel::Expressions {

PatternRewriter::PatternRewriter() : _data(std::make_shared<PatternRewriterData>()) {}

void PatternRewriter::add_rule(std::string pattern, std::string replacement, std::string message) {
    Expression parsed_replacement = parse_expression(replacement);
    Expression parsed_pattern = parse_expression(pattern);
    add_rule(std::move(parsed_pattern), std::move(parsed_replacement), std::move(message));
}

void PatternRewriter::add_rule(std::string pattern, std::string replacement,
                               std::function<bool(const Bindings &)> condition) {
    Expression parsed_replacement = parse_expression(replacement);
    Expression parsed_pattern = parse_expression(pattern);
    const FunctionCall *call = parsed_pattern.as_function_call();
    std::string key = call ? call->name() : std::string();
    _data->rules[key].push_back(Rule{std::move(parsed_pattern), std::move(parsed_replacement), {}, std::move(condition)});
}

void PatternRewriter::add_rule(Expression pattern, Expression replacement, std::string message) {
    const FunctionCall *call = pattern.as_function_call();
    std::string key = call ? call->name() : std::string();
    _data->rules[key].push_back(Rule{std::move(pattern), std::move(replacement), std::move(message), {}});
}

std::optional<Expression> PatternRewriter::optional_rewrite(const Expression &expression, const Logger &logger) const {
    Expression current = expression;
    int count = 0;
    for (;;) {
        const FunctionCall *call = current.as_function_call();
        auto found = _data->rules.find(call ? call->name() : std::string());
        if (found == _data->rules.end()) break;
        const Rule *winner = nullptr;
        std::optional<Bindings> bindings;
        for (const Rule &rule : found->second) {
            bindings = match(current, rule.pattern);
            if (bindings && (!rule.condition || rule.condition(*bindings))) {
                winner = &rule;
                break;
            }
        }
        if (!winner) break;
        Expression result = substitute(ExprGen(current.origin()), winner->replacement, *bindings);
        if (logger.debug_enabled())
            logger.debug("Rule match: expression `" + current.to_string() + "` matches rule `" +
                             winner->pattern.to_string() + "`, rewriting to `" + result.to_string() + "`",
                         "");
        if (!winner->message.empty()) logger.warning(expression.origin().to_string() + ": " + winner->message, "");
        current = std::move(result);
        if (++count >= max_rewrites) throw VANTREL_INTERNAL_ERROR("It appears the rewriter is looping!");
    }
    if (count == 0) return std::nullopt;
    return current;
}

bool match_into(const Expression &expression, const Expression &pattern, Bindings &bindings) {
    if (expression.kind() == pattern.kind()) {
        switch (expression.kind()) {
        case ExpressionKind::KIND_LITERAL: return expression == pattern;
        case ExpressionKind::KIND_UNARY: {
            const UnaryOperation *e = expression.as_unary_operation();
            const UnaryOperation *p = pattern.as_unary_operation();
            return e->op() == p->op() && match_into(e->operand(), p->operand(), bindings);
        }
        case ExpressionKind::KIND_BINARY: {
            const BinaryOperation *e = expression.as_binary_operation();
            const BinaryOperation *p = pattern.as_binary_operation();
            return e->op() == p->op() && match_into(e->lhs(), p->lhs(), bindings) &&
                   match_into(e->rhs(), p->rhs(), bindings);
        }
        case ExpressionKind::KIND_FUNCTION_CALL: {
            const FunctionCall *e = expression.as_function_call();
            const FunctionCall *p = pattern.as_function_call();
            if (e->name() != p->name() || e->argument_count() != p->argument_count()) return false;
            for (std::size_t i = 0; i < e->argument_count(); ++i)
                if (!match_into(e->arguments()[i], p->arguments()[i], bindings)) return false;
            return true;
        }
        case ExpressionKind::KIND_METAVAR: break; // a metavariable pattern binds, below
        }
    }
    if (const Metavar *metavar = pattern.as_metavar()) {
        auto bound = bindings.find(metavar->name());
        if (bound != bindings.end()) return bound->second == expression;
        bindings.emplace(metavar->name(), expression);
        return true;
    }
    return false;
}

std::optional<Bindings> match(const Expression &expression, const Expression &pattern) {
    Bindings bindings;
    if (!match_into(expression, pattern, bindings)) return std::nullopt;
    return bindings;
}

Expression substitute(const ExprGen &gen, const Expression &replacement, const Bindings &bindings) {
    switch (replacement.kind()) {
    case ExpressionKind::KIND_UNARY: {
        const UnaryOperation *unary = replacement.as_unary_operation();
        return gen.make_unary_operation(unary->op(), substitute(gen, unary->operand(), bindings));
    }
    case ExpressionKind::KIND_BINARY: {
        const BinaryOperation *binary = replacement.as_binary_operation();
        Expression rhs = substitute(gen, binary->rhs(), bindings);
        Expression lhs = substitute(gen, binary->lhs(), bindings);
        return gen.make_binary_operation(binary->op(), std::move(lhs), std::move(rhs));
    }
    case ExpressionKind::KIND_FUNCTION_CALL: {
        const FunctionCall *call = replacement.as_function_call();
        std::vector<Expression> arguments;
        arguments.reserve(call->argument_count());
        for (const Expression &argument : call->arguments()) arguments.push_back(substitute(gen, argument, bindings));
        return gen.make_function_call(call->name(), std::move(arguments));
    }
    case ExpressionKind::KIND_METAVAR: {
        const Metavar *metavar = replacement.as_metavar();
        auto bound = bindings.find(metavar->name());
        if (bound == bindings.end())
            throw VantrelError(replacement.origin(), "No such metavariable \"" + metavar->name() + "\"");
        return bound->second;
    }
    case ExpressionKind::KIND_LITERAL: return replacement;
    }
    unreachable();
}

} // namespace Vantrel::Expressions
