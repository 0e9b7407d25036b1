#include "expressions/builtin_functions.hpp"
#include "expressions/expression_parser.hpp"
#include "expressions/simplifier_patterns.hpp"
#include "expressions/summary_functions.hpp"

#include <boost/xpressive/xpressive.hpp>
#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace Vantrel;
using namespace Vantrel::Expressions;
using namespace Vantrel::ExpressionSemantics;
using namespace Vantrel::ExpressionSemantics::Evaluator;

TEST(BuiltinFunctions, IdentifiersInCatalogueOrder) {
    EXPECT_EQ(builtin_function_id("_bool"), 0);
    EXPECT_EQ(builtin_function_id("_c4"), 1);
    EXPECT_EQ(builtin_function_id("abs"), 29);
    EXPECT_EQ(builtin_function_id("date"), 67);
    EXPECT_EQ(builtin_function_id("date_from_date_number"), 68);
    EXPECT_EQ(builtin_function_id("date_number"), 69);
    EXPECT_EQ(builtin_function_id("dimcount"), 74);
    EXPECT_EQ(builtin_function_id("filter"), 99);
    EXPECT_EQ(builtin_function_id("regexp"), 189);
    EXPECT_EQ(builtin_function_id("ucount"), 270);
    EXPECT_EQ(builtin_function_id("ytd"), 281);
    EXPECT_FALSE(builtin_function_id("Sum"));
    EXPECT_FALSE(builtin_function_id(""));
    EXPECT_FALSE(builtin_function_id("nosuchfunction"));

    const auto &names = builtin_function_names();
    std::set<std::string_view> distinct(names.begin(), names.end());
    EXPECT_EQ(distinct.size(), 282u);
    int internal = 0, ts = 0;
    for (std::int32_t id = 0; id < builtin_function_count; ++id) {
        EXPECT_EQ(builtin_function_id(names[id]), id) << names[id];
        if (names[id].starts_with("_")) {
            EXPECT_LT(id, 29) << names[id];
            ++internal;
        }
        if (names[id].starts_with("ts_")) ++ts;
    }
    EXPECT_EQ(internal, 29);
    EXPECT_EQ(ts, 35);
}

TEST(BuiltinFunctions, FactoryTableShape) {
    int with_factory = 0;
    for (std::int32_t id = 0; id < builtin_function_count; ++id) with_factory += builtin_function_has_factory(id);
    EXPECT_EQ(with_factory, 174);
    EXPECT_TRUE(builtin_function_has_factory(1));   // _c4
    EXPECT_FALSE(builtin_function_has_factory(40)); // average
    EXPECT_FALSE(builtin_function_has_factory(*builtin_function_id("median")));
    EXPECT_FALSE(builtin_function_has_factory(*builtin_function_id("ts_week_to_date")));
    EXPECT_TRUE(builtin_function_has_factory(*builtin_function_id("dimcount")));
    EXPECT_FALSE(builtin_function_has_factory(-1));
    EXPECT_FALSE(builtin_function_has_factory(282));
    // The registry of the call classes is the evaluator's; its tests check that only these 174
    // numbers have a class.
}

TEST(BuiltinFunctions, AnnotatedClassNames) {
    const std::pair<const char *, const char *> cases[] = {
        {"_c4", "AnnotatedInternalC4Call"},
        {"_is_in_raw", "AnnotatedInternalIsInRawCall"},
        {"date_from_date_number", "AnnotatedDateFromDateNumberCall"},
        {"log10", "AnnotatedLog10Call"},
        {"dmetaphone_alt", "AnnotatedDmetaphoneAltCall"},
        {"is_in", "AnnotatedIsInCall"},
        {"abs", "AnnotatedAbsCall"},
    };
    for (const auto &[name, cls] : cases) EXPECT_EQ(annotated_call_class_name(name), cls);
}

TEST(SummaryFunctions, NamesAndCalls) {
    EXPECT_EQ(summary_function_names().size(), 54u);
    EXPECT_TRUE(is_summary_function("sum"));
    EXPECT_FALSE(is_summary_function("Sum"));
    EXPECT_FALSE(is_summary_function("or"));
    EXPECT_FALSE(is_summary_function("_previous"));
    // Every summary function is a built-in function.
    for (const std::string &name : summary_function_names()) EXPECT_TRUE(builtin_function_id(name)) << name;
    struct Case {
        const char *text;
        bool summary;
    };
    const Case cases[] = {
        {"price() * 2", false},
        {"price() / sum(price())", true},
        {"if(x() > 0, dimcount(y()), 0)", true},
        {"-(1 + f(g(h(ucount(a())))))", true},
        {"\"sum\" = sumx(1)", false},
        {"1", false},
    };
    for (const auto &c : cases) EXPECT_EQ(contains_summary_call(parse_expression(c.text)), c.summary) << c.text;
}

TEST(SimplifierPatterns, ParsedShapes) {
    EXPECT_EQ(lower_equality_pattern().node().text_for_equality(), "(lower('X)=lower('Y))");
    EXPECT_EQ(lower_index_pattern().node().text_for_equality(), "(index(lower('X),lower('Y))!=0i)");
    EXPECT_TRUE(lower_equality_pattern().origin().is_generated());
    EXPECT_TRUE(lower_index_pattern().as_binary_operation()->rhs().origin().is_generated());
}

TEST(SimplifierPatterns, RegexEscapes) {
    EXPECT_EQ(escape_regex_metachars("a+b(c)"), "a\\+b\\(c\\)");
    EXPECT_EQ(escape_regex_metachars("^.$|()[]*+?/\\"), "\\^\\.\\$\\|\\(\\)\\[\\]\\*\\+\\?\\/\\\\");
    EXPECT_EQ(escape_regex_metachars("a-b c"), "a-b c");
    // Braces are escaped: as a pattern, a{2} must match the text a{2} and not "aa".
    EXPECT_EQ(escape_regex_metachars("{x}"), "\\{x\\}");
    namespace xp = boost::xpressive;
    xp::sregex braces = xp::sregex::compile(escape_regex_metachars("a{2}"));
    EXPECT_TRUE(xp::regex_match(std::string("a{2}"), braces));
    EXPECT_FALSE(xp::regex_search(std::string("aa"), braces));
    // Any text of printable characters, escaped, matches itself exactly and nothing else.
    std::mt19937 random(3);
    for (int i = 0; i < 2000; ++i) {
        std::string text;
        for (unsigned n = 1 + random() % 12; n > 0; --n) text += static_cast<char>(32 + random() % 95);
        xp::sregex re = xp::sregex::compile(escape_regex_metachars(text));
        ASSERT_TRUE(xp::regex_match(text, re)) << text;
        ASSERT_FALSE(xp::regex_match(text + "x", re)) << text;
    }
}

TEST(SimplifierPatterns, LowerEqualityRewrite) {
    struct Case {
        const char *text;
        const char *result; // "" when unchanged
    };
    const Case cases[] = {
        {"lower(name()) = lower(\"123\")", "name() = \"123\""},
        {"lower(name()) = lower(\"\")", "name() = \"\""},
        {"lower(name()) = lower(\"1-2 %\")", "name() = \"1-2 %\""},
        {"lower(name()) = lower(\"abc\")", ""},
        {"lower(name()) = lower(\"\xc3\x89\")", ""}, // a capital E with an accent has case
        {"lower(name()) = lower(other())", ""},
        {"lower(name()) = lower(5)", ""},
        {"lower(name()) != lower(\"1\")", ""},
        {"upper(name()) = upper(\"1\")", ""},
    };
    for (const auto &c : cases) {
        Expression e = parse_expression(c.text, Origin("f", 2, 3));
        std::optional<Expression> r = rewrite_lower_equality(e);
        if (!*c.result) {
            EXPECT_FALSE(r) << c.text;
            continue;
        }
        ASSERT_TRUE(r) << c.text;
        EXPECT_EQ(r->to_string(), c.result);
        EXPECT_EQ(r->origin(), e.origin());
    }
}

namespace {
std::string or_of(const std::vector<std::string> &arguments) {
    std::string text = "or(";
    for (std::size_t i = 0; i < arguments.size(); ++i) text += (i ? ", " : "") + arguments[i];
    return text + ")";
}
std::string test_of(const std::string &column, const std::string &text) {
    return "index(lower(" + column + "()), lower(\"" + text + "\")) != 0";
}
} // namespace

TEST(SimplifierPatterns, LongOrMerge) {
    std::vector<std::string> ten;
    for (int i = 0; i < 10; ++i) ten.push_back(test_of("c", i == 0 ? "a.b" : "t" + std::to_string(i)));
    std::optional<Expression> merged = merge_lower_index_tests(parse_expression(or_of(ten)));
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->to_string(), "regexp(c(), \"a\\\\.b|t1|t2|t3|t4|t5|t6|t7|t8|t9\", true)");
    // Nine tests: unchanged.
    std::vector<std::string> nine(ten.begin(), ten.begin() + 9);
    EXPECT_FALSE(merge_lower_index_tests(parse_expression(or_of(nine))));
    // Two columns give two calls, after the arguments that did not match, in order.
    std::vector<std::string> mixed = {test_of("c", "x"), "k() > 1", test_of("d", "y+"), test_of("c", "z"), "m()",
                                      "n()", "o()", "p()", "q()", test_of("d", "w")};
    merged = merge_lower_index_tests(parse_expression(or_of(mixed)));
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->to_string(), "or(k() > 1, m(), n(), o(), p(), q(), regexp(c(), \"x|z\", true), "
                                   "regexp(d(), \"y\\\\+|w\", true))");
    // Tests against something other than a string literal stay as they are.
    std::vector<std::string> none(10, "index(lower(c()), lower(e())) != 0");
    EXPECT_FALSE(merge_lower_index_tests(parse_expression(or_of(none))));
    EXPECT_FALSE(merge_lower_index_tests(parse_expression("and(1, 2)")));
}
