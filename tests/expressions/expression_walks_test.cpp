#include "expressions/expression_parser.hpp"
#include "expressions/expression_walks.hpp"

#include "tests/common/small_stack.hpp"

#include <gtest/gtest.h>

using namespace Vantrel;
using namespace Vantrel::Expressions;

namespace {

// The printed texts of the nodes a bfs visits, answering `answer_at` for nodes printed so.
std::vector<std::string> visit(const Expression &e, const std::map<std::string, BfsHowToProceed> &answers = {}) {
    std::vector<std::string> seen;
    bfs(e, [&](const Expression &node) {
        seen.push_back(node.to_string());
        auto it = answers.find(node.to_string());
        return it == answers.end() ? BfsHowToProceed::CONTINUE : it->second;
    });
    return seen;
}

bool is_one(const Expression &e) {
    auto *l = e.as_literal();
    return l && l->value().type() == ExpressionValueType::EXPR_INTEGER && l->value().integer_value() == 1;
}

} // namespace

TEST(ExpressionWalks, BfsVisitsLevelByLevel) {
    Expression e = parse_expression("f(g(1), 2)");
    using V = std::vector<std::string>;
    EXPECT_EQ(visit(e), (V{"f(g(1), 2)", "g(1)", "2", "1"}));
    EXPECT_EQ(visit(e, {{"g(1)", BfsHowToProceed::SKIP_CHILDREN}}), (V{"f(g(1), 2)", "g(1)", "2"}));
    EXPECT_EQ(visit(e, {{"g(1)", BfsHowToProceed::STOP}}), (V{"f(g(1), 2)", "g(1)"}));
    EXPECT_EQ(visit(parse_expression("-a() * (b() + not c())")),
              (V{"-a() * (b() + not c())", "-a()", "b() + not c()", "a()", "b()", "not c()", "c()"}));
    // A lone literal is visited once, whatever the answer.
    for (auto answer : {BfsHowToProceed::CONTINUE, BfsHowToProceed::SKIP_CHILDREN, BfsHowToProceed::STOP})
        EXPECT_EQ(visit(parse_expression("5"), {{"5", answer}}), (V{"5"}));
}

TEST(ExpressionWalks, BfsHandsOutTheNodesOfTheTree) {
    Expression e = parse_expression("f(x())");
    std::vector<const Expression *> seen;
    bfs(e, [&](const Expression &node) {
        seen.push_back(&node);
        return BfsHowToProceed::CONTINUE;
    });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], &e);
    EXPECT_EQ(seen[1], &e.as_function_call()->arguments()[0]);
}

TEST(ExpressionWalks, TransformWithoutChangesBuildsNothing) {
    Expression e = parse_expression("f(1, g(2))");
    int calls = 0;
    auto none = [&](const Expression &) -> std::optional<Expression> {
        ++calls;
        return std::nullopt;
    };
    EXPECT_FALSE(transform(e, none, false).has_value());
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(transformed(e, none).node_pointer(), e.node_pointer());
}

TEST(ExpressionWalks, TransformReplacesLeavesAndRebuildsAbove) {
    Expression e = parse_expression("f(1, g(1), 3)", Origin("t", 1, 1));
    const Expression three = e.as_function_call()->arguments()[2];
    std::vector<std::string> offered;
    auto callback = [&](const Expression &node) -> std::optional<Expression> {
        offered.push_back(node.to_string());
        if (is_one(node)) return Expression(Literal(Origin("new", 1, 1), std::int64_t(2)));
        return std::nullopt;
    };
    std::optional<Expression> result = transform(e, callback, false);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->to_string(), "f(2, g(2), 3)");
    // Breadth first; each node as it stood before any replacement below it.
    EXPECT_EQ(offered, (std::vector<std::string>{"f(1, g(1), 3)", "1", "g(1)", "3", "1"}));
    // f and g are new nodes with their old origins; the literal 3 is shared.
    const FunctionCall *f = result->as_function_call();
    EXPECT_NE(result->node_pointer(), e.node_pointer());
    EXPECT_EQ(result->origin(), e.origin());
    EXPECT_NE(f->arguments()[1].node_pointer(), e.as_function_call()->arguments()[1].node_pointer());
    EXPECT_EQ(f->arguments()[2].node_pointer(), three.node_pointer());
    EXPECT_EQ(f->arguments()[0].origin(), Origin("new", 1, 1));
    // Canonical texts are computed afresh.
    EXPECT_EQ(*result, parse_expression("f(2, g(2), 3)"));
}

TEST(ExpressionWalks, TransformRebuildsEveryKindOfOperation) {
    Expression e = parse_expression("-(1 + f(1)) * not 1 < 'X");
    auto callback = [](const Expression &node) -> std::optional<Expression> {
        if (is_one(node)) return parse_expression("h()");
        return std::nullopt;
    };
    EXPECT_EQ(transformed(e, callback), parse_expression("-(h() + f(h())) * not h() < 'X"));
}

TEST(ExpressionWalks, RepeatFlag) {
    Expression e = parse_expression("c(a())");
    int wraps = 0;
    // Without repetition the root is wrapped once and the new node is not entered.
    auto wrap_calls = [&](const Expression &node) -> std::optional<Expression> {
        if (!node.as_function_call()) return std::nullopt;
        ++wraps;
        return Expression(FunctionCall(node.origin(), "h", {node}));
    };
    EXPECT_EQ(transform(e, wrap_calls, false)->to_string(), "h(c(a()))");
    EXPECT_EQ(wraps, 1);
    // With repetition the callback is asked again until it answers nothing, then the children
    // of the last replacement are walked.
    auto step_down = [](const Expression &node) -> std::optional<Expression> {
        auto *call = node.as_function_call();
        if (!call) return std::nullopt;
        if (call->name() == "c") return Expression(FunctionCall(node.origin(), "b", call->arguments()));
        if (call->name() == "b") return Expression(FunctionCall(node.origin(), "k", call->arguments()));
        if (call->name() == "a") return parse_expression("1");
        return std::nullopt;
    };
    EXPECT_EQ(transform(e, step_down, true)->to_string(), "k(1)");
    EXPECT_EQ(transform(e, step_down, false)->to_string(), "b(a())");
}

TEST(ExpressionWalks, ReplacedNodesHideTheirChildren) {
    Expression e = parse_expression("f(g(1), 2)");
    std::vector<std::string> offered;
    auto callback = [&](const Expression &node) -> std::optional<Expression> {
        offered.push_back(node.to_string());
        if (node.to_string() == "g(1)") return parse_expression("7");
        return std::nullopt;
    };
    EXPECT_EQ(transform(e, callback, false)->to_string(), "f(7, 2)");
    EXPECT_EQ(offered, (std::vector<std::string>{"f(g(1), 2)", "g(1)", "2"}));
}

TEST(ExpressionWalks, CallbackExceptionsPassThroughAndLeaveTheTree) {
    Expression e = parse_expression("f(1, 2)");
    const std::string before = e.node().text_for_equality();
    auto thrower = [](const Expression &node) -> std::optional<Expression> {
        if (node.as_literal()) throw VantrelError(node.origin(), "stop");
        return std::nullopt;
    };
    EXPECT_THROW(transform(e, thrower, false), VantrelError);
    EXPECT_THROW(bfs(e, [](const Expression &) -> BfsHowToProceed { throw VantrelError("v"); }), VantrelError);
    EXPECT_EQ(e.node().text_for_equality(), before);
}

TEST(ExpressionWalks, BottomUpRewriteOffersChildrenFirstAndRebuildsAbove) {
    Expression e = parse_expression("f(1, g(1, 2) - 3, not 1)", Origin("t", 1, 1));
    const Expression unchanged = e.as_function_call()->arguments()[1].as_binary_operation()->rhs();
    std::vector<std::string> offered;
    auto callback = [&](const Expression &node) -> std::optional<Expression> {
        offered.push_back(node.to_string());
        if (is_one(node)) return Expression(Literal(Origin("new", 1, 1), std::int64_t(5)));
        if (node.as_function_call() && node.as_function_call()->name() == "g") return parse_expression("h()");
        return std::nullopt;
    };
    std::optional<Expression> result = rewrite_bottom_up(e, callback);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, parse_expression("f(5, h() - 3, not 5)"));
    // Children left to right before their parent; a parent as rebuilt over its new children.
    EXPECT_EQ(offered, (std::vector<std::string>{"1", "1", "2", "g(5, 2)", "3", "h() - 3", "1", "not 5",
                                                 "f(5, h() - 3, not 5)"}));
    // Rebuilt nodes keep their origins; untouched subtrees are shared.
    EXPECT_EQ(result->origin(), e.origin());
    EXPECT_EQ(result->as_function_call()->arguments()[1].as_binary_operation()->rhs().node_pointer(),
              unchanged.node_pointer());
    // Nothing replaced: nothing built.
    EXPECT_FALSE(rewrite_bottom_up(e, [](const Expression &) -> std::optional<Expression> { return std::nullopt; }));
    // The root itself may be replaced.
    EXPECT_EQ(*rewrite_bottom_up(parse_expression("1"), callback), parse_expression("5"));
}

TEST(ExpressionWalks, WalksOverLongChainsKeepTheirOwnStacks) {
    VantrelTest::on_small_stack([] {
        std::string text = "f(1)";
        for (int i = 0; i < 100000; ++i) text += " or f(1)";
        const Expression chain = parse_expression(text);
        std::size_t visited = 0;
        bfs(chain, [&](const Expression &) {
            ++visited;
            return BfsHowToProceed::CONTINUE;
        });
        EXPECT_EQ(visited, 100001u * 3 - 1);
        auto one_to_two = [](const Expression &node) -> std::optional<Expression> {
            if (is_one(node)) return parse_expression("2");
            return std::nullopt;
        };
        std::string expected = "f(2)";
        for (int i = 0; i < 100000; ++i) expected += " or f(2)";
        const Expression twos = parse_expression(expected);
        EXPECT_TRUE(transformed(chain, one_to_two) == twos);
        std::optional<Expression> rewritten = rewrite_bottom_up(chain, one_to_two);
        ASSERT_TRUE(rewritten);
        EXPECT_TRUE(*rewritten == twos);
    });
}
