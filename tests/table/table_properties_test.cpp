#include "table/table_properties.hpp"

#include "table/column_vocabulary.hpp"
#include "table/raw_table.hpp"

#include "common/vantrel_error.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace Vantrel;
using namespace Vantrel::Table;

TEST(TableProperties, LocaleIsRequiredAndNeverEmpty) {
    TableProperties properties;
    try {
        properties.locale();
        FAIL() << "no error";
    } catch (const AssertionFailureError &e) {
        EXPECT_STREQ(e.what(), "[internal error] Assertion failed: p != nullptr");
    }
    try {
        properties.set_locale("");
        FAIL() << "no error";
    } catch (const AssertionFailureError &e) {
        EXPECT_STREQ(e.what(), "[internal error] Assertion failed: !locale.empty()");
    }
    properties.set_locale("de_DE");
    EXPECT_EQ(properties.locale(), "de_DE");
    properties.set_locale("sv_SE");
    EXPECT_EQ(properties.locale(), "sv_SE");
    EXPECT_EQ(properties.system().size(), 1u);
    EXPECT_TRUE(properties.custom().empty());
    // Lookup ignores case; the stored name keeps its spelling.
    EXPECT_EQ(*properties.system().find(Name("LOCALE")), "sv_SE");
    EXPECT_EQ(properties.system().begin()->first.text(), "Locale");
}

TEST(NameStringMap, LookupsAndTruth) {
    NameStringMap map;
    map.emplace(Name("sort by"), "Region");
    map.emplace(Name("Natural Sort"), "true");
    map.emplace(Name("Duration"), "True");
    EXPECT_TRUE(map.has(Name("SORT BY")));
    EXPECT_FALSE(map.has(Name("Sort")));
    EXPECT_EQ(map.find(Name("Sort By"))->c_str(), std::string("Region"));
    EXPECT_EQ(map.find(Name("missing")), nullptr);
    EXPECT_FALSE(map.is_true(Name("natural sort"))); // only exactly "True"
    EXPECT_TRUE(map.is_true(Name("DURATION")));
    EXPECT_FALSE(map.is_true(Name("missing")));
    *map.find(Name("SORT BY")) = "City";
    EXPECT_EQ(map.at(Name("sort by")), "City");
}

TEST(NameStringMap, HashIsFnv1aOfTheKey) {
    // Reference values from Python.
    const char *python = std::getenv("PYTHON3");
    const std::string command = std::string(python ? python : "python3") +
                                " -c \"import sys\nfor s in ['', 'LOCALE', 'SORT BY', 'CAF\\u00e9']:\n"
                                "    h = 0xcbf29ce484222325\n"
                                "    for b in s.encode():\n"
                                "        h = ((h ^ b) * 0x100000001b3) % (1 << 64)\n"
                                "    print(h)\"";
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    unsigned long long expected[4];
    for (auto &e : expected) ASSERT_EQ(std::fscanf(pipe, "%llu", &e), 1);
    pclose(pipe);
    const NameKeyHash hash;
    EXPECT_EQ(hash(Name("")), expected[0]);
    EXPECT_EQ(hash(Name("Locale")), expected[1]);
    EXPECT_EQ(hash(Name("sort by")), expected[2]);
    EXPECT_EQ(hash(Name("caf\xC3\xA9")), expected[3]);
}

TEST(RawTable, DefaultTableHasEmptyProperties) {
    const RawTable table;
    const TableBase &base = table;
    EXPECT_TRUE(base.table_properties().system().empty());
    EXPECT_TRUE(base.table_properties().custom().empty());
    TableProperties properties;
    properties.set_locale("fr_FR");
    RawTable french(std::move(properties));
    EXPECT_EQ(french.table_properties().locale(), "fr_FR");
}

TEST(ColumnVocabulary, WordsAndNames) {
    const std::string words[] = {INTEGER_TYPE_NAME, FIXED100_TYPE_NAME, DOUBLE_TYPE_NAME, STRING_TYPE_NAME,
                                 DATE_TYPE_NAME, DATETIME_TYPE_NAME, PERIOD_TYPE_NAME, BOOLEAN_TYPE_NAME};
    const char *expected[] = {"integer", "fixed100", "double", "string", "date", "datetime", "period", "boolean"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(words[i], expected[i]);
    struct Case { const Name &name; const char *text; const char *key; };
    const Case names[] = {
        {INFO_NAME, "Name", "NAME"},
        {INFO_DEFINITION, "Definition", "DEFINITION"},
        {INFO_PATH, "Path", "PATH"},
        {INFO_COLUMN_TYPE, "Column Type", "COLUMN TYPE"},
        {INFO_REQUIRED_DIMENSIONS, "Required Dimensions", "REQUIRED DIMENSIONS"},
        {INFO_ORDER, "Order", "ORDER"},
        {INFO_TYPE, "Type", "TYPE"},
        {INFO_DATE_FORMAT, "Date Format", "DATE FORMAT"},
        {INFO_IS_DEFAULT, "Is Default", "IS DEFAULT"},
        {COLUMN_INFO, "Column Info", "COLUMN INFO"},
    };
    for (const Case &c : names) {
        EXPECT_EQ(c.name.text(), c.text);
        EXPECT_EQ(c.name.key(), c.key);
    }
    EXPECT_EQ(INFO_NAME, Name("name"));
    EXPECT_EQ(COLUMN_INFO, Name("column info"));
    EXPECT_EQ(TRUE_WORD, "True");
    EXPECT_EQ(FALSE_WORD, "False");
}
