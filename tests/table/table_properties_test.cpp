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

#include "tests/table/table_test_support.hpp"

#include "common/binary_string.hpp"

#include <boost/numeric/conversion/converter_policies.hpp>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using table_test::encode;
using table_test::hex;
using table_test::internal_message;
using table_test::unhex;

std::string map_bytes(const NameStringMap &map, const TextObserver &observer = {}) {
    return encode(IO::Format::LOCAL, [&](IO::OutputStream &out) { map.binwrite(out, observer); });
}

} // namespace

TEST(NameStringMap, BinaryFormIsCountThenEntriesInCollationOrder) {
    NameStringMap map;
    map.emplace(Name("b"), "2");
    map.emplace(Name("A"), "1");
    // Names are written as stored, ordered under the collator (case-insensitively here, by key).
    EXPECT_EQ(hex(map_bytes(map)), "02 00 00 00 "
                                   "02 00 00 00 41 00 02 00 00 00 31 00 "
                                   "02 00 00 00 62 00 02 00 00 00 32 00");
    EXPECT_EQ(hex(map_bytes(NameStringMap())), "00 00 00 00");
}

TEST(NameStringMap, EqualMapsWriteEqualBytesWhateverTheInsertionOrder) {
    // Pairs of names whose keys differ but which the collator ranks equal (soft hyphen and a
    // control character are ignorable): their order must still be the same on every write.
    std::vector<std::pair<std::string, std::string>> entries = {
        {"AB", "plain"},     {"A\xC2\xAD" "B", "soft hyphen"}, {"A", "one"}, {"A\x01", "control"},
        {"Sort By", "x"},    {"Label", "y"},                  {"Format", "#,0"}, {"caf\xC3\xA9", "z"},
        {"Zeta", "last"},    {"alpha", "first"},
    };
    std::vector<std::string> written;
    std::mt19937 random(42);
    for (int round = 0; round < 8; ++round) {
        std::shuffle(entries.begin(), entries.end(), random);
        NameStringMap map;
        for (const auto &[name, value] : entries) map.emplace(Name(name), value);
        written.push_back(map_bytes(map));
        if (round > 0) {
            NameStringMap first;
            for (auto it = entries.rbegin(); it != entries.rend(); ++it) first.emplace(Name(it->first), it->second);
            EXPECT_EQ(NameStringMap::compare(map, first), 0);
        }
    }
    for (const std::string &bytes : written) EXPECT_EQ(hex(bytes), hex(written.front()));
}

TEST(NameStringMap, ReadBackAndRepeatedNames) {
    NameStringMap map;
    map.emplace(Name("Sort By"), "Region");
    map.emplace(Name("Label"), "");
    const std::string bytes = map_bytes(map);
    const NameStringMap back = table_test::decode(bytes, [](IO::InputStream &in) { return NameStringMap::binread(in); });
    EXPECT_EQ(NameStringMap::compare(back, map), 0);
    EXPECT_EQ(back.begin()->first.text() == "Sort By" || back.begin()->first.text() == "Label", true);
    // A repeated name keeps its last value (and its first spelling).
    const std::string repeated = unhex("02 00 00 00 02 00 00 00 61 00 02 00 00 00 31 00 "
                                       "02 00 00 00 41 00 02 00 00 00 32 00");
    const NameStringMap twice = table_test::decode(repeated, [](IO::InputStream &in) { return NameStringMap::binread(in); });
    ASSERT_EQ(twice.size(), 1u);
    EXPECT_EQ(twice.begin()->first.text(), "a");
    EXPECT_EQ(twice.begin()->second, "2");
}

TEST(NameStringMap, CorruptCountIsRefusedBeforeAllocating) {
    // A count of four billion entries in a stream of a few bytes.
    const std::string bytes = unhex("FF FF FF EE 02 00 00 00 61 00");
    EXPECT_THROW(table_test::decode(bytes, [](IO::InputStream &in) { return NameStringMap::binread(in); }),
                 IO::CorruptStreamError);
    // A string length running past the end.
    const std::string short_string = unhex("01 00 00 00 40 00 00 00 61 00");
    EXPECT_THROW(table_test::decode(short_string, [](IO::InputStream &in) { return NameStringMap::binread(in); }),
                 IO::CorruptStreamError);
}

TEST(NameStringMap, ObserverSkipsTheBuildTimestampEntry) {
    NameStringMap map;
    map.emplace(Name("build timestamp"), "2024-01-01"); // lower case still counts
    map.emplace(Name("Locale"), "de_DE");
    std::vector<std::string> seen;
    const std::string bytes = map_bytes(map, [&](const std::string &text) { seen.push_back(text); });
    EXPECT_EQ(seen, (std::vector<std::string>{"Locale", "de_DE"}));
    EXPECT_NE(bytes.find("2024-01-01"), std::string::npos); // written all the same
}

TEST(NameStringMap, Comparison) {
    NameStringMap a, b;
    EXPECT_EQ(NameStringMap::compare(a, b), 0);
    a.emplace(Name("x"), "1");
    EXPECT_EQ(NameStringMap::compare(a, b), 1); // the longer sequence is larger
    EXPECT_EQ(NameStringMap::compare(b, a), -1);
    b.emplace(Name("X"), "1");
    EXPECT_EQ(NameStringMap::compare(a, b), 0); // names compare case-insensitively
    b.set(Name("x"), "12");
    EXPECT_EQ(NameStringMap::compare(a, b), -1); // "1" is a prefix of "12"
    a.emplace(Name("a"), "9");
    EXPECT_EQ(NameStringMap::compare(a, b), -1); // "a" sorts before "x"
}

TEST(TableProperties, SettersStoreOrRemove) {
    TableProperties p;
    using Setter = void (TableProperties::*)(std::string);
    const std::pair<Setter, const Name *> setters[] = {
        {&TableProperties::set_build_timestamp, &TableProperties::BUILD_TIMESTAMP_PROPERTY},
        {&TableProperties::set_extract_timestamp, &TableProperties::EXTRACT_TIMESTAMP_PROPERTY},
        {&TableProperties::set_date_dimension, &TableProperties::DATE_DIMENSION_PROPERTY},
        {&TableProperties::set_current_date, &TableProperties::CURRENT_DATE_PROPERTY},
        {&TableProperties::set_time_ranges, &TableProperties::TIME_RANGES_PROPERTY},
        {&TableProperties::set_factory, &TableProperties::FACTORY_PROPERTY},
        {&TableProperties::set_column_order, &TableProperties::COLUMN_ORDER_PROPERTY},
        {&TableProperties::set_default_dimension, &TableProperties::DEFAULT_DIMENSION_PROPERTY},
        {&TableProperties::set_generated_by, &TableProperties::GENERATED_BY_PROPERTY},
    };
    const char *texts[] = {"Build Timestamp", "Extract Timestamp", "Date Dimension", "Current Date", "Time Ranges",
                           "Factory",         "Column Order",      "Default Dimension", "Generated By"};
    for (std::size_t i = 0; i < std::size(setters); ++i) {
        const auto &[setter, name] = setters[i];
        EXPECT_EQ(name->text(), texts[i]);
        (p.*setter)("v1");
        (p.*setter)("v2");
        ASSERT_NE(p.system().find(*name), nullptr);
        EXPECT_EQ(*p.system().find(*name), "v2");
        (p.*setter)("");
        EXPECT_FALSE(p.system().has(*name)) << texts[i];
    }
    EXPECT_EQ(TableProperties::DESCRIPTION_PROPERTY.text(), "Description");
}

TEST(TableProperties, BinaryFormEndsWithZero) {
    TableProperties p;
    p.set_locale("de_DE");
    p.custom().emplace(Name("Owner"), "me");
    const std::string bytes = encode(IO::Format::LOCAL, [&](IO::OutputStream &out) { p.binwrite(out); });
    EXPECT_EQ(hex(bytes.substr(bytes.size() - 4)), "00 00 00 00");
    const TableProperties back = table_test::decode(bytes, [](IO::InputStream &in) { return TableProperties::binread(in); });
    EXPECT_EQ(back.locale(), "de_DE");
    EXPECT_EQ(*back.custom().find(Name("owner")), "me");

    std::string one = bytes;
    one[one.size() - 4] = 1;
    EXPECT_EQ(internal_message([&] {
                  table_test::decode(one, [](IO::InputStream &in) { return TableProperties::binread(in); });
              }),
              "Assertion failed: zero == 0");
}
