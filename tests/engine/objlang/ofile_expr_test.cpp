#include "ofile_test_support.hpp"

#include "engine/objlang/ofile_expr.hpp"
#include "engine/objlang/ofile_params.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace Vantrel::Base {
namespace {

using Testing::Messages;
using Testing::object_at;
using Testing::read_text;

std::string printed(const ofile_expr *tree) {
    char *text = ofile_print_expr(tree);
    std::string out = text != nullptr ? text : "<null>";
    std::free(text);
    return out;
}

// Reads `#if <condition>` before one object; the object's condition.
obj_condition *condition_of(const Testing::ReadResult &r) {
    return r.context->object_count == 1 ? object_at(r.context.get(), 0)->condition : nullptr;
}

TEST(OfileExpr, PrintsWithTheParenthesesThatPrecedenceNeeds) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"(a or b and c)", "(a or b and c)"},
        {"((a or b) and c)", "((a or b) and c)"},
        {"(a and (b or c))", "(a and (b or c))"},
        {"(a or b or c)", "(a or b or c)"},
        {"( x>=-3 )", "(x>=-3)"},
        {"(x != y and 1 < x)", "(x!=y and 1<x)"},
        {"(!x)", "(!x)"},
        {"(!!x)", "(!!x)"},
        {"(!(a and b))", "(!(a and b))"},
        {"(7)", "(7)"},
        {"(\"a\\tb\\\"c`\\\\\" = s)", "(\"a\\tb\\\"c\\`\\\\\"=s)"},
        {"(\"\\351\\001\" <= s)", "(\"\\351\\001\"<=s)"},
        {"(s = `p`)", "(s=\"p\")"},
    };
    for (const auto &[source, expected] : cases) {
        SCOPED_TRACE(source);
        Messages messages;
        auto r = read_text("#if " + source + "\nObject 'A   ' \"x\" { };", &messages);
        ASSERT_EQ(r.result, 0) << messages.joined();
        obj_condition *c = condition_of(r);
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->expression, nullptr);
        EXPECT_EQ(printed(c->expression), expected);
        // The printed text parses back to a tree that prints the same.
        auto again = read_text("#if " + expected + "\nObject 'A   ' \"x\" { };");
        ASSERT_EQ(again.result, 0);
        EXPECT_EQ(printed(condition_of(again)->expression), expected);
    }
}

TEST(OfileExpr, AndBindsTighterThanOrAndChainsNestToTheRight) {
    auto r = read_text("#if (a or b and c or d)\nObject 'A   ' \"x\" { };");
    ASSERT_EQ(r.result, 0);
    const ofile_expr *e = condition_of(r)->expression;
    ASSERT_EQ(e->kind, OEX_OR);
    EXPECT_EQ(e->left->kind, OEX_BOOL_PARAMETER);
    EXPECT_STREQ(e->left->text, "a");
    ASSERT_EQ(e->right->kind, OEX_OR);
    ASSERT_EQ(e->right->left->kind, OEX_AND);
    EXPECT_STREQ(e->right->left->left->text, "b");
    EXPECT_STREQ(e->right->right->text, "d");
}

TEST(OfileExpr, ParseErrors) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"(\"abc\")", "Syntax error on line 1.  Expecting comparison operator after string in parameter expression"},
        {"(1 = 2 = 3)", "Syntax error on line 1.  Missing right parenthesis in dependency expression"},
        {"(a = )", "Syntax error on line 1.  Expecting parameter name, integer or string in parameter expression"},
        {"(a and)", "Syntax error on line 1.  Expecting parameter name, integer or string in parameter expression"},
        {"(!5)", "Syntax error on line 1.  Expecting parameter name or subexpression in parameter expression"},
        {"(a b)", "Syntax error on line 1.  Missing right parenthesis in dependency expression"},
        {std::string(150, '(') + "a" + std::string(150, ')'),
         "Syntax error on line 1.  Parameter expression nested too deeply."},
        {"(" + std::string(250, '!') + "a)", "Syntax error on line 1.  Parameter expression nested too deeply."},
    };
    for (const auto &[source, message] : cases) {
        SCOPED_TRACE(source.substr(0, 40));
        Messages messages;
        auto r = read_text("#if " + source + "\n;\nObject 'A   ' \"x\" { };", &messages);
        EXPECT_EQ(r.result, 1003);
        ASSERT_FALSE(messages.texts.empty());
        EXPECT_EQ(messages.texts.front(), message);
        EXPECT_EQ(messages.texts.size(), 1u) << messages.joined();
    }
}

struct EvalCase {
    std::string condition;
    int result;
    int truth;
    std::vector<std::string> messages;
};

class OfileEval : public ::testing::Test {
protected:
    // Parameters: flag (true), off (false), x (3), neg (-3), s ("abc"), up ("ABC"), hi ("\xE9"),
    // dbl (1.5), arr (a list).
    void add_parameters(obj_context *c) {
        const std::int32_t yes = 1, no = 0, three = 3, minus = -3;
        const double one_and_a_half = 1.5;
        ASSERT_EQ(ofile_add_parameter(c, "flag", OPARAM_BOOLEAN, &yes, nullptr), 0);
        ASSERT_EQ(ofile_add_parameter(c, "off", OPARAM_BOOLEAN, &no, nullptr), 0);
        ASSERT_EQ(ofile_add_parameter(c, "x", OPARAM_INTEGER, &three, nullptr), 0);
        ASSERT_EQ(ofile_add_parameter(c, "neg", OPARAM_INTEGER, &minus, nullptr), 0);
        ASSERT_EQ(ofile_add_parameter(c, "S", OPARAM_STRING, "abc", nullptr), 0);
        ASSERT_EQ(ofile_add_parameter(c, "up", OPARAM_STRING, "ABC", nullptr), 0);
        ASSERT_EQ(ofile_add_parameter(c, "hi", OPARAM_STRING, "\xE9", nullptr), 0);
        ASSERT_EQ(ofile_add_parameter(c, "dbl", OPARAM_DECIMAL, &one_and_a_half, nullptr), 0);
        ASSERT_EQ(ofile_add_parameter(c, "arr", OPARAM_ARRAY, "list.txt", nullptr), 0);
    }
};

TEST_F(OfileEval, ConditionsAgainstParameters) {
    const std::vector<EvalCase> cases = {
        {"flag", 0, 1, {}},
        {"!flag", 0, 0, {}},
        {"FLAG", 0, 1, {}}, // names match without regard to case
        {"!x", 1164, 0, {"Error: dependency x on line 1 refers to a non-boolean parameter"}},
        {"(!x)", 1164, 0, {"Error: not (!) expression on line 1 given a non-boolean value"}},
        {"(x)", 1166, 0, {"Error: Non-boolean parameter \"x\" used as a boolean in parameter expression on line 1"}},
        {"(x = 3)", 0, 1, {}},
        {"(3 = x)", 0, 1, {}},
        {"(x != 3)", 0, 0, {}},
        {"(neg < -2)", 0, 1, {}}, // signed
        {"(neg > x)", 0, 0, {}},
        {"(\"abc\" = up)", 0, 0, {}}, // with case
        {"(\"abc\" = s)", 0, 1, {}},
        {"(s < \"abd\")", 0, 1, {}},
        {"(hi > \"z\")", 0, 1, {}}, // unsigned bytes
        {"(flag = off)", 0, 0, {}},
        {"(flag or missing)", 0, 1, {}},  // the right operand is not evaluated
        {"(off and missing)", 0, 0, {}}, // likewise
        {"(off or missing)", 1165, 0, {"Error: Unknown parameter \"missing\" in parameter expression on line 1"}},
        {"(off or 5)", 1164, 0, {"Error: or expression on line 1 given a non-boolean value"}},
        {"(5 and flag)", 1164, 0, {"Error: and expression on line 1 given a non-boolean value"}},
        {"(arr = 1)", 1166, 0, {"Error: Array parameter \"arr\" not allowed in parameter expression on line 1"}},
        {"(dbl = 1)", 1166, 0, {"Error: Double parameter \"dbl\" not allowed in parameter expression on line 1"}},
        {"(x = \"3\")", 1166, 0, {"Error: Comparison of different types in parameter expression on line 1"}},
        {"(flag = 1)", 1166, 0, {"Error: Comparison of different types in parameter expression on line 1"}},
        {"(5)", 1164, 0, {"Error: parameter expression on line 1 evaluates to a non-boolean value"}},
        {"(!(x = 3) or flag and !off)", 0, 1, {}},
        {"missing", 0, 0, {"Warning: dependency missing on line 1 not found in object file parameters"}},
        {"!missing", 0, 1, {"Warning: dependency missing on line 1 not found in object file parameters"}},
    };
    for (const EvalCase &c : cases) {
        SCOPED_TRACE(c.condition);
        auto r = read_text("#if " + c.condition + "\nObject 'A   ' \"x\" { };");
        ASSERT_EQ(r.result, 0);
        add_parameters(r.context.get());
        Messages messages;
        ofile_set_message_sink(r.context.get(), &messages.sink);
        int truth = -1;
        EXPECT_EQ(ofile_eval_conditions(r.context.get(), condition_of(r), &truth), c.result);
        if (c.result == 0) {
            EXPECT_EQ(truth, c.truth);
        }
        EXPECT_EQ(messages.texts, c.messages);
        // Each condition reports at most once.
        messages.texts.clear();
        EXPECT_EQ(ofile_eval_conditions(r.context.get(), condition_of(r), &truth), c.result);
        EXPECT_TRUE(messages.texts.empty()) << messages.joined();
    }
}

TEST_F(OfileEval, AChainIsTrueOnlyWhenEveryConditionIs) {
    auto r = read_text("#if flag\n#if (x = 3)\n#if !off\nObject 'A   ' \"x\" { };\n#endif\n#endif\n#endif");
    ASSERT_EQ(r.result, 0);
    add_parameters(r.context.get());
    int truth = 0;
    ASSERT_EQ(ofile_eval_conditions(r.context.get(), condition_of(r), &truth), 0);
    EXPECT_EQ(truth, 1);

    // The innermost false condition ends the evaluation before an outer faulty one is reached.
    auto stop = read_text("#if (x)\n#if off\nObject 'A   ' \"x\" { };\n#endif\n#endif");
    ASSERT_EQ(stop.result, 0);
    add_parameters(stop.context.get());
    ASSERT_EQ(ofile_eval_conditions(stop.context.get(), condition_of(stop), &truth), 0);
    EXPECT_EQ(truth, 0);
}

TEST(OfileExprEval, WithoutAContextSinkNothingIsReportedButResultsHold) {
    auto r = read_text("#if (x)\nObject 'A   ' \"x\" { };");
    ASSERT_EQ(r.result, 0);
    int truth = 1;
    EXPECT_EQ(ofile_eval_conditions(r.context.get(), condition_of(r), &truth), 1165);
}

} // namespace
} // namespace Vantrel::Base
