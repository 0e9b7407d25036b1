// Substitution of parameters into texts, expressions, values and tags; key texts.
#include "parameter_test_util.hpp"

#include "expressions/expression_parser.hpp"
#include "tests/common/small_stack.hpp"
#include "tests/types/python_oracle.hpp"

#include <gtest/gtest.h>

#include <random>

using namespace grammar_test;
using Vantrel::Expressions::Expression;
using Vantrel::Expressions::parse_expression;

namespace {

const char *const declarations_text = "take-parameter \"x\" default=\"1\"\n"
                                      "take-parameter \"y\" default=\"2\"\n"
                                      "take-parameter \"Region\" default=\"North\"\n"
                                      "take-parameter \"z\" default=\"$(y)\"\n"
                                      "take-parameter \"sel\" selection=true {\n"
                                      "  default \"a\" \"b\"\n"
                                      "}\n"
                                      "take-parameter \"empty\" selection=true {\n"
                                      "  default\n"
                                      "}\n"
                                      "take-parameter \"everything\" selection=true {\n"
                                      "  default-all-values\n"
                                      "}\n";
const char *const provisions_text = "pass-parameter \"u\" \"U\"\n"
                                    "pass-parameter \"all\" {\n  all-values\n}\n"
                                    "pass-parameter \"none\" {\n  values\n}\n"
                                    "pass-parameter \"many\" {\n  values \"m1\" \"m2\"\n}\n"
                                    "pass-parameter \"d\" {\n  values-extended \"a\" \"b\" \"c\" null type=\"date\"\n}\n";

// A context with plain, selection, null, undeclared and typed bindings.
class Substitution : public testing::Test {
protected:
    Substitution() : tags(declarations_text, provisions_text), logger(quiet_logger()), context(make_context()) {}

    ParameterContext make_context() {
        // "n": one value and null (a default with "null" true); built, as SDL text cannot write
        // the "null" attribute after values.
        auto declaration = ParameterDeclaration::create(Origin("decl.sdl", 20, 0), "n");
        auto defaults = ParameterDefaultValues::create(Origin());
        defaults->add_value("first");
        defaults->set_null(true);
        std::unique_ptr<ParameterDefault> as_default = std::move(defaults);
        declaration->set_default_values(as_default);
        tags.declarations.push_back(std::move(declaration));
        Origin origin("request.sdl", 1, 0);
        return ParameterContext(&origin, tags.declarations, &tags.provisions, UserProperties(), logger);
    }

    // The text with its references substituted, and the reports, as "origin: message" lines.
    std::pair<std::string, std::vector<std::string>> apply(const std::string &text) {
        std::vector<std::string> reports;
        std::string out = context.apply(Origin("t.sdl", 3, 7), text, [&](const Origin &origin, const std::string &m) {
            reports.push_back(origin.to_string() + ": " + m);
        });
        return {out, reports};
    }

    std::string rewrite(const std::string &text, const ParameterContext &in, std::vector<std::string> *reports = nullptr) {
        Expression expression = parse_expression(text, Origin("e.sdl", 1, 1));
        ParameterContext::ErrorCallback collect;
        if (reports) collect = [&](const Origin &origin, const std::string &m) { reports->push_back(origin.to_string() + ": " + m); };
        return in.apply(expression, collect).to_string();
    }

    ParameterTags tags;
    Logger logger;
    ParameterContext context;
};

struct TextCase {
    const char *text;
    const char *expected;
    std::vector<std::string> reports;
};

TEST_F(Substitution, Texts) {
    const std::vector<TextCase> cases = {
        {"no reference at all", "no reference at all", {}},
        {"a $(x) b", "a 1 b", {}},
        {"$(x)$(y)", "12", {}},
        {"$(x)$(x)", "11", {}},
        {"$()", "$()", {}},
        {"$(x", "$(x", {}},
        {"$(x))", "1)", {}},
        {"$$(x)", "$1", {}},
        {"$()$(x)", "$()1", {}},
        {"$(a$(b))", "$(a$(b))", {"t.sdl:3:7: Undeclared parameter \"a$(b\""}},
        {"$(z)", "$(y)", {}}, // an inserted value is not substituted again
        {"$(REGION) and $(region)", "North and North", {}},
        {"[$(n)]", "[]", {}},
        {"$(sel)", "$(sel)", {"t.sdl:3:7: Parameter \"sel\" is a selection, it cannot be used in $() string substitution"}},
        {"$(u)", "U", {}},
        {"$(all)", "$(all)", {"t.sdl:3:7: Parameter \"all\" holds all values, it cannot be used in $() string substitution"}},
        {"$(none)", "$(none)", {"t.sdl:3:7: Parameter \"none\" holds no value, it cannot be used in $() string substitution"}},
        {"$(many)", "m1", {}},
        {"$(missing) $(x) $(Missing)", "$(missing) 1 $(Missing)",
         {"t.sdl:3:7: Undeclared parameter \"missing\"", "t.sdl:3:7: Undeclared parameter \"Missing\""}},
        {"$(x y)", "$(x y)", {"t.sdl:3:7: Undeclared parameter \"x y\""}},
    };
    for (const TextCase &c : cases) {
        auto [out, reports] = apply(c.text);
        EXPECT_EQ(out, c.expected) << c.text;
        EXPECT_EQ(reports, c.reports) << c.text;
    }
    // Without a callback the first problem throws at the text's origin.
    EXPECT_EQ(error_text([&] { context.apply(Origin("t.sdl", 3, 7), "$(x) $(nope) $(sel)"); }),
              "t.sdl:3:7: Undeclared parameter \"nope\"");
}

TEST_F(Substitution, UndeclaredUseIsWarnedOncePerName) {
    apply("$(u)");
    apply("$(U) $(many) $(x)");
    apply("$(u)");
    EXPECT_EQ(warnings_of(logger),
              (std::vector<std::string>{
                  "t.sdl:3:7: Deprecated behavior. Parameter provided and used but not declared: \"u\"",
                  "t.sdl:3:7: Deprecated behavior. Parameter provided and used but not declared: \"many\""}));
    EXPECT_EQ(context.warned_undeclared().size(), 2u);
    EXPECT_TRUE(context.ensure_declared(Name("REGION"), Origin()));
    EXPECT_FALSE(context.ensure_declared(Name("U"), Origin()));
    EXPECT_EQ(warnings_of(logger).size(), 2u);
    // A context without a log cannot warn.
    EXPECT_EQ(error_text([] { ParameterContext().ensure_declared(Name("x"), Origin()); }),
              "[internal error] Assertion failed: _logger");
}

TEST_F(Substitution, ReferenceScannerMatchesTheRegularExpression) {
    // The references must be exactly the matches of \$\(([^)]+)\) taken left to right; Python's
    // re module is the independent judge over random texts of the interesting characters.
    std::mt19937 random(20240611);
    const std::string alphabet = "$()ab)";
    std::vector<std::string> texts;
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        const int length = static_cast<int>(random() % 14);
        for (int j = 0; j < length; ++j) text += alphabet[random() % alphabet.size()];
        texts.push_back(text);
    }
    std::string script = "import re\npattern = re.compile(r'\\$\\(([^)]+)\\)')\ntexts = [\n";
    for (const std::string &text : texts) script += "    '" + text + "',\n";
    script += "]\nfor t in texts:\n    print(';'.join('%d,%d,%s' % (m.start(), m.end(), m.group(1)) for m in pattern.finditer(t)))\n";
    VantrelTest::PythonOracle oracle(script);
    ASSERT_NE(oracle.stream(), nullptr);
    char line[4096];
    std::size_t compared = 0;
    for (const std::string &text : texts) {
        ASSERT_NE(std::fgets(line, sizeof line, oracle.stream()), nullptr);
        std::string expected(line);
        if (!expected.empty() && expected.back() == '\n') expected.pop_back();
        std::string ours;
        for (const ParameterReference &reference : ParameterContext::references(text)) {
            if (!ours.empty()) ours += ';';
            ours += std::to_string(reference.begin) + "," + std::to_string(reference.end) + "," +
                    std::string(reference.name);
        }
        EXPECT_EQ(ours, expected) << "text: " << text;
        ++compared;
    }
    EXPECT_EQ(oracle.finish(), 0);
    EXPECT_EQ(compared, texts.size());
}

struct RewriteCase {
    const char *expression;
    const char *expected;
};

TEST_F(Substitution, ExpressionRewriting) {
    const std::vector<RewriteCase> cases = {
        {"param(\"x\")", "\"1\""},
        {"param(\"REGION\") + \"!\"", "\"North\" + \"!\""},
        {"param(\"n\")", "\"first\""}, // param takes the first value whatever null says
        {"param_contains(\"sel\", c())", "is_in(c(), \"a\", \"b\")"},
        {"param_contains(\"everything\", c())", "true"},
        {"param_contains(\"empty\", c())", "false"},
        {"param_contains(\"n\", c())", "is_in(c(), \"first\") or is_null(c())"},
        {"param_contains(\"x\", c())", "is_in(c(), \"1\")"},
        {"param_match(\"sel\")", "_param_match(\"sel\", \"user\", \"a\", \"b\")"},
        {"param_match(\"sel\", \"col\")", "_param_match(\"col\", \"user\", \"a\", \"b\")"},
        {"param_match(\"everything\", \"c\")", "true"},
        {"param_match(\"empty\", \"c\")", "false"},
        {"param_match(\"n\")", "_param_match(\"n\", \"user\", \"first\") or is_null(value(\"n\"))"},
        {"param_match(\"d\", \"day\")", "_param_match(\"day\", \"date\", \"a\", \"b\", \"c\", null)"},
        // Bottom-up: the inner call is rewritten first, and the outer rule sees its result.
        {"param_contains(\"sel\", param(\"x\"))", "is_in(\"1\", \"a\", \"b\")"},
        {"param_match(\"sel\", param(\"Region\"))", "_param_match(\"North\", \"user\", \"a\", \"b\")"},
        {"not (param(\"x\") = \"1\") and -f(param(\"y\"))", "not (\"1\" = \"1\") and -f(\"2\")"},
        {"other(\"x\")", "other(\"x\")"},
    };
    for (const RewriteCase &c : cases) {
        std::vector<std::string> reports;
        EXPECT_EQ(rewrite(c.expression, context, &reports), parse_expression(c.expected).to_string()) << c.expression;
        EXPECT_TRUE(reports.empty()) << c.expression << ": " << reports.front();
    }
}

TEST_F(Substitution, ExpressionRewritingReports) {
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"param()", "e.sdl:1:1: Function \"param\" must take exactly one argument"},
        {"param(\"x\", \"y\")", "e.sdl:1:1: Function \"param\" must take exactly one argument"},
        {"param(1)", "e.sdl:1:7: The argument to function \"param\" must be a string"},
        {"param(\"nope\")", "e.sdl:1:7: Undeclared parameter \"nope\""},
        {"param(\"sel\")", "e.sdl:1:1: Parameter \"sel\" is a selection, it cannot be used in a param() function call"},
        {"param(\"all\")", "e.sdl:1:1: Parameter \"all\" holds all values, it cannot be used in a param() function call"},
        {"param(\"none\")", "e.sdl:1:1: Parameter \"none\" holds no value, it cannot be used in a param() function call"},
        {"param_contains(\"x\")", "e.sdl:1:1: Function \"param_contains\" must take exactly two arguments"},
        {"param_contains(c(), \"x\")", "e.sdl:1:16: The first argument to function \"param_contains\" must be a string"},
        {"param_contains(\"nope\", 1)", "e.sdl:1:16: Undeclared parameter \"nope\""},
        {"param_match()", "e.sdl:1:1: Function \"param_match\" must take one or two arguments"},
        {"param_match(\"a\", \"b\", \"c\")", "e.sdl:1:1: Function \"param_match\" must take one or two arguments"},
        {"param_match(2)", "e.sdl:1:13: All arguments to function \"param_match\" must be a string"},
        {"param_match(\"nope\")", "e.sdl:1:13: Undeclared parameter \"nope\""},
        {"user_property_contains(\"p\", 1)", "e.sdl:1:1: Cannot call \"user_property_contains\" in this context"},
    };
    for (const auto &[text, message] : cases) {
        std::vector<std::string> reports;
        EXPECT_EQ(rewrite(text, context, &reports), parse_expression(text).to_string()) << text; // the call stays
        EXPECT_EQ(reports, std::vector<std::string>{message}) << text;
    }
    // Several problems in one pass with a callback; the first one throws without.
    std::vector<std::string> reports;
    EXPECT_EQ(rewrite("f(param(\"nope\"), param(\"x\"), param(1))", context, &reports),
              parse_expression("f(param(\"nope\"), \"1\", param(1))").to_string());
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_EQ(error_text([&] { context.apply(parse_expression("param(\"x\") + param(\"nope\")", Origin("e.sdl", 2, 1))); }),
              "e.sdl:2:20: Undeclared parameter \"nope\"");
}

TEST_F(Substitution, UnchangedExpressionsAreTheSameNodes) {
    Expression expression = parse_expression("f(1, g(\"x\") + 2)");
    EXPECT_EQ(context.apply(expression).node_pointer(), expression.node_pointer());
    // A rewritten tree shares the subtrees that did not change.
    Expression mixed = parse_expression("f(g(1), param(\"x\"))");
    Expression rewritten = context.apply(mixed);
    EXPECT_EQ(rewritten.as_function_call()->arguments()[0].node_pointer(),
              mixed.as_function_call()->arguments()[0].node_pointer());
}

TEST_F(Substitution, ChainsOfAnyLengthAreRewritten) {
    // A filter of 100,000 "or" terms, each with a parameter: rewritten on a small stack, every
    // reference replaced, problems reported in reading order.
    VantrelTest::on_small_stack([this] {
        std::string text = "a() = param(\"x\")", expected = "a() = \"1\"";
        for (int i = 1; i < 100000; ++i) {
            text += " or a() = param(\"" + std::string(i == 50000 ? "nope" : "y") + "\")";
            expected += i == 50000 ? " or a() = param(\"nope\")" : " or a() = \"2\"";
        }
        text += " or a() = param(\"absent\")";
        expected += " or a() = param(\"absent\")";
        std::vector<std::string> reports;
        const std::string rewritten = rewrite(text, context, &reports);
        EXPECT_TRUE(rewritten == expected);
        ASSERT_EQ(reports.size(), 2u);
        EXPECT_NE(reports[0].find("Undeclared parameter \"nope\""), std::string::npos);
        EXPECT_NE(reports[1].find("Undeclared parameter \"absent\""), std::string::npos);
    });
}

TEST(AccessContext, UserPropertyContains) {
    UserProperties user;
    user.set(Name("Region"), UserPropertyValues({"North", "South"}));
    user.set(Name("Dept"), UserPropertyValues::all());
    user.set(Name("Nothing"), UserPropertyValues());
    user.set(Name("Broken"), UserPropertyValues::failed(VantrelError("no directory")));
    ParameterContext access = ParameterContext::for_access(user);
    auto rewrite = [&](const std::string &text) { return access.apply(parse_expression(text)).to_string(); };
    EXPECT_EQ(rewrite("user_property_contains(\"region\", c())"), parse_expression("is_in(c(), \"North\", \"South\")").to_string());
    EXPECT_EQ(rewrite("user_property_contains(\"Dept\", c())"), "true");
    // No values: nothing matches (a bare is_in(c()) would not be a valid call).
    EXPECT_EQ(rewrite("user_property_contains(\"Nothing\", c())"), "false");
    EXPECT_EQ(error_text([&] { rewrite("user_property_contains(\"Broken\", c())"); }), "no directory");
    EXPECT_EQ(error_text([&] { rewrite("user_property_contains(\"Other\", c())"); }),
              "Undeclared user property \"Other\"");
    EXPECT_EQ(error_text([&] { rewrite("user_property_contains(c(), c())"); }),
              "All arguments to function \"user_property_contains\" must be strings");
    EXPECT_EQ(error_text([&] { rewrite("param(\"x\")"); }), "Cannot call \"param\" in this context");
    EXPECT_EQ(error_text([&] { rewrite("param_contains(\"x\", 1)"); }), "Cannot call \"param_contains\" in this context");
    EXPECT_EQ(error_text([&] { rewrite("param_match(\"x\")"); }), "Cannot call \"param_match\" in this context");
    EXPECT_EQ(access.kind(), ParameterContextKind::access);
}

TEST_F(Substitution, ValuesAndTags) {
    SDL::SDLDocument document = SDL::parse_sdl_string(
        "input \"$(Region)\" 5 `param(\"x\")` label=\"in $(region)\" n=null {\n"
        "  child \"$(y)\" f=`param_contains(\"sel\", c())`\n"
        "}\n",
        "v.sdl");
    const SDL::SDLTag &tag = document.tags()[0];
    SDL::SDLValue text = context.apply(tag.values()[0]);
    EXPECT_STREQ(text.string_value(), "North");
    EXPECT_EQ(text.origin(), tag.values()[0].origin());
    EXPECT_EQ(context.apply(tag.values()[1]).integer_value(), 5);
    SDL::SDLValue expression = context.apply(tag.values()[2]);
    EXPECT_EQ(expression.expression_value().to_string(), "\"1\"");
    EXPECT_EQ(expression.origin(), tag.values()[2].origin());

    SDL::SDLTag copy = context.apply(tag);
    EXPECT_NE(copy.data(), tag.data());
    EXPECT_EQ(copy.to_string(0, false), "input \"North\" 5 `\"1\"` label=\"in North\" n=null {\n"
                                        "  child \"2\" f=`is_in(c(), \"a\", \"b\")`\n"
                                        "}\n");
    EXPECT_EQ(copy.children()[0].origin(), tag.children()[0].origin());
    EXPECT_EQ(copy.attributes()[0].origin(), tag.attributes()[0].origin());
    // The source tree is unchanged.
    EXPECT_STREQ(tag.values()[0].string_value(), "$(Region)");
    // Problems go to the callback, all of them.
    std::vector<std::string> reports;
    SDL::SDLTag bad = SDL::parse_sdl_string("t \"$(nope)\" a=`param(\"sel\")`\n", "b.sdl").tags()[0];
    context.apply(bad, [&](const Origin &, const std::string &m) { reports.push_back(m); });
    EXPECT_EQ(reports.size(), 2u);
}

// ---- key texts

TEST(KeyText, EncodesEveryField) {
    Logger logger = quiet_logger();
    EXPECT_EQ(ParameterContext().key_text(), "");
    EXPECT_EQ(top_context("take-parameter \"Region\" default=\"North\"\n", "", logger).key_text(),
              "\"Region\"00[\"North\"]!!0");
    EXPECT_EQ(top_context("take-parameter \"Year\" selection=true\n",
                          "pass-parameter \"Year\" {\n  values \"2020\" \"2021\"\n}\n", logger)
                  .key_text(),
              "\"Year\"10[\"2020\"\"2021\"]!!0");
    EXPECT_EQ(top_context("take-parameter \"Dept\" selection=true {\n  default-all-values\n}\n", "", logger).key_text(),
              "\"Dept\"10!!!0");
    EXPECT_EQ(top_context("", "pass-parameter \"d\" {\n  values-extended \"a\" null \"b\" \"x\" type=\"date\"\n}\n"
                              "pass-parameter \"B\" \"t\\\"q\\\\\"\n",
                          logger)
                  .key_text(),
              "\"B\"00[\"t\\\"q\\\\\"]!!0\"d\"02[\"a\"\"b\"][!\"x\"]!0");
}

TEST(KeyText, DifferentBindingsNeverShareAKey) {
    // The fault this encoding mends: one value "a-b" and the two values "a", "b" once gave the
    // same text. Random sets of bindings over characters that could confuse an encoding must
    // give equal key texts exactly when the bindings are equal.
    std::mt19937 random(7);
    const std::vector<std::string> pieces = {"a", "-", "!", "\"", "\\", "0", "1", "[", "]", ""};
    auto random_text = [&] {
        std::string text;
        for (int n = static_cast<int>(random() % 3); n-- > 0;) text += pieces[random() % pieces.size()];
        return text;
    };
    Logger logger = quiet_logger();
    auto random_context = [&] {
        ParameterContext::Provisions provisions;
        const int count = static_cast<int>(random() % 3);
        for (int i = 0; i < count; ++i) {
            auto provision = ParameterProvision::create(std::string(1, static_cast<char>('p' + random() % 3)));
            std::unique_ptr<ParameterValues> values;
            if (random() % 5 == 0) {
                values = ParameterValuesAllValues::create();
            } else if (random() % 3 == 0) {
                auto typed = ParameterValuesExtended::create(Origin(), "date");
                for (int n = static_cast<int>(random() % 3); n-- > 0;) {
                    typed->add_value(SDL::SDLValue(Origin(), random_text()));
                    typed->add_value(random() % 2 ? SDL::SDLValue(Origin()) : SDL::SDLValue(Origin(), random_text()));
                }
                values = std::move(typed);
            } else {
                auto simple = ParameterValuesSimple::create();
                std::vector<std::string> texts;
                for (int n = static_cast<int>(random() % 3); n-- > 0;) texts.push_back(random_text());
                simple->set_values(texts);
                if (random() % 3 == 0) simple->set_null(true);
                values = std::move(simple);
            }
            provision->set_values(values);
            provisions.push_back(std::move(provision));
        }
        return ParameterContext(nullptr, {}, &provisions, UserProperties(), logger);
    };
    std::vector<ParameterContext> contexts;
    for (int i = 0; i < 400; ++i) contexts.push_back(random_context());
    std::size_t equal_pairs = 0;
    for (std::size_t i = 0; i < contexts.size(); ++i) {
        for (std::size_t j = i + 1; j < contexts.size(); ++j) {
            const bool same_bindings = contexts[i].parameters() == contexts[j].parameters();
            EXPECT_EQ(contexts[i].key_text() == contexts[j].key_text(), same_bindings)
                << contexts[i].key_text() << " / " << contexts[j].key_text();
            equal_pairs += same_bindings;
        }
    }
    EXPECT_GT(equal_pairs, 0u); // the generator also makes equal sets, so both directions are tested
}

TEST(KeyText, OneValueWithADashIsNotTwoValues) {
    Logger logger = quiet_logger();
    ParameterContext one = top_context("", "pass-parameter \"p\" {\n  values \"a-b\"\n}\n", logger);
    ParameterContext two = top_context("", "pass-parameter \"p\" {\n  values \"a\" \"b\"\n}\n", logger);
    EXPECT_NE(one.key_text(), two.key_text());
    ParameterContext bang = top_context("", "pass-parameter \"p\" {\n  values \"!\"\n}\n", logger);
    ParameterContext all = top_context("", "pass-parameter \"p\" {\n  all-values\n}\n", logger);
    EXPECT_NE(bang.key_text(), all.key_text());
}

TEST(KeyText, IndependentOfProvisionOrder) {
    Logger logger = quiet_logger();
    const std::string a = "pass-parameter \"b\" \"2\"\npass-parameter \"A\" \"1\"\npass-parameter \"c\" \"3\"\n";
    const std::string b = "pass-parameter \"c\" \"3\"\npass-parameter \"A\" \"1\"\npass-parameter \"b\" \"2\"\n";
    EXPECT_EQ(top_context("", a, logger).key_text(), top_context("", b, logger).key_text());
    EXPECT_EQ(top_context("", a, logger).key_text(), "\"A\"00[\"1\"]!!0\"b\"00[\"2\"]!!0\"c\"00[\"3\"]!!0");
}

TEST(ReferencedProperties, ToString) {
    UserProperties user;
    user.set(Name("Region"), UserPropertyValues({"North", "South"}));
    user.set(Name("Dept"), UserPropertyValues::all());
    user.set(Name("Quote"), UserPropertyValues({"a\"b\\c\td"}));
    user.set(Name("None"), UserPropertyValues());
    Logger logger = quiet_logger();
    const std::string declarations = "take-parameter \"r\" selection=true {\n  default-from-user-property \"Region\"\n}\n"
                                     "take-parameter \"d\" selection=true {\n  default-from-user-property \"Dept\"\n}\n"
                                     "take-parameter \"q\" {\n  default-from-user-property \"Quote\"\n}\n"
                                     "take-parameter \"n\" selection=true {\n  default-from-user-property \"None\"\n}\n";
    ParameterContext context = top_context(declarations, "", logger, user);
    EXPECT_EQ(context.to_string(), "\"Dept\": all values\n"
                                   "\"None\": no values\n"
                                   "\"Quote\": values: \"a\\\"b\\\\c\\td\"\n"
                                   "\"Region\": values: \"North\" \"South\"\n");
    EXPECT_EQ(top_context("take-parameter \"x\" default=\"1\"\n", "", logger, user).to_string(), "");
}

TEST(SetValue, DeclaresAndReplaces) {
    Logger logger = quiet_logger();
    ParameterContext context = top_context("", "pass-parameter \"v\" {\n  values \"1\" \"2\"\n}\n", logger);
    context.set_value(Name("V"), "loop");
    context.set_value(Name("w"), "x");
    context.set_value(Name("w"), "y");
    EXPECT_EQ(context.apply(Origin(), "$(v) $(w)"), "loop y");
    EXPECT_EQ(context.declared().size(), 2u);
    EXPECT_TRUE(warnings_of(logger).empty());
    EXPECT_EQ(context.key_text(), "\"v\"00[\"loop\"]!!0\"w\"00[\"y\"]!!0");
}

} // namespace
