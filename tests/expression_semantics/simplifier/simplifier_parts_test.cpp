// The pieces the rewrites stand on: the stand-in constant evaluator, literal comparison as "="
// compares, the label order of string switches (and that the search tree routes as "<" does),
// the escaping of merged contains tests, the list split of is_in_list.
#include "expression_semantics/simplifier/constant_evaluator.hpp"
#include "expression_semantics/simplifier/literal_comparison.hpp"
#include "expression_semantics/simplifier/operator_rules.hpp"
#include "expression_semantics/simplifier/string_list_rewrites.hpp"
#include "expression_semantics/simplifier/switch_rewrite.hpp"
#include "expression_semantics/utils/call_arguments.hpp"
#include "expression_semantics/utils/type_error.hpp"
#include "expressions/expression_walks.hpp"
#include "simplifier_test_support.hpp"

#include <gtest/gtest.h>

#include <unicode/regex.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>

using namespace Vantrel::ExpressionSemantics;
using namespace Vantrel::ExpressionSemantics::Testing;
using Vantrel::Expressions::Expression;
using Vantrel::Expressions::Literal;

namespace {

// The stand-in's value as text: "null", "unknown", or the type code and the value.
std::string value_text(Env &env, const std::string &text) {
    try {
        const ConstantValue value = evaluate_constant_stand_in(env, nullptr, nullptr, parse(text));
        if (value.is_null()) return "null " + std::to_string(value.type_code);
        if (value.is_unknown()) return "unknown " + std::to_string(value.type_code);
        return std::visit(
            [&value](const auto &payload) -> std::string {
                using T = std::decay_t<decltype(payload)>;
                const std::string code = std::to_string(value.type_code) + " ";
                if constexpr (std::is_same_v<T, bool>) return code + (payload ? "true" : "false");
                else if constexpr (std::is_same_v<T, std::int64_t>) return code + std::to_string(payload);
                else if constexpr (std::is_same_v<T, Vantrel::Fixed100Value>) return code + payload.to_string();
                else if constexpr (std::is_same_v<T, double>) {
                    char buffer[64];
                    std::snprintf(buffer, sizeof buffer, "%.17g", payload);
                    return code + buffer;
                } else if constexpr (std::is_same_v<T, std::string>) return code + payload;
                else if constexpr (std::is_same_v<T, Vantrel::DateValue>) return code + payload.to_string();
                else return code + "?";
            },
            value.payload);
    } catch (const Evaluator::TypeError &e) {
        return "type error: " + std::string(e.what());
    }
}

const Literal &literal(const Expression &expression) { return *expression.as_literal(); }

} // namespace

TEST(StandInConstantEvaluator, ComputesConstantsAsTheInterpreterDoes) {
    Env env = test_env();
    env.set_locale("en_US");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1 + 2", "32 3"},
        {"null + 3", "32 3"},
        {"null * 3", "null 32"},
        {"5 / 0", "unknown 96"},
        {"5 / null", "unknown 96"},
        {"null / 5", "null 96"},
        {"7 / 2", "96 3.5"},
        {"9223372036854775807 + 1", "unknown 32"},
        // The setters' rule: the reserved numbers are the null and unknown values.
        {"-9223372036854775807", "null 32"},
        {"-4611686018427387904 * 2", "unknown 32"},
        {"1.25 + 1", "64 2.25"},
        {"1.50 * 2.00", "96 3"},
        {"0.1 + 0.2 = 0.300", "224 true"},
        {"1 = 1.000", "224 true"},
        {"1.000 + 0.00000000001 = 1.000", "224 true"},
        {"2 > 1.5", "224 true"},
        {"null = 0", "224 true"},
        {"null > -1", "224 true"},
        {"null = null", "224 true"},
        {"null != null", "224 false"},
        {R"("a" + null)", "128 a"},
        {R"("" + "")", "null 128"},
        {R"("a" = "A")", "224 false"},
        {R"("a" < "B")", "224 true"},
        {R"("B" < "a")", "224 false"},
        {R"(null = "")", "224 true"},
        {"true = false", "224 false"},
        {"not true", "224 false"},
        {"not null", "null 224"},
        {"null and false", "null 224"},
        {"true and null", "null 224"},
        {"false or true", "224 true"},
        {"null or false", "224 false"},
        {R"(date("2024/03/01") - 1)", "160 2024/02/29"},
        {R"(1 + date("2024/03/01"))", "160 2024/03/02"},
        {R"(date("2024/03/01") - date("2024/01/01"))", "32 60"},
        {R"(date("2024/03/01") = null)", "224 false"},
        {R"(date("2024/03/01") != null)", "224 true"},
        {R"(date("2024/02/30"))", "unknown 160"},
        {R"(date(""))", "null 160"},
        {"upper(\"stra\xC3\x9F\" + \"e\")", "128 STRASSE"},
        {R"(lower("ABC"))", "128 abc"},
        {R"(-(1.50))", "64 -1.5"},
        {R"("a" + 1)", "type error: Type error in expression `\"a\" + 1`: Can't add string to non-string"},
        {"true > false", "type error: Type error in expression `true > false`: Booleans can only be compared for equality"},
        {R"(value("x"))",
         "type error: Type error in expression `value(\"x\")`: `value(\"x\")` is not a constant that can be computed without a table"},
        {R"(1 + abs(2))",
         "type error: Type error: `abs(2)` is not a constant that can be computed without a table in subexpression `abs(2)` under "
         "expression `1 + abs(2)`"},
    };
    for (const auto &[input, output] : cases) EXPECT_EQ(value_text(env, input), output) << input;

    // Deeper than the stand-in recurses: refused, not a crash.
    std::string deep = "1";
    for (int i = 0; i < 5000; ++i) deep += " + 1";
    EXPECT_EQ(value_text(env, deep).rfind("type error: ", 0), 0u);
    EXPECT_NE(value_text(env, deep).find("nested too deeply"), std::string::npos);
}

TEST(StandInConstantEvaluator, AnInstalledEvaluatorTakesItsPlace) {
    Env env = test_env();
    static int calls = 0;
    const ConstantEvaluator previous = install_constant_evaluator(
        [](Env &, Simplifier *, const Vantrel::Table::TableBase *, const Expression &) { return ++calls, ConstantValue::of(std::string("abs")); });
    EXPECT_EQ(simplified_text(env, R"(fname(value("name"), 1))"), "abs(1)");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(install_constant_evaluator(previous) != nullptr, true);
    EXPECT_EQ(simplified_text(env, R"(fname(value("name"), 1))").rfind("error: ", 0), 0u);
}

TEST(LiteralComparison, AsTheEqualityOperatorCompares) {
    struct Case {
        const char *a;
        const char *b;
        std::optional<bool> equal;
        bool exclusive;
    };
    const Case cases[] = {
        {"1", "1", true, false},           {"1", "2", false, true},
        {"1", "1.000", true, false},       {"1", "1.00", true, false},
        {"1.50", "1.5", true, false},      {"2.000", "2.00000000001", true, false},
        {"0.000", "0.00000000015", false, false}, {"0.000", "0.00000000025", false, true},
        {"9223372036854775807", "1.00", false, true},
        {R"("a")", R"("a")", true, false}, {R"("a")", R"("A")", false, true},
        {"true", "true", true, false},     {"true", "false", false, true},
        {R"("1")", "1", std::nullopt, false}, {"true", "1", std::nullopt, false},
        {"null", "null", std::nullopt, false}, {"null", "0", std::nullopt, false},
    };
    for (const Case &c : cases) {
        const Expression a = parse(c.a), b = parse(c.b);
        EXPECT_EQ(literals_equal_as_compared(literal(a), literal(b)), c.equal) << c.a << " " << c.b;
        EXPECT_EQ(literals_equal_as_compared(literal(b), literal(a)), c.equal) << c.b << " " << c.a;
        EXPECT_EQ(literals_exclusive(literal(a), literal(b)), c.exclusive) << c.a << " " << c.b;
    }
    for (const char *text : {"null", "0", "0.00", "0.000", "0.00000000001", "false", R"("")"})
        EXPECT_TRUE(literal_equals_null(literal(parse(text)))) << text;
    for (const char *text : {"1", "0.01", "0.001", "true", R"(" ")", R"("0")"})
        EXPECT_FALSE(literal_equals_null(literal(parse(text)))) << text;
}

TEST(SwitchLabels, SortedAsTheLessThanOperatorOrdersTexts) {
    Env env = test_env();
    env.set_locale("en_US");
    auto sorted = [&env](std::vector<std::string> texts) {
        std::vector<SwitchLabel> labels;
        for (std::size_t i = 0; i < texts.size(); ++i) labels.emplace_back(texts[i], Expression(Literal(Vantrel::Origin(), static_cast<std::int64_t>(i))));
        sort_switch_labels(env, labels);
        std::vector<std::string> order;
        for (const SwitchLabel &label : labels) order.push_back(label.first);
        return order;
    };
    EXPECT_EQ(sorted({"B", "a"}), (std::vector<std::string>{"a", "B"}));
    EXPECT_EQ(sorted({}), (std::vector<std::string>{}));
    EXPECT_EQ(sorted({"x"}), (std::vector<std::string>{"x"}));
    // Texts the collator ranks equal (a control character is ignored) are ordered by their bytes.
    EXPECT_EQ(sorted({"a\x01", "b", "a", "\x01" "a"}), (std::vector<std::string>{"\x01" "a", "a", "a\x01", "b"}));
}

TEST(SwitchLabels, TheSearchTreeRoutesEverySubjectToItsKey) {
    // Keys that the collator ranks equal but whose bytes differ, duplicates, case variants: the
    // tree, evaluated the way the interpreter evaluates "<" and "=", gives for every subject the
    // value of the first key equal to it (bytes), as the chain of comparisons would.
    Env env = test_env();
    env.set_locale("en_US");
    const std::vector<std::string> keys = {"b", "a\x01", "A", "a", "\x01" "a", "c", "b", "a\x01\x01", "B", "ab"};
    std::string text = R"(switch(value("s"))";
    for (std::size_t i = 0; i < keys.size(); ++i) text += ", \"" + keys[i] + "\", " + std::to_string(i + 1);
    text += ", 0)";
    const Expression tree = env.simplifier.simplify(parse(text), &test_type);
    ASSERT_EQ(tree.as_function_call()->name(), "if");
    std::vector<std::string> subjects = keys;
    for (const char *other : {"", "0", "a\x01\x01\x01", "aa", "Ab", "bb", "z", "\x01"}) subjects.push_back(other);
    for (const std::string &subject : subjects) {
        const Expression bound = Vantrel::Expressions::transformed(tree, [&subject](const Expression &node) -> std::optional<Expression> {
            const auto *call = node.as_function_call();
            if (call && call->name() == "value") return Expression(Literal(Vantrel::Origin(), subject));
            return std::nullopt;
        });
        std::int64_t expected = 0;
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == subject) {
                expected = static_cast<std::int64_t>(i + 1);
                break;
            }
        const ConstantValue value = evaluate_constant_stand_in(env, nullptr, nullptr, bound);
        ASSERT_TRUE(value.is_normal()) << subject;
        EXPECT_EQ(std::get<std::int64_t>(value.payload), expected) << "subject " << subject;
    }
}

TEST(ContainsMerge, BracesAreEscapedSoTheTextMatchesOnlyItself) {
    Env env = test_env();
    std::string text = "or(";
    const std::vector<std::string> needles = {"a{2}", "x{", "}y", "a.b", "(c)", "d+", "e|f", "g?", "[h]", "i\\j"};
    for (std::size_t i = 0; i < needles.size(); ++i) {
        std::string escaped;
        for (char c : needles[i]) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
        text += std::string(i ? ", " : "") + R"(index(lower(value("s")), lower(")" + escaped + R"(")) != 0)";
    }
    text += ")";
    const Expression merged = env.simplifier.simplify(parse(text), &test_type);
    const auto *call = merged.as_function_call();
    ASSERT_NE(call, nullptr);
    ASSERT_EQ(call->name(), "regexp");
    const std::string pattern = call->arguments()[1].as_literal()->value().string_value();
    EXPECT_EQ(pattern, R"(a\{2\}|x\{|\}y|a\.b|\(c\)|d\+|e\|f|g\?|\[h\]|i\\j)");
    // As a regular expression (case-insensitive, as the merged call asks) each alternative finds
    // its text and nothing that only a pattern would match.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), UREGEX_CASE_INSENSITIVE, status));
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    auto finds = [&compiled](const std::string &subject) {
        UErrorCode error = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(icu::UnicodeString::fromUTF8(subject), error));
        return matcher->find(error);
    };
    for (const std::string &needle : needles) EXPECT_TRUE(finds("--" + needle + "--")) << needle;
    for (const char *other : {"aa", "axb", "c", "dd", "e", "f", "g", "h", "ij", "x", "y"}) EXPECT_FALSE(finds(other)) << other;
}

TEST(OperatorRules, TheRulesOnTheirOwn) {
    // The nested-dimcount rule's own output (the walk then removes the comparison).
    const std::optional<Expression> dimcount =
        rewrite_nested_dimcount(parse(R"(dimcount("Region", dimcount("Region", value("i") > 0) > 0, 7))"));
    ASSERT_TRUE(dimcount);
    EXPECT_EQ(dimcount->to_string(), R"(dimcount("Region", if(value("i") > 0, 1, 0) > 0))");
    EXPECT_FALSE(rewrite_nested_dimcount(parse(R"(dimcount(value("Region"), 1))")));
    // A nested count without arguments is read before the catalogue check could refuse it.
    EXPECT_THROW(rewrite_nested_dimcount(parse(R"(dimcount("Region", dimcount() > 0))")), Vantrel::InternalError);
    // Negation folding: a generated origin.
    const std::optional<Expression> negated = fold_negation(parse("-5"));
    ASSERT_TRUE(negated);
    EXPECT_EQ(negated->to_string(), "-5");
    EXPECT_TRUE(negated->origin().is_generated());
    EXPECT_FALSE(fold_negation(parse("-true")));
    EXPECT_FALSE(fold_negation(parse("not 5")));
    // Grouping of one term is final, of several an "or" call to simplify further.
    const std::optional<GroupedDisjunction> one = group_value_disjunctions(parse(R"(value("A") = 1 or value("A") = 2 or value("a") = 3)"));
    ASSERT_TRUE(one);
    EXPECT_FALSE(one->simplify);
    const std::optional<GroupedDisjunction> two = group_value_disjunctions(parse(R"(value("A") = 1 or value("B") = 2 or value("A") = 3)"));
    ASSERT_TRUE(two);
    EXPECT_TRUE(two->simplify);
    EXPECT_EQ(two->expression.to_string(), R"(or(is_in(value("A"), 1, 3), is_in(value("B"), 2)))");
    EXPECT_FALSE(group_value_disjunctions(parse(R"(value("A") = 1 or value("B") = 2)")));
    EXPECT_FALSE(group_value_disjunctions(parse(R"(value("i") > 1 or value("i") > 2 or value("i") > 3)")));
    // Never-null conditions.
    for (const char *text : {R"(value("i") > 0)", R"(not (value("i") = 1))", R"(value("i") > 0 and value("f") < 1)", "true",
                             R"(notnull(value("i")))", R"(is_in(value("i"), 1, 2))", R"(is_unknown(value("i")))"})
        EXPECT_TRUE(never_null(parse(text))) << text;
    for (const char *text : {R"(value("b"))", R"(not value("b"))", R"(value("b") or value("i") > 0)", "null",
                             R"(and(value("i") > 0))", R"(value("i") + 1)"})
        EXPECT_FALSE(never_null(parse(text))) << text;
}

TEST(ConstantColumnNames, EvaluatedThroughTheSimplifier) {
    Env env = test_env();
    // The first simplifier made installs the evaluation of constant column-name arguments.
    EXPECT_EQ(installed_constant_string_evaluator(), &simplify_and_evaluate_constant_string);
    EXPECT_EQ(simplify_and_evaluate_constant_string(env, parse(R"(concat("Re", "gion"))")), std::optional<std::string>("Region"));
    EXPECT_EQ(simplify_and_evaluate_constant_string(env, parse(R"(lower("REGION"))")), std::optional<std::string>("region"));
    EXPECT_EQ(simplify_and_evaluate_constant_string(env, parse(R"(concat("", ""))")), std::nullopt);
    EXPECT_EQ(simplify_and_evaluate_constant_string(env, parse("1 + 2")), std::nullopt);
    EXPECT_THROW(simplify_and_evaluate_constant_string(env, parse(R"(value("x"))")), Evaluator::TypeError);
    std::vector<std::string> names;
    visit_column_name_arguments(env, *parse(R"(dimsum(value("i"), concat("Re", "gion")))").as_function_call(),
                                [&names](Vantrel::Name column, Vantrel::Origin, const HoistedFunction &, std::size_t) {
                                    names.push_back(column.text());
                                });
    EXPECT_EQ(names, (std::vector<std::string>{"Region"}));
}

namespace {

std::string json_string(const std::string &text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

} // namespace

// is_in_list splits as Python's re.split does: empty pieces stay, a trailing delimiter leaves an
// empty last piece, an empty list is one empty piece, and a pattern that matches the empty text
// splits between the characters.
TEST(IsInListSplit, AgreesWithPythonReSplit) {
    const char *python = std::getenv("PYTHON3");
    if (!python || !*python) GTEST_SKIP() << "PYTHON3 not set (run through ctest)";
    const std::vector<std::string> patterns = {",\\s*", ";", " ", "\\s+", "[,;]", ",?", "x*", "(?:ab)+", "\\|", "b"};
    const std::vector<std::string> lists = {"a, b,c", "a,,b", "a,", "", ",", " a b ", "a;b;;c", "abab", "xaxbx", "a|b|", "bbb"};
    std::vector<std::pair<std::string, std::string>> cases;
    for (const std::string &pattern : patterns)
        for (const std::string &list : lists) cases.emplace_back(pattern, list);
    const std::string input = ::testing::TempDir() + "split_cases.json";
    const std::string output = ::testing::TempDir() + "split_pieces.json";
    {
        std::ofstream file(input, std::ios::binary);
        file << "[";
        for (std::size_t i = 0; i < cases.size(); ++i)
            file << (i ? "," : "") << "[" << json_string(cases[i].first) << "," << json_string(cases[i].second) << "]";
        file << "]";
    }
    const std::string command = std::string(python) + " " + VANTREL_SOURCE_DIR +
                                "/tests/expression_semantics/simplifier/split_oracle.py " + input + " > " + output;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream result(output);
    std::string expected_json((std::istreambuf_iterator<char>(result)), std::istreambuf_iterator<char>());

    std::string actual_json = "[";
    const Vantrel::Expressions::ExprGen gen{Vantrel::Origin("t.calc", 1, 1)};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Expression call = gen.make_function_call(
            "is_in_list", {parse(R"(value("s"))"), gen.make_string_literal(cases[i].second), gen.make_string_literal(cases[i].first)});
        const Expression rewritten = rewrite_is_in_list(call);
        const auto &arguments = rewritten.as_function_call()->arguments();
        actual_json += i ? ", [" : "[";
        for (std::size_t k = 1; k < arguments.size(); ++k)
            actual_json += (k > 1 ? ", " : "") + json_string(arguments[k].as_literal()->value().string_value());
        actual_json += "]";
    }
    actual_json += "]\n";
    EXPECT_EQ(actual_json, expected_json);
}
