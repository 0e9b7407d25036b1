#include "table/column_properties.hpp"

#include "tests/table/table_test_support.hpp"

#include <gtest/gtest.h>

using namespace Vantrel;
using namespace Vantrel::Table;
using table_test::encode;
using table_test::internal_message;

TEST(ColumnProperties, NamesAndCaseInsensitiveLookup) {
    ColumnProperties p;
    p.system().emplace(Name("sort by"), "Region");
    ASSERT_NE(p.system().find(ColumnProperties::SORT_BY_PROPERTY), nullptr);
    EXPECT_EQ(*p.system().find(ColumnProperties::SORT_BY_PROPERTY), "Region");
    p.set_sort_by("City");
    EXPECT_EQ(p.system().begin()->first.text(), "sort by"); // the first spelling stays
    EXPECT_EQ(p.system().begin()->second, "City");
    EXPECT_EQ(ColumnProperties::CROSS_TUPLE_ID_PROPERTY.text(), "_Cross Tuple ID");
    EXPECT_EQ(ColumnProperties::STRING_TABLE_MAY_BE_SPARSE_PROPERTY.text(), "_string_table_may_be_sparse");
    EXPECT_EQ(ColumnProperties::TIMEZONE_PROPERTY.text(), "TimeZone");
}

TEST(ColumnProperties, RemovingAndStoringSetters) {
    ColumnProperties p;
    p.set_format("#,0");
    p.set_format("");
    EXPECT_FALSE(p.system().has(ColumnProperties::FORMAT_PROPERTY));
    p.set_label("");
    ASSERT_TRUE(p.system().has(ColumnProperties::LABEL_PROPERTY));
    EXPECT_EQ(*p.system().find(ColumnProperties::LABEL_PROPERTY), "");
    p.set_timezone("");
    EXPECT_TRUE(p.system().has(ColumnProperties::TIMEZONE_PROPERTY));
    p.set_duration(true);
    EXPECT_EQ(*p.system().find(ColumnProperties::DURATION_PROPERTY), "True");
    p.set_duration(false);
    EXPECT_FALSE(p.system().has(ColumnProperties::DURATION_PROPERTY));
    p.set_origin("file");
    ASSERT_NE(p.origin(), nullptr);
    EXPECT_EQ(*p.origin(), "file");
    p.set_origin("");
    EXPECT_EQ(p.origin(), nullptr);
}

TEST(ColumnProperties, BooleanProperties) {
    ColumnProperties p;
    EXPECT_FALSE(p.suggested_dimension().has_value());
    p.set_suggested_dimension(false);
    EXPECT_EQ(*p.system().find(ColumnProperties::SUGGESTED_DIMENSION_PROPERTY), "False");
    EXPECT_EQ(p.suggested_dimension(), std::optional<bool>(false));
    p.system().set(ColumnProperties::SUGGESTED_DIMENSION_PROPERTY, "true"); // only exactly "True" is true
    EXPECT_EQ(p.suggested_dimension(), std::optional<bool>(false));
    p.set_natural_sort(true);
    EXPECT_EQ(p.natural_sort(), std::optional<bool>(true));
    EXPECT_FALSE(p.masked().has_value());
    p.set_masked();
    EXPECT_EQ(p.masked(), std::optional<bool>(true));
    EXPECT_FALSE(p.is_automatically_generated());
    p.set_automatically_generated();
    EXPECT_TRUE(p.is_automatically_generated());
    EXPECT_FALSE(p.string_table_may_be_sparse());
    p.system().set(ColumnProperties::STRING_TABLE_MAY_BE_SPARSE_PROPERTY, "False"); // presence alone counts
    EXPECT_TRUE(p.string_table_may_be_sparse());
}

TEST(ColumnProperties, DefaultsFollowTheInterpretation) {
    ColumnProperties p;
    EXPECT_EQ(p.summary_type(ColumnType(0x28)), "sum");  // 2-byte integer
    EXPECT_EQ(p.summary_type(ColumnType(0x7C)), "sum");  // double
    EXPECT_EQ(p.summary_type(ColumnType(0x90)), "info"); // string
    EXPECT_EQ(p.summary_type(ColumnType(0xE0)), "info"); // boolean
    p.set_summary_type("max");
    EXPECT_EQ(p.summary_type(ColumnType(0x90)), "max");
    ColumnProperties q;
    EXPECT_FALSE(ColumnProperties::suggested_dimension_or_default(TypeInterpretation::FIXED100, q));
    EXPECT_TRUE(ColumnProperties::suggested_dimension_or_default(TypeInterpretation::DATE, q));
    q.set_suggested_dimension(true);
    EXPECT_TRUE(ColumnProperties::suggested_dimension_or_default(TypeInterpretation::INTEGER, q));
}

TEST(ColumnProperties, UserSettableNames) {
    const char *settable[] = {"Label", "Format", "Duration", "Description", "Definition", "Measure Definition",
                              "Good Direction", "Reference", "Summary Type", "sort by", "SUGGESTED DIMENSION",
                              "Default Usage"};
    for (const char *name : settable) EXPECT_TRUE(ColumnProperties::property_is_user_settable(Name(name))) << name;
    const char *not_settable[] = {"Name", "Origin", "TimeZone", "Locale", "_masked", "Natural Sort", "Suggested Column"};
    for (const char *name : not_settable) EXPECT_FALSE(ColumnProperties::property_is_user_settable(Name(name))) << name;
}

TEST(ColumnProperties, InheritableCopyLeavesHiddenPropertiesBehind) {
    ColumnProperties p;
    p.set_required_dimensions({"Region"});
    p.set_masked();
    p.set_label("Sales");
    p.custom().emplace(Name("_mine"), "kept");
    p.ordered_properties().emplace_back(Name("a"), "1");
    const ColumnProperties copy = ColumnProperties::inheritable_copy(p);
    EXPECT_FALSE(copy.system().has(ColumnProperties::REQUIRED_DIMENSIONS_PROPERTY));
    EXPECT_FALSE(copy.system().has(ColumnProperties::MASKED_PROPERTY));
    EXPECT_TRUE(copy.system().has(ColumnProperties::LABEL_PROPERTY));
    EXPECT_TRUE(copy.custom().has(Name("_mine")));
    EXPECT_TRUE(copy.ordered_properties().empty());
}

TEST(ColumnProperties, BracketedProperties) {
    ColumnProperties p;
    EXPECT_TRUE(p.required_dimensions().empty());
    p.set_required_dimensions({"b", "a \"q\"", "c\\d"});
    EXPECT_EQ(*p.system().find(ColumnProperties::REQUIRED_DIMENSIONS_PROPERTY), R"(["a \"q\"", "b", "c\\d"])");
    EXPECT_EQ(p.required_dimensions(), (std::set<std::string>{"a \"q\"", "b", "c\\d"}));
    p.set_required_dimensions({});
    EXPECT_FALSE(p.system().has(ColumnProperties::REQUIRED_DIMENSIONS_PROPERTY));

    p.set_relationships({{"k2", "v2"}, {"k1", "v1"}});
    EXPECT_EQ(*p.system().find(ColumnProperties::RELATIONSHIPS_PROPERTY), R"(["k1": "v1", "k2": "v2"])");
    EXPECT_EQ(p.relationships().at("k2"), "v2");
    p.set_relationships({});
    EXPECT_FALSE(p.system().has(ColumnProperties::RELATIONSHIPS_PROPERTY));

    EXPECT_EQ(decode_required_dimensions_property(R"([ "x" ,"y", "x"])"), (std::set<std::string>{"x", "y"}));
    EXPECT_EQ(decode_relationships_property(R"(["k": "first", "k": "second"])").at("k"), "first");

    struct Bad { const char *text; const char *message; };
    const Bad bad[] = {{"", "empty string"},          {"\"a\"]", "missing '['"}, {"[\"a\"", "missing ']'"},
                       {"[\"a", "unterminated string"}, {"[a]", "missing '\"'"}};
    for (const Bad &b : bad) EXPECT_EQ(internal_message([&] { decode_required_dimensions_property(b.text); }), b.message) << b.text;
    EXPECT_EQ(internal_message([] { decode_relationships_property(R"(["k" "v"])"); }), "missing ':'");
    EXPECT_EQ(internal_message([] { encode_required_dimensions_property({}); }), "empty set");

    p.system().set(ColumnProperties::REQUIRED_DIMENSIONS_PROPERTY, "[\"Region\"");
    EXPECT_EQ(internal_message([&] { p.required_dimensions(); }), "invalid internal property value: missing ']'");
    p.system().set(ColumnProperties::RELATIONSHIPS_PROPERTY, "");
    EXPECT_EQ(internal_message([&] { p.relationships(); }), "invalid internal property value: empty string");
}

TEST(ColumnProperties, BinaryFormWithOrderedListAndObserver) {
    ColumnProperties p;
    p.set_label("Sales");
    p.system().set(Name("BUILD TIMESTAMP"), "never observed");
    p.custom().emplace(Name("Owner"), "me");
    p.ordered_properties().emplace_back(Name("dup"), "1");
    p.ordered_properties().emplace_back(Name("dup"), "2");
    p.ordered_properties().emplace_back(Name("Build Timestamp"), "observed in the list");
    std::vector<std::string> seen;
    const std::string bytes =
        encode(IO::Format::LOCAL, [&](IO::OutputStream &out) { p.binwrite(out, [&](const std::string &t) { seen.push_back(t); }); });
    EXPECT_EQ(seen, (std::vector<std::string>{"Label", "Sales", "Owner", "me", "dup", "1", "dup", "2", "Build Timestamp",
                                              "observed in the list"}));
    const ColumnProperties back =
        table_test::decode(bytes, [](IO::InputStream &in) { return ColumnProperties::binread(in); });
    EXPECT_TRUE(back == p);
    ASSERT_EQ(back.ordered_properties().size(), 3u);
    EXPECT_EQ(back.ordered_properties()[0].second, "1");
    EXPECT_EQ(back.ordered_properties()[1].second, "2");
    ColumnProperties changed = back;
    changed.ordered_properties()[1].second = "3";
    EXPECT_FALSE(changed == p);
    EXPECT_EQ(compare_ordered_properties(p.ordered_properties(), changed.ordered_properties()), -1);
}
