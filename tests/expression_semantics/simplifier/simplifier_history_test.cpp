// What the simplifier remembers: as_written, has_been_simplified, the DEBUG lines, and the entry
// points with let bindings.
#include "simplifier_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Vantrel::ExpressionSemantics;
using namespace Vantrel::ExpressionSemantics::Testing;
using Vantrel::LogLevel;
using Vantrel::Name;
using Vantrel::Expressions::Expression;

namespace {

std::vector<std::string> simplified_lines(const Vantrel::Logger &logger) {
    std::vector<std::string> lines;
    for (const std::string &message : log_messages(logger, LogLevel::DEBUG))
        if (message.starts_with("Simplified ")) lines.push_back(message);
    return lines;
}

} // namespace

TEST(SimplifierHistory, AsWrittenFollowsEveryStepBack) {
    Env env = test_env();
    const Simplifier &simplifier = env.simplifier;
    for (const char *text : {R"(pow(value("i"), 2) + 1)", R"(case(value("i") > 1, pow(value("i"), 2), is_in_list(value("s"), "a,b")))",
                             R"(value("A") = 1 or value("A") = 2 or value("a") = 3)", R"(ts_current_month(value("d")))",
                             R"(not not not value("b"))", R"(switch(value("s"), "c", 3, "a", 1, "b", 2, 0))"}) {
        const Expression input = parse(text);
        const std::size_t before = simplifier.history_size();
        const Expression result = simplifier.simplify(input, &test_type);
        EXPECT_NE(result, input) << text;
        EXPECT_EQ(simplifier.as_written(result), input) << text;
        EXPECT_TRUE(simplifier.has_been_simplified(result)) << text;
        EXPECT_GT(simplifier.history_size(), before) << text;
    }
    // Something the simplifier never produced is its own original and not simplified.
    const Expression stranger = parse(R"(sqrt(value("q")))");
    EXPECT_EQ(simplifier.as_written(stranger), stranger);
    EXPECT_FALSE(simplifier.has_been_simplified(stranger));
}

TEST(SimplifierHistory, EveryIntermediateCountsAsSimplified) {
    Env env = test_env();
    // Every "after" of the walk's record: each rewritten node and each of its parents.
    env.logger.set_level(LogLevel::DEBUG);
    const Expression result = env.simplifier.simplify(parse(R"(abs(pow(value("i"), 2)) + coalesce(value("f"), 1))"), &test_type);
    EXPECT_EQ(result.to_string(), R"(abs(double(value("i")) * double(value("i"))) + coalesce_nth(1, value("f"), 1))");
    for (const char *intermediate : {R"(double(value("i")) * double(value("i")))", R"(double(value("i")))", R"(value("i"))",
                                     R"(coalesce_nth(1, value("f"), 1))", R"(abs(double(value("i")) * double(value("i"))))"})
        EXPECT_TRUE(env.simplifier.has_been_simplified(Vantrel::Expressions::parse_expression(intermediate))) << intermediate;
    EXPECT_FALSE(env.simplifier.has_been_simplified(parse(R"(coalesce(value("f"), 1))")));
}

TEST(SimplifierHistory, LiteralsAndNosimpl) {
    Env env = test_env();
    const Simplifier &simplifier = env.simplifier;
    const Expression literal = parse("42");
    EXPECT_EQ(simplifier.simplify(literal, &test_type), literal);
    EXPECT_EQ(simplifier.history_size(), 0u);
    EXPECT_TRUE(simplifier.has_been_simplified(literal));
    EXPECT_EQ(simplifier.as_written(literal), literal);

    // _nosimpl hands its argument through, which then counts as simplified.
    const Expression result = simplifier.simplify(parse(R"(_nosimpl(value("i") + 0))"), &test_type);
    EXPECT_EQ(result.to_string(), R"(value("i") + 0)");
    EXPECT_TRUE(simplifier.has_been_simplified(result));
    EXPECT_EQ(simplifier.as_written(result).to_string(), R"(_nosimpl(value("i") + 0))");
}

TEST(SimplifierHistory, OneDebugLinePerChangedNode) {
    Env env = test_env();
    env.logger.set_level(LogLevel::DEBUG);
    env.simplifier.simplify(parse(R"(abs(pow(value("i"), 2)) + value("f") * 2)"), &test_type);
    EXPECT_EQ(simplified_lines(env.logger),
              (std::vector<std::string>{
                  R"(Simplified `pow(value("i"), 2)` to `double(value("i")) * double(value("i"))`)",
                  R"(Simplified `abs(pow(value("i"), 2))` to `abs(double(value("i")) * double(value("i")))`)",
                  R"(Simplified `abs(pow(value("i"), 2)) + value("f") * 2` to `abs(double(value("i")) * double(value("i"))) + value("f") * 2`)",
              }));
    // Nothing changed: no line. Below DEBUG the lines are not even made.
    Env quiet = test_env();
    quiet.logger.set_level(LogLevel::DEBUG);
    quiet.simplifier.simplify(parse(R"(abs(value("i")) + 1)"), &test_type);
    EXPECT_TRUE(simplified_lines(quiet.logger).empty());
    Env info = test_env();
    info.simplifier.simplify(parse(R"(pow(value("i"), 2))"), &test_type);
    EXPECT_TRUE(log_messages(info.logger, LogLevel::DEBUG).empty());
}

TEST(SimplifierHistory, LetBindings) {
    Env env = test_env();
    const Simplifier &simplifier = env.simplifier;
    // The values are simplified, later ones seeing the earlier; literal values are put in place.
    const Expression input = parse(R"(_let("a", pow(value("i"), 2), _let("n", 2, _let("b", _letref("a") + _letref("n"), _letref("b") * 1))))");
    const Expression result = simplifier.simplify(input, &test_type);
    EXPECT_EQ(result.to_string(),
              R"(_let("a", double(value("i")) * double(value("i")), _let("b", _letref("a") + 2, _letref("b") * 1)))");
    EXPECT_TRUE(simplifier.has_been_simplified(result));
    // The result with its bindings is not in the history: it is its own original.
    EXPECT_EQ(simplifier.as_written(result), result);

    // The typer sees the expressions through the bindings: a reference as its value, anything
    // else inside the bindings it needs.
    std::vector<std::string> typed;
    const ColumnTyper recording = [&typed](const Name *name, const Expression &expression) {
        typed.push_back(expression.to_string());
        return test_type(name, strip_let_bindings(expression).second);
    };
    LetBindings bindings;
    bindings.bind(Name("a"), parse(R"(value("i"))"));
    EXPECT_EQ(simplifier.simplify_under_bindings(parse(R"(if(1 = 1, _letref("a"), value("f")))"), recording, bindings).to_string(),
              R"(_letref("a"))");
    EXPECT_EQ(typed, (std::vector<std::string>{R"(value("i"))", R"(_let("a", value("i"), value("f")))"}));
}

TEST(SimplifierHistory, SimplifyWithBindingsReturnsWhatTheResultNeeds) {
    Env env = test_env();
    LetBindings bindings;
    bindings.bind(Name("a"), parse(R"(pow(value("i"), 2))"));
    bindings.bind(Name("unused"), parse(R"(coalesce(value("f"), 1))"));
    bindings.bind(Name("c"), parse(R"(_letref("a") + 1)"));
    const auto [result, needed] = env.simplifier.simplify_with_bindings(parse(R"(_letref("c") * coalesce(1, 2))"), &test_type, bindings);
    EXPECT_EQ(result.to_string(), R"(_letref("c") * coalesce_nth(1, 1, 2))");
    ASSERT_EQ(needed.size(), 2u);
    EXPECT_EQ(needed.bindings()[0].first.text(), "a");
    EXPECT_EQ(needed.bindings()[0].second.to_string(), R"(double(value("i")) * double(value("i")))");
    EXPECT_EQ(needed.bindings()[1].first.text(), "c");
    EXPECT_EQ(needed.bindings()[1].second.to_string(), R"(_letref("a") + 1)");
}

TEST(SimplifierEntryPoints, SanitizingTotalsAdds) {
    Env env = test_env();
    std::vector<std::string> typed;
    const ColumnTyper recording = [&typed](const Name *, const Expression &expression) {
        typed.push_back(expression.to_string());
        return Vantrel::Table::ColumnType::string_column(4);
    };
    const Simplifier &simplifier = env.simplifier;
    EXPECT_EQ(simplifier.simplify_and_sanitize_totals_adds(parse(R"(value("Region") + value("Product"))"), {"Region", "Product"}, recording)
                  .to_string(),
              "null + null");
    EXPECT_EQ(typed, (std::vector<std::string>{R"(null + value("Product"))", "null + null"}));
    // Names compare without regard to case, and a reference is replaced wherever it stands.
    const Expression sanitized =
        simplifier.simplify_and_sanitize_totals_adds(parse(R"(concat(value("Region"), "-", value("Region")))"), {"region"}, recording);
    EXPECT_EQ(sanitized.to_string(), R"(null + "-" + null)");
    EXPECT_TRUE(simplifier.has_been_simplified(sanitized));
    // Bindings are searched throughout (not simplified).
    EXPECT_EQ(simplifier
                  .simplify_and_sanitize_totals_adds(parse(R"(_let("a", abs(value("Region")), _letref("a") * value("q")))"),
                                                     {"Region"}, recording)
                  .to_string(),
              R"(_let("a", abs(null), _letref("a") * value("q")))");
    auto error = [&](const std::string &text) {
        try {
            simplifier.simplify_and_sanitize_totals_adds(parse(text), {"Region"}, recording);
            return std::string("no error");
        } catch (const Vantrel::VantrelError &e) {
            return e.full_message();
        }
    };
    EXPECT_EQ(error(R"(_let("a", value(1), _letref("a")))"), "t.calc:1:11: Attempted to reference-eliminate a nonstring argument");
    try {
        simplifier.simplify_and_sanitize_totals_adds(parse(R"(value("Region"))"), {"Region"}, ColumnTyper());
        ADD_FAILURE() << "no error";
    } catch (const Vantrel::AssertionFailureError &e) {
        EXPECT_STREQ(e.what(), "[internal error] Assertion failed: typer != nullptr");
    }
}

TEST(SimplifierEntryPoints, ReferenceElimination) {
    Env env = test_env();
    const Simplifier &simplifier = env.simplifier;
    const Expression result = simplifier.reference_eliminate(parse(R"(value("Region") + abs(value("Sales")))"), {"Region"});
    EXPECT_EQ(result.to_string(), R"(_null_for(value("Region")) + abs(value("Sales")))");
    EXPECT_TRUE(simplifier.has_been_simplified(result));
    EXPECT_TRUE(simplifier.has_been_simplified(parse(R"(_null_for(value("Region")))")));
    // Exact comparison of the column names.
    EXPECT_EQ(simplifier.reference_eliminate(parse(R"(value("Region"))"), {"region"}).to_string(), R"(value("Region"))");
    // A binding that is itself a reference is eliminated; one that holds a reference deeper is not.
    EXPECT_EQ(simplifier.reference_eliminate(parse(R"(_let("a", value("Region"), _let("b", value("Region") + 1, _letref("a") + _letref("b"))))"),
                                             {"Region"})
                  .to_string(),
              R"(_let("a", _null_for(value("Region")), _let("b", value("Region") + 1, _letref("a") + _letref("b"))))");
    auto error = [&](const std::string &text) {
        try {
            simplifier.reference_eliminate(parse(text), {"Region"});
            return std::string("no error");
        } catch (const Vantrel::VantrelError &e) {
            return e.full_message();
        }
    };
    EXPECT_EQ(error(R"(_let("a", value("Region", 1), _letref("a")))"),
              "t.calc:1:11: Attempted to reference-eliminate a column from a multi-argument function");
    EXPECT_EQ(error(R"(_let("a", value(1), _letref("a")))"), "t.calc:1:11: Attempted to reference-eliminate a nonstring argument");
}

TEST(SimplifierEntryPoints, SummaryRewrite) {
    Env env = test_env();
    const Simplifier &simplifier = env.simplifier;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"(info(value("i")))", R"(catch(info(value("i")), _null_for(any(value("i")))))"},
        {R"(parent(info(value("i"))))", R"(catch(info(value("i")), _null_for(any(value("i")))))"},
        {R"(parent(sum(value("i"))))", R"(parent(sum(value("i"))))"},
        {R"(any(value("i")) + 1)", R"(_null_for(any(value("i"))) + 1)"},
        {R"(squash(value("i")))", R"(squash(value("i")))"},
        {R"(squash(value("i"), value("s")))", R"(_null_for(value("i")))"},
        {R"(period_type(any(value("p"))))", R"(period_type(any(value("p"))))"},
        {R"(sum(info(pow(value("i"), 2))))",
         R"(sum(catch(info(double(value("i")) * double(value("i"))), _null_for(any(double(value("i")) * double(value("i")))))))"},
    };
    for (const auto &[input, output] : cases) {
        const Expression result = simplifier.rewrite(parse(input), &test_type);
        EXPECT_EQ(result.to_string(), output) << input;
        EXPECT_TRUE(simplifier.has_been_simplified(result)) << input;
    }
}
