// Rewrite rules written in the expression syntax: a pattern whose metavariables ('X, 'Y ...)
// stand for any subexpression, and a replacement built from what they matched.
#pragma once

#include "common/logger.hpp"
#include "expressions/expression.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Vantrel::Expressions {

// Metavariable name to the subexpression it matched.
using Bindings = std::map<std::string, Expression>;

class PatternRewriter {
public:
    struct Rule {
        Expression pattern;
        Expression replacement;
        // Logged as a warning each time the rule fires, when not empty (deprecation notices).
        std::string message;
        // When set, the rule fires only where it holds for what the metavariables matched.
        std::function<bool(const Bindings &)> condition;
    };

    struct PatternRewriterData {
        // Rules by the function name of their pattern ("" for a pattern that is not a call), in
        // the order they were added.
        std::unordered_map<std::string, std::vector<Rule>> rules;
    };

    // How many rewrites of one expression mean the rules loop.
    static constexpr int max_rewrites = 1000;

    PatternRewriter();

    // Parses both texts (generated origin); a syntax error propagates and adds no rule.
    void add_rule(std::string pattern, std::string replacement, std::string message);
    void add_rule(Expression pattern, Expression replacement, std::string message);
    // A rule that fires only where the condition holds for the metavariables' matches.
    void add_rule(std::string pattern, std::string replacement, std::function<bool(const Bindings &)> condition);

    // Rewrites the root again and again with the first rule that matches it, until none does.
    // The result when at least one rule fired, else nothing. InternalError "It appears the
    // rewriter is looping!" at the thousandth rewrite.
    std::optional<Expression> optional_rewrite(const Expression &expression, const Logger &logger) const;

    // The rules, for inspection.
    const PatternRewriterData &data() const { return *_data; }

private:
    std::shared_ptr<PatternRewriterData> _data;
};

// The bindings when the pattern matches the whole expression, else nothing.
std::optional<Bindings> match(const Expression &expression, const Expression &pattern);
// Matches into the given bindings; bindings made before a failure stay.
bool match_into(const Expression &expression, const Expression &pattern, Bindings &bindings);
// Builds the replacement with the bound subexpressions put in for its metavariables. New
// operation and call nodes carry the generator's origin; bound subexpressions and the
// replacement's literals are shared. VantrelError "No such metavariable "X"" at the
// metavariable for a name that is not bound.
Expression substitute(const ExprGen &gen, const Expression &replacement, const Bindings &bindings);

} // namespace Vantrel::Expressions
