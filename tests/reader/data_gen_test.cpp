// Generated data: seeds (a Python djb2-xor oracle), the engine's stream (the standard library's
// Mersenne Twister as the oracle), identical tables across calls and runs (a stored digest), the
// column rules, the value generators' edge cases, the built-in lists and letter-pair tables, and
// the word and name generators.
#include "reader/data_gen.hpp"
#include "reader/data_gen_tables.hpp"

#include "tests/reader/reader_test_support.hpp"

#include "common/timer.hpp"
#include "common/unicode.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

namespace {

using namespace Vantrel;
using namespace Vantrel::Reader;
using namespace VantrelTest;
using Table::RawColumn;

template <class T>
std::vector<T> cells_of(const RawColumn &column) {
    const T *cells = column.cells<T>();
    return std::vector<T>(cells, cells + column.row_count());
}

std::vector<std::string> strings_of(const RawColumn &column) {
    std::vector<std::string> out;
    for (std::uint32_t i = 0; i < column.string_table().string_count(); ++i) out.push_back(column.string_table().get(i));
    return out;
}

// FNV-1a over every column's type code, name, cells and strings.
std::uint64_t digest(const Table::RawTable &table) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void *p, std::size_t n) {
        const auto *b = static_cast<const unsigned char *>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    for (const RawColumn &column : table.columns()) {
        const std::uint16_t code = column.type().code();
        mix(&code, 2);
        mix(column.name().text().data(), column.name().text().size());
        mix(column.head(), std::size_t(column.row_count()) * column.width());
        for (const std::string &s : strings_of(column)) mix(s.c_str(), s.size() + 1);
    }
    return h;
}

DataGen all_kinds() {
    DataGen gen;
    auto integer = std::make_shared<IntegerGenerator>();
    integer->set_min(-50);
    integer->set_max(50);
    auto fixed = std::make_shared<Fixed100Generator>();
    auto dbl = std::make_shared<DoubleGenerator>();
    auto date = std::make_shared<DateGenerator>();
    auto datetime = std::make_shared<DateTimeGenerator>();
    auto sequence = std::make_shared<SequenceGenerator>();
    auto strings = std::make_shared<StringGenerator>(std::vector<std::string>{"red", "green", "blue", "green"});
    auto words = std::make_shared<WordGenerator>();
    gen.add_column(Name("i"), integer, {});
    gen.add_column(Name("f"), fixed, {});
    gen.add_column(Name("d"), dbl, {});
    gen.add_column(Name("day"), date, {});
    gen.add_column(Name("at"), datetime, {});
    gen.add_column(Name("n"), sequence, {});
    gen.add_column(Name("colour"), strings, {});
    gen.add_column(Name("first"), std::make_shared<FirstNameGenerator>(), {});
    gen.add_column(Name("last"), std::make_shared<LastNameGenerator>(), {});
    gen.add_column(Name("city"), std::make_shared<CityGenerator>(), {});
    gen.add_column(Name("state"), std::make_shared<StateGenerator>(), {});
    gen.add_column(Name("name"), std::make_shared<NameGenerator>(), {});
    gen.add_column(Name("word"), words, {});
    return gen;
}

TEST(DataGen, OneSeedGivesTheSameTableInEveryRun) {
    DataGen gen = all_kinds();
    gen.set_seed(12345);
    const Table::RawTable a = gen.generate(2000);
    const Table::RawTable b = gen.generate(2000);
    EXPECT_EQ(digest(a), digest(b));
    // Stored when the generators were written: a change here changes every seeded input.
    EXPECT_EQ(digest(a), 0x630de728613cb2c5ull) << std::hex << digest(a);
    ASSERT_EQ(a.column_count(), 13u);
    EXPECT_EQ(a.row_count(), 2000u);
    const std::vector<std::uint16_t> codes = {0x3C, 0x5C, 0x7C, 0xB4, 0x11C, 0x3C, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90};
    for (unsigned c = 0; c < 13; ++c) EXPECT_EQ(a.column(c).type().code(), codes[c]) << c;
    DataGen unseeded = all_kinds();
    EXPECT_NE(digest(unseeded.generate(2000)), digest(unseeded.generate(2000)));
}

TEST(DataGen, ColumnSeedsEqualPythonDjb2) {
    if (python3().empty()) GTEST_SKIP() << "PYTHON3 not set";
    ScratchDir dir;
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {0, "a"}, {12345, "Age"}, {-7, "price"}, {9223372036854775807, "x"}, {-9223372036854775807 - 1, ""},
        {42, "Gr\xC3\xB6\xC3\x9F" "e"}, {3, "\xFF\x80"}};
    nlohmann::json input = nlohmann::json::array();
    for (const auto &[seed, name] : cases) {
        std::vector<int> bytes(name.begin(), name.end());
        input.push_back({{"seed", seed}, {"bytes", bytes}});
    }
    const std::string script = R"PY(
import json, sys
out = []
for case in json.load(open(sys.argv[1])):
    text = str(case["seed"]).encode() + bytes(b & 0xFF for b in case["bytes"])
    h = 5381
    for b in text:
        signed = b - 256 if b >= 128 else b
        h = ((h * 33) % 2**64) ^ (signed % 2**64)
    out.append(h - 2**64 if h >= 2**63 else h)
print(json.dumps(out))
)PY";
    const std::string path = dir.write("cases.json", input.dump());
    const auto expected = nlohmann::json::parse(run_python(dir, script, shell_quote(path)));
    ASSERT_EQ(expected.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(column_seed(cases[i].first, cases[i].second), expected[i].get<std::int64_t>()) << i;
}

TEST(DataGen, DrawsComeFromTheMersenneTwisterOfTheLow32BitsOfTheSeed) {
    // Over the engine's full range the integer distribution passes the engine's output through.
    IntegerGenerator full;
    full.set_min(0);
    full.set_max(4294967295);
    const std::int64_t seed = (std::int64_t(77) << 32) | 123456789;
    const auto cells = cells_of<std::int64_t>(full.generate(seed, 500));
    std::mt19937 oracle(123456789u);
    for (std::size_t i = 0; i < cells.size(); ++i) ASSERT_EQ(cells[i], static_cast<std::int64_t>(oracle())) << i;
}

TEST(DataGen, ColumnRules) {
    auto integers = std::make_shared<IntegerGenerator>();
    auto run = [&](std::vector<std::tuple<std::string, std::optional<std::int64_t>>> columns, std::int64_t seed) {
        DataGen gen;
        gen.set_seed(seed);
        for (const auto &[name, own] : columns) {
            DataGenColumnOptions options;
            options.seed = own;
            gen.add_column(Name(name), integers, options);
        }
        return gen.generate(300);
    };
    const auto same_name = run({{"a", std::nullopt}, {"a", std::nullopt}}, 1);
    EXPECT_EQ(cells_of<std::int64_t>(same_name.column(0)), cells_of<std::int64_t>(same_name.column(1)));
    const auto renamed = run({{"a", std::nullopt}, {"b", std::nullopt}}, 1);
    EXPECT_NE(cells_of<std::int64_t>(renamed.column(0)), cells_of<std::int64_t>(renamed.column(1)));
    const auto reordered = run({{"b", std::nullopt}, {"a", std::nullopt}}, 1);
    EXPECT_EQ(cells_of<std::int64_t>(reordered.column(1)), cells_of<std::int64_t>(renamed.column(0)));
    const auto own1 = run({{"a", 99}}, 1);
    const auto own2 = run({{"a", 99}}, 2);
    EXPECT_EQ(cells_of<std::int64_t>(own1.column(0)), cells_of<std::int64_t>(own2.column(0)));
    const auto upper = run({{"a", (std::int64_t(5) << 32) | 99}}, 3);
    EXPECT_EQ(cells_of<std::int64_t>(upper.column(0)), cells_of<std::int64_t>(own1.column(0)));
    EXPECT_NE(cells_of<std::int64_t>(run({{"a", std::nullopt}}, 1).column(0)),
              cells_of<std::int64_t>(run({{"a", std::nullopt}}, 2).column(0)));
}

TEST(DataGen, PropertiesNamesAndTimers) {
    DataGen gen;
    gen.set_seed(5);
    DataGenColumnOptions options;
    options.properties.set_label("State of residence");
    gen.add_column(Name("Age"), std::make_shared<IntegerGenerator>(), {});
    gen.add_column(Name("St"), std::make_shared<StateGenerator>(), options);
    TimerGuard outer;
    const auto table = gen.generate(1);
    EXPECT_EQ(table.column(0).name().text(), "Age");
    EXPECT_TRUE(table.column(0).properties().system().has(Table::ColumnProperties::MIN_VALUE_PROPERTY));
    const auto &st = table.column(1).properties();
    EXPECT_EQ(*st.system().find(Table::ColumnProperties::LABEL_PROPERTY), "State of residence");
    EXPECT_TRUE(st.string_table_may_be_sparse());
    const std::string report = timing_report();
    EXPECT_THAT(report, ::testing::HasSubstr("Generated 1 row values for column \"Age\""));
    EXPECT_THAT(report, ::testing::HasSubstr("Generated 1 row and 2 columns of random data"));
    DataGen empty;
    EXPECT_EQ(empty.generate(5).column_count(), 0u);
    EXPECT_THAT(timing_report(), ::testing::HasSubstr("Generated 5 rows and 0 columns of random data"));
    EXPECT_THROW(empty.add_column(Name("x"), nullptr, {}), AssertionFailureError);
}

// ---------------------------------------------------------------------------------------------
// Value generators

TEST(ValueGenerators, RangeErrorsAndSetters) {
    IntegerGenerator integer;
    integer.set_min(7);
    integer.set_max(3);
    try {
        integer.generate(1, 0);
        FAIL();
    } catch (const InternalError &e) {
        EXPECT_STREQ(e.what(), "[internal error] Invalid range: minimum (7) is greater than maximum (3)");
    }
    DateGenerator date;
    date.set_min(DateValue::from_raw(10));
    date.set_max(DateValue::from_raw(9));
    EXPECT_THROW(date.generate(1, 5), InternalError);
    DoubleGenerator dbl;
    dbl.set_min(1.5);
    dbl.set_max(-1.5);
    EXPECT_THROW(dbl.generate(1, 5), InternalError);
    WordGenerator words;
    words.set_min(5);
    words.set_max(4);
    EXPECT_THROW(words.generate(1, 5), InternalError);
    EXPECT_THROW(integer.set_min(std::numeric_limits<std::int64_t>::min()), InternalError);
    EXPECT_THROW(integer.set_max(std::numeric_limits<std::int64_t>::min() + 1), InternalError);
    EXPECT_THROW(dbl.set_min(std::nan("")), InternalError);
    EXPECT_THROW(dbl.set_max(HUGE_VAL), InternalError);
    Fixed100Generator fixed;
    EXPECT_THROW(fixed.set_min(Fixed100Value::null()), InternalError);
    EXPECT_THROW(date.set_max(DateValue::unknown()), InternalError);
    EXPECT_THROW(StringGenerator(std::vector<std::string>{}), AssertionFailureError);
}

TEST(ValueGenerators, EdgeCases) {
    {
        IntegerGenerator g;
        g.set_min(5);
        g.set_max(5);
        for (auto v : cells_of<std::int64_t>(g.generate(9, 100))) EXPECT_EQ(v, 5);
        const RawColumn empty = g.generate(9, 0);
        EXPECT_EQ(empty.row_count(), 0u);
        EXPECT_EQ(empty.type().code(), 0x3C);
    }
    {
        IntegerGenerator wide;
        wide.set_min(-(std::int64_t(1) << 40));
        wide.set_max(std::int64_t(1) << 40);
        const auto v = cells_of<std::int64_t>(wide.generate(3, 5000));
        EXPECT_GT(*std::max_element(v.begin(), v.end()), std::int64_t(1) << 33);
        EXPECT_LT(*std::min_element(v.begin(), v.end()), -(std::int64_t(1) << 33));
        for (auto x : v) EXPECT_TRUE(x >= -(std::int64_t(1) << 40) && x <= (std::int64_t(1) << 40));
    }
    {
        Fixed100Generator g;
        g.set_min(Fixed100Value::from_raw(0));
        g.set_max(Fixed100Value::from_raw(1));
        const auto v = cells_of<std::int64_t>(g.generate(4, 1000));
        EXPECT_EQ(std::set<std::int64_t>(v.begin(), v.end()), (std::set<std::int64_t>{0, 1}));
    }
    {
        DoubleGenerator g;
        g.set_min(1.0);
        g.set_max(2.0);
        for (double x : cells_of<double>(g.generate(5, 10000))) EXPECT_TRUE(x >= 1.0 && x < 2.0) << x;
        g.set_min(-1.7976931348623157e308);
        g.set_max(1.7976931348623157e308);
        for (double x : cells_of<double>(g.generate(5, 1000))) EXPECT_TRUE(std::isfinite(x));
        g.set_min(2.5);
        g.set_max(2.5);
        for (double x : cells_of<double>(g.generate(5, 10))) EXPECT_EQ(x, 2.5);
    }
    {
        DateGenerator g;
        const auto v = cells_of<std::int32_t>(g.generate(6, 50000));
        EXPECT_EQ(*std::min_element(v.begin(), v.end()), 0);
        EXPECT_EQ(*std::max_element(v.begin(), v.end()), days_from_civil_2000(2020, 12, 31));
        g.set_min(DateValue::from_raw(100));
        g.set_max(DateValue::from_raw(100));
        for (auto d : cells_of<std::int32_t>(g.generate(6, 10))) EXPECT_EQ(d, 100);
    }
    {
        DateTimeGenerator g;
        const DateTimeValue low = DateTimeValue::combine(DateValue::from_raw(10), TimeValue::from_raw(86399999));
        const DateTimeValue high = DateTimeValue::combine(DateValue::from_raw(11), TimeValue::from_raw(0));
        g.set_min(low);
        g.set_max(high);
        const auto v = cells_of<std::int64_t>(g.generate(7, 1000));
        EXPECT_EQ(std::set<std::int64_t>(v.begin(), v.end()), (std::set<std::int64_t>{low.raw(), high.raw()}));
        DateTimeGenerator defaults;
        for (auto x : cells_of<std::int64_t>(defaults.generate(7, 2000))) {
            const DateTimeValue t = DateTimeValue::from_raw(x);
            EXPECT_LE(t.raw(), DateTimeValue::combine(DateValue::from_raw(days_from_civil_2000(2020, 12, 31)),
                                                      TimeValue::from_raw(43199000))
                                   .raw());
            EXPECT_GE(t.raw(), 0);
        }
    }
    for (std::int64_t seed : {1, 2, 999}) {
        SequenceGenerator g;
        g.set_min(1);
        g.set_max(3);
        EXPECT_EQ(cells_of<std::int64_t>(g.generate(seed, 7)), (std::vector<std::int64_t>{1, 2, 3, 1, 2, 3, 1}));
        g.set_max(1);
        EXPECT_EQ(cells_of<std::int64_t>(g.generate(seed, 3)), (std::vector<std::int64_t>{1, 1, 1}));
    }
    {
        SequenceGenerator g;
        g.set_min(std::numeric_limits<std::int64_t>::max() - 1);
        EXPECT_EQ(cells_of<std::int64_t>(g.generate(1, 3)),
                  (std::vector<std::int64_t>{std::numeric_limits<std::int64_t>::max() - 1,
                                             std::numeric_limits<std::int64_t>::max(),
                                             std::numeric_limits<std::int64_t>::max() - 1}));
    }
}

TEST(ValueGenerators, StringPicks) {
    StringGenerator g({"b", "a", "b"});
    const RawColumn column = g.generate(11, 10000);
    EXPECT_EQ(strings_of(column), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(column.type().code(), 0x90);
    EXPECT_TRUE(column.properties().string_table_may_be_sparse());
    const auto v = cells_of<std::uint32_t>(column);
    const auto ones = std::count(v.begin(), v.end(), 1u);
    EXPECT_GT(ones, 4700);
    EXPECT_LT(ones, 5300);
    StringGenerator one({"only"});
    for (auto x : cells_of<std::uint32_t>(one.generate(3, 20))) EXPECT_EQ(x, 0u);
    StringGenerator collation({"b", "B", "a", "A", "file10", "file2"});
    EXPECT_EQ(strings_of(collation.generate(1, 1)), (std::vector<std::string>{"a", "A", "b", "B", "file2", "file10"}));
}

// ---------------------------------------------------------------------------------------------
// Built-in lists and tables

TEST(DataGenTables, ListsHaveTheirSizesOrdersAndEnds) {
    auto check_list = [](const char *const *list, std::size_t n, std::vector<std::string> head, std::vector<std::string> tail,
                         std::size_t longest, bool case_insensitive) {
        std::vector<std::string> v(list, list + n);
        EXPECT_EQ(std::vector<std::string>(v.begin(), v.begin() + 3), head);
        EXPECT_EQ(std::vector<std::string>(v.end() - 3, v.end()), tail);
        const auto collator = get_collator("", StringOrdering::natural);
        for (std::size_t i = 1; i < n; ++i) {
            if (case_insensitive) {
                std::string a = v[i - 1], b = v[i];
                for (auto &c : a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                for (auto &c : b) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                EXPECT_LT(a, b) << v[i];
            } else {
                EXPECT_LT(v[i - 1], v[i]) << v[i];
            }
            EXPECT_LT(Table::compare_strings(StringOrdering::natural, collator.get(), v[i - 1], v[i]), 0)
                << "collation order at " << v[i];
        }
        for (const auto &s : v) EXPECT_LE(s.size(), longest) << s;
    };
    check_list(first_names, 1928, {"Aaliyah", "Aaron", "Abagail"}, {"Zoe", "Zoey", "Zoie"}, 11, false);
    check_list(last_names, 1000, {"Abbott", "Acevedo", "Acosta"}, {"Zhang", "Zimmerman", "Zuniga"}, 11, false);
    check_list(city_names, 555, {"Abbott", "Adair", "Adel"}, {"Yeomans", "Yorktown", "Zenorsville"}, 15, true);
    check_list(state_codes, 50, {"AK", "AL", "AR"}, {"WI", "WV", "WY"}, 2, false);
    const std::vector<std::string> cities(city_names, city_names + 555);
    const auto lakewood = std::find(cities.begin(), cities.end(), "Lakewood");
    const auto lamoille = std::find(cities.begin(), cities.end(), "LaMoille");
    ASSERT_TRUE(lakewood != cities.end() && lamoille != cities.end());
    EXPECT_LT(lakewood, lamoille);
    for (const auto &c : cities) EXPECT_EQ(c.find(' '), std::string::npos);
}

TEST(DataGenTables, LetterPairTables) {
    std::vector<std::string> starts(word_start_bigrams, word_start_bigrams + 285);
    EXPECT_TRUE(std::is_sorted(starts.begin(), starts.end()));
    EXPECT_EQ(starts.front(), "aa");
    EXPECT_EQ(starts.back(), "zu");
    std::uint64_t sum = 0;
    std::uint32_t largest = 0;
    std::string largest_pair;
    for (std::size_t i = 0; i < 285; ++i) {
        sum += word_start_weights[i];
        if (word_start_weights[i] > largest) largest = word_start_weights[i], largest_pair = starts[i];
    }
    EXPECT_EQ(sum, 45382u);
    EXPECT_EQ(largest_pair, "co");
    std::map<std::string, std::uint32_t> weight;
    for (std::size_t i = 0; i < 285; ++i) weight[starts[i]] = word_start_weights[i];
    for (const auto &[pair, w] : std::map<std::string, std::uint32_t>{
             {"aa", 2}, {"ab", 260}, {"ba", 629}, {"co", 1897}, {"re", 1760}, {"in", 1338}, {"qa", 1}, {"qu", 239},
             {"xa", 2}, {"zu", 3}})
        EXPECT_EQ(weight[pair], w) << pair;
    for (char c = 'a'; c <= 'z'; ++c)
        EXPECT_TRUE(std::any_of(starts.begin(), starts.end(), [c](const std::string &p) { return p[0] == c; })) << c;
    const auto &next = word_next_letter_weights();
    const auto &last = word_last_letter_weights();
    EXPECT_EQ(next.size(), 561u);
    EXPECT_EQ(last.size(), 392u);
    for (const auto &p : starts) EXPECT_TRUE(next.count(p)) << p;
    for (const auto *table : {&next, &last})
        for (const auto &[pair, weights] : *table)
            EXPECT_TRUE(std::any_of(weights.begin(), weights.end(), [](std::uint32_t w) { return w > 0; })) << pair;
    auto row = [](const LetterWeightMap &table, const std::string &pair) {
        std::map<char, std::uint32_t> out;
        const auto &weights = table.at(pair);
        for (int i = 0; i < 26; ++i)
            if (weights[i]) out[static_cast<char>('a' + i)] = weights[i];
        return out;
    };
    EXPECT_EQ(row(next, "aa"), (std::map<char, std::uint32_t>{{'c', 3}, {'g', 1}, {'k', 1}, {'l', 2}, {'m', 1}, {'n', 2}, {'r', 4}, {'s', 1}}));
    EXPECT_EQ(row(next, "qu"), (std::map<char, std::uint32_t>{{'a', 217}, {'h', 1}, {'o', 20}, {'y', 2}}));
    EXPECT_EQ(row(next, "th").at('e'), 420u);
    EXPECT_EQ(row(next, "ab").at('l'), 669u);
    EXPECT_EQ(row(last, "ng"), (std::map<char, std::uint32_t>{{'e', 33}, {'i', 1}, {'o', 6}, {'s', 324}, {'y', 7}}));
    EXPECT_EQ(row(last, "ac").at('k'), 57u);
    EXPECT_EQ(row(last, "ad").at('s'), 40u);
    EXPECT_EQ(row(last, "ab").at('s'), 10u);
    EXPECT_EQ(row(last, "aa").size(), 8u);
}

// ---------------------------------------------------------------------------------------------
// Word and name generators

TEST(WordAndNameGenerators, StatesAndNames) {
    const RawColumn states = StateGenerator().generate(8, 3000);
    EXPECT_EQ(strings_of(states).size(), 50u);
    for (auto x : cells_of<std::uint32_t>(states)) EXPECT_LT(x, 50u);
    EXPECT_TRUE(states.properties().string_table_may_be_sparse());

    const RawColumn names = NameGenerator().generate(9, 5000);
    const auto table = strings_of(names);
    EXPECT_LT(table.size(), 5000u) << "full names repeat";
    const auto collator = get_collator("", StringOrdering::natural);
    for (std::size_t i = 1; i < table.size(); ++i)
        EXPECT_LT(Table::compare_strings(StringOrdering::natural, collator.get(), table[i - 1], table[i]), 0);
    const std::set<std::string> firsts(first_names, first_names + 1928), lasts(last_names, last_names + 1000);
    for (const auto &n : table) {
        const auto blank = n.find(' ');
        ASSERT_NE(blank, std::string::npos);
        EXPECT_TRUE(firsts.count(n.substr(0, blank)) && lasts.count(n.substr(blank + 1))) << n;
    }
    const auto cells = cells_of<std::uint32_t>(names);
    std::set<std::uint32_t> used(cells.begin(), cells.end());
    EXPECT_EQ(used.size(), table.size()) << "the table holds exactly the generated names";
}

TEST(WordAndNameGenerators, Words) {
    WordGenerator g;
    g.set_min(3);
    g.set_max(12);
    const RawColumn column = g.generate(10, 20000);
    const auto table = strings_of(column);
    const auto cells = cells_of<std::uint32_t>(column);
    std::map<std::size_t, int> lengths;
    for (auto x : cells) {
        const std::string &w = table.at(x);
        ++lengths[w.size()];
        EXPECT_TRUE(std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; })) << w;
    }
    EXPECT_EQ(lengths.begin()->first, 3u);
    EXPECT_EQ(lengths.rbegin()->first, 12u);
    EXPECT_EQ(lengths.size(), 10u);
    EXPECT_LT(table.size(), cells.size()) << "repeated words share one entry";

    // Three letters: a start pair and a last letter; a start pair that the last-letter table
    // lacks ends in a vowel.
    g.set_max(3);
    const std::set<std::string> starts(word_start_bigrams, word_start_bigrams + 285);
    const auto &last = word_last_letter_weights();
    const RawColumn three = g.generate(12, 20000);
    const auto words = strings_of(three);
    bool saw_fallback = false;
    for (const auto &w : words) {
        ASSERT_EQ(w.size(), 3u);
        EXPECT_TRUE(starts.count(w.substr(0, 2))) << w;
        const auto row = last.find(w.substr(0, 2));
        if (row == last.end()) {
            EXPECT_NE(std::string("aeiou").find(w[2]), std::string::npos) << w;
            saw_fallback = true;
        } else {
            EXPECT_GT(row->second[w[2] - 'a'], 0u) << w;
        }
    }
    EXPECT_TRUE(saw_fallback);
    const RawColumn none = g.generate(1, 0);
    EXPECT_EQ(none.row_count(), 0u);
    EXPECT_EQ(none.string_table().string_count(), 0u);
}

TEST(WordAndNameGenerators, CollectorLimit) {
    DynamicStringColumnGen collector;
    collector.string_limit = 2;
    collector.add("x");
    collector.add("y");
    try {
        collector.add("x");
        FAIL();
    } catch (const AssertionFailureError &e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr(
                                  "Assertion failed: _string_map.size() < std::numeric_limits<StringIndex>::max() - 1"));
    }
    DynamicStringColumnGen ordered;
    for (const char *w : {"pear", "apple", "pear", "Apple"}) ordered.add(w);
    const RawColumn column = ordered.make_column();
    EXPECT_EQ(strings_of(column), (std::vector<std::string>{"apple", "Apple", "pear"}));
    EXPECT_EQ(cells_of<std::uint32_t>(column), (std::vector<std::uint32_t>{2, 0, 2, 1}));
}

} // namespace
