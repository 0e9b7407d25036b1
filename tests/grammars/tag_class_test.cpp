// Casts, builders, ownership, clone, setters, accessors and family dispatch of tag classes.
#include "grammars/parameter_context.hpp"
#include "grammars/parameter_declaration.hpp"
#include "grammars/parameter_provision.hpp"
#include "grammars/property.hpp"

#include "sdl/sdl_parser.hpp"

#include "grammar_test_util.hpp"

#include <gtest/gtest.h>

using namespace Vantrel;
using namespace Vantrel::Grammars;
using namespace Vantrel::SDL;

namespace {

std::string error_text(const std::function<void()> &f) {
    try {
        f();
    } catch (const VantrelError &e) {
        return e.full_message();
    }
    return "no error";
}

SDLDocument parse(const std::string &text) { return parse_sdl_string(text, "t.sdl"); }

using grammar_test::child_names;

// A tag class with a broken builder: it builds a tag its own grammar rejects.
class Broken : public TagClass<Broken> {
public:
    static inline const std::string keyword = "broken";
    static const TagGrammar &grammar() {
        static const TagGrammar grammar = TagGrammar().value("name", ValueType::string);
        return grammar;
    }
    using TagClass::TagClass;
    static std::unique_ptr<Broken> create() { return _built(_new_tag()); }
};

// A tag class with a required child-value, an optional one and a flag child, read by accessors.
class Settings : public TagClass<Settings> {
public:
    static inline const std::string keyword = "settings";
    static const TagGrammar &grammar() {
        static const TagGrammar grammar = TagGrammar()
                                              .value_child("title", ValueType::string, Occurs::exactly_once)
                                              .value_child("rows", ValueType::integer)
                                              .flag_child("hidden")
                                              .attribute("label", ValueType::string)
                                              .attribute("reverse", ValueType::boolean)
                                              .attribute("filter", ValueType::expression)
                                              .required_attribute("type", ValueType::string)
                                              .child(Property::child_rule())
                                              .child(CustomProperty::child_rule());
        return grammar;
    }
    using TagClass::TagClass;
    using TagBase::custom_properties;
    using TagBase::properties;
    using TagBase::set_custom_properties;
    using TagBase::set_properties;

    std::string title() const { return _child_text("title"); }
    std::string title(const ParameterContext &context) const { return _child_text("title", context); }
    std::optional<std::int64_t> rows() const { return _optional_child_integer("rows"); }
    bool hidden() const { return _has_child("hidden"); }
    std::optional<std::string> label(const ParameterContext &context) const { return _text_attribute("label", context); }
    std::optional<bool> reverse() const { return _boolean_attribute("reverse"); }
    std::optional<Expressions::Expression> filter(const ParameterContext &context) const {
        return _expression_attribute("filter", context);
    }
    std::string type() const { return _required_text_attribute("type"); }
};

// A family member that claims a number its family does not list.
class Stray : public TagClass<Stray, ParameterDefault> {
public:
    static inline const std::string keyword = "stray";
    static constexpr std::uint32_t kind_number = 9;
    using TagClass::TagClass;
};

// A top-level context (with a log) that binds one name to one value.
ParameterContext context_with(const std::string &name, const std::string &value) {
    Logger logger{Logger::Sink()};
    ParameterContext context(nullptr, {}, nullptr, UserProperties(), logger);
    context.set_value(Name(name), value);
    return context;
}

} // namespace

TEST(TagCast, ExactKeywordOnly) {
    SDLDocument document = parse("property \"a\" 1\nProperty \"a\" 1\ncustom-property \"a\" 1\n");
    EXPECT_NO_THROW(Property::from_tag(document.tags()[0]));
    EXPECT_EQ(error_text([&] { Property::from_tag(document.tags()[1]); }),
              "t.sdl:2: Invalid tag 'Property', expected 'property'");
    EXPECT_EQ(error_text([&] { Property::from_tag(document.tags()[2]); }),
              "t.sdl:3: Invalid tag 'custom-property', expected 'property'");
    EXPECT_TRUE(Property::is_keyword("property"));
    EXPECT_FALSE(Property::is_keyword("Property"));
    EXPECT_FALSE(Property::is_keyword("property "));
}

TEST(TagCast, FamilyCastsInKeywordOrder) {
    SDLDocument document = parse("default \"a\"\nvalues \"b\"\nkeep\n");
    std::unique_ptr<ParameterDefault> fixed = ParameterDefault::from_tag(document.tags()[0]);
    EXPECT_EQ(fixed->kind(), 3u);
    EXPECT_NE(dynamic_cast<ParameterDefaultValues *>(fixed.get()), nullptr);
    EXPECT_EQ(error_text([&] { ParameterDefault::from_tag(document.tags()[1]); }),
              "t.sdl:2: Invalid tag 'values', expected one of: 'default-all-values', 'default-from-user-property', "
              "'default'");
    EXPECT_EQ(error_text([&] { ParameterValues::from_tag(document.tags()[2]); }),
              "t.sdl:3: Invalid tag 'keep', expected one of: 'all-values', 'values-extended', 'values'");
    EXPECT_EQ(ParameterValues::keywords(), (std::vector<std::string>{"all-values", "values-extended", "values"}));
    EXPECT_TRUE(ParameterValues::is_keyword("values-extended"));
    EXPECT_FALSE(ParameterValues::is_keyword("default"));
    // A member's own cast accepts only its keyword.
    EXPECT_EQ(error_text([&] { ParameterValuesSimple::from_tag(document.tags()[0]); }),
              "t.sdl:1: Invalid tag 'default', expected 'values'");
}

TEST(TagCast, KindNumbersAndVisit) {
    SDLDocument document = parse("all-values\nvalues-extended \"a\" type=\"string\"\nvalues \"x\" \"y\"\n");
    std::vector<std::string> seen;
    for (const SDLTag &tag : document.tags()) {
        std::unique_ptr<ParameterValues> values = ParameterValues::from_tag(tag);
        seen.push_back(std::to_string(values->kind()) + ":" +
                       values->visit(Generic::overload{
                           [](const ParameterValuesAllValues &) { return std::string("all"); },
                           [](const ParameterValuesExtended &v) { return "extended " + v.type(); },
                           [](const ParameterValuesSimple &v) { return "simple " + std::to_string(v.values().size()); },
                       }));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1:all", "2:extended string", "3:simple 2"}));
    // A clone keeps its kind.
    EXPECT_EQ(ParameterValues::from_tag(document.tags()[1])->clone()->kind(), 2u);
}

TEST(TagCast, VisitOfAnUnknownKindIsAnInternalError) {
    Stray stray(SDLTag("stray"));
    const ParameterDefault &as_family = stray;
    EXPECT_EQ(as_family.kind(), 9u);
    EXPECT_EQ(error_text([&] { as_family.visit([](const auto &) { return 0; }); }),
              "[internal error] ParameterDefault _kind");
}

TEST(TagCast, OwningCastOwnsAndCastsNeverValidate) {
    SDLDocument document = parse("property\n");
    std::unique_ptr<Property> view = Property::from_tag(document.tags()[0]);
    EXPECT_FALSE(view->owned());
    std::unique_ptr<Property> owner = Property::from_tag(SDLTag(document.tags()[0]));
    EXPECT_TRUE(owner->owned());
    // Both exist although the tag is invalid: casting does not validate.
    EXPECT_FALSE(owner->try_validate(TagLogger(nullptr, nullptr)));
    EXPECT_EQ(error_text([&] { ParameterValues::from_tag(SDLTag("property")); }),
              "Invalid tag 'property', expected one of: 'all-values', 'values-extended', 'values'");
    EXPECT_TRUE(ParameterValues::from_tag(SDLTag("all-values"))->owned());
}

TEST(TagBuilder, BuildsValidOwnedTags) {
    auto property = Property::create("Description", SDLValue(Origin()));
    EXPECT_TRUE(property->owned());
    EXPECT_EQ(property->to_string(), "property \"Description\" null\n");
    EXPECT_TRUE(property->sdl().origin().is_generated());

    auto declaration = ParameterDeclaration::create(Origin("d.sdl", 4, 0), "region");
    EXPECT_EQ(declaration->sdl().origin().to_string(), "d.sdl:4");
    EXPECT_EQ(declaration->name(), "region");
    EXPECT_TRUE(declaration->sdl().values()[0].origin().is_generated());

    auto defaults = ParameterDefaultValues::create(Origin());
    defaults->add_value("a");
    defaults->set_null(true);
    defaults->set_null(false);
    EXPECT_EQ(defaults->to_string(), "default \"a\" null=false\n");
    defaults->set_null(std::nullopt);
    EXPECT_EQ(defaults->null(), std::nullopt);

    auto simple = ParameterValuesSimple::create();
    simple->set_values({"x", "y"});
    simple->set_values({"z"});
    EXPECT_EQ(simple->to_string(), "values \"z\"\n");
}

TEST(TagBuilder, ABuilderThatBreaksItsGrammarFailsItsAssertion) {
    EXPECT_EQ(grammar_test::error_text([] { Broken::create(); }),
              "[internal error] Assertion failed: ret->try_validate(Vantrel::Grammars::TagLogger(nullptr, nullptr))");
}

TEST(TagOwnership, ReleaseOnceAndNeverFromAView) {
    auto built = ParameterProvision::create("x");
    SDLTag tag = built->release();
    EXPECT_EQ(tag.data(), built->sdl().data());
    EXPECT_FALSE(built->owned());
    EXPECT_EQ(error_text([&] { built->release(); }), "[internal error] sdl not owned");
    EXPECT_EQ(built->name(), "x"); // still a view of the released tag

    SDLDocument document = parse("pass-parameter \"y\"\n");
    auto view = ParameterProvision::from_tag(document.tags()[0]);
    EXPECT_EQ(error_text([&] { view->release(); }), "[internal error] sdl not owned");
}

TEST(TagOwnership, CloneIsIndependentViewsShare) {
    SDLDocument document = parse("property \"p\" 1\n");
    auto view = Property::from_tag(document.tags()[0]);
    std::unique_ptr<Property> copy = view->clone();
    EXPECT_TRUE(copy->owned());
    copy->set_value(SDLValue(Origin(), "changed"));
    EXPECT_EQ(document.tags()[0].values()[1].integer_value(), 1);
    EXPECT_STREQ(copy->value().string_value(), "changed");
    // A change through a view is a change of the document.
    view->set_value(SDLValue(Origin(), std::int64_t(2)));
    EXPECT_EQ(document.tags()[0].values()[1].integer_value(), 2);
    // A view outlives the object it was taken from.
    auto settings = Settings::from_tag(parse("settings type=\"t\" {\n  title \"x\"\n  property \"a\" 1\n}\n").tags()[0]);
    std::vector<std::unique_ptr<Property>> properties = settings->properties();
    settings.reset();
    EXPECT_EQ(properties.at(0)->name(), "a");
}

TEST(TagSetters, ChildListReplacesInPlace) {
    SDLDocument document = parse("settings {\n  a\n  property \"p1\" 1\n  b\n  property \"p2\" 2\n}\n");
    auto settings = Settings::from_tag(document.tags()[0]);
    std::vector<std::unique_ptr<Property>> fresh;
    fresh.push_back(Property::create("n1", SDLValue(Origin(), std::int64_t(1))));
    fresh.push_back(Property::create("n2", SDLValue(Origin(), std::int64_t(2))));
    settings->set_properties(std::move(fresh));
    EXPECT_EQ(child_names(document.tags()[0]), "a,property:n1,property:n2,b");

    // Without children of the kind the new ones go to the end; an empty list only removes.
    std::vector<std::unique_ptr<CustomProperty>> custom;
    custom.push_back(CustomProperty::create("c", SDLValue(Origin(), true)));
    settings->set_custom_properties(std::move(custom));
    EXPECT_EQ(child_names(document.tags()[0]), "a,property:n1,property:n2,b,custom-property:c");
    settings->set_properties({});
    EXPECT_EQ(child_names(document.tags()[0]), "a,b,custom-property:c");
}

TEST(TagSetters, NonOwnedObjectIsRefusedAfterTheOldChildrenAreGone) {
    SDLDocument document = parse("settings {\n  property \"old\" 1\n  property \"view\" 2\n}\n");
    auto settings = Settings::from_tag(document.tags()[0]);
    std::vector<std::unique_ptr<Property>> list;
    list.push_back(Property::create("n1", SDLValue(Origin(), std::int64_t(1))));
    list.push_back(Property::from_tag(document.tags()[0].children()[1]));
    EXPECT_EQ(error_text([&] { settings->set_properties(std::move(list)); }), "[internal error] sdl not owned");
    EXPECT_EQ(child_names(document.tags()[0]), "property:n1");
}

TEST(TagSetters, SingleFamilyChildTakesThePlaceOfTheFirst) {
    SDLDocument document = parse("pass-parameter \"x\" {\n  a\n  values \"1\"\n  b\n  all-values\n}\n");
    auto provision = ParameterProvision::from_tag(document.tags()[0]);
    std::unique_ptr<ParameterValues> values = ParameterValuesSimple::create();
    provision->set_values(values);
    EXPECT_EQ(child_names(document.tags()[0]), "a,values,b");
    EXPECT_FALSE(values->owned()); // the caller keeps a view of the inserted tag
    EXPECT_EQ(values->sdl().data(), document.tags()[0].children()[1].data());
    provision->set_values(nullptr);
    EXPECT_EQ(child_names(document.tags()[0]), "a,b");
    EXPECT_EQ(provision->values(), nullptr);
    // A second insertion of the same (now viewing) object is refused.
    EXPECT_EQ(error_text([&] { provision->set_values(values); }), "[internal error] sdl not owned");

    auto declaration = ParameterDeclaration::create(Origin(), "p");
    std::unique_ptr<ParameterDefault> all = ParameterDefaultAllValues::create(Origin());
    declaration->set_default_values(all);
    EXPECT_EQ(declaration->to_string(), "take-parameter \"p\" {\n  default-all-values\n}\n");
    EXPECT_EQ(declaration->default_values()->kind(), 1u);
}

TEST(TagAccessors, RequiredValuesAssertTheirPosition) {
    SDLDocument document = parse("property\ntake-parameter\n");
    auto property = Property::from_tag(document.tags()[0]);
    EXPECT_EQ(grammar_test::error_text([&] { property->name(); }), "[internal error] Assertion failed: sdl().values().size() > 0");
    EXPECT_EQ(grammar_test::error_text([&] { property->value(); }), "[internal error] Assertion failed: sdl().values().size() > 1");
    EXPECT_EQ(grammar_test::error_text([&] { ParameterDeclaration::from_tag(document.tags()[1])->name(); }),
              "[internal error] Assertion failed: sdl().values().size() > 0");
    // A typed read of the wrong type is the value's own assertion.
    auto wrong = Property::from_tag(parse("property 5 1\n").tags()[0]);
    EXPECT_EQ(grammar_test::error_text([&] { wrong->name(); }),
              "[internal error] Assertion failed: _type == SDLValueType::SDL_STRING");
}

TEST(TagAccessors, OptionalItemsAndChildValues) {
    SDLDocument document = parse("settings type=\"t\" label=\"in $(region)\" reverse=true filter=`param(\"region\")` {\n"
                                 "  title \"T $(region)\"\n"
                                 "  hidden\n"
                                 "}\n"
                                 "settings\n"
                                 "settings {\n  title \"a\" \"b\"\n  rows 1 2\n}\n");
    ParameterContext context = context_with("region", "North");
    auto full = Settings::from_tag(document.tags()[0]);
    EXPECT_EQ(full->title(), "T $(region)");
    EXPECT_EQ(full->label(context), "in North");
    EXPECT_EQ(full->reverse(), true);
    EXPECT_EQ(full->filter(context)->to_string(), "\"North\"");
    EXPECT_EQ(full->type(), "t");
    EXPECT_EQ(full->rows(), std::nullopt);
    EXPECT_TRUE(full->hidden());

    auto empty = Settings::from_tag(document.tags()[1]);
    EXPECT_EQ(empty->label(context), std::nullopt);
    EXPECT_EQ(empty->reverse(), std::nullopt);
    EXPECT_FALSE(empty->hidden());
    EXPECT_EQ(error_text([&] { empty->title(); }), "[internal error] Invalid tag state");
    EXPECT_EQ(error_text([&] { empty->type(); }), "[internal error] Invalid tag state");

    auto crowded = Settings::from_tag(document.tags()[2]);
    EXPECT_EQ(grammar_test::error_text([&] { crowded->title(); }), "[internal error] Assertion failed: child.values().size() == 1");
    EXPECT_EQ(grammar_test::error_text([&] { crowded->rows(); }), "[internal error] Assertion failed: child.values().size() == 1");
}

TEST(TagAccessors, SubstitutionProblemsThrowFromAccessors) {
    SDLDocument document = parse("settings label=\"$(missing)\" {\n  title \"$(missing)\"\n}\n");
    ParameterContext context = context_with("region", "North");
    auto settings = Settings::from_tag(document.tags()[0]);
    EXPECT_EQ(error_text([&] { settings->label(context); }), "t.sdl:1:16: Undeclared parameter \"missing\"");
    EXPECT_EQ(error_text([&] { settings->title(context); }), "t.sdl:2:9: Undeclared parameter \"missing\"");
}

TEST(TagAccessors, ParameterTags) {
    SDLDocument document = parse("pass-parameter \"p\" \"$(region)\" \"third\" {\n"
                                 "  values-extended \"$(region)\" `param(\"region\")` 3 type=\"date\"\n"
                                 "}\n"
                                 "take-parameter \"t\" default=\"$(region)\" selection=false\n"
                                 "default-from-user-property \"dept\"\n");
    ParameterContext context = context_with("region", "North");
    auto provision = ParameterProvision::from_tag(document.tags()[0]);
    EXPECT_EQ(provision->name(), "p");
    EXPECT_EQ(provision->value_deprecated(context), "North");
    auto extended = provision->values();
    ASSERT_NE(extended, nullptr);
    auto *typed = dynamic_cast<ParameterValuesExtended *>(extended.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->type(), "date");
    EXPECT_EQ(typed->null(), std::nullopt);
    std::vector<SDLValue> values = typed->values(context);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_STREQ(values[0].string_value(), "North");
    EXPECT_EQ(values[0].origin().to_string(), "t.sdl:2:19");
    EXPECT_EQ(values[1].expression_value().to_string(), "\"North\"");
    EXPECT_EQ(values[2].integer_value(), 3);

    auto declaration = ParameterDeclaration::from_tag(document.tags()[1]);
    EXPECT_EQ(declaration->default_text(), "$(region)"); // as written
    EXPECT_EQ(declaration->selection(), false);
    EXPECT_EQ(declaration->default_values(), nullptr);
    EXPECT_EQ(ParameterDefaultUserProperty::from_tag(document.tags()[2])->name(), "dept");

    auto plain = ParameterProvision::from_tag(parse("pass-parameter \"q\"\n").tags()[0]);
    EXPECT_EQ(plain->value_deprecated(context), std::nullopt);
    EXPECT_EQ(plain->values(), nullptr);
}

TEST(TagAccessors, PropertyValueWithAContext) {
    SDLDocument document = parse("property \"$(region) name\" \"in $(region)\"\nproperty \"n\" 12\n");
    ParameterContext context = context_with("Region", "North");
    auto text = Property::from_tag(document.tags()[0]);
    EXPECT_EQ(text->name(), "$(region) name");
    EXPECT_EQ(text->name(context), "North name");
    SDLValue value = text->value(context);
    EXPECT_STREQ(value.string_value(), "in North");
    EXPECT_EQ(value.origin(), document.tags()[0].values()[1].origin());
    EXPECT_EQ(Property::from_tag(document.tags()[1])->value(context).integer_value(), 12);
}
