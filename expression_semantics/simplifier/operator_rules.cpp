#include "expression_semantics/simplifier/operator_rules.hpp"

#include "common/name.hpp"
#include "expression_semantics/simplifier/literal_comparison.hpp"
#include "expression_semantics/utils/evaluator_utilities.hpp"
#include "expressions/expression_parser.hpp"
#include "expressions/expression_walks.hpp"
#include "expressions/pattern_rewriter.hpp"
#include "expressions/simplifier_patterns.hpp"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Vantrel::ExpressionSemantics {

using Expressions::BinaryOperation;
using Expressions::BinaryOperator;
using Expressions::Expression;
using Expressions::ExpressionValueType;
using Expressions::ExprGen;
using Expressions::FunctionCall;
using Expressions::Literal;
using Expressions::UnaryOperation;
using Expressions::UnaryOperator;

namespace {

bool _is_binary(const Expression &expression, BinaryOperator op) {
    const BinaryOperation *binary = expression.as_binary_operation();
    return binary && binary->op() == op;
}

bool _is_call(const Expression &expression, const char *name) {
    const FunctionCall *call = expression.as_function_call();
    return call && call->name() == name;
}

// The column name and value of a comparison value("S") = V that disjunction grouping may take:
// V a literal that no null value equals, so that the membership test agrees with "=" on nulls.
struct ColumnComparison {
    const char *column;
    const Expression *value;
};

std::optional<ColumnComparison> _column_comparison(const Expression &expression) {
    const BinaryOperation *binary = expression.as_binary_operation();
    if (!binary || binary->op() != BinaryOperator::EQ) return std::nullopt;
    const FunctionCall *call = binary->lhs().as_function_call();
    if (!call || call->name() != "value" || call->argument_count() != 1) return std::nullopt;
    const char *column = string_literal_text(call->arguments()[0]);
    if (!column) return std::nullopt;
    const Literal *value = binary->rhs().as_literal();
    if (!value || literal_equals_null(*value)) return std::nullopt;
    return ColumnComparison{column, &binary->rhs()};
}

// The groups of disjunction grouping, by column name key.
class _Groups {
public:
    // The walk meets the comparisons from the end of the chain to its start.
    void add(const ColumnComparison &comparison) {
        const Name name(comparison.column);
        auto [found, added] = _index.emplace(name.key(), _groups.size());
        if (added) _groups.push_back(Group{name.text(), {}, {}, 0});
        Group &group = _groups[found->second];
        group.last_met = ++_met;
        if (group.seen.insert(*comparison.value).second) group.values.push_back(*comparison.value);
    }
    bool empty() const { return _groups.empty(); }

    // The is_in calls, in the order of the groups' first comparisons in the chain, values in the
    // order of the chain.
    std::vector<Expression> terms(const ExprGen &gen) const {
        std::vector<const Group *> order;
        for (const Group &group : _groups) order.push_back(&group);
        std::sort(order.begin(), order.end(), [](const Group *a, const Group *b) { return a->last_met > b->last_met; });
        std::vector<Expression> terms;
        for (const Group *group : order) {
            std::vector<Expression> arguments;
            arguments.reserve(group->values.size() + 1);
            arguments.push_back(gen.make_function_call("value", {gen.make_string_literal(group->name)}));
            arguments.insert(arguments.end(), group->values.rbegin(), group->values.rend());
            terms.push_back(gen.make_function_call("is_in", std::move(arguments)));
        }
        return terms;
    }

private:
    struct Group {
        std::string name;
        std::vector<Expression> values;
        std::unordered_set<Expression> seen;
        std::size_t last_met; // when the walk last met the group: the chain's first comparison of it
    };
    std::size_t _met = 0;
    std::unordered_map<std::string, std::size_t> _index;
    std::vector<Group> _groups;
};

// if(Q, 1, 0) with integer literals 1 and 0: Q; else null.
const Expression *_indicator_condition(const Expression &expression) {
    const FunctionCall *call = expression.as_function_call();
    if (!call || call->name() != "if" || call->argument_count() != 3) return nullptr;
    auto integer_literal = [](const Expression &e, std::int64_t n) {
        const Literal *literal = e.as_literal();
        return literal && literal->value().type() == ExpressionValueType::EXPR_INTEGER &&
               literal->value().integer_value() == n;
    };
    if (!integer_literal(call->arguments()[1], 1) || !integer_literal(call->arguments()[2], 0)) return nullptr;
    return &call->arguments()[0];
}

bool _is_null_literal(const Expression &expression) {
    const Literal *literal = expression.as_literal();
    return literal && literal->value().type() == ExpressionValueType::EXPR_NULL;
}

const Expression &_if_equality_pattern() {
    static const Expression pattern = Expressions::parse_expression("if('X, 'Y, 'Z) = 'Q");
    return pattern;
}

} // namespace

std::optional<GroupedDisjunction> group_value_disjunctions(const Expression &expression) {
    const BinaryOperation *top = expression.as_binary_operation();
    if (!top || top->op() != BinaryOperator::OR || !_is_binary(top->lhs(), BinaryOperator::OR)) return std::nullopt;

    _Groups groups;
    std::optional<Expression> leftover;
    const Expression *node = &expression;
    for (;;) {
        const BinaryOperation *binary = node->as_binary_operation();
        bool recorded = false;
        if (std::optional<ColumnComparison> comparison = _column_comparison(binary->rhs())) {
            groups.add(*comparison);
            recorded = true;
        }
        if (recorded && binary->lhs().as_binary_operation()) {
            if (_is_binary(binary->lhs(), BinaryOperator::OR)) {
                node = &binary->lhs();
                continue;
            }
            if (std::optional<ColumnComparison> comparison = _column_comparison(binary->lhs()))
                groups.add(*comparison);
            else
                leftover = binary->lhs();
            break;
        }
        leftover = *node;
        break;
    }
    if (groups.empty()) return std::nullopt;

    const ExprGen gen(expression.origin());
    std::vector<Expression> terms = groups.terms(gen);
    if (leftover) terms.push_back(std::move(*leftover));
    if (terms.size() == 1) return GroupedDisjunction{std::move(terms.front()), false};
    return GroupedDisjunction{gen.make_function_call("or", std::move(terms)), true};
}

std::optional<Expression> rewrite_nested_dimcount(const Expression &expression) {
    const FunctionCall *call = expression.as_function_call();
    if (!call || call->name() != "dimcount" || call->argument_count() < 2) return std::nullopt;
    const Expression &dimension = call->arguments()[0];
    const char *name = string_literal_text(dimension);
    if (!name) return std::nullopt;
    auto names_dimension = [name](const Expression &first) {
        const char *text = string_literal_text(first);
        if (!text) {
            const FunctionCall *value = first.as_function_call();
            if (value && value->name() == "value") text = string_literal_text(value->argument(0));
        }
        return text && std::string_view(text) == name;
    };
    Expression body = Expressions::transformed(call->arguments()[1], [&](const Expression &node) -> std::optional<Expression> {
        const FunctionCall *nested = node.as_function_call();
        if (!nested || nested->name() != "dimcount" || nested->argument_count() == 1) return std::nullopt;
        const Expression first = nested->argument(0);
        if (!names_dimension(first)) return std::nullopt;
        const ExprGen gen(first.origin());
        return gen.make_function_call("if", {nested->argument(1), gen.make_integer_literal(1), gen.make_integer_literal(0)});
    });
    return ExprGen(expression.origin()).make_function_call("dimcount", {dimension, std::move(body)});
}

std::optional<Expression> fold_negation(const Expression &expression) {
    const UnaryOperation *unary = expression.as_unary_operation();
    if (!unary || unary->op() != UnaryOperator::NEG) return std::nullopt;
    const Literal *literal = unary->operand().as_literal();
    if (!literal) return std::nullopt;
    const auto &value = literal->value();
    switch (value.type()) {
    case ExpressionValueType::EXPR_INTEGER: return Expression(Literal(Origin(), -value.integer_value()));
    case ExpressionValueType::EXPR_FIXED100:
        return Expression(Literal(Origin(), Fixed100Value::from_hundredths(-value.fixed100_value().hundredths())));
    case ExpressionValueType::EXPR_DOUBLE: return Expression(Literal(Origin(), -value.double_value()));
    default: return std::nullopt;
    }
}

Expression simplify_if_comparison(BinaryOperator op, const Expression &lhs, const Expression &rhs, const Origin &origin) {
    const ExprGen gen(origin);
    const Literal *n_literal = rhs.as_literal();
    const bool integer_rhs = n_literal && n_literal->value().type() == ExpressionValueType::EXPR_INTEGER;
    if (const Expression *condition = _indicator_condition(lhs); condition && integer_rhs &&
                                                                  n_literal->value().integer_value() >= 0) {
        const std::int64_t n = n_literal->value().integer_value();
        // The outcome by operator: 'X' the condition, 'N' its negation, 'T' true, 'F' false.
        const char *row = nullptr; // outcomes for n = 0, n = 1, n >= 2
        switch (op) {
        case BinaryOperator::GT: row = "XFF"; break;
        case BinaryOperator::LT: row = "FNT"; break;
        case BinaryOperator::GE: row = "TXF"; break;
        case BinaryOperator::LE: row = "NTT"; break;
        case BinaryOperator::EQ: row = "NXF"; break;
        case BinaryOperator::NE: row = "XNT"; break;
        default: break;
        }
        if (row) {
            const char outcome = row[n == 0 ? 0 : n == 1 ? 1 : 2];
            switch (outcome) {
            case 'T': return gen.make_boolean_literal(true);
            case 'F': return gen.make_boolean_literal(false);
            case 'X':
                if (never_null(*condition)) return *condition;
                break;
            case 'N':
                if (never_null(*condition)) return gen.make_unary_operation(UnaryOperator::NOT, *condition);
                break;
            }
        }
    }
    // if(X = 0, null, X) op 0 is X op 0: where X = 0 holds (also for a null X), the if() is null,
    // which compares as 0 does.
    if (const FunctionCall *call = lhs.as_function_call();
        call && call->name() == "if" && call->argument_count() == 3 && integer_rhs &&
        n_literal->value().integer_value() == 0) {
        const BinaryOperation *test = call->arguments()[0].as_binary_operation();
        const Literal *zero = test ? test->rhs().as_literal() : nullptr;
        if (test && test->op() == BinaryOperator::EQ && zero && zero->value().type() == ExpressionValueType::EXPR_INTEGER &&
            zero->value().integer_value() == 0 && test->lhs() == call->arguments()[2] &&
            _is_null_literal(call->arguments()[1]))
            return gen.make_binary_operation(op, test->lhs(), rhs);
    }
    return gen.make_binary_operation(op, lhs, rhs);
}

Expression simplify_lower_equality(const Expression &expression) {
    if (std::optional<Expression> rewritten = rewrite_lower_equality(expression)) return std::move(*rewritten);
    return expression;
}

Expression simplify_if_equality(const Expression &expression) {
    if (!_is_binary(expression, BinaryOperator::EQ)) return expression;
    std::optional<Expressions::Bindings> bindings = Expressions::match(expression, _if_equality_pattern());
    if (!bindings) return expression;
    const Literal *y = bindings->at("Y").as_literal();
    const Literal *z = bindings->at("Z").as_literal();
    const Literal *q = bindings->at("Q").as_literal();
    // The branches must differ under "=" by more than its tolerance, so that Q equals at most one.
    if (!y || !z || !q || !literals_exclusive(*y, *z)) return expression;
    const Expression &x = bindings->at("X");
    if (!never_null(x)) return expression;
    if (literals_equal_as_compared(*q, *y) == true) return x;
    if (literals_equal_as_compared(*q, *z) == true)
        return ExprGen(expression.origin()).make_unary_operation(UnaryOperator::NOT, x);
    return expression;
}

Expression flatten_and(const Expression &expression) {
    const BinaryOperation *top = expression.as_binary_operation();
    if (!top || top->op() != BinaryOperator::AND) return expression;
    if (!_is_binary(top->lhs(), BinaryOperator::AND) && !_is_binary(top->rhs(), BinaryOperator::AND)) return expression;
    // Depth first, left before right: an "and" operation contributes its operands in turn.
    std::vector<Expression> arguments;
    std::vector<const Expression *> pending{&top->rhs(), &top->lhs()};
    while (!pending.empty()) {
        const Expression *next = pending.back();
        pending.pop_back();
        if (const BinaryOperation *binary = next->as_binary_operation(); binary && binary->op() == BinaryOperator::AND) {
            pending.push_back(&binary->rhs());
            pending.push_back(&binary->lhs());
        } else {
            arguments.push_back(*next);
        }
    }
    return ExprGen(expression.origin()).make_function_call("and", std::move(arguments));
}

bool never_null(const Expression &expression) {
    std::vector<const Expression *> pending{&expression};
    while (!pending.empty()) {
        const Expression *next = pending.back();
        pending.pop_back();
        if (const BinaryOperation *binary = next->as_binary_operation()) {
            switch (binary->op()) {
            case BinaryOperator::GT:
            case BinaryOperator::LT:
            case BinaryOperator::GE:
            case BinaryOperator::LE:
            case BinaryOperator::EQ:
            case BinaryOperator::NE: continue; // a null side is compared as a value
            case BinaryOperator::AND:
            case BinaryOperator::OR:
                pending.push_back(&binary->lhs());
                pending.push_back(&binary->rhs());
                continue;
            default: return false;
            }
        }
        if (const UnaryOperation *unary = next->as_unary_operation()) {
            if (unary->op() != UnaryOperator::NOT) return false;
            pending.push_back(&unary->operand());
            continue;
        }
        if (const Literal *literal = next->as_literal()) {
            if (literal->value().type() != ExpressionValueType::EXPR_BOOLEAN) return false;
            continue;
        }
        if (_is_call(*next, "notnull") || _is_call(*next, "is_unknown") || _is_call(*next, "is_in")) continue;
        return false;
    }
    return true;
}

} // namespace Vantrel::ExpressionSemantics
