#include "expression_semantics/simplifier/boolean_rewrites.hpp"

#include "expression_semantics/simplifier/literal_comparison.hpp"
#include "expressions/simplifier_patterns.hpp"

#include <unordered_map>
#include <vector>

namespace Vantrel::ExpressionSemantics {

using Expressions::BinaryOperation;
using Expressions::BinaryOperator;
using Expressions::Expression;
using Expressions::ExpressionValueType;
using Expressions::ExprGen;
using Expressions::FunctionCall;
using Expressions::Literal;

namespace {

bool _is_boolean_literal(const Expression &expression, bool value) {
    const Literal *literal = expression.as_literal();
    return literal && literal->value().type() == ExpressionValueType::EXPR_BOOLEAN &&
           literal->value().boolean_value() == value;
}

bool _is_or_call(const Expression &expression) {
    const FunctionCall *call = expression.as_function_call();
    return call && call->name() == "or";
}

} // namespace

Expression rewrite_or(const Expression &call) {
    const FunctionCall *fc = call.as_function_call();
    if (fc->argument_count() == 0) return call;
    for (const Expression &argument : fc->arguments())
        if (_is_boolean_literal(argument, true)) return ExprGen(Origin()).make_boolean_literal(true);
    Expression merged = merge_contains_tests(call);
    if (!_is_or_call(merged)) return merged;
    merged = merge_period_matches(merged);
    if (!_is_or_call(merged)) return merged;
    return merge_equality_tests(merged);
}

Expression rewrite_and(const Expression &call) {
    for (const Expression &argument : call.as_function_call()->arguments())
        if (_is_boolean_literal(argument, false)) return ExprGen(Origin()).make_boolean_literal(false);
    return call;
}

Expression merge_contains_tests(const Expression &or_call) {
    std::optional<Expression> merged = merge_lower_index_tests(or_call);
    return merged ? std::move(*merged) : or_call;
}

Expression merge_period_matches(const Expression &or_call) {
    const FunctionCall *fc = or_call.as_function_call();
    struct Group {
        Expression period;
        std::vector<Expression> candidates;
    };
    std::vector<Group> groups;
    std::unordered_map<Expression, std::size_t> index;
    std::vector<Expression> kept;
    for (const Expression &argument : fc->arguments()) {
        const FunctionCall *match = argument.as_function_call();
        if (!match || match->name() != "_period_match") {
            kept.push_back(argument);
            continue;
        }
        const Expression period = match->argument(0);
        auto [found, added] = index.emplace(period, groups.size());
        if (added) groups.push_back(Group{period, {}});
        std::vector<Expression> &candidates = groups[found->second].candidates;
        candidates.insert(candidates.end(), match->arguments().begin() + 1, match->arguments().end());
    }
    if (groups.empty()) return or_call;
    const ExprGen gen(or_call.origin());
    for (Group &group : groups) {
        std::vector<Expression> arguments{std::move(group.period)};
        arguments.insert(arguments.end(), group.candidates.begin(), group.candidates.end());
        kept.push_back(gen.make_function_call("_period_match", std::move(arguments)));
    }
    if (kept.size() == 1) return kept.front();
    return gen.make_function_call("or", std::move(kept));
}

Expression merge_equality_tests(const Expression &or_call) {
    const FunctionCall *fc = or_call.as_function_call();
    if (fc->argument_count() == 0) return or_call;
    std::vector<Expression> arguments;
    arguments.reserve(fc->argument_count() + 1);
    for (const Expression &argument : fc->arguments()) {
        const BinaryOperation *equality = argument.as_binary_operation();
        if (!equality || equality->op() != BinaryOperator::EQ) return or_call;
        if (arguments.empty())
            arguments.push_back(equality->lhs());
        else if (equality->lhs() != arguments.front())
            return or_call;
        const Literal *value = equality->rhs().as_literal();
        if (!value || literal_equals_null(*value)) return or_call;
        arguments.push_back(equality->rhs());
    }
    return ExprGen(or_call.origin()).make_function_call("is_in", std::move(arguments));
}

} // namespace Vantrel::ExpressionSemantics
