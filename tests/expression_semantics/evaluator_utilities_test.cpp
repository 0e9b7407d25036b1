#include "expression_semantics/utils/evaluator_utilities.hpp"
#include "expression_semantics/utils/filter_state.hpp"
#include "expression_semantics/utils/type_error.hpp"
#include "test_catalogue.hpp"

#include <gtest/gtest.h>

using namespace Vantrel;
using namespace Vantrel::Expressions;
using namespace Vantrel::ExpressionSemantics;
using namespace Vantrel::ExpressionSemantics::Evaluator;
using namespace Vantrel::ExpressionSemantics::Testing;

namespace {

std::optional<Expression> maybe(const char *text) {
    if (!text) return std::nullopt;
    return parse(text);
}

std::string listed(const FilterState &state) {
    std::string text;
    for (const Filter &filter : state.filters) {
        if (!text.empty()) text += "; ";
        text += (filter.first ? filter.first->text() : std::string("-")) + ":" + filter.second.to_string();
    }
    return text;
}

} // namespace

TEST(TypeError, TheFourMessageForms) {
    struct Case {
        const char *expression;
        const char *subexpression;
        const char *source_call;
        const char *rewrite;
        const char *message;
    };
    const std::vector<Case> cases = {
        {"f(1) + 2", "f(1)+2", nullptr, nullptr, "Type error in expression `f(1) + 2`: bad type"},
        {"f(1) + 2", "f(1) + 2", "g()", "h()", "Type error in expression `f(1) + 2`: bad type"},
        {"f(1) + 2", "f(1)", nullptr, nullptr, "Type error: bad type in subexpression `f(1)` under expression `f(1) + 2`"},
        {"f(1) + 2", "f(1)", "f( 1 )", "k(1)", "Type error: bad type in subexpression `f(1)` under expression `f(1) + 2`"},
        {"f(1) + 2", "k(1)", "f(1)", "k(1) * 1",
         "Type error: bad type in subexpression `k(1)` which was created when `f(1)` got rewritten to `k(1) * 1`"},
        {"f(1) + 2", "k(1)", "f(1)", "f(1)", "Type error: bad type in subexpression `k(1)` under expression `f(1)`"},
        // a source call without its rewrite: placed under the source call
        {"f(1) + 2", "k(1)", "f(1)", nullptr, "Type error: bad type in subexpression `k(1)` under expression `f(1)`"},
    };
    for (const Case &c : cases) {
        const TypeError error(parse(c.expression), parse(c.subexpression), maybe(c.source_call), maybe(c.rewrite),
                              "bad type");
        EXPECT_EQ(std::string(error.what()), c.message) << c.subexpression;
        EXPECT_EQ(error.origin(), parse(c.expression).origin());
        EXPECT_EQ(error.subexpression().to_string(), parse(c.subexpression).to_string());
        EXPECT_EQ(error.source_call().has_value(), c.source_call != nullptr);
        EXPECT_EQ(error.rewrite().has_value(), c.rewrite != nullptr);
    }
    // Thrown and caught as the engine's error.
    try {
        throw TypeError(parse("x() + 1"), parse("x()"), std::nullopt, std::nullopt, "Can't sum a string argument.");
    } catch (const VantrelError &e) {
        EXPECT_EQ(e.full_message(), "t.calc:1:5: Type error: Can't sum a string argument. in subexpression `x()` under "
                                    "expression `x() + 1`");
    }
}

TEST(FilterState, NamedFiltersAreUniqueByName) {
    FilterState state;
    state.add_named_filter(Name("a"), parse("x() > 1"));
    state.add_named_filter(Name("b"), parse("y()"));
    EXPECT_EQ(listed(state), "a:x() > 1; b:y()");
    try {
        state.add_named_filter(Name("A"), parse_expression("z()", Origin("second", 2, 3)));
        FAIL();
    } catch (const VantrelError &e) {
        EXPECT_EQ(e.full_message(), "second:2:3: Duplicate filter name \"A\"");
    }
    EXPECT_EQ(state.filter_set.size(), 2u);
    EXPECT_EQ(listed(state), "a:x() > 1; b:y()");

    state.remove_named_filter(Name("A"));
    EXPECT_EQ(listed(state), "b:y()");
    EXPECT_EQ(state.filter_set.size(), 1u);
    state.remove_named_filter(Name("never"));
    EXPECT_EQ(listed(state), "b:y()");
    EXPECT_EQ(state.filter_set.size(), 1u);
    state.add_named_filter(Name("a"), parse("w()")); // free again
    EXPECT_EQ(listed(state), "b:y(); a:w()");
}

TEST(FilterState, UnnamedFiltersByExpressionTextAndTheOrder) {
    FilterState state;
    state.add_filter(parse("p()"));
    state.add_filter(parse("p( )"));
    state.add_filter(parse("o()"));
    state.add_named_filter(Name("n"), parse("p()"));
    EXPECT_EQ(state.filter_set.size(), 3u);
    EXPECT_EQ(listed(state), "-:p(); -:p(); -:o(); n:p()");
    std::vector<std::string> order;
    for (const Filter &filter : state.filter_set)
        order.push_back((filter.first ? filter.first->text() : std::string("-")) + ":" + filter.second.to_string());
    EXPECT_EQ(order, (std::vector<std::string>{"-:o()", "-:p()", "n:p()"}));

    const Filter unnamed{std::nullopt, parse("zzz()")};
    const Filter named{Name("a"), parse("a()")};
    EXPECT_TRUE(filter_state_less(unnamed, named));
    EXPECT_FALSE(filter_state_less(named, unnamed));
    EXPECT_TRUE(filter_state_less(Filter{Name("a"), parse("z()")}, Filter{Name("B"), parse("a()")}));
    EXPECT_FALSE(filter_state_less(Filter{Name("a"), parse("z()")}, Filter{Name("A"), parse("a()")}));
    EXPECT_FALSE(filter_state_less(Filter{Name("A"), parse("a()")}, Filter{Name("a"), parse("z()")}));
}

TEST(EvaluatorUtilities, DateTypeTransformAndCalls) {
    EXPECT_EQ(date_type().code(), 180);
    EXPECT_TRUE(date_type().is_date());
    EXPECT_FALSE(date_type().is_nullable());
    EXPECT_FALSE(date_type().is_unknowable());

    const Expression e = parse("f(g(1), 2)");
    const Expression same = transform_or_same(e, [](const Expression &) { return std::optional<Expression>(); }, false);
    EXPECT_EQ(same.node_pointer(), e.node_pointer());
    const auto twos_to_threes = [](const Expression &node) -> std::optional<Expression> {
        if (node.to_string() == "2") return ExprGen(node.origin()).make_integer_literal(3);
        if (node.to_string() == "3") return ExprGen(node.origin()).make_integer_literal(4);
        return std::nullopt;
    };
    EXPECT_EQ(transform_or_same(e, twos_to_threes, false).to_string(), "f(g(1), 3)");
    EXPECT_EQ(transform_or_same(e, twos_to_threes, true).to_string(), "f(g(1), 4)");

    const Expression call = make_function_call(Origin("o", 1, 2), "_let", parse("\"a\""), parse("1"), parse("x()"));
    EXPECT_EQ(call.to_string(), "_let(\"a\", 1, x())");
    EXPECT_EQ(call.origin(), Origin("o", 1, 2));

    EXPECT_STREQ(string_literal_text(parse("\"abc\"")), "abc");
    EXPECT_EQ(string_literal_text(parse("1")), nullptr);
    EXPECT_EQ(string_literal_text(parse("null")), nullptr);
    EXPECT_EQ(string_literal_text(parse("f(\"abc\")")), nullptr);
}
