#include "expression_semantics/simplifier/switch_rewrite.hpp"

#include "common/vantrel_error.hpp"
#include "expression_semantics/env.hpp"
#include "expression_semantics/simplifier/conditional_rewrites.hpp"
#include "expression_semantics/simplifier/literal_comparison.hpp"
#include "expression_semantics/utils/evaluator_utilities.hpp"

#include <algorithm>
#include <cstring>
#include <functional>

namespace Vantrel::ExpressionSemantics {

using Expressions::BinaryOperator;
using Expressions::Expression;
using Expressions::ExpressionValueType;
using Expressions::ExprGen;
using Expressions::FunctionCall;
using Expressions::Literal;

namespace {

bool _is_null_literal(const Expression &expression) {
    const Literal *literal = expression.as_literal();
    return literal && literal->value().type() == ExpressionValueType::EXPR_NULL;
}

// A literal whose value is null when the expression runs: the null literal, and the empty text
// (the empty text is the null text).
bool _is_null_value(const Literal &literal) {
    const Expressions::ExpressionValue &value = literal.value();
    return value.type() == ExpressionValueType::EXPR_NULL ||
           (value.type() == ExpressionValueType::EXPR_STRING && *value.string_value() == '\0');
}

// Whether the switch matches two literals: a null meets only a null, other values compare as "="
// compares them (1 = 1.0 holds); nothing when "=" would not compare them.
std::optional<bool> _switch_equal(const Literal &a, const Literal &b) {
    if (a.value().type() == ExpressionValueType::EXPR_NULL || b.value().type() == ExpressionValueType::EXPR_NULL)
        return _is_null_value(a) && _is_null_value(b);
    return literals_equal_as_compared(a, b);
}

// Whether "=" between the subject and a key can hold where the switch's match does not: "=" takes
// a null number for 0 and a null boolean for false, where the switch lets a null meet only a null.
// Texts (the empty text is the null text), dates, datetimes and periods meet a null only with a
// null under "=" as well, so a subject of those types (a text key tells it is a text) is compared
// by "=" alone. A subject the typer cannot type may need the null tests.
bool _nulls_may_meet_values(const ColumnTyper &typer, const std::vector<Expression> &args) {
    for (std::size_t i = 1; i + 1 < args.size(); i += 2)
        if (string_literal_text(args[i])) return false;
    if (!typer) return true;
    try {
        const Table::ColumnType type = typer(nullptr, args[0]);
        return !(type.is_string() || type.is_date() || type.is_datetime() || type.is_period());
    } catch (const VantrelError &) {
        return true;
    }
}

// The test that selects a pair of the chain where the switch's own match selects it. Numbers and
// booleans: "=" where neither side can be a null meeting 0, 0.00 or false on the other side;
// otherwise notnull() tests keep a null from meeting such a value, and a null key meets only a null
// subject. An unknown side leaves every test unknown, as the switch's value is then.
struct MatchTest {
    enum Kind { TEST, ALWAYS, NEVER } kind = TEST;
    std::optional<Expression> test;
};

MatchTest _match_test(const ExprGen &gen, const Expression &subject, const Expression &key, bool null_tests) {
    auto equals = [&] { return gen.make_binary_operation(BinaryOperator::EQ, subject, key); };
    if (!null_tests) return {MatchTest::TEST, equals()};
    const Literal *x = subject.as_literal();
    const Literal *k = key.as_literal();
    auto notnull = [&](const Expression &e) { return gen.make_function_call("notnull", {e}); };
    auto is_null = [&](const Expression &e) { return gen.make_unary_operation(Expressions::UnaryOperator::NOT, notnull(e)); };
    auto both = [&](Expression a, Expression b) { return gen.make_binary_operation(BinaryOperator::AND, std::move(a), std::move(b)); };
    if (x && k) {
        if (x->value().type() == ExpressionValueType::EXPR_NULL || k->value().type() == ExpressionValueType::EXPR_NULL) {
            const std::optional<bool> equal = _switch_equal(*x, *k);
            return {*equal ? MatchTest::ALWAYS : MatchTest::NEVER, std::nullopt};
        }
        // Two values: "=" decides it as the switch would (the if() rewrite settles it).
        return {MatchTest::TEST, equals()};
    }
    if (x || k) {
        const Literal &literal = x ? *x : *k;
        const Expression &other = x ? key : subject;
        if (_is_null_value(literal)) return {MatchTest::TEST, is_null(other)};
        if (literal_equals_null(literal)) return {MatchTest::TEST, both(notnull(other), equals())};
        return {MatchTest::TEST, equals()};
    }
    // Either side may be null: two nulls meet, a null and a value do not.
    return {MatchTest::TEST, gen.make_function_call("if", {notnull(subject), both(notnull(key), equals()), is_null(key)})};
}

// The value itself unless it is the null literal; then _null_for() of the first value or default
// that is no null literal (a null of its type), or the null literal when there is none.
Expression _settle(const Expression &chosen, const std::vector<Expression> &args, const Origin &origin) {
    if (!_is_null_literal(chosen)) return chosen;
    for (std::size_t i = 2; i + 1 < args.size(); i += 2)
        if (!_is_null_literal(args[i])) return ExprGen(origin).make_function_call("_null_for", {args[i]});
    if (!_is_null_literal(args.back())) return ExprGen(origin).make_function_call("_null_for", {args.back()});
    return chosen;
}

// Step 1, a literal subject: the selected value, the call itself (keys without a common type), or
// nothing to go on with the other shapes: a key that is no literal, or a key "=" would not compare
// with the subject (the comparisons then reach typing, which reports them).
std::optional<Expression> _literal_subject(const Expression &call, const std::vector<Expression> &args,
                                           const ColumnTyper &typer) {
    const Literal *subject = args[0].as_literal();
    if (!subject) return std::nullopt;
    const std::size_t n = args.size();
    std::vector<std::size_t> key_positions;
    for (std::size_t i = 1; i + 1 < n; i += 2) key_positions.push_back(i);
    std::size_t chosen = n - 1;
    bool incomparable = false;
    for (std::size_t i : key_positions) {
        const Literal *key = args[i].as_literal();
        if (!key) return std::nullopt;
        const std::optional<bool> equal = _switch_equal(*subject, *key);
        if (!equal) {
            incomparable = true;
        } else if (*equal) {
            chosen = i + 1;
            break;
        }
    }
    if (!arguments_have_common_type(typer, *call.as_function_call(), key_positions)) return call;
    if (incomparable) return std::nullopt;
    return _settle(args[chosen], args, call.origin());
}

} // namespace

void sort_switch_labels(const Env &env, std::vector<SwitchLabel> &labels) {
    const std::shared_ptr<const icu::Collator> collator = env.collator();
    std::stable_sort(labels.begin(), labels.end(), [&collator](const SwitchLabel &a, const SwitchLabel &b) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult order = collator->compareUTF8(a.first, b.first, status);
        VANTREL_ASSERT(U_SUCCESS(status));
        if (order != UCOL_EQUAL) return order == UCOL_LESS;
        return std::strcmp(a.first.c_str(), b.first.c_str()) < 0;
    });
}

Expression rewrite_switch(const Env &env, const Expression &call, const LetBindings &, ColumnTyper typer) {
    const FunctionCall *fc = call.as_function_call();
    const std::vector<Expression> &args = fc->arguments();
    VANTREL_ASSERT(args.size() >= 4);
    if (args.size() % 2 != 0) throw VantrelError(call.origin(), fc->name() + "() takes an even number of arguments");
    const std::size_t n = args.size();
    const std::size_t k = (n - 2) / 2;

    // Step 1: a literal subject decides the call now, comparing values as "=" does (1 = 1.0 holds),
    // a null meeting only a null.
    if (std::optional<Expression> decided = _literal_subject(call, args, typer)) return std::move(*decided);

    const ExprGen gen(call.origin());
    auto is_string = [](const Expression &e) { return string_literal_text(e) != nullptr; };
    bool keys_are_strings = true, values_are_strings = true;
    for (std::size_t j = 1; j <= k; ++j) {
        keys_are_strings = keys_are_strings && is_string(args[2 * j - 1]);
        values_are_strings = values_are_strings && is_string(args[2 * j]);
    }

    // Step 2: an all-text table.
    if (keys_are_strings && values_are_strings && (is_string(args[n - 1]) || _is_null_literal(args[n - 1])))
        return gen.make_function_call("_stringswitch", args);

    const Expression &subject = args[0];
    const Expression &fallback = args[n - 1];
    if (keys_are_strings) {
        // Step 3: a search tree over the keys, in the order "<" gives them, so that every test
        // routes the subject the way the comparison that the tree makes does. Of equal keys only
        // the first in argument order can match.
        std::vector<SwitchLabel> labels;
        labels.reserve(k);
        for (std::size_t j = 1; j <= k; ++j) {
            const char *text = string_literal_text(args[2 * j - 1]);
            VANTREL_ASSERT(text != nullptr);
            labels.emplace_back(text, args[2 * j]);
        }
        sort_switch_labels(env, labels);
        labels.erase(std::unique(labels.begin(), labels.end(),
                                 [](const SwitchLabel &a, const SwitchLabel &b) { return a.first == b.first; }),
                     labels.end());
        auto equal_test = [&](std::size_t i, Expression otherwise) {
            return gen.make_function_call(
                "if", {gen.make_binary_operation(BinaryOperator::EQ, subject, gen.make_string_literal(labels[i].first)),
                       labels[i].second, std::move(otherwise)});
        };
        std::function<Expression(std::size_t, std::size_t)> build = [&](std::size_t lo, std::size_t m) -> Expression {
            if (m == 1) return equal_test(lo, fallback);
            if (m == 2) return equal_test(lo, equal_test(lo + 1, fallback));
            const std::size_t h = m / 2;
            Expression left = build(lo, h);
            Expression right = build(lo + h, m - h);
            return gen.make_function_call(
                "if", {gen.make_binary_operation(BinaryOperator::LT, subject, gen.make_string_literal(labels[lo + h].first)),
                       std::move(left), std::move(right)});
        };
        return build(0, labels.size());
    }

    // Step 4: a chain of tests, the first pair outermost. A pair whose value is the default is left
    // out when no later pair could match the same subject, so leaving it changes nothing; but one
    // test stays, so that an unknown subject still gives an unknown value.
    const bool null_tests = _nulls_may_meet_values(typer, args);
    Expression result = fallback;
    std::vector<const Literal *> later_keys; // keys of the pairs kept so far (all literals), or a null
    bool later_unknown = false;              // a pair kept so far has a key that is no literal
    bool kept = false;
    for (std::size_t j = k; j >= 1; --j) {
        const Expression &key = args[2 * j - 1];
        const Expression &value = args[2 * j];
        const Literal *key_literal = key.as_literal();
        if (value == fallback && key_literal && !later_unknown && (kept || j > 1 || subject.as_literal()) &&
            std::all_of(later_keys.begin(), later_keys.end(),
                        [key_literal](const Literal *later) { return literals_exclusive(*key_literal, *later); }))
            continue;
        MatchTest match = _match_test(gen, subject, key, null_tests);
        if (match.kind == MatchTest::NEVER) continue;
        kept = true;
        if (match.kind == MatchTest::ALWAYS) {
            // The later pairs are never reached; an earlier pair that is left out would reach this
            // value, not the default, so every earlier pair stays.
            result = value;
            later_keys.clear();
            later_unknown = true;
            continue;
        }
        result = gen.make_function_call("if", {std::move(*match.test), value, std::move(result)});
        if (key_literal)
            later_keys.push_back(key_literal);
        else
            later_unknown = true;
    }
    return result;
}

} // namespace Vantrel::ExpressionSemantics
