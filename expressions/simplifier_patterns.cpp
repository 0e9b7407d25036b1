#include "expressions/simplifier_patterns.hpp"

#include "expressions/expression_parser.hpp"
#include "expressions/pattern_rewriter.hpp"

#include <boost/xpressive/xpressive.hpp>
#include <unicode/unistr.h>

#include <vector>

namespace Vantrel::ExpressionSemantics {

using Expressions::Expression;

const Expression &lower_equality_pattern() {
    static const Expression pattern = Expressions::parse_expression("lower('X) = lower('Y)");
    return pattern;
}

const Expression &lower_index_pattern() {
    static const Expression pattern = Expressions::parse_expression("index(lower('X), lower('Y)) != 0");
    return pattern;
}

const boost::xpressive::sregex &regex_metachar_pattern() {
    // Braces are escaped too: unescaped, a text such as a{2} would match "aa".
    static const boost::xpressive::sregex pattern =
        boost::xpressive::sregex::compile(R"(([\^\.\$\|\(\)\[\]\*\+\?\/\\\{\}]))");
    return pattern;
}

std::string escape_regex_metachars(const std::string &text) {
    return boost::xpressive::regex_replace(text, regex_metachar_pattern(), std::string(R"(\$1)"));
}

namespace {

const Expressions::Literal *_string_literal(const Expression &expression) {
    const Expressions::Literal *literal = expression.as_literal();
    if (literal && literal->value().type() == Expressions::ExpressionValueType::EXPR_STRING) return literal;
    return nullptr;
}

// Whether upper- and lower-casing the text (default locale) give the same text.
bool _has_no_case(const char *text) {
    icu::UnicodeString upper = icu::UnicodeString::fromUTF8(text);
    icu::UnicodeString lower = upper;
    upper.toUpper();
    lower.toLower();
    return upper == lower;
}

} // namespace

std::optional<Expression> rewrite_lower_equality(const Expression &expression) {
    const Expressions::BinaryOperation *binary = expression.as_binary_operation();
    if (!binary || binary->op() != Expressions::BinaryOperator::EQ) return std::nullopt;
    std::optional<Expressions::Bindings> bindings = Expressions::match(expression, lower_equality_pattern());
    if (!bindings) return std::nullopt;
    const Expression &x = bindings->at("X");
    const Expression &y = bindings->at("Y");
    const Expressions::Literal *literal = _string_literal(y);
    if (!literal || !_has_no_case(literal->value().string_value())) return std::nullopt;
    return Expression(Expressions::BinaryOperation(expression.origin(), binary->op(), x, y));
}

std::optional<Expression> merge_lower_index_tests(const Expression &expression) {
    const Expressions::FunctionCall *call = expression.as_function_call();
    if (!call || call->name() != "or" || call->argument_count() < 10) return std::nullopt;

    struct Group {
        Expression subject;
        std::string pattern;
    };
    std::vector<Group> groups;
    std::vector<Expression> kept;
    for (const Expression &argument : call->arguments()) {
        std::optional<Expressions::Bindings> bindings = Expressions::match(argument, lower_index_pattern());
        const Expressions::Literal *literal = bindings ? _string_literal(bindings->at("Y")) : nullptr;
        if (!literal) {
            kept.push_back(argument);
            continue;
        }
        const Expression &subject = bindings->at("X");
        auto group = std::find_if(groups.begin(), groups.end(), [&](const Group &g) { return g.subject == subject; });
        if (group == groups.end()) {
            groups.push_back(Group{subject, ""});
            group = groups.end() - 1;
        } else {
            group->pattern += '|';
        }
        group->pattern += escape_regex_metachars(literal->value().string_value());
    }
    if (groups.empty()) return std::nullopt;

    Expressions::ExprGen gen(expression.origin());
    for (Group &group : groups)
        kept.push_back(gen.make_function_call(
            "regexp", {group.subject, gen.make_string_literal(group.pattern), gen.make_boolean_literal(true)}));
    if (kept.size() == 1) return kept.front();
    return gen.make_function_call("or", std::move(kept));
}

} // namespace Vantrel::ExpressionSemantics
