#include "expressions/expression_parser.hpp"
#include "expressions/pattern_rewriter.hpp"

#include <gtest/gtest.h>

using namespace Vantrel;
using namespace Vantrel::Expressions;

namespace {

Expression parse(const std::string &text) { return parse_expression(text, Origin("q.sdl", 4, 2)); }

// A logger that keeps its entries and prints nothing.
Logger quiet_logger() { return Logger(Logger::Sink()); }

std::string rewritten(const PatternRewriter &rewriter, const std::string &text) {
    Logger logger = quiet_logger();
    std::optional<Expression> result = rewriter.optional_rewrite(parse(text), logger);
    return result ? result->to_string() : "(nothing)";
}

} // namespace

TEST(PatternMatch, MetavariablesBindAndRepeatsMustBeEqual) {
    Expression pattern = parse_expression("f('X, 'X)");
    EXPECT_TRUE(match(parse("f(a(), a())"), pattern));
    EXPECT_FALSE(match(parse("f(a(), b())"), pattern));
    EXPECT_TRUE(match(parse("f(1, 1)"), pattern));
    EXPECT_FALSE(match(parse("f(1, 1.00)"), pattern));
    EXPECT_FALSE(match(parse("F(1, 1)"), pattern));
    EXPECT_FALSE(match(parse("f(1)"), pattern));

    std::optional<Bindings> bindings = match(parse("g(1 + h(), -'Q, \"s\") * 2"), parse_expression("g('A, -'B, 'C) * 2"));
    ASSERT_TRUE(bindings);
    EXPECT_EQ(bindings->size(), 3u);
    EXPECT_EQ(bindings->at("A").to_string(), "1 + h()");
    EXPECT_EQ(bindings->at("B").to_string(), "'Q");
    EXPECT_EQ(bindings->at("C").to_string(), "\"s\"");
    // Operators and literals must be the same; a bare metavariable matches anything.
    EXPECT_FALSE(match(parse("1 + 2"), parse_expression("'X - 'Y")));
    EXPECT_FALSE(match(parse("not 1"), parse_expression("-'X")));
    EXPECT_FALSE(match(parse("\"a\""), parse_expression("\"b\"")));
    EXPECT_TRUE(match(parse("\"a\""), parse_expression("\"a\"")));
    EXPECT_TRUE(match(parse("f(g(1))"), parse_expression("'Z")));
    EXPECT_FALSE(match(parse("f()"), parse_expression("1")));
}

TEST(PatternMatch, MatchIntoKeepsBindingsMadeBeforeAFailure) {
    Bindings bindings;
    EXPECT_FALSE(match_into(parse("f(1, 2)"), parse_expression("f('X, 3)"), bindings));
    ASSERT_EQ(bindings.count("X"), 1u);
    EXPECT_EQ(bindings.at("X").to_string(), "1");
    // An existing binding constrains the next match.
    EXPECT_FALSE(match_into(parse("g(2)"), parse_expression("g('X)"), bindings));
    EXPECT_TRUE(match_into(parse("g(1)"), parse_expression("g('X)"), bindings));
}

TEST(PatternSubstitute, NewNodesAtTheGeneratorOriginSharedLeaves) {
    Bindings bindings = *match(parse("f(a(), 2)"), parse_expression("f('X, 'Y)"));
    Expression replacement = parse_expression("g('Y, h('X) - 1, not 'X)");
    const Origin gen_origin("gen", 8, 8);
    Expression result = substitute(ExprGen(gen_origin), replacement, bindings);
    EXPECT_EQ(result.to_string(), "g(2, h(a()) - 1, not a())");
    const FunctionCall *g = result.as_function_call();
    EXPECT_EQ(result.origin(), gen_origin);
    EXPECT_EQ(g->arguments()[1].origin(), gen_origin);
    EXPECT_EQ(g->arguments()[2].origin(), gen_origin);
    // The bound subexpression is shared with its own origin; the template literal is shared.
    EXPECT_EQ(g->arguments()[0].node_pointer(), bindings.at("Y").node_pointer());
    EXPECT_EQ(g->arguments()[0].origin(), Origin("q.sdl", 4, 9));
    const Expression &one = g->arguments()[1].as_binary_operation()->rhs();
    EXPECT_EQ(one.node_pointer(), replacement.as_function_call()->arguments()[1].as_binary_operation()->rhs().node_pointer());
    EXPECT_TRUE(one.origin().is_generated());
}

TEST(PatternSubstitute, UnboundMetavariableFailsAtItsOrigin) {
    Expression replacement = parse_expression("g('Z)", Origin("rules", 1, 1));
    try {
        substitute(ExprGen(Origin()), replacement, Bindings{});
        FAIL() << "no error";
    } catch (const VantrelError &e) {
        EXPECT_EQ(e.full_message(), "rules:1:3: No such metavariable \"Z\"");
    }
}

TEST(PatternRewriter, NoRulesNothingLogged) {
    PatternRewriter rewriter;
    Logger logger = quiet_logger();
    logger.set_level(LogLevel::DEBUG);
    EXPECT_FALSE(rewriter.optional_rewrite(parse("f(1)"), logger));
    EXPECT_TRUE(logger.entries().empty());
}

TEST(PatternRewriter, RulesAreKeyedByTheirCallName) {
    PatternRewriter rewriter;
    rewriter.add_rule("f('X)", "'X + 1", "");
    rewriter.add_rule("'X * 1", "'X", "");
    EXPECT_EQ(rewritten(rewriter, "f(2)"), "2 + 1");
    EXPECT_EQ(rewritten(rewriter, "F(2)"), "(nothing)");
    EXPECT_EQ(rewritten(rewriter, "g(2)"), "(nothing)");
    // Only the root is rewritten.
    EXPECT_EQ(rewritten(rewriter, "g(f(2))"), "(nothing)");
    // A rule keyed by "" never applies to a call, but applies to any other root.
    EXPECT_EQ(rewritten(rewriter, "a() * 1"), "a()");
    rewriter.add_rule("'X", "0", "");
    EXPECT_EQ(rewritten(rewriter, "h()"), "(nothing)");
}

TEST(PatternRewriter, FirstMatchingRuleWinsAndChainsAreFollowed) {
    PatternRewriter rewriter;
    rewriter.add_rule("g('X)", "h('X)", "");
    rewriter.add_rule("g(1)", "never()", "");
    rewriter.add_rule("h('X)", "k('X, 'X)", "");
    rewriter.add_rule("k(2, 'Y)", "done()", "");
    EXPECT_EQ(rewritten(rewriter, "g(1)"), "k(1, 1)");
    EXPECT_EQ(rewritten(rewriter, "g(2)"), "done()");
    // The result carries the origin of the expression that was rewritten.
    Logger logger = quiet_logger();
    EXPECT_EQ(rewriter.optional_rewrite(parse("g(1)"), logger)->origin(), Origin("q.sdl", 4, 2));
}

TEST(PatternRewriter, LoopGuard) {
    PatternRewriter rewriter;
    rewriter.add_rule("f('X)", "f('X)", "");
    Logger logger = quiet_logger();
    Expression given = parse("f(1)");
    try {
        rewriter.optional_rewrite(given, logger);
        FAIL() << "no error";
    } catch (const InternalError &e) {
        EXPECT_STREQ(e.what(), "[internal error] It appears the rewriter is looping!");
    }
    EXPECT_EQ(given.to_string(), "f(1)");
    // A rule that keeps matching what it builds loops too.
    PatternRewriter counting;
    counting.add_rule("c('X)", "c('X - 1)", "");
    EXPECT_THROW(counting.optional_rewrite(parse("c(0)"), logger), InternalError);
}

TEST(PatternRewriter, ExactlyTheThousandthRewriteFails) {
    // step(k) rewrites to step(k + 1) until the argument matches a rule with no successor.
    auto make = [](int stop) {
        PatternRewriter r;
        r.add_rule("step(" + std::to_string(stop) + ")", "finished()", "");
        for (int k = 0; k < stop; ++k) r.add_rule("step(" + std::to_string(k) + ")", "step(" + std::to_string(k + 1) + ")", "");
        return r;
    };
    Logger logger = quiet_logger();
    // 998 steps plus the last rewrite to finished(): 999 rewrites.
    EXPECT_EQ(make(998).optional_rewrite(parse("step(0)"), logger)->to_string(), "finished()");
    // 999 steps plus one: the thousandth rewrite fails.
    EXPECT_THROW(make(999).optional_rewrite(parse("step(0)"), logger), InternalError);
}

TEST(PatternRewriter, WarningsAndDebugLines) {
    PatternRewriter rewriter;
    rewriter.add_rule("old('X)", "mid('X)", "old() is deprecated");
    rewriter.add_rule("mid('X)", "new('X)", "mid() is deprecated");
    Logger logger = quiet_logger();
    EXPECT_EQ(rewriter.optional_rewrite(parse("old(1)"), logger)->to_string(), "new(1)");
    std::vector<LogEntry> entries = logger.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].level, LogLevel::WARNING);
    EXPECT_EQ(entries[0].message, "q.sdl:4:2: old() is deprecated");
    // Both warnings name the origin of the expression given, not of the intermediate one.
    EXPECT_EQ(entries[1].message, "q.sdl:4:2: mid() is deprecated");

    Logger debug = quiet_logger();
    debug.set_level(LogLevel::DEBUG);
    rewriter.optional_rewrite(parse("mid(2)"), debug);
    entries = debug.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].level, LogLevel::DEBUG);
    EXPECT_EQ(entries[0].message, "Rule match: expression `mid(2)` matches rule `mid('X)`, rewriting to `new(2)`");
    EXPECT_EQ(entries[1].message, "q.sdl:4:2: mid() is deprecated");
}

TEST(PatternRewriter, BadRuleTextAddsNoRule) {
    PatternRewriter rewriter;
    EXPECT_THROW(rewriter.add_rule("f('X", "'X", ""), VantrelError);
    EXPECT_THROW(rewriter.add_rule("f('X)", "'X +", ""), VantrelError);
    EXPECT_EQ(rewritten(rewriter, "f(1)"), "(nothing)");
    // Copies share the rule table.
    PatternRewriter copy = rewriter;
    copy.add_rule("f('X)", "'X", "");
    EXPECT_EQ(rewritten(rewriter, "f(1)"), "1");
}
