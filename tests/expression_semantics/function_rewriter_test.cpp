#include "expression_semantics/utils/function_rewriter.hpp"
#include "test_catalogue.hpp"

#include <gtest/gtest.h>

using namespace Vantrel;
using namespace Vantrel::Expressions;
using namespace Vantrel::ExpressionSemantics;
using namespace Vantrel::ExpressionSemantics::Testing;

namespace {

Logger quiet_logger() { return Logger(Logger::Sink()); }

// The entries of a level as "message" texts.
std::vector<std::string> messages(const Logger &logger, LogLevel level) {
    std::vector<std::string> texts;
    for (const LogEntry &entry : logger.entries())
        if (entry.level == level) texts.push_back(entry.message);
    return texts;
}

// A callback that replaces the call by the parsed text (at a generated origin), whatever it gets.
RewriteCallback to(const std::string &text) {
    return [text](const Expression &, const LetBindings &, ColumnTyper) { return parse_expression(text); };
}

RewriteCallback unchanged() {
    return [](const Expression &call, const LetBindings &, ColumnTyper) { return call; };
}

std::string rewritten(const FunctionRewriter &rewriter, const std::string &text, const Logger &logger) {
    std::optional<Expression> result = rewriter.optional_rewrite(parse(text), LetBindings(), ColumnTyper(), logger);
    return result ? result->to_string() : "(nothing)";
}

} // namespace

TEST(FunctionRewriter, RewritesChainThroughTheFunctionsOfTheResults) {
    FunctionRewriter rewriter;
    rewriter.add("f", to("g(1)"), "");
    rewriter.add("g", to("h(2)"), "");
    rewriter.add("h", unchanged(), "");
    rewriter.add("_letref", to("x(9)"), "");
    Logger logger = quiet_logger();
    struct Case {
        const char *input;
        const char *output;
    };
    for (const Case &c : {Case{"f(0)", "h(2)"}, Case{"g(5)", "h(2)"}, Case{"h(3)", "(nothing)"}, Case{"k(1)", "(nothing)"},
                          Case{"1", "(nothing)"}, Case{"f(0) + 1", "(nothing)"}, Case{"-f(0)", "(nothing)"},
                          Case{"_letref(\"a\")", "(nothing)"}, Case{"F(0)", "(nothing)"}})
        EXPECT_EQ(rewritten(rewriter, c.input, logger), c.output) << c.input;
    EXPECT_TRUE(logger.entries().empty());

    // Copies share the registry.
    FunctionRewriter copy = rewriter;
    copy.add("k", to("f(7)"), "");
    EXPECT_EQ(rewritten(rewriter, "k(1)", logger), "h(2)");
}

TEST(FunctionRewriter, ASecondCallbackForANameIsRefused) {
    FunctionRewriter rewriter;
    rewriter.add("f", to("g()"), "");
    try {
        rewriter.add("f", to("h()"), "");
        FAIL();
    } catch (const InternalError &e) {
        EXPECT_EQ(std::string(e.what()), "[internal error] Callback already added for 'f'");
    }
    Logger logger = quiet_logger();
    EXPECT_EQ(rewritten(rewriter, "f()", logger), "g()");
}

TEST(FunctionRewriter, MessageIsLoggedEachTimeTheEntryIsApplied) {
    FunctionRewriter rewriter;
    rewriter.add("old", to("mid(1)"), "Deprecated use of old()");
    rewriter.add("mid", unchanged(), "mid is applied");
    Logger logger = quiet_logger();
    EXPECT_EQ(rewritten(rewriter, "old(5)", logger), "mid(1)");
    // The second warning carries the origin of the expression the entry was applied to.
    EXPECT_EQ(messages(logger, LogLevel::WARNING),
              (std::vector<std::string>{"t.calc:1:1: Deprecated use of old()", "<generated>:1:1: mid is applied"}));

    // A callback that changes nothing still has its warning logged once.
    Logger second = quiet_logger();
    EXPECT_EQ(rewritten(rewriter, "mid(2)", second), "(nothing)");
    EXPECT_EQ(messages(second, LogLevel::WARNING), (std::vector<std::string>{"t.calc:1:1: mid is applied"}));
}

TEST(FunctionRewriter, LoopingIsStoppedAtTheThousandthChange) {
    FunctionRewriter rewriter;
    int calls = 0;
    rewriter.add("f",
                 [&calls](const Expression &call, const LetBindings &, ColumnTyper) {
                     ++calls;
                     ExprGen gen(call.origin());
                     return gen.make_function_call("f", {gen.make_integer_literal(calls)});
                 },
                 "");
    Logger logger = quiet_logger();
    try {
        rewriter.optional_rewrite(parse("f(0)"), LetBindings(), ColumnTyper(), logger);
        FAIL();
    } catch (const InternalError &e) {
        EXPECT_EQ(std::string(e.what()), "[internal error] It appears the rewriter is looping!");
    }
    EXPECT_EQ(calls, 1000); // 999 changes applied, the thousandth refused

    // 999 changes are allowed.
    FunctionRewriter bounded;
    int count = 0;
    bounded.add("f",
                [&count](const Expression &call, const LetBindings &, ColumnTyper) {
                    if (count == 999) return call;
                    ++count;
                    return ExprGen(call.origin()).make_function_call("f", {ExprGen(call.origin()).make_integer_literal(count)});
                },
                "");
    EXPECT_EQ(rewritten(bounded, "f(0)", logger), "f(999)");
}

TEST(FunctionRewriter, DebugLinesOnlyAtDebugLevel) {
    FunctionRewriter rewriter;
    rewriter.add("a", to("b()"), "");
    rewriter.add("b", to("b( )"), ""); // the same text: no change, no line
    Logger info = quiet_logger();
    EXPECT_EQ(rewritten(rewriter, "a()", info), "b()");
    EXPECT_TRUE(info.entries().empty());

    Logger debug = quiet_logger();
    debug.set_level(LogLevel::DEBUG);
    EXPECT_EQ(rewritten(rewriter, "a()", debug), "b()");
    EXPECT_EQ(messages(debug, LogLevel::DEBUG), (std::vector<std::string>{"Rewrote expression `a()` to `b()`"}));
}

TEST(FunctionRewriter, CallbacksReceiveTheBindingsAndTheColumnTyper) {
    FunctionRewriter rewriter;
    std::size_t seen_bindings = 0;
    bool typer_given = false;
    rewriter.add("f",
                 [&](const Expression &call, const LetBindings &bindings, ColumnTyper typer) {
                     seen_bindings = bindings.size();
                     typer_given = static_cast<bool>(typer);
                     return call;
                 },
                 "");
    LetBindings bindings;
    bindings.bind(Name("a"), parse("1"));
    ColumnTyper typer = [](const Name *, const Expression &) { return Table::ColumnType(); };
    EXPECT_FALSE(rewriter.optional_rewrite(parse("f()"), bindings, typer, quiet_logger()));
    EXPECT_EQ(seen_bindings, 1u);
    EXPECT_TRUE(typer_given);
}
