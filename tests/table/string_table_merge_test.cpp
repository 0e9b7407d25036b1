// The k-way merge of string tables: merged order and maps, identical parts, case-insensitive and
// collation merges, alternate sorts, ownership and the timing of large merges.
#include "table/string_table_merge.hpp"

#include "tests/table/lookup_test_support.hpp"
#include "tests/table/table_test_support.hpp"

#include <gtest/gtest.h>

#include <cstdio>

using namespace lookup_test;
using table_test::message_of;
using table_test::timer_names;

namespace {

std::vector<std::string> strings_of(const StringTable &table) {
    std::vector<std::string> out;
    for (std::uint32_t i = 0; i < table.string_count(); ++i) out.emplace_back(table.get(i));
    return out;
}

using Maps = std::vector<std::vector<std::uint32_t>>;

TEST(StringTableMerge, MergesSortedPartsWithOneMapEach) {
    const StringTable a = strings_table({"apple", "pear"}), b = strings_table({"banana", "pear"});
    for (StringOrdering ordering : {StringOrdering::natural, StringOrdering::lexical, StringOrdering::case_insensitive}) {
        const std::optional<MergedStringTable> merged = merge_string_tables({&a, &b}, "en_US", ordering);
        ASSERT_TRUE(merged);
        EXPECT_EQ(strings_of(merged->table), (std::vector<std::string>{"apple", "banana", "pear"}));
        EXPECT_EQ(merged->index_maps, (Maps{{0, 2}, {1, 2}}));
        EXPECT_EQ(merged->table.ordering(), ordering);
        EXPECT_EQ(merged->table.locale(), "en_US");
    }
    // Natural ordering: digit runs by their number; three parts, one of them empty.
    const StringTable c = strings_table({"file2", "file10"}), empty = strings_table({}), d = strings_table({"file1", "file3", "file10"});
    const auto natural = merge_string_tables({&c, &empty, &d}, "en_US", StringOrdering::natural);
    ASSERT_TRUE(natural);
    EXPECT_EQ(strings_of(natural->table), (std::vector<std::string>{"file1", "file2", "file3", "file10"}));
    EXPECT_EQ(natural->index_maps, (Maps{{1, 3}, {}, {0, 2, 3}}));
}

TEST(StringTableMerge, IdenticalPartsNeedNoMerge) {
    const StringTable a = strings_table({"x", "y"}), b = strings_table({"x", "y"}), c = strings_table({"x", "Y"});
    EXPECT_FALSE(merge_string_tables({&a, &b}, "en_US", StringOrdering::natural));
    EXPECT_FALSE(merge_string_tables({&a}, "en_US", StringOrdering::lexical));
    EXPECT_TRUE(merge_string_tables({&a, &c}, "en_US", StringOrdering::natural));
    const StringTable shorter = strings_table({"x"});
    EXPECT_TRUE(merge_string_tables({&a, &shorter}, "en_US", StringOrdering::natural));
}

TEST(StringTableMerge, CaseVariantsOnlyMergeCaseInsensitively) {
    const StringTable upper = strings_table({"ABC"}), lower = strings_table({"abc"});
    const auto folded = merge_string_tables({&upper, &lower}, "en_US", StringOrdering::case_insensitive);
    ASSERT_TRUE(folded);
    EXPECT_EQ(folded->table.string_count(), 1u);
    EXPECT_EQ(folded->index_maps, (Maps{{0}, {0}}));
    for (StringOrdering ordering : {StringOrdering::natural, StringOrdering::lexical}) {
        const auto merged = merge_string_tables({&upper, &lower}, "en_US", ordering);
        ASSERT_TRUE(merged);
        // ICU puts the lower-case form first at the tertiary level.
        EXPECT_EQ(strings_of(merged->table), (std::vector<std::string>{"abc", "ABC"}));
        EXPECT_EQ(merged->index_maps, (Maps{{1}, {0}}));
    }
}

TEST(StringTableMerge, AlternateSortsMustAgree) {
    const std::vector<std::string> keys = {"1", "2"};
    const StringTable keyed = strings_table({"a", "b"}, StringOrdering::natural, "en_US", &keys);
    const StringTable plain = strings_table({"c"}), empty = strings_table({});
    EXPECT_EQ(message_of<VantrelError>([&] { merge_string_tables({&keyed, &empty, &plain}, "en_US", StringOrdering::natural); }),
              "Cannot merge string tables because the first part has an alternate sort and part 3 does not");
    EXPECT_EQ(message_of<VantrelError>([&] { merge_string_tables({&empty, &plain, &keyed}, "en_US", StringOrdering::natural); }),
              "Cannot merge string tables because the first part does not have an alternate sort and part 3 does");

    // Parts with sort keys merge by them (identical parts included) and keep them.
    const std::vector<std::string> other_keys = {"0", "2"};
    const StringTable other = strings_table({"z", "b"}, StringOrdering::natural, "en_US", &other_keys);
    const auto merged = merge_string_tables({&keyed, &other}, "en_US", StringOrdering::natural);
    ASSERT_TRUE(merged);
    EXPECT_EQ(strings_of(merged->table), (std::vector<std::string>{"z", "a", "b"}));
    EXPECT_EQ(merged->index_maps, (Maps{{1, 2}, {0, 2}}));
    ASSERT_TRUE(merged->table.has_sort_keys());
    EXPECT_STREQ(merged->table.sort_key(0), "0");
    EXPECT_TRUE(merge_string_tables({&keyed, &keyed}, "en_US", StringOrdering::natural));
    // Equal sort keys of different strings stay two strings, also case-insensitively.
    const std::vector<std::string> same_keys = {"k"};
    const StringTable x = strings_table({"x"}, StringOrdering::case_insensitive, "en_US", &same_keys);
    const StringTable y = strings_table({"y"}, StringOrdering::case_insensitive, "en_US", &same_keys);
    const auto kept = merge_string_tables({&x, &y}, "en_US", StringOrdering::case_insensitive);
    ASSERT_TRUE(kept);
    EXPECT_EQ(strings_of(kept->table), (std::vector<std::string>{"x", "y"}));
}

TEST(StringTableMerge, OwnedPartsGiveAnOwningTable) {
    std::optional<MergedStringTable> merged;
    {
        const StringTable a = strings_table({"m"}), b = strings_table({"n"});
        merged = merge_string_tables({&a, &b}, "en_US", StringOrdering::lexical);
        ASSERT_TRUE(merged);
    }
    EXPECT_EQ(merged->table.raw_table().ownership(), StringOwnership::Owned);
    EXPECT_EQ(strings_of(merged->table), (std::vector<std::string>{"m", "n"})); // the parts are gone

    // Parts that borrow their texts: the merged table borrows them too.
    const StringTable owner = strings_table({"p", "q"});
    const StringTable borrowed = owner.shallow_copy();
    const StringTable keep_alive = strings_table({"a"});
    const StringTable other_borrowed = keep_alive.shallow_copy();
    const auto shared = merge_string_tables({&borrowed, &other_borrowed}, "en_US", StringOrdering::lexical);
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->table.raw_table().ownership(), StringOwnership::Borrowed);
    EXPECT_EQ(strings_of(shared->table), (std::vector<std::string>{"a", "p", "q"}));
}

TEST(StringTableMerge, LargeMergesAreTimed) {
    auto texts = [](std::uint32_t n, const char *prefix) {
        std::vector<std::string> t;
        t.reserve(n);
        char buffer[32];
        for (std::uint32_t i = 0; i < n; ++i) {
            std::snprintf(buffer, sizeof buffer, "%s%07u", prefix, i);
            t.emplace_back(buffer);
        }
        return t;
    };
    // 499,999 merged strings end untimed; 500,000 report the merge.
    for (std::uint32_t n : {499998u, 499999u}) {
        const StringTable a = strings_table(texts(n, "a")), b = strings_table({"b"});
        std::optional<MergedStringTable> merged;
        const std::vector<std::string> names =
            timer_names([&] { merged = merge_string_tables({&a, &b}, "en_US", StringOrdering::case_insensitive); });
        ASSERT_TRUE(merged);
        EXPECT_EQ(merged->table.string_count(), n + 1);
        const auto reported = std::count_if(names.begin(), names.end(), [](const std::string &name) {
            return name.rfind("Merged a string table with ", 0) == 0;
        });
        EXPECT_EQ(reported, n == 499999u ? 1 : 0) << n;
        if (n == 499999u) {
            EXPECT_NE(std::find(names.begin(), names.end(), "Merged a string table with 500,000 strings"), names.end());
        }
        EXPECT_NE(std::find(names.begin(), names.end(), "Constructed the final string table"), names.end());
    }
}

} // namespace
