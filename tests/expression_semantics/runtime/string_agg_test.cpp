// The string_agg accumulator: distinct texts, the 10 MiB limit, merging, collation order.
#include "tests/expression_semantics/runtime/runtime_test_support.hpp"

#include "expression_semantics/runtime/string_agg.hpp"

#include "common/unicode.hpp"

#include <algorithm>
#include <random>

using namespace runtime_test;

namespace {

struct Accumulator {
    StringAggAccumulator *a = string_agg_new();
    ~Accumulator() { string_agg_free(a); }
};

} // namespace

TEST(StringAgg, DistinctSortedAndJoined) {
    TestEnv t;
    StringAllocations r;
    Accumulator acc;
    for (const char *text : {"b", "a", "c", "a"}) EXPECT_EQ(string_agg_add(t.logger(), acc.a, text), 1);
    EXPECT_EQ(acc.a->texts.size(), 3u);
    EXPECT_EQ(acc.a->total_length, 3u);
    EXPECT_EQ(text_of(string_agg_finish(&t.env, acc.a, &r, ", ", " and ", 0)), "a, b and c");
    EXPECT_EQ(text_of(string_agg_finish(&t.env, acc.a, &r, ", ", " and ", 1)), ", a, b and c");
    EXPECT_EQ(text_of(string_agg_finish(&t.env, acc.a, &r, "-", nullptr, 0)), "a-b-c");
    EXPECT_EQ(text_of(string_agg_finish(&t.env, acc.a, &r, nullptr, nullptr, 0)), "a, b, c");
    EXPECT_TRUE(t.errors().empty());
}

TEST(StringAgg, OneTextEmptyTextsAndNone) {
    TestEnv t;
    StringAllocations r;
    Accumulator none;
    EXPECT_EQ(text_of(string_agg_finish(&t.env, none.a, &r, nullptr, nullptr, 1)), "<NULL>");
    Accumulator one;
    string_agg_add(t.logger(), one.a, "only");
    string_agg_add(t.logger(), one.a, "only");
    // One distinct text comes alone, also when nulls are to be shown.
    EXPECT_EQ(text_of(string_agg_finish(&t.env, one.a, &r, nullptr, nullptr, 1)), "only");
    Accumulator empty;
    string_agg_add(t.logger(), empty.a, "");
    EXPECT_EQ(text_of(string_agg_finish(&t.env, empty.a, &r, nullptr, nullptr, 0)), "<NULL>");
    string_agg_add(t.logger(), empty.a, "a");
    EXPECT_EQ(text_of(string_agg_finish(&t.env, empty.a, &r, nullptr, nullptr, 0)), ", a");
}

TEST(StringAgg, TheLimitIsTenMegabytesOfDistinctText) {
    TestEnv t;
    StringAllocations r;
    Accumulator acc;
    const std::string half(STRING_AGG_LIMIT / 2, 'x');
    const std::string other_half(STRING_AGG_LIMIT / 2, 'y');
    EXPECT_EQ(string_agg_add(t.logger(), acc.a, half.c_str()), 1);
    EXPECT_EQ(string_agg_add(t.logger(), acc.a, half.c_str()), 1); // counted once
    EXPECT_EQ(string_agg_add(t.logger(), acc.a, other_half.c_str()), 1);
    EXPECT_EQ(acc.a->total_length, 10485760u);
    EXPECT_TRUE(t.errors().empty());
    const char *joined = string_agg_finish(&t.env, acc.a, &r, "", nullptr, 0);
    EXPECT_EQ(std::string(joined).size(), 10485760u);
    EXPECT_EQ(string_agg_add(t.logger(), acc.a, "z"), 0);
    EXPECT_EQ(t.errors(), std::vector<std::string>{"string_agg() would produce a string longer than 10 megabytes"});
    EXPECT_EQ(acc.a->texts.size(), 3u); // the text stays
    EXPECT_EQ(text_of(string_agg_finish(&t.env, acc.a, &r, "", nullptr, 0)), "<UNKNOWN>");
    EXPECT_EQ(t.errors().size(), 2u);
}

TEST(StringAgg, MergedAccumulatorsAreCheckedAtTheFinish) {
    TestEnv t;
    StringAllocations r;
    Accumulator target;
    StringAggAccumulator *source = string_agg_new();
    const std::string big(STRING_AGG_LIMIT - 3, 'x');
    string_agg_add(t.logger(), target.a, big.c_str());
    string_agg_add(t.logger(), target.a, "ab");
    string_agg_add(t.logger(), source, "ab");
    string_agg_add(t.logger(), source, "cd");
    string_agg_merge(target.a, source); // frees the source
    EXPECT_EQ(target.a->texts.size(), 3u);
    EXPECT_EQ(target.a->total_length, STRING_AGG_LIMIT + 1);
    EXPECT_TRUE(t.errors().empty());
    EXPECT_EQ(text_of(string_agg_finish(&t.env, target.a, &r, nullptr, nullptr, 0)), "<UNKNOWN>");
    EXPECT_EQ(t.errors().size(), 1u);
}

TEST(StringAgg, CollationOrderThenBytes) {
    TestEnv t;
    StringAllocations r;
    Accumulator acc;
    // Precomposed and decomposed é collate equal: byte order decides ("e\xCC\x81" < "\xC3\xA9").
    for (const char *text : {"\xC3\xA9", "B", "e\xCC\x81", "a", "file10", "file2"}) string_agg_add(t.logger(), acc.a, text);
    EXPECT_EQ(text_of(string_agg_finish(&t.env, acc.a, &r, "|", nullptr, 0)),
              "a|B|e\xCC\x81|\xC3\xA9|file2|file10");
}

TEST(StringAgg, SortKeysOrderAsTheCollator) {
    // Many random texts: the order through sort keys equals the order of the collator's
    // comparison with the byte tie-break.
    TestEnv t;
    StringAllocations r;
    Accumulator acc;
    std::mt19937 random(7);
    const char *pieces[] = {"a", "A", "b", "\xC3\xA4", "e\xCC\x81", "\xC3\xA9", "1", "10", "2", " ", "-", "z"};
    std::vector<std::string> texts;
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        for (int k = 0, n = 1 + static_cast<int>(random() % 5); k < n; ++k) text += pieces[random() % std::size(pieces)];
        texts.push_back(text);
        string_agg_add(t.logger(), acc.a, text.c_str());
    }
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    const auto collator = get_collator(t.env.locale(), StringOrdering::natural);
    std::sort(texts.begin(), texts.end(), [&](const std::string &a, const std::string &b) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult c = collator->compareUTF8(a, b, status);
        return c != UCOL_EQUAL ? c == UCOL_LESS : a < b;
    });
    std::string expected;
    for (std::size_t i = 0; i < texts.size(); ++i) expected += (i ? "\x1f" : "") + texts[i];
    EXPECT_EQ(text_of(string_agg_finish(&t.env, acc.a, &r, "\x1f", nullptr, 0)), expected);
}
