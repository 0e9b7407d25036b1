// The validation order of tag classes, as one table: SDL text in, the ordered (severity,
// message, origin) reports and the result out. The cases cover the shared tags (properties,
// parameter declarations and provisions) and two small test classes declared with the same
// framework that use every kind of item the framework knows (required attributes, value and flag
// children, required children, a particular check, a deprecated derived class).
#include "grammars/parameter_declaration.hpp"
#include "grammars/parameter_provision.hpp"
#include "grammars/property.hpp"

#include "sdl/sdl_parser.hpp"

#include "grammar_test_util.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::Grammars;
using namespace Vantrel::SDL;

namespace {

// A tag with every kind of item: values (required, optional number), attributes (required,
// expression, integer), children of a class, of a family, a value child, a flag child, and a
// particular check after the attributes.
class Sample : public TagClass<Sample> {
public:
    static inline const std::string keyword = "sample";
    static const TagGrammar &grammar() {
        static const TagGrammar grammar =
            TagGrammar()
                .value("name", ValueType::string)
                .optional_value("size", ValueType::number)
                .required_attribute("kind", ValueType::string)
                .attribute("filter", ValueType::expression)
                .attribute("limit", ValueType::integer)
                .check(Step::attributes,
                       [](const SDLTag &tag, const TagLogger &logger) {
                           const SDLValue *limit = tag.find_attribute("limit");
                           if (!limit || limit->type() != SDLValueType::SDL_INTEGER || limit->integer_value() >= 0)
                               return true;
                           logger.error(limit->origin(), "Limit must not be negative");
                           return false;
                       })
                .child(Property::child_rule())
                .child(ParameterValues::child_rule("values", Occurs::at_most_once))
                .value_child("label", ValueType::string, Occurs::exactly_once)
                .flag_child("hidden");
        return grammar;
    }
    using TagClass::TagClass;
};

// The deprecated form of Sample under its own keyword, with one more attribute and child.
class OldSample : public TagClass<OldSample, Sample> {
public:
    static inline const std::string keyword = "old-sample";
    static const TagGrammar &grammar() {
        static const TagGrammar grammar =
            TagGrammar().deprecated().attribute("legacy", ValueType::boolean).flag_child("old-flag", Occurs::any);
        return grammar;
    }
    using TagClass::TagClass;
};

using grammar_test::Report;

struct Case {
    const char *title;
    std::function<std::unique_ptr<TagBase>(const SDLTag &)> cast;
    const char *text;
    bool valid;
    std::vector<Report> reports;
};

template <class C>
std::function<std::unique_ptr<TagBase>(const SDLTag &)> as() {
    return [](const SDLTag &tag) -> std::unique_ptr<TagBase> { return C::from_tag(tag); };
}

const std::vector<Case> &cases() {
    static const std::vector<Case> table = {
        // ---- property, custom-property
        {"property without values: two missing values, no type error", as<Property>(), "property\n", false,
         {{'E', "Not enough values for 'property'", "t.sdl:1"}, {'E', "Not enough values for 'property'", "t.sdl:1"}}},
        {"property with only a name", as<Property>(), "property \"a\"\n", false,
         {{'E', "Not enough values for 'property'", "t.sdl:1"}}},
        {"property with three values", as<Property>(), "property \"a\" 1 2\n", false,
         {{'E', "Too many values for 'property'", "t.sdl:1"}}},
        {"property with four values: one too-many error", as<Property>(), "property \"a\" 1 2 3\n", false,
         {{'E', "Too many values for 'property'", "t.sdl:1"}}},
        {"custom-property with an integer name", as<CustomProperty>(), "custom-property 5 true\n", false,
         {{'E', "Invalid type for 'name' value, expected string but got integer", "t.sdl:1"}}},
        {"custom-property with an expression value", as<CustomProperty>(), "custom-property \"a\" `x() + 1`\n", true,
         {}},
        {"property: unexpected attribute and child are warnings, in that order", as<Property>(),
         "property \"a\" 1 x=1 {\n  child\n}\n", true,
         {{'W', "Unexpected attribute 'x' for 'property'", "t.sdl:1:16"},
          {'W', "Unexpected tag 'child' for 'property'", "t.sdl:2"}}},
        {"property: errors before warnings of later steps", as<Property>(), "property 1 x=1\n", false,
         {{'E', "Invalid type for 'name' value, expected string but got integer", "t.sdl:1"},
          {'E', "Not enough values for 'property'", "t.sdl:1"},
          {'W', "Unexpected attribute 'x' for 'property'", "t.sdl:1:12"}}},

        // ---- take-parameter and its defaults
        {"take-parameter without a name", as<ParameterDeclaration>(), "take-parameter\n", false,
         {{'E', "Not enough values for 'take-parameter'", "t.sdl:1"}}},
        {"take-parameter: all eight steps in order", as<ParameterDeclaration>(),
         "take-parameter \"x\" \"y\" default=1 selection=\"yes\" other=1 {\n"
         "  default \"a\"\n"
         "  default-all-values\n"
         "  values \"a\"\n"
         "}\n",
         false,
         {{'E', "Too many values for 'take-parameter'", "t.sdl:1"},
          {'E', "Invalid type for 'default' attribute, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'selection' attribute, expected boolean but got string", "t.sdl:1"},
          {'W', "Unexpected attribute 'other' for 'take-parameter'", "t.sdl:1:50"},
          {'W', "Duplicate 'default-values' tag", "t.sdl:3"},
          {'W', "Unexpected tag 'values' for 'take-parameter'", "t.sdl:4"}}},
        {"take-parameter: every default child is validated, the second also warned", as<ParameterDeclaration>(),
         "take-parameter \"x\" {\n"
         "  default 1\n"
         "  default \"a\" \"b\" z=true\n"
         "}\n",
         false,
         {{'E', "Invalid type for 'values' value, expected string but got integer", "t.sdl:2"},
          {'W', "Unexpected attribute 'z' for 'default'", "t.sdl:3:19"},
          {'W', "Duplicate 'default-values' tag", "t.sdl:3"}}},
        {"default: each non-string value gives its own error", as<ParameterDefault>(), "default \"a\" 1 true\n",
         false,
         {{'E', "Invalid type for 'values' value, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'values' value, expected string but got boolean", "t.sdl:1"}}},
        {"default with no values and no null is valid", as<ParameterDefault>(), "default\n", true, {}},
        {"default-all-values with a value", as<ParameterDefault>(), "default-all-values \"a\" x=1\n", false,
         {{'E', "Too many values for 'default-all-values'", "t.sdl:1"},
          {'W', "Unexpected attribute 'x' for 'default-all-values'", "t.sdl:1:24"}}},
        {"default-from-user-property without a name", as<ParameterDefault>(), "default-from-user-property\n", false,
         {{'E', "Not enough values for 'default-from-user-property'", "t.sdl:1"}}},

        // ---- pass-parameter and its values
        {"pass-parameter with three values: no count message", as<ParameterProvision>(),
         "pass-parameter \"x\" \"a\" \"b\"\n", true, {}},
        {"pass-parameter with an attribute: one warning, valid", as<ParameterProvision>(),
         "pass-parameter \"x\" extra=1\n", true, {{'W', "Unexpected attribute 'extra' for 'pass-parameter'", "t.sdl:1:20"}}},
        {"pass-parameter with a non-string inline value", as<ParameterProvision>(), "pass-parameter \"x\" 5\n", false,
         {{'E', "Invalid type for 'value-deprecated' value, expected string but got integer", "t.sdl:1"}}},
        {"pass-parameter: nested errors, duplicate and unexpected children in order", as<ParameterProvision>(),
         "pass-parameter \"x\" {\n"
         "  values \"a\" 1\n"
         "  all-values\n"
         "  foo\n"
         "}\n",
         false,
         {{'E', "Invalid type for 'values' value, expected string but got integer", "t.sdl:2"},
          {'W', "Duplicate 'values' tag", "t.sdl:3"},
          {'W', "Unexpected tag 'foo' for 'pass-parameter'", "t.sdl:4"}}},
        {"values-extended without type: the missing error alone", as<ParameterValues>(), "values-extended \"a\"\n",
         false, {{'E', "Missing 'type' attribute for 'values-extended'", "t.sdl:1"}}},
        {"values-extended: attribute types, then the generic warnings", as<ParameterValues>(),
         "values-extended 1 `e()` type=1 null=\"no\" extra=1 {\n  c\n}\n", false,
         {{'E', "Invalid type for 'type' attribute, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'null' attribute, expected boolean but got string", "t.sdl:1"},
          {'W', "Unexpected attribute 'extra' for 'values-extended'", "t.sdl:1:42"},
          {'W', "Unexpected tag 'c' for 'values-extended'", "t.sdl:2"}}},
        {"values with one integer among texts", as<ParameterValues>(), "values \"a\" 2 \"c\"\n", false,
         {{'E', "Invalid type for 'values' value, expected string but got integer", "t.sdl:1"}}},
        {"all-values with a child", as<ParameterValues>(), "all-values {\n  x\n}\n", true,
         {{'W', "Unexpected tag 'x' for 'all-values'", "t.sdl:2"}}},

        // ---- the test classes
        {"sample: missing value, attribute and required child", as<Sample>(), "sample\n", false,
         {{'E', "Not enough values for 'sample'", "t.sdl:1"},
          {'E', "Missing 'kind' attribute for 'sample'", "t.sdl:1"},
          {'E', "Missing 'label' tag in 'sample'", "t.sdl:1"}}},
        {"sample: types of values and attributes, the particular check after the attributes", as<Sample>(),
         "sample \"a\" \"big\" 3 kind=\"k\" limit=-1 filter=\"x\" odd=1 {\n  label \"l\"\n}\n", false,
         {{'E', "Invalid type for 'size' value, expected a number but got string", "t.sdl:1"},
          {'E', "Too many values for 'sample'", "t.sdl:1"},
          {'E', "Invalid type for 'filter' attribute, expected expression but got string", "t.sdl:1"},
          {'E', "Limit must not be negative", "t.sdl:1:35"},
          {'W', "Unexpected attribute 'odd' for 'sample'", "t.sdl:1:49"}}},
        {"sample: value and flag children", as<Sample>(),
         "sample \"a\" 2.5 kind=\"k\" {\n"
         "  property \"p\"\n"
         "  label\n"
         "  label \"a\" \"b\"\n"
         "  label 7\n"
         "  hidden 1 {\n"
         "    x\n"
         "  }\n"
         "  hidden\n"
         "  values \"v\"\n"
         "  stray\n"
         "}\n",
         false,
         {{'E', "Not enough values for 'property'", "t.sdl:2"},
          {'E', "Not enough values for 'label' tag", "t.sdl:3"},
          {'E', "Too many values for 'label' tag", "t.sdl:4"},
          {'W', "Duplicate 'label' tag", "t.sdl:4"},
          {'E', "Invalid type for 'label' tag, expected string but got integer", "t.sdl:1"},
          {'W', "Duplicate 'label' tag", "t.sdl:5"},
          {'E', "Too many values for 'hidden' tag", "t.sdl:6"},
          {'E', "Too many children for 'hidden' tag", "t.sdl:6"},
          {'W', "Duplicate 'hidden' tag", "t.sdl:9"},
          {'W', "Unexpected tag 'stray' for 'sample'", "t.sdl:11"}}},
        {"sample with all its items right", as<Sample>(),
         "sample \"a\" 7 kind=\"k\" limit=3 filter=`x() > 1` {\n  label \"l\"\n  hidden\n  property \"p\" 1\n}\n", true,
         {}},
        {"old-sample: the base's particular checks, the deprecation, then its own and the generic ones",
         as<OldSample>(),
         "old-sample 1 2 3 legacy=1 extra=true kind=\"k\" {\n  label \"l\"\n  old-flag\n  other\n}\n", false,
         {{'E', "Invalid type for 'name' value, expected string but got integer", "t.sdl:1"},
          {'W', "Tag 'old-sample' is deprecated", "t.sdl:1"},
          {'E', "Too many values for 'old-sample'", "t.sdl:1"},
          {'E', "Invalid type for 'legacy' attribute, expected boolean but got integer", "t.sdl:1"},
          {'W', "Unexpected attribute 'extra' for 'old-sample'", "t.sdl:1:27"},
          {'W', "Unexpected tag 'other' for 'old-sample'", "t.sdl:4"}}},
        {"sample checks run on an old-sample tag through the base skip the generic steps", as<OldSample>(),
         "old-sample \"a\" kind=\"k\" {\n  label \"l\"\n}\n", true, {{'W', "Tag 'old-sample' is deprecated", "t.sdl:1"}}},
    };
    return table;
}

class ValidationOrder : public testing::TestWithParam<std::size_t> {};

TEST_P(ValidationOrder, ReportsInOrder) {
    const Case &c = cases()[GetParam()];
    SCOPED_TRACE(c.title);
    SDLDocument document = parse_sdl_string(c.text, "t.sdl");
    ASSERT_EQ(document.tags().size(), 1u);
    std::unique_ptr<TagBase> object = c.cast(document.tags()[0]);
    grammar_test::expect_validation(*object, c.valid, c.reports);
}

INSTANTIATE_TEST_SUITE_P(Table, ValidationOrder, testing::Range<std::size_t>(0, cases().size()),
                         [](const testing::TestParamInfo<std::size_t> &info) { return "case_" + std::to_string(info.param); });

} // namespace
