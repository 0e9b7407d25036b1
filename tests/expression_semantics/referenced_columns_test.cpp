#include "expression_semantics/utils/referenced_columns.hpp"
#include "test_catalogue.hpp"

#include <gtest/gtest.h>

using namespace Vantrel;
using namespace Vantrel::Expressions;
using namespace Vantrel::ExpressionSemantics;
using namespace Vantrel::ExpressionSemantics::Testing;

namespace {

// "name@origin name@origin" in map order.
std::string columns_of(const ReferencedColumns &columns) {
    std::string text;
    for (const auto &[name, origin] : columns) {
        if (!text.empty()) text += ' ';
        text += name.text() + "@" + origin.to_string();
    }
    return text;
}

// The columns of an expression with its outer bindings stripped, or the error message.
std::string referenced(const std::string &expression) {
    ExpressionSemantics::Env env = quiet_env();
    try {
        return columns_of(get_referenced_columns(env, parse(expression), test_catalogue()));
    } catch (const VantrelError &e) {
        return std::string("error: ") + e.what();
    }
}

// The order in which the callback hears of the columns.
std::vector<std::string> visit_order(const std::string &expression, const LetBindings &bindings = LetBindings()) {
    ExpressionSemantics::Env env = quiet_env();
    std::vector<std::string> order;
    visit_referenced_columns(
        [&order](Name column, Origin, const HoistedFunction &, std::size_t) { order.push_back(column.text()); }, env,
        parse(expression), bindings, test_catalogue());
    return order;
}

std::string order_dependence(const std::string &expression) {
    try {
        return has_order_dependence(parse(expression), test_catalogue()) ? "true" : "false";
    } catch (const VantrelError &e) {
        return std::string("error: ") + e.what();
    }
}

} // namespace

TEST(ReferencedColumns, Table) {
    struct Case {
        const char *expression;
        const char *columns;
    };
    const std::vector<Case> cases = {
        {"1 + 2", ""},
        {"abs(g(1))", ""},
        {"value(\"a\") + dimsum(value(\"b\"), \"c\", \"d\")", "a@t.calc:1:7 b@t.calc:1:27 c@t.calc:1:33 d@t.calc:1:38"},
        // in collation order, whatever the order met
        {"f(value(\"c\"), value(\"A\"), value(\"b\"))", "A@t.calc:1:21 b@t.calc:1:33 c@t.calc:1:9"},
        // the shallower reference of a column named twice is met first
        {"f(g(value(\"a\")), value(\"A\"))", "A@t.calc:1:24"},
        // at the same depth the left one
        {"f(value(\"a\"), value(\"a\"))", "a@t.calc:1:9"},
        // a binding's value names a column where it is written
        {"_let(\"v\", value(\"x\"), f(_letref(\"v\"), _letref(\"v\")))", "x@t.calc:1:17"},
        {"_let(\"v\", value(\"x\"), 1)", ""},
        // inside _previous unexpanded calcs are allowed and unbound references passed over
        {"_previous(value(\"a\") + calc(\"c\"), measure(\"m\") + _letref(\"nowhere\"))", "a@t.calc:1:17"},
        {"f(calc(\"c\"), value(\"a\"))", "error: [internal error] Expression has not been processed: f(calc(\"c\"), value(\"a\"))"},
        {"_let(\"v\", 1, measure(\"m\"))", "error: [internal error] Expression has not been processed: measure(\"m\")"},
        {"f(_letref(\"nowhere\"))", "error: Unknown binding \"nowhere\""},
        {"value(3)", "error: Column name argument must be a literal string"},
        {"value(\"a\") + value(3)", "error: Column name argument must be a literal string"},
    };
    for (const Case &c : cases) EXPECT_EQ(referenced(c.expression), c.columns) << c.expression;
}

// Breadth first outside _previous, depth first inside it.
TEST(ReferencedColumns, VisitOrder) {
    EXPECT_EQ(visit_order("f(_previous(g(value(\"p1\")), value(\"p2\")), h(value(\"o1\")), value(\"o0\"))"),
              (std::vector<std::string>{"p1", "p2", "o0", "o1"}));
    EXPECT_EQ(visit_order("f(g(h(value(\"deep\"))), value(\"shallow\"), k(value(\"middle\")))"),
              (std::vector<std::string>{"shallow", "middle", "deep"}));
    // A reference inside _previous walks its bound value (through the bindings) where it stands.
    LetBindings bindings;
    bindings.bind(Name("v"), parse("k(value(\"bound\"))"));
    EXPECT_EQ(visit_order("_previous(f(g(value(\"first\")), _letref(\"v\")), value(\"last\"))", bindings),
              (std::vector<std::string>{"first", "bound", "last"}));
    // Every reached node once: a value two references share is visited once.
    EXPECT_EQ(visit_order("f(_letref(\"v\"), _letref(\"V\"))", bindings), (std::vector<std::string>{"bound"}));
}

TEST(ReferencedColumns, OfOneCallOnly) {
    ExpressionSemantics::Env env = quiet_env();
    const Expression rank = parse("rank(value(\"q\"), \"a\", value(\"b\"))");
    EXPECT_EQ(columns_of(get_referenced_columns(env, call_of(rank), test_catalogue())), "a@t.calc:1:18 b@t.calc:1:23");
    const Expression calc = parse("calc(\"x\")");
    try {
        get_referenced_columns(env, call_of(calc), test_catalogue());
        FAIL();
    } catch (const InternalError &e) {
        EXPECT_EQ(std::string(e.what()), "[internal error] Expression has not been simplified: calc(\"x\")");
    }
}

TEST(HasOrderDependence, FirstOverloadOfACalledFunction) {
    struct Case {
        const char *expression;
        const char *answer;
    };
    const std::vector<Case> cases = {
        {"1 + 2", "false"},
        {"abs(g(1))", "false"},
        {"previous(1, 2)", "true"},
        {"abs(1) + f(-previous(1, 2))", "true"},
        {"_previous(1, 2)", "true"},
        {"rank(value(\"x\"))", "true"},
        {"nosuch(1)", "false"},
        {"mixed_order(\"s\")", "false"}, // only its second overload depends on the order
        {"f(previous(1, 2), calc(\"c\"))", "true"},
        {"f(calc(\"c\"), previous(1, 2))", "error: [internal error] Expression has not been simplified: f(calc(\"c\"), previous(1, 2))"},
        {"measure(\"m\")", "error: [internal error] Expression has not been simplified: measure(\"m\")"},
        {"_letref(\"v\")", "false"}, // references are not followed
    };
    for (const Case &c : cases) EXPECT_EQ(order_dependence(c.expression), c.answer) << c.expression;
}
