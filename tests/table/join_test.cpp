// The hash join's building blocks (partitions, backing integers, row maps) and the join's rules:
// type words, orientation of right outer joins, column resolution and its messages, string keys,
// refused keys, nullability, properties and the row limit.
#include "table/join.hpp"
#include "table/rows_as_keys.hpp"

#include "tests/table/lookup_test_support.hpp"
#include "tests/table/table_test_support.hpp"

#include "common/env.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <unordered_map>

using namespace lookup_test;

namespace {

std::string error_text(const std::function<void()> &f) { return table_test::message_of<VantrelError>(f); }

TableProperties with_locale(const std::string &locale = "en_US") {
    TableProperties p;
    p.set_locale(locale);
    return p;
}

Env &env16() {
    static Env env;
    env.max_threads = 16;
    return env;
}

using Keys = std::vector<std::pair<LookupKey, Name>>;

RawTable run_join(const TableBase &left, const TableBase &right, Keys keys, std::vector<Name> columns, JoinType type,
                  const WorkingSet *lws = nullptr, const WorkingSet *rws = nullptr, bool other_left = false,
                  bool other_right = false) {
    return join(left, lws, right, rws, LookupSummary::cross, LookupSummary::cross, std::move(keys), std::move(columns),
                other_left, other_right, type, &env16());
}

std::vector<std::int64_t> ints(const RawColumn &c) {
    std::vector<std::int64_t> out;
    for (std::uint32_t r = 0; r < c.row_count(); ++r) out.push_back(c.get_integer(r).raw());
    return out;
}

constexpr std::int64_t NUL = IntegerValue::null_raw;

// ---------------------------------------------------------------------------------------------
// Partitions, backing integers, row maps

TEST(JoinPartitions, EvenDivision) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ten;
    for (std::uint64_t i = 0; i < 8; ++i) ten.push_back(get_partition(i, 8, 10));
    EXPECT_EQ(ten, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{
                       {0, 2}, {2, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 10}}));
    std::vector<std::uint64_t> sizes;
    for (std::uint64_t i = 0; i < 8; ++i) {
        const auto [a, b] = get_partition(i, 8, 3);
        sizes.push_back(b - a);
        if (i >= 3) {
            EXPECT_EQ(a, 3u);
        }
    }
    EXPECT_EQ(sizes, (std::vector<std::uint64_t>{1, 1, 1, 0, 0, 0, 0, 0}));
    for (std::uint64_t i = 0; i < 8; ++i) EXPECT_EQ(get_partition(i, 8, 0), (std::pair<std::uint64_t, std::uint64_t>{0, 0}));
    EXPECT_EQ(table_test::internal_message([] { get_partition(8, 8, 10); }), "Assertion failed: partition < partition_count");
}

TEST(JoinRowMaps, DenseLimit) {
    const std::pair<std::uint64_t, std::uint64_t> cases[] = {{0, 2048},     {1, 2048},     {512, 2048},   {513, 4096},
                                                             {1000, 4096},  {4095, 16384}, {4096, 16384}, {5000, 16384},
                                                             {20000, 32768}, {16385, 32768}};
    for (const auto &[n, limit] : cases) EXPECT_EQ(hybrid_dense_limit(n), limit) << n;
}

TEST(JoinRowMaps, BackingIntegers) {
    const RawTable t(TableProperties(),
                     {cells_column<std::int8_t>("a", integer_type(1, true), {-127, -126, -128}),
                      cells_column<std::int64_t>("b", integer_type(8, true), {KEY_NULL, 7, KEY_UNKNOWN}),
                      cells_column<std::uint16_t>("c", integer_type(2, false), {65534, 65535, 9}),
                      cells_column<std::int32_t>("d", integer_type(4, true), {INT32_MIN, INT32_MIN + 1, -9})});
    using FastGetters::FlexibleColumnSource;
    EXPECT_EQ(read_backing_integer(FlexibleColumnSource(t, 0), 0), KEY_NULL);
    EXPECT_EQ(read_backing_integer(FlexibleColumnSource(t, 1), 0), KEY_NULL);
    EXPECT_EQ(read_backing_integer(FlexibleColumnSource(t, 0), 1), -126);
    EXPECT_EQ(read_backing_integer(FlexibleColumnSource(t, 0), 2), KEY_UNKNOWN);
    EXPECT_EQ(read_backing_integer(FlexibleColumnSource(t, 2), 0), KEY_UNKNOWN);
    EXPECT_EQ(read_backing_integer(FlexibleColumnSource(t, 3), 0), KEY_UNKNOWN);
    EXPECT_EQ(read_backing_integer(FlexibleColumnSource(t, 2), 1), KEY_NULL);
    EXPECT_EQ(read_backing_integer(FlexibleColumnSource(t, 3), 1), KEY_NULL);
    EXPECT_EQ(read_backing_integer(FlexibleColumnSource(t, 2), 2), 9);
    EXPECT_EQ(read_backing_integer(FlexibleColumnSource(t, 3), 2), -9);
}

TEST(JoinRowMaps, RowHashMixesLikeHashCombine) {
    // Boost's 64-bit hash_combine step, computed by hand for one and two values.
    auto mix = [](std::uint64_t x) {
        x ^= x >> 32;
        x *= 0xE9846AF9B1A615Dull;
        x ^= x >> 32;
        x *= 0xE9846AF9B1A615Dull;
        x ^= x >> 28;
        return x;
    };
    EXPECT_EQ(combine_row_hash(0, 5), mix(0x9E3779B9ull + 5));
    EXPECT_EQ(combine_row_hash(combine_row_hash(0, 5), 7), mix(mix(0x9E3779B9ull + 5) + 0x9E3779B9ull + 7));
    const RawTable t(with_locale(), {cells_column<std::int16_t>("a", integer_type(2, true), {5, -32767}),
                                     cells_column<std::uint8_t>("s", ColumnType::string_column(1), {1, 255},
                                                                strings_table({"abc", "x"}))});
    KeyReaders readers;
    readers.emplace_back(t, 0);
    readers.emplace_back(t, 1);
    // A string code is replaced by its string's hash; the null code stays the 64-bit null.
    EXPECT_EQ(row_hash(readers, 0), combine_row_hash(combine_row_hash(0, 5), string_hash("x")));
    EXPECT_EQ(row_hash(readers, 1), combine_row_hash(combine_row_hash(0, static_cast<std::uint64_t>(KEY_NULL)),
                                                     static_cast<std::uint64_t>(KEY_NULL)));
    EXPECT_EQ(row_hash({}, 0), 0u);
}

TEST(JoinRowMaps, HybridDenseAndHashedParts) {
    // 1000 lookup rows: dense_limit 4096, so 4095 is a dense slot (the dense part grows to 4096
    // entries) and 4096 and -1 are hashed; the rows of a key keep their order.
    std::vector<std::int64_t> keys(1000, 3);
    keys[10] = 4095;
    keys[20] = 4096;
    keys[30] = -1;
    keys[40] = 4095;
    keys[50] = KEY_NULL;
    const RawTable lookup(TableProperties(), {cells_column("k", integer_type(8, true), keys)});
    const RawTable base(TableProperties(), {cells_column<std::int64_t>("k", integer_type(8, true),
                                                                        {4095, 4096, -1, 3, 7, KEY_NULL, 5000})});
    Env env;
    const HybridRowMap map(base, lookup, LookupKey{0, 0}, LookupRows{nullptr, 1000}, false, env);
    EXPECT_EQ(map.dense_limit(), 4096u);
    EXPECT_EQ(map.dense_size(), 4096u);
    auto rows_of = [&](std::uint32_t base_row) {
        std::vector<std::uint32_t> rows;
        const std::uint32_t e = map.find(base_row);
        if (e == NO_ENTRY) return rows;
        const JoinRef ref = map.entry(e);
        rows.assign(ref.rows(map.rows()), ref.rows(map.rows()) + ref.count);
        return rows;
    };
    EXPECT_EQ(rows_of(0), (std::vector<std::uint32_t>{10, 40}));
    EXPECT_EQ(map.find(0), 4095u);
    EXPECT_EQ(rows_of(1), (std::vector<std::uint32_t>{20}));
    EXPECT_GE(map.find(1), 4096u);
    EXPECT_EQ(rows_of(2), (std::vector<std::uint32_t>{30}));
    EXPECT_EQ(rows_of(3).size(), 995u);
    EXPECT_EQ(rows_of(3)[0], 0u);
    EXPECT_EQ(rows_of(3)[10], 11u);
    EXPECT_TRUE(rows_of(4).empty());
    EXPECT_EQ(rows_of(5), (std::vector<std::uint32_t>{50}));
    EXPECT_TRUE(rows_of(6).empty());
    EXPECT_EQ(map.walk_ranges().size(), 2u);
    EXPECT_EQ(map.walk_ranges()[0], (std::pair<std::uint32_t, std::uint32_t>{0, 4096}));
    EXPECT_EQ(map.walk_ranges()[1].second - map.walk_ranges()[1].first, 3u);
}

TEST(JoinRowMaps, RowHashMapWithoutKeysHoldsEveryRowInOneEntry) {
    const RawTable lookup(TableProperties(), {cells_column<std::int32_t>("v", integer_type(4, true), {5, 6, 7, 8})});
    const RawTable base(TableProperties(), {cells_column<std::int32_t>("w", integer_type(4, true), {1})});
    const WorkingSet ws = working_set({3, 1, 2});
    Env env;
    const RowHashMap map(base, lookup, {}, LookupRows{&ws, ws.size()}, true, env);
    ASSERT_EQ(map.entry_count(), 1u);
    const JoinRef ref = map.entry(map.find(0));
    EXPECT_EQ(std::vector<std::uint32_t>(ref.rows(map.rows()), ref.rows(map.rows()) + ref.count),
              (std::vector<std::uint32_t>{3, 1, 2}));
    EXPECT_FALSE(map.marked(0));
    const RowHashMap empty(base, lookup, {}, LookupRows{nullptr, 0}, false, env);
    EXPECT_EQ(empty.find(0), NO_ENTRY);
}

TEST(JoinRowMaps, StringKeysOfOtherTablesMatchByText) {
    // "kiwi" is code 3 on the lookup side and code 7 on the base side; "zzz" only on the lookup side.
    const RawTable lookup(with_locale(), {cells_column<std::uint8_t>(
                                             "k", ColumnType::string_column(1), {3, 4},
                                             strings_table({"a", "b", "c", "kiwi", "zzz"}))});
    const RawTable base(with_locale(), {cells_column<std::uint8_t>(
                                           "k", ColumnType::string_column(1), {7, 0},
                                           strings_table({"0", "1", "2", "3", "4", "5", "6", "kiwi"}))});
    Env env;
    const RowHashMap map(base, lookup, {LookupKey{0, 0}}, LookupRows{nullptr, 2}, false, env);
    ASSERT_NE(map.find(0), NO_ENTRY);
    EXPECT_EQ(map.entry(map.find(0)).count, 1u);
    EXPECT_EQ(map.entry(map.find(0)).first, 0u);
    EXPECT_EQ(map.find(1), NO_ENTRY);
}

// ---------------------------------------------------------------------------------------------
// Join rules

// Left: Id (int8), Region (string), Amount; right: Id (int64), Amount, Note.
struct Tables {
    RawTable left, right;
};

Tables sales_tables() {
    RawColumn region = cells_column<std::uint8_t>("Region", ColumnType::string_column(1), {0, 1, 0},
                                                  strings_table({"East", "West"}));
    region.properties().set_label("The region");
    region.properties().system().set(Name("_private"), "x");
    return {RawTable(with_locale(), {cells_column<std::int8_t>("Id", integer_type(1, true), {1, 2, 3}), std::move(region),
                                     cells_column<std::int32_t>("Amount", integer_type(4, true), {10, 20, 30})}),
            RawTable(with_locale(), {cells_column<std::int64_t>("Id", integer_type(8, true), {3, 1, 1, 9}),
                                     cells_column<std::int32_t>("Amount", integer_type(4, true), {300, 100, 101, 900}),
                                     cells_column<std::int16_t>("Note", integer_type(2, true), {-3, -1, -2, -9})})};
}

TEST(JoinRules, TypeWordsRunTheirJoins) {
    const Tables t = sales_tables();
    const std::pair<const char *, std::vector<std::int64_t>> words[] = {
        // Id keys of the left outer join: 1 twice, 2 unmatched, 3.
        {"left outer", {1, 1, 2, 3}},
        {"left-outer", {1, 1, 2, 3}},
        // Right outer: the right table's rows 3, 1, 1, 9 (9 unmatched).
        {"right outer", {3, 1, 1, 9}},
        {"right-outer", {3, 1, 1, 9}},
        {"inner", {1, 1, 3}},
        {"outer", {1, 1, 2, 3, 9}},
    };
    for (const auto &[word, ids] : words) {
        SCOPED_TRACE(word);
        const RawTable out = run_join(t.left, t.right, {{LookupKey{0, 0}, Name("Id")}}, {"Note"}, parse_join_type(word));
        EXPECT_EQ(ints(out.column(0)), ids);
    }
    EXPECT_EQ(error_text([] { parse_join_type("left_outer"); }), "Invalid join type: left_outer");
    EXPECT_EQ(error_text([&] { run_join(t.left, t.right, {}, {}, static_cast<JoinType>(4)); }),
              "Unrecognized join type specified.");
}

TEST(JoinRules, OuterJoinColumnsAndLeftovers) {
    const Tables t = sales_tables();
    const RawTable out = run_join(t.left, t.right, {{LookupKey{0, 0}, Name("Key")}}, {"Region", "Note"}, JoinType::Outer);
    ASSERT_EQ(out.column_count(), 3u);
    EXPECT_EQ(out.column_name(0).text(), "Key");
    EXPECT_EQ(out.column_name(1).text(), "Region");
    EXPECT_EQ(out.column_name(2).text(), "Note");
    // The key column holds both sides' keys: the int8 and int64 keys meet in int64.
    EXPECT_EQ(out.column_type(0).width(), 8u);
    EXPECT_EQ(ints(out.column(0)), (std::vector<std::int64_t>{1, 1, 2, 3, 9}));
    EXPECT_EQ(ints(out.column(2)), (std::vector<std::int64_t>{-1, -2, NUL, -3, -9}));
    std::vector<std::string> regions;
    for (std::uint32_t r = 0; r < out.row_count(); ++r) regions.push_back(out.column(1).get_display_string(r, "en_US"));
    EXPECT_EQ(regions, (std::vector<std::string>{"East", "East", "West", "East", ""}));
    // Value columns: nullable, the string one marked as possibly sparse, no internal properties.
    EXPECT_TRUE(out.column_type(1).is_nullable());
    EXPECT_TRUE(out.column_type(2).is_nullable());
    EXPECT_TRUE(out.column(1).properties().string_table_may_be_sparse());
    EXPECT_FALSE(out.column(1).properties().system().has(Name("_private")));
    EXPECT_EQ(*out.column(1).properties().system().find(ColumnProperties::LABEL_PROPERTY), "The region");
    EXPECT_EQ(out.table_properties().locale(), "en_US");
}

TEST(JoinRules, EveryValueColumnNullableEvenInAnInnerJoinWithoutNulls) {
    const Tables t = sales_tables();
    ASSERT_FALSE(t.left.column_type(1).is_nullable());
    const RawTable out = run_join(t.left, t.right, {{LookupKey{0, 0}, Name("Id")}}, {"Region", "Note"}, JoinType::Inner);
    EXPECT_FALSE(out.column_type(0).is_nullable());
    EXPECT_TRUE(out.column_type(1).is_nullable());
    EXPECT_TRUE(out.column_type(2).is_nullable());
}

TEST(JoinRules, RightOuterIsLeftOuterWithTheSidesExchanged) {
    std::mt19937_64 rng(7);
    auto column = [&](const std::string &name, std::uint32_t n, int range) {
        std::vector<std::int32_t> v(n);
        for (auto &x : v) x = static_cast<std::int32_t>(rng() % range);
        return cells_column(name, integer_type(4, true), v);
    };
    RawTable a(with_locale("de_DE"), {column("k", 200, 30), column("a", 200, 1000)});
    RawTable b(with_locale("fr_FR"), {column("k", 150, 30), column("b", 150, 1000)});
    const WorkingSet aws = working_set({5, 3, 9, 100, 42, 7, 199});
    std::vector<std::uint32_t> brows(150);
    std::iota(brows.rbegin(), brows.rend(), 0u);
    const WorkingSet bws = working_set(brows);
    const RawTable right = run_join(a, b, {{LookupKey{0, 0}, Name("K")}}, {"a", "b"}, JoinType::RightOuter, &aws, &bws);
    const RawTable left = run_join(b, a, {{LookupKey{0, 0}, Name("K")}}, {"b", "a"}, JoinType::LeftOuter, &bws, &aws);
    // The same rows, in B's working-set order; A's columns before B's; B's properties.
    EXPECT_EQ(right.table_properties().locale(), "fr_FR");
    EXPECT_EQ(right.column_name(1).text(), "a");
    EXPECT_EQ(right.column_name(2).text(), "b");
    EXPECT_EQ(ints(right.column(0)), ints(left.column(0)));
    EXPECT_EQ(ints(right.column(1)), ints(left.column(2)));
    EXPECT_EQ(ints(right.column(2)), ints(left.column(1)));
    EXPECT_GE(right.row_count(), 150u);
}

TEST(JoinRules, ColumnResolutionMessages) {
    const Tables t = sales_tables();
    const Keys id = {{LookupKey{0, 0}, Name("Id")}};
    EXPECT_EQ(error_text([&] { run_join(t.left, t.right, id, {}, JoinType::Inner, nullptr, nullptr, true, true); }),
              "Specified column \"Amount\" is ambiguous because it exists in both left and right table of join.");
    EXPECT_EQ(error_text([&] { run_join(t.left, t.right, id, {"amount"}, JoinType::Inner); }),
              "Specified column \"amount\" is ambiguous because it exists in both left and right table of join.");
    EXPECT_EQ(error_text([&] { run_join(t.left, t.right, {{LookupKey{0, 0}, Name("Region")}}, {"region"}, JoinType::Inner); }),
              "Specified column \"region\" names a column specified as an output key.");
    EXPECT_EQ(error_text([&] { run_join(t.left, t.right, {{LookupKey{0, 0}, Name("Key")}}, {"key"}, JoinType::Inner); }),
              "Specified column \"key\" names a column specified as an output key.");
    EXPECT_EQ(error_text([&] { run_join(t.left, t.right, id, {"Nowhere"}, JoinType::Outer); }),
              "Specified column \"Nowhere\" does not name a column in base or lookup table.");
    // "region" finds Region, and the messages say left and right also for a right outer join.
    const RawTable out = run_join(t.left, t.right, id, {"region"}, JoinType::Inner);
    EXPECT_EQ(out.column_name(1).text(), "Region");
    EXPECT_EQ(error_text([&] { run_join(t.left, t.right, id, {"amount"}, JoinType::RightOuter); }),
              "Specified column \"amount\" is ambiguous because it exists in both left and right table of join.");
}

TEST(JoinRules, IncludedColumnsLeaveOutTheKeysOfBothTables) {
    // Key: left K with right Code. Left's Code is named like right's key and stays out too.
    const RawTable left(TableProperties(), {cells_column<std::int32_t>("K", integer_type(4, true), {1, 2}),
                                            cells_column<std::int32_t>("code", integer_type(4, true), {5, 6}),
                                            cells_column<std::int32_t>("X", integer_type(4, true), {7, 8})});
    const RawTable right(TableProperties(), {cells_column<std::int32_t>("Code", integer_type(4, true), {2, 1}),
                                             cells_column<std::int32_t>("Y", integer_type(4, true), {9, 10})});
    auto names = [](const RawTable &t) {
        std::vector<std::string> out;
        for (unsigned c = 0; c < t.column_count(); ++c) out.push_back(t.column_name(c).text());
        return out;
    };
    const Keys keys = {{LookupKey{0, 0}, Name("Key")}};
    const RawTable both = run_join(left, right, keys, {}, JoinType::Inner, nullptr, nullptr, true, true);
    EXPECT_EQ(names(both), (std::vector<std::string>{"Key", "X", "Y"}));
    EXPECT_EQ(ints(both.column(2)), (std::vector<std::int64_t>{10, 9}));
    // A requested column that the flag adds again comes out twice under its name.
    const RawTable twice = run_join(left, right, keys, {"x"}, JoinType::Inner, nullptr, nullptr, true, false);
    EXPECT_EQ(names(twice), (std::vector<std::string>{"Key", "X", "X"}));
    const RawTable repeated = run_join(left, right, keys, {"Y", "y"}, JoinType::Inner);
    EXPECT_EQ(names(repeated), (std::vector<std::string>{"Key", "Y", "Y"}));
    // With no value columns the key columns still come with every row.
    EXPECT_EQ(run_join(left, right, keys, {}, JoinType::Inner).row_count(), 2u);
}

TEST(JoinRules, StringKeysOfOtherStringTables) {
    const RawTable left(with_locale(), {cells_column<std::uint8_t>("City", ColumnType::string_column(1).with_nulls(),
                                                                   {0, 1, 2, 255},
                                                                   strings_table({"Bonn", "Graz", "Oslo"})),
                                        cells_column<std::int32_t>("L", integer_type(4, true), {1, 2, 3, 4})});
    const RawTable right(with_locale(), {cells_column<std::uint16_t>("City", ColumnType::string_column(2).with_nulls(),
                                                                     {2, 0, 3, 65535},
                                                                     strings_table({"Aachen", "Bern", "Graz", "Oslo"})),
                                         cells_column<std::int32_t>("R", integer_type(4, true), {10, 20, 30, 40})});
    const RawTable out = run_join(left, right, {{LookupKey{0, 0}, Name("City")}}, {"L", "R"}, JoinType::Outer);
    std::vector<std::string> rows;
    for (std::uint32_t r = 0; r < out.row_count(); ++r)
        rows.push_back(out.column(0).get_display_string(r, "en_US") + "|" +
                       out.column(1).get_display_string(r, "en_US") + "|" + out.column(2).get_display_string(r, "en_US"));
    // Graz and Oslo match by text; null matches null; Bonn and Aachen stay alone.
    EXPECT_EQ(rows, (std::vector<std::string>{"Bonn|1|", "Graz|2|10", "Oslo|3|30", "|4|40", "Aachen||20"}));
    EXPECT_TRUE(out.column(0).properties().string_table_may_be_sparse());
    // The sources are unchanged.
    EXPECT_EQ(left.column(0).string_table().string_count(), 3u);
    EXPECT_EQ(right.column_type(0).width(), 2u);

    RawTable other(with_locale("de_DE"), {right.column_copy(0)});
    EXPECT_EQ(error_text([&] { run_join(left, other, {{LookupKey{0, 0}, Name("City")}}, {}, JoinType::Inner); }),
              "Join on strings has mismatching locales.");
}

TEST(JoinRules, DoubleKeysAreRefused) {
    const RawTable left(with_locale(), {cells_column<double>("Price", double_type(), {1.0, 2.0}),
                                        cells_column<std::int32_t>("N", integer_type(4, true), {1, 2})});
    const RawTable right(with_locale(), {cells_column<double>("Cost", double_type(), {1.0, 3.0}),
                                         cells_column<std::int32_t>("N", integer_type(4, true), {1, 2})});
    EXPECT_EQ(error_text([&] { run_join(left, right, {{LookupKey{0, 0}, Name("P")}}, {}, JoinType::Inner); }),
              "Cannot join on double column \"Price\"");
    EXPECT_EQ(error_text([&] { run_join(left, right, {{LookupKey{1, 0}, Name("P")}}, {}, JoinType::Inner); }),
              "Cannot join on double column \"Cost\"");
    EXPECT_EQ(error_text([&] { run_join(left, right, {{LookupKey{0, 0}, Name("P")}}, {}, JoinType::RightOuter); }),
              "Cannot join on double column \"Cost\"");
}

TEST(JoinRules, NoKeysIsTheCrossProduct) {
    const RawTable left(TableProperties(), {cells_column<std::int32_t>("a", integer_type(4, true), {1, 2, 3})});
    const RawTable right(TableProperties(), {cells_column<std::int32_t>("b", integer_type(4, true), {7, 8})});
    const RawTable out = run_join(left, right, {}, {"a", "b"}, JoinType::Inner);
    EXPECT_EQ(ints(out.column(0)), (std::vector<std::int64_t>{1, 1, 2, 2, 3, 3}));
    EXPECT_EQ(ints(out.column(1)), (std::vector<std::int64_t>{7, 8, 7, 8, 7, 8}));
}

TEST(JoinRules, TimedAsJoinCompleted) {
    const Tables t = sales_tables();
    const std::vector<std::string> names = table_test::timer_names(
        [&] { run_join(t.left, t.right, {{LookupKey{0, 0}, Name("Id")}}, {"Note"}, JoinType::Inner); });
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), "Join completed.");
}

TEST(JoinRules, SummariesChangeNothing) {
    const Tables t = sales_tables();
    const RawTable a = join(t.left, nullptr, t.right, nullptr, LookupSummary::first, LookupSummary::strict,
                            {{LookupKey{0, 0}, Name("Id")}}, {"Note"}, false, false, JoinType::Outer, &env16());
    const RawTable b = join(t.left, nullptr, t.right, nullptr, LookupSummary::default_strict, LookupSummary::cross,
                            {{LookupKey{0, 0}, Name("Id")}}, {"Note"}, false, false, JoinType::Outer, &env16());
    EXPECT_EQ(ints(a.column(0)), ints(b.column(0)));
    EXPECT_EQ(ints(a.column(1)), ints(b.column(1)));
}

TEST(JoinRules, EmptySides) {
    const Tables t = sales_tables();
    const WorkingSet none = working_set({});
    const Keys id = {{LookupKey{0, 0}, Name("Id")}};
    // No base rows: only a full outer join gives rows, the key cells from the lookup side.
    EXPECT_EQ(run_join(t.left, t.right, id, {"Note"}, JoinType::Inner, &none).row_count(), 0u);
    EXPECT_EQ(run_join(t.left, t.right, id, {"Note"}, JoinType::LeftOuter, &none).row_count(), 0u);
    const RawTable outer = run_join(t.left, t.right, id, {"Note", "Region"}, JoinType::Outer, &none);
    EXPECT_EQ(ints(outer.column(0)), (std::vector<std::int64_t>{1, 1, 3, 9}));
    // No lookup rows: left and full outer joins keep every base row with null lookup cells.
    const RawTable left = run_join(t.left, t.right, id, {"Note"}, JoinType::LeftOuter, nullptr, &none);
    EXPECT_EQ(ints(left.column(0)), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(ints(left.column(1)), (std::vector<std::int64_t>{NUL, NUL, NUL}));
    EXPECT_EQ(run_join(t.left, t.right, id, {"Note"}, JoinType::Inner, nullptr, &none).row_count(), 0u);
}

TEST(JoinRules, KeyWidthsMatchByValue) {
    // 8-bit keys against 64-bit keys, negative values and values far beyond the row counts.
    const RawTable left(TableProperties(), {cells_column<std::int8_t>("k", integer_type(1, true), {-5, 100, 7, -127}),
                                            cells_column<std::int32_t>("l", integer_type(4, true), {1, 2, 3, 4})});
    const RawTable right(TableProperties(),
                         {cells_column<std::int64_t>("k", integer_type(8, true), {100, -5, 1000000000000, KEY_NULL}),
                          cells_column<std::int32_t>("r", integer_type(4, true), {10, 20, 30, 40})});
    const RawTable out = run_join(left, right, {{LookupKey{0, 0}, Name("K")}}, {"l", "r"}, JoinType::Outer);
    EXPECT_EQ(ints(out.column(0)), (std::vector<std::int64_t>{-5, 100, 7, NUL, 1000000000000}));
    EXPECT_EQ(ints(out.column(1)), (std::vector<std::int64_t>{1, 2, 3, 4, NUL}));
    EXPECT_EQ(ints(out.column(2)), (std::vector<std::int64_t>{20, 10, NUL, 40, 30}));
}

TEST(JoinRules, MoreRowsThanATableHoldsAreRefused) {
    // 65,536 x 65,537 = 4,295,032,832 pairs: refused after counting, before any column is made.
    const RawTable left(TableProperties(), {RawColumn(Name("a"), integer_type(1, false), 65536)});
    const RawTable right(TableProperties(), {RawColumn(Name("b"), integer_type(1, false), 65537)});
    EXPECT_EQ(error_text([&] { run_join(left, right, {}, {"a"}, JoinType::Inner); }), "Apparent integer overflow.");
    // Base rows and leftover rows count together: 65,536 x 65,535 base rows and 65,600 leftover rows
    // fit one by one, their sum does not (nor does it fit 32 bits).
    std::vector<std::uint8_t> keys(65535 + 65600, 1);
    std::fill(keys.begin() + 65535, keys.end(), 2);
    const RawTable lookup(TableProperties(), {cells_column("k", integer_type(1, false), keys)});
    std::vector<std::uint8_t> base_keys(65536, 1);
    const RawTable base(TableProperties(), {cells_column("k", integer_type(1, false), base_keys)});
    EXPECT_EQ(error_text([&] { run_join(base, lookup, {{LookupKey{0, 0}, Name("k")}}, {}, JoinType::Outer); }),
              "Apparent integer overflow.");
}

// A large join (several chunks, buckets and hashed partitions in the maps) against a plain
// multimap join; the same table with one thread and with sixteen.
TEST(JoinLarge, AgainstAPlainMultimapJoin) {
    std::mt19937_64 rng(99);
    const std::uint32_t nl = 150000, nr = 120000;
    std::vector<std::int32_t> lk(nl), rk(nr), lv(nl), rv(nr);
    auto key = [&] {
        const std::uint64_t x = rng() % 1000;
        if (x < 2) return INT32_MIN + 1; // null
        if (x < 50) return -static_cast<std::int32_t>(rng() % 500);
        return static_cast<std::int32_t>(rng() % 200000);
    };
    for (std::uint32_t i = 0; i < nl; ++i) lk[i] = key(), lv[i] = static_cast<std::int32_t>(i);
    for (std::uint32_t i = 0; i < nr; ++i) rk[i] = key(), rv[i] = static_cast<std::int32_t>(i);
    const RawTable left(TableProperties(), {cells_column("k", integer_type(4, true).with_nulls(), lk),
                                            cells_column("l", integer_type(4, true), lv)});
    const RawTable right(TableProperties(), {cells_column("k", integer_type(4, true).with_nulls(), rk),
                                             cells_column("r", integer_type(4, true), rv)});
    std::unordered_multimap<std::int32_t, std::int32_t> by_key;
    for (std::uint32_t i = 0; i < nr; ++i) by_key.emplace(rk[i], static_cast<std::int32_t>(i));
    for (JoinType type : {JoinType::Inner, JoinType::Outer}) {
        SCOPED_TRACE(static_cast<int>(type));
        std::vector<std::pair<std::int64_t, std::int64_t>> want;
        std::vector<bool> matched(nr, false);
        for (std::uint32_t i = 0; i < nl; ++i) {
            std::vector<std::int32_t> found;
            const auto [a, b] = by_key.equal_range(lk[i]);
            for (auto it = a; it != b; ++it) found.push_back(it->second);
            std::sort(found.begin(), found.end());
            for (std::int32_t r : found) want.emplace_back(i, r), matched[r] = true;
            if (found.empty() && type == JoinType::Outer) want.emplace_back(i, NUL);
        }
        const std::size_t base_driven = want.size();
        if (type == JoinType::Outer)
            for (std::uint32_t r = 0; r < nr; ++r)
                if (!matched[r]) want.emplace_back(NUL, r);
        Env one;
        one.max_threads = 1;
        const RawTable a = join(left, nullptr, right, nullptr, LookupSummary::cross, LookupSummary::cross,
                                {{LookupKey{0, 0}, Name("k")}}, {"l", "r"}, false, false, type, &one);
        const RawTable b = run_join(left, right, {{LookupKey{0, 0}, Name("k")}}, {"l", "r"}, type);
        for (unsigned c = 0; c < 3; ++c) EXPECT_EQ(cell_bits(a.column(c)), cell_bits(b.column(c)));
        // The dense slots filled through 64-bit scatter pairs (the road of more than 2^24 lookup
        // rows) hold the same.
        Table::detail::compact_pair_rows = 0;
        const RawTable wide = run_join(left, right, {{LookupKey{0, 0}, Name("k")}}, {"l", "r"}, type);
        Table::detail::compact_pair_rows = std::uint32_t(1) << 24;
        for (unsigned c = 0; c < 3; ++c) EXPECT_EQ(cell_bits(wide.column(c)), cell_bits(b.column(c)));
        std::vector<std::pair<std::int64_t, std::int64_t>> got;
        const std::vector<std::int64_t> l = ints(b.column(1)), r = ints(b.column(2));
        for (std::size_t i = 0; i < l.size(); ++i) got.emplace_back(l[i], r[i]);
        ASSERT_EQ(got.size(), want.size());
        // Base-driven rows in base order, each row's matches in lookup order; leftovers as a set.
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + base_driven, want.begin()));
        std::sort(got.begin() + base_driven, got.end());
        std::sort(want.begin() + base_driven, want.end());
        EXPECT_EQ(got, want);
    }
}

} // namespace
