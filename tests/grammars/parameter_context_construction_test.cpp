// Building parameter contexts from declarations and provisions, and back into provisions.
#include "parameter_test_util.hpp"

#include "expressions/expression_parser.hpp"

#include <gtest/gtest.h>

using namespace grammar_test;

namespace {

struct ConstructionCase {
    const char *title;
    const char *declarations;
    const char *provisions;
    // The key text of the context, or the error the construction throws.
    const char *expected;
};

// Declarations from "decl.sdl", provisions from "pass.sdl"; the constructor's origin is
// request.sdl:1.
const std::vector<ConstructionCase> &construction_cases() {
    static const std::vector<ConstructionCase> cases = {
        {"a provided value wins over the default", "take-parameter \"x\" default=\"d\"\n", "pass-parameter \"x\" \"p\"\n",
         "\"x\"00[\"p\"]!!0"},
        {"a later provision replaces an earlier one; the first spelling names it", "take-parameter \"X\"\n",
         "pass-parameter \"x\" \"1\"\npass-parameter \"X\" \"2\"\n", "\"x\"00[\"2\"]!!0"},
        {"the default attribute is taken as written", "take-parameter \"x\" default=\"$(y)\"\n", "",
         "\"x\"00[\"$(y)\"]!!0"},
        {"a provided parameter's bad default is not looked at",
         "take-parameter \"x\" {\n  default-from-user-property \"nobody\"\n}\n", "pass-parameter \"x\" \"v\"\n",
         "\"x\"00[\"v\"]!!0"},
        {"an undeclared provision stays as provided", "", "pass-parameter \"u\" {\n  values \"a\" \"b\"\n}\n",
         "\"u\"00[\"a\"\"b\"]!!0"},
        {"a selection takes many values", "take-parameter \"s\" selection=true\n",
         "pass-parameter \"s\" {\n  values \"a\" \"b\"\n}\n", "\"s\"10[\"a\"\"b\"]!!0"},
        {"a selection takes all values", "take-parameter \"s\" selection=true\n",
         "pass-parameter \"s\" {\n  all-values\n}\n", "\"s\"10!!!0"},
        {"a default list of one value", "take-parameter \"x\" {\n  default \"one\"\n}\n", "", "\"x\"00[\"one\"]!!0"},
        {"default values of a selection", "take-parameter \"s\" selection=true {\n  default \"a\" \"b\"\n}\n", "",
         "\"s\"10[\"a\"\"b\"]!!0"},
        {"typed date pairs", "", "pass-parameter \"d\" {\n  values-extended \"a\" \"1\" \"b\" null type=\"date\"\n}\n",
         "\"d\"02[\"a\"\"b\"][\"1\"!]!0"},
        {"typed period triples", "",
         "pass-parameter \"p\" {\n  values-extended \"q1\" \"s\" null type=\"period\"\n}\n",
         "\"p\"03[\"q1\"][\"s\"][!]0"},
        {"typed strings", "", "pass-parameter \"t\" {\n  values-extended \"a\" type=\"string\"\n}\n",
         "\"t\"01[\"a\"]!!0"},
        {"a declared plain parameter drops the type of a single typed value", "take-parameter \"d\"\n",
         "pass-parameter \"d\" {\n  values-extended \"a\" \"1\" type=\"datetime\"\n}\n", "\"d\"00[\"a\"]!!0"},

        {"inline value and values child", "",
         "pass-parameter \"x\" \"v\" {\n  values \"w\"\n}\n", "pass.sdl:1: Value supplied in two different places"},
        {"date values come in pairs", "",
         "pass-parameter \"d\" {\n  values-extended \"a\" \"b\" \"c\" type=\"date\"\n}\n",
         "pass.sdl:2: Invalid number of values for parameter type \"date\": must be a multiple of two"},
        {"period values come in triples", "",
         "pass-parameter \"p\" {\n  values-extended \"a\" \"b\" \"c\" \"d\" type=\"period\"\n}\n",
         "pass.sdl:2: Invalid number of values for parameter type \"period\": must be a multiple of three"},
        {"unknown values type", "", "pass-parameter \"p\" {\n  values-extended \"a\" type=\"money\"\n}\n",
         "pass.sdl:2: Invalid parameter values type \"money\""},
        {"a null first item", "", "pass-parameter \"d\" {\n  values-extended null \"x\" type=\"date\"\n}\n",
         "pass.sdl:2:19: Invalid parameter value type null, expected string"},
        {"a number as second item", "", "pass-parameter \"d\" {\n  values-extended \"a\" 7 type=\"date\"\n}\n",
         "pass.sdl:2:23: Invalid parameter value type integer, expected string"},
        {"plain parameter given two values", "take-parameter \"x\"\n",
         "pass-parameter \"x\" {\n  values \"a\" \"b\"\n}\n",
         "pass.sdl:1: Parameter \"x\" is not declared as a selection, so it cannot take multiple values"},
        {"plain parameter given all values", "take-parameter \"x\"\n", "pass-parameter \"x\" {\n  all-values\n}\n",
         "pass.sdl:1: Parameter \"x\" is not declared as a selection, so it cannot take all values"},
        {"plain parameter given no value", "take-parameter \"x\"\n", "pass-parameter \"x\" {\n  values\n}\n",
         "pass.sdl:1: Parameter \"x\" is not declared as a selection, so it cannot take zero values"},
        {"required parameter", "take-parameter \"x\"\n", "",
         "request.sdl:1: Required parameter \"x\" not provided"},
        {"plain parameter with a default list of two", "take-parameter \"x\" {\n  default \"a\" \"b\"\n}\n", "",
         "decl.sdl:1: Parameter \"x\" must be declared as a selection to take multiple values"},
        {"plain parameter with an empty default list", "take-parameter \"x\" {\n  default\n}\n", "",
         "decl.sdl:1: Parameter \"x\" must be declared as a selection to take zero values"},
        {"plain parameter defaulting to all values", "take-parameter \"x\" {\n  default-all-values\n}\n", "",
         "decl.sdl:1: Parameter \"x\" must be declared as a selection to take all values"},
        {"default from an unknown user property", "take-parameter \"x\" {\n  default-from-user-property \"who\"\n}\n",
         "", "decl.sdl:1: Undeclared user property \"who\""},
        {"plain parameter defaulting to a property of two values",
         "take-parameter \"x\" {\n  default-from-user-property \"Region\"\n}\n", "",
         "decl.sdl:1: Parameter \"x\" must be declared as a selection to take multiple values from user property "
         "\"Region\""},
        {"plain parameter defaulting to an all-values property",
         "take-parameter \"x\" {\n  default-from-user-property \"Dept\"\n}\n", "",
         "decl.sdl:1: Parameter \"x\" must be declared as a selection to take all values from user property \"Dept\""},
        {"a provision without value that the caller cannot pass through", "", "pass-parameter \"x\"\n",
         "pass.sdl:1: Undeclared parameter \"x\""},
        {"a name declared twice", "take-parameter \"x\" default=\"1\"\ntake-parameter \"X\" default=\"2\"\n", "",
         "decl.sdl:2: Parameter \"X\" is declared twice"},
    };
    return cases;
}

class Construction : public testing::TestWithParam<std::size_t> {};

TEST_P(Construction, KeyTextOrError) {
    const ConstructionCase &c = construction_cases()[GetParam()];
    SCOPED_TRACE(c.title);
    UserProperties user;
    user.set(Name("Region"), UserPropertyValues(std::set<std::string>{"North", "South"}));
    user.set(Name("Dept"), UserPropertyValues::all());
    Logger logger = quiet_logger();
    std::string result;
    try {
        result = top_context(c.declarations, c.provisions, logger, user).key_text();
    } catch (const VantrelError &e) {
        result = e.full_message();
    }
    EXPECT_EQ(result, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, Construction, testing::Range<std::size_t>(0, construction_cases().size()),
                         [](const testing::TestParamInfo<std::size_t> &info) { return "case_" + std::to_string(info.param); });

TEST(ConstructionDetails, NullDefaultsNeedBuiltTags) {
    // SDL text cannot carry the "null" attribute after values, so these declarations are built.
    auto declare = [](const std::string &name, std::vector<std::string> values, std::optional<bool> null) {
        auto declaration = ParameterDeclaration::create(Origin("decl.sdl", 5, 0), name);
        auto defaults = ParameterDefaultValues::create(Origin());
        for (const std::string &value : values) defaults->add_value(value);
        defaults->set_null(null);
        std::unique_ptr<ParameterDefault> as_default = std::move(defaults);
        declaration->set_default_values(as_default);
        return declaration;
    };
    Logger logger = quiet_logger();
    ParameterContext::Declarations declarations;
    declarations.push_back(declare("none", {}, true));
    declarations.push_back(declare("one", {"v"}, true));
    ParameterContext context(nullptr, declarations, nullptr, UserProperties(), logger);
    EXPECT_EQ(context.key_text(), "\"none\"00[]!!1\"one\"00[\"v\"]!!1");
    EXPECT_EQ(context.apply(Origin(), "<$(none)><$(one)>"), "<><>");
    // param of a binding with null but no value has nothing to give.
    EXPECT_EQ(error_text([&] { context.apply(Expressions::parse_expression("param(\"none\")")); }),
              "Parameter \"none\" holds no value, it cannot be used in a param() function call");

    ParameterContext::Declarations failing;
    failing.push_back(declare("x", {}, false));
    EXPECT_EQ(error_text([&] { ParameterContext(nullptr, failing, nullptr, UserProperties(), logger); }),
              "decl.sdl:5: Parameter \"x\" must be declared as a selection to take zero values");

    // A provided value with null does not fit a plain declaration.
    auto provision = ParameterProvision::create(Origin("pass.sdl", 2, 0), "p");
    auto values = ParameterValuesSimple::create();
    values->set_values({"a"});
    values->set_null(true);
    std::unique_ptr<ParameterValues> as_values = std::move(values);
    provision->set_values(as_values);
    ParameterContext::Provisions provisions;
    provisions.push_back(std::move(provision));
    ParameterTags tags("take-parameter \"p\"\n", "");
    EXPECT_EQ(error_text([&] { ParameterContext(nullptr, tags.declarations, &provisions, UserProperties(), logger); }),
              "pass.sdl:2: Parameter \"p\" is not declared as a selection, so it cannot take null");
}

TEST(ConstructionDetails, RequiredParameterOriginWithoutConstructorOrigin) {
    Logger logger = quiet_logger();
    ParameterTags tags("\n\ntake-parameter \"x\"\n", "");
    EXPECT_EQ(error_text([&] { ParameterContext(nullptr, tags.declarations, nullptr, UserProperties(), logger); }),
              "decl.sdl:3: Required parameter \"x\" not provided");
}

TEST(ConstructionDetails, UserPropertyDefaults) {
    UserProperties user;
    user.set(Name("Region"), UserPropertyValues(std::set<std::string>{"North", "South"}));
    user.set(Name("Home"), UserPropertyValues(std::set<std::string>{"Leeds"}));
    user.set(Name("Broken"), UserPropertyValues::failed(VantrelError("lookup failed")));
    Logger logger = quiet_logger();
    ParameterContext context =
        top_context("take-parameter \"r\" selection=true {\n  default-from-user-property \"region\"\n}\n"
                    "take-parameter \"h\" {\n  default-from-user-property \"Home\"\n}\n",
                    "", logger, user);
    EXPECT_EQ(context.key_text(), "\"h\"00[\"Leeds\"]!!0\"r\"10[\"North\"\"South\"]!!0");
    EXPECT_EQ(context.to_string(), "\"Home\": values: \"Leeds\"\n\"region\": values: \"North\" \"South\"\n");
    EXPECT_TRUE(context.referenced_properties().contains(Name("REGION")));
    EXPECT_EQ(error_text([&] {
                  top_context("take-parameter \"b\" selection=true {\n  default-from-user-property \"Broken\"\n}\n", "",
                              logger, user);
              }),
              "lookup failed");
}

TEST(ConstructionDetails, PassThroughAndSubstitutedProvisions) {
    Logger logger = quiet_logger();
    // The caller's context: a declared plain x, an undeclared provided u, a declared selection s.
    ParameterContext caller = top_context("take-parameter \"x\" default=\"X1\"\n"
                                          "take-parameter \"s\" selection=true {\n  default \"a\" \"b\"\n}\n",
                                          "pass-parameter \"u\" \"U1\"\n", logger);
    ParameterTags tags("take-parameter \"x\"\ntake-parameter \"u\"\ntake-parameter \"s\" selection=true\n"
                       "take-parameter \"t\"\n",
                       "pass-parameter \"x\"\npass-parameter \"u\"\npass-parameter \"S\"\n"
                       "pass-parameter \"t\" \"[$(x)]\"\n");
    Origin origin("osprel-input.sdl", 7, 0);
    ParameterContext nested(&origin, caller, tags.declarations, &tags.provisions, UserProperties(), logger);
    EXPECT_EQ(nested.key_text(), "\"S\"10[\"a\"\"b\"]!!0\"t\"00[\"[X1]\"]!!0\"u\"00[\"U1\"]!!0\"x\"00[\"X1\"]!!0");
    // Passing u through used it undeclared in the caller: warned once, at the constructor's origin.
    EXPECT_EQ(warnings_of(logger), (std::vector<std::string>{"osprel-input.sdl:7: Deprecated behavior. Parameter "
                                                             "provided and used but not declared: \"u\""}));
    // A selection passed through to a plain declaration is refused.
    ParameterTags plain("take-parameter \"s\"\n", "pass-parameter \"s\"\n");
    EXPECT_EQ(error_text([&] { ParameterContext(&origin, caller, plain.declarations, &plain.provisions, UserProperties(), logger); }),
              "pass.sdl:1: Parameter \"s\" is a selection at pass-parameter, but is not a selection at take-parameter");
}

TEST(ConstructionDetails, ParentBindingsCannotChange) {
    Logger logger = quiet_logger();
    ParameterContext parent = top_context("take-parameter \"fixed\" default=\"F\"\n", "", logger);
    ParameterTags provide("", "pass-parameter \"fixed\" \"other\"\n");
    EXPECT_EQ(error_text([&] {
                  ParameterContext(nullptr, parent, ParameterContext(), provide.declarations, &provide.provisions,
                                   UserProperties(), logger);
              }),
              "pass.sdl:1: Cannot change value for parameter \"fixed\"");
    ParameterTags declare("take-parameter \"FIXED\" default=\"x\"\n", "");
    EXPECT_EQ(error_text([&] {
                  ParameterContext(nullptr, parent, ParameterContext(), declare.declarations, nullptr, UserProperties(),
                                   logger);
              }),
              "decl.sdl:1: Cannot redeclare parameter \"FIXED\"");
    ParameterTags other("take-parameter \"own\" default=\"o\"\n", "");
    ParameterContext child(nullptr, parent, ParameterContext(), other.declarations, nullptr, UserProperties(), logger);
    EXPECT_EQ(child.key_text(), "\"fixed\"00[\"F\"]!!0\"own\"00[\"o\"]!!0");
}

TEST(ToProvisions, CarriesEveryBindingWhole) {
    Logger logger = quiet_logger();
    ParameterTags tags("take-parameter \"sel\" selection=true\ntake-parameter \"plain\" default=\"p\"\n",
                       "pass-parameter \"sel\" {\n  values \"a\" \"b\"\n}\n"
                       "pass-parameter \"all\" {\n  all-values\n}\n"
                       "pass-parameter \"day\" {\n  values-extended \"d1\" null \"d2\" \"x\" type=\"date\"\n}\n"
                       "pass-parameter \"per\" {\n  values-extended \"q\" \"s\" \"e\" type=\"period\"\n}\n");
    // A binding with null, built (SDL text cannot carry the attribute after values).
    auto with_null = ParameterProvision::create(Origin(), "n");
    auto values = ParameterValuesSimple::create();
    values->set_values({"v"});
    values->set_null(true);
    std::unique_ptr<ParameterValues> as_values = std::move(values);
    with_null->set_values(as_values);
    tags.provisions.push_back(std::move(with_null));
    ParameterContext context(nullptr, tags.declarations, &tags.provisions, UserProperties(), logger);

    ParameterContext::Provisions provisions = context.to_provisions();
    std::string text;
    for (const auto &provision : provisions) text += provision->to_string();
    EXPECT_EQ(text, "pass-parameter \"all\" {\n  all-values\n}\n"
                    "pass-parameter \"day\" {\n  values-extended \"d1\" null \"d2\" \"x\" type=\"date\"\n}\n"
                    "pass-parameter \"n\" {\n  values \"v\" null=true\n}\n"
                    "pass-parameter \"per\" {\n  values-extended \"q\" \"s\" \"e\" type=\"period\"\n}\n"
                    "pass-parameter \"plain\" {\n  values \"p\"\n}\n"
                    "pass-parameter \"sel\" {\n  values \"a\" \"b\"\n}\n");
    for (const auto &provision : provisions) EXPECT_TRUE(provision->try_validate(TagLogger(nullptr, nullptr)));

    // A nested context built from them binds the same values (the selection flags come from the
    // nested declarations).
    ParameterTags nested_declarations("take-parameter \"sel\" selection=true\n", "");
    ParameterContext nested(nullptr, nested_declarations.declarations, &provisions, UserProperties(), logger);
    EXPECT_EQ(nested.key_text(), context.key_text());
}

} // namespace
