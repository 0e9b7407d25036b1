// The keyword constants of the shared tags and the other constants of the grammar sources.
#include "grammars/grammar_constants.hpp"
#include "grammars/parameter_context.hpp"
#include "grammars/parameter_declaration.hpp"
#include "grammars/parameter_provision.hpp"
#include "grammars/property.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Vantrel;
using namespace Vantrel::Grammars;

TEST(GrammarConstants, KeywordsOfTheSharedTags) {
    std::vector<std::string> keywords = {
        ParameterValuesAllValues::keyword,     CustomProperty::keyword,         ParameterDefaultValues::keyword,
        ParameterDefaultAllValues::keyword,    ParameterDefaultUserProperty::keyword, ParameterProvision::keyword,
        Property::keyword,                     ParameterDeclaration::keyword,   ParameterValuesSimple::keyword,
        ParameterValuesExtended::keyword,
    };
    std::sort(keywords.begin(), keywords.end());
    EXPECT_EQ(keywords, (std::vector<std::string>{"all-values", "custom-property", "default", "default-all-values",
                                                  "default-from-user-property", "pass-parameter", "property",
                                                  "take-parameter", "values", "values-extended"}));
    // Each class holds a constant of its own.
    EXPECT_NE(&Property::keyword, &CustomProperty::keyword);
}

TEST(GrammarConstants, KeywordsCompareExactly) {
    for (const char *name : {"Property", "PROPERTY", "property ", " property", "propert", ""})
        EXPECT_FALSE(Property::is_keyword(name)) << name;
    // An anonymous tag (values, no name) belongs to no class with a keyword.
    SDL::SDLTag anonymous{Origin("a.sdl", 2, 0)};
    anonymous.add_value(SDL::SDLValue(Origin(), "x"));
    try {
        Property::from_tag(anonymous);
        ADD_FAILURE();
    } catch (const SDLError &e) {
        EXPECT_EQ(e.full_message(), "a.sdl:2: Invalid tag '', expected 'property'");
    }
}

TEST(GrammarConstants, ParameterTypeWordsAndRequestKeys) {
    EXPECT_EQ(parameter_type_words, (std::array<std::string, 5>{"user", "string", "date", "period", "datetime"}));
    EXPECT_EQ(parameter_type_word(ParameterValueType::period), "period");
    try {
        parameter_type_word(static_cast<ParameterValueType>(5));
        ADD_FAILURE();
    } catch (const InternalError &e) {
        EXPECT_EQ(e.full_message(), "[internal error] parameter type");
    }
    EXPECT_EQ(request_property_user, "user");
    EXPECT_EQ(request_property_project, "project");
}
