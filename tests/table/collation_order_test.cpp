#include "table/collation_order.hpp"

#include "common/unicode.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::Table;

namespace {

struct QuietEnv : Env {
    explicit QuietEnv(std::optional<std::uint64_t> threads = std::nullopt) : Env(Logger(Logger::Sink{})) {
        max_threads = threads;
    }
};

// The order the plain way: ICU's key of each text, a stable sort on the keys' bytes, then the tie
// texts' bytes (equal keys and tie texts keep their positions).
std::vector<std::uint32_t> oracle_order(const std::vector<std::string> &texts, const std::vector<std::string> &ties,
                                        const char *locale, StringOrdering ordering) {
    UCollatorPtr collator = get_ucollator(locale, ordering);
    std::vector<std::string> keys(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::u16string wide = utf8_to_utf16(texts[i]);
        const auto *units = reinterpret_cast<const UChar *>(wide.data());
        const auto length = static_cast<std::int32_t>(wide.size());
        keys[i].assign(static_cast<std::size_t>(ucol_getSortKey(collator.get(), units, length, nullptr, 0)), '\0');
        ucol_getSortKey(collator.get(), units, length, reinterpret_cast<std::uint8_t *>(keys[i].data()),
                        static_cast<std::int32_t>(keys[i].size()));
    }
    std::vector<std::uint32_t> order(texts.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int by_key = std::strcmp(keys[a].c_str(), keys[b].c_str());
        if (by_key != 0) return by_key < 0;
        return std::strcmp(ties[a].c_str(), ties[b].c_str()) < 0;
    });
    return order;
}

std::vector<const char *> pointers(const std::vector<std::string> &texts) {
    std::vector<const char *> result;
    for (const std::string &t : texts) result.push_back(t.c_str());
    return result;
}

// Texts whose keys share long prefixes (so the sort goes several words deep), keys equal for
// different texts ("7" and "007" under numeric ordering, case variants under none), repeated
// texts, empty texts and non-ASCII texts.
std::vector<std::string> random_texts(std::size_t n, std::uint32_t seed) {
    std::mt19937 random(seed);
    const char *regions[] = {"Nord", "S\xC3\xBC" "d", "Ost", "West", "\xC3\x89tang", "", "nord"};
    const char *heads[] = {"Customer ", "Customer  ", "customer ", "Cust", "", "C\xC3\xBCstomer ", "\"Customer\" "};
    std::vector<std::string> texts(n);
    for (std::string &t : texts) {
        switch (random() % 4) {
        case 0: t = std::string(heads[random() % 7]) + std::to_string(random() % 5000) + " " + regions[random() % 7]; break;
        case 1: t = std::string(heads[random() % 7]) + std::string(random() % 3, '0') + std::to_string(random() % 300); break;
        case 2: t = std::string(random() % 40, 'a' + random() % 3); break;
        default:
            t.assign(random() % 30, ' ');
            for (char &c : t) c = "aAbB0123-_ .'\"xyz"[random() % 17];
        }
    }
    return texts;
}

} // namespace

TEST(CollationOrder, OrdersAsAStableSortOnIcuKeysThenTieTexts) {
    struct Case {
        std::size_t n;
        const char *locale;
        StringOrdering ordering;
        std::optional<std::uint64_t> threads;
    };
    const Case cases[] = {
        {0, "en_US", StringOrdering::natural, std::nullopt},      {1, "en_US", StringOrdering::natural, std::nullopt},
        {20, "de_DE", StringOrdering::natural, std::nullopt},     {700, "de_DE", StringOrdering::lexical, std::nullopt},
        {5000, "sv_SE", StringOrdering::natural, 1},              {120000, "de_DE", StringOrdering::natural, std::nullopt},
        {120000, "de_DE", StringOrdering::natural, 1},            {60000, "cs_CZ", StringOrdering::lexical, std::nullopt},
        {60000, "ja_JP", StringOrdering::natural, std::nullopt},
    };
    std::uint32_t seed = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + " " + c.locale);
        const std::vector<std::string> texts = random_texts(c.n, seed++);
        const std::vector<const char *> text_pointers = pointers(texts);
        const QuietEnv env(c.threads);
        EXPECT_EQ(collation_order(text_pointers, c.locale, c.ordering, env),
                  oracle_order(texts, texts, c.locale, c.ordering));
        // Separate tie texts decide between equal keys only.
        std::vector<std::string> ties = random_texts(c.n, seed++);
        const std::vector<const char *> tie_pointers = pointers(ties);
        EXPECT_EQ(collation_order(text_pointers, c.locale, c.ordering, env, &tie_pointers),
                  oracle_order(texts, ties, c.locale, c.ordering));
    }
}

TEST(CollationOrder, KeysSharingALongPrefixOrderAsIcuKeys) {
    // Every key starts with the same many words (the sort goes past them without sorting), then
    // tails that differ, are equal in key ("7", "07") or are repeated; one and all threads.
    std::mt19937 random(77);
    const char *tails[] = {"7", "07", "007", "a", "A", "\xC3\xA4", "", " x", "10", "9"};
    for (const char *prefix : {"https://example.org/customers/region/north/", "Customer ", "\xC3\x89tang "}) {
        std::vector<std::string> texts(70000);
        for (std::string &t : texts)
            t = std::string(prefix) + std::to_string(random() % 3000) + tails[random() % 10] + tails[random() % 10];
        for (std::optional<std::uint64_t> threads : {std::optional<std::uint64_t>(1), std::optional<std::uint64_t>()}) {
            SCOPED_TRACE(prefix);
            EXPECT_EQ(collation_order(pointers(texts), "de_DE", StringOrdering::natural, QuietEnv(threads)),
                      oracle_order(texts, texts, "de_DE", StringOrdering::natural));
        }
    }
}

TEST(CollationOrder, EqualKeysFallBackToTheTieTextsBytes) {
    // "7", "07" and "007" have one key under numeric ordering: their bytes decide.
    const std::vector<std::string> texts = {"007", "b", "7", "07", "a", "7"};
    const QuietEnv env;
    EXPECT_EQ(collation_order(pointers(texts), "en_US", StringOrdering::natural, env),
              (std::vector<std::uint32_t>{0, 3, 2, 5, 4, 1}));
    EXPECT_EQ(collation_order(pointers(texts), "en_US", StringOrdering::lexical, env),
              (std::vector<std::uint32_t>{0, 3, 2, 5, 4, 1}));
}

TEST(DistinctTexts, ParallelGroupingGivesTheOneThreadResult) {
    // Many rows, few and many distinct texts, missing texts: the list and the ids are those of
    // the one-thread pass, and every id names its row's text.
    std::mt19937 random(41);
    for (std::uint32_t distinct : {3u, 5000u, 400000u}) {
        std::vector<std::string> texts(distinct);
        for (std::uint32_t k = 0; k < distinct; ++k) texts[k] = "t" + std::to_string(k * 7919u % 1000003u);
        std::vector<const char *> rows(1'300'000);
        for (const char *&row : rows) row = random() % 9 == 0 ? nullptr : texts[random() % distinct].c_str();
        auto text = [&](std::uint32_t i) { return rows[i]; };
        const auto n = static_cast<std::uint32_t>(rows.size());
        const QuietEnv parallel;
        const QuietEnv serial(1);
        const DistinctTexts many = distinct_texts(n, text, parallel);
        const DistinctTexts one = distinct_texts(n, text, serial);
        ASSERT_EQ(many.ids.size(), n);
        std::set<std::string> seen;
        for (const char *t : many.texts) EXPECT_TRUE(seen.insert(t).second) << "listed twice: " << t;
        for (std::uint32_t i = 0; i < n; ++i) {
            if (!rows[i]) {
                ASSERT_EQ(many.ids[i], NULL_STRING_INDEX);
                continue;
            }
            ASSERT_LT(many.ids[i], many.texts.size());
            ASSERT_STREQ(many.texts[many.ids[i]], rows[i]);
        }
        // Grouped on one thread too: the same list in the same order, the same ids.
        EXPECT_EQ(one.texts, many.texts);
        EXPECT_EQ(one.ids, many.ids);
        // The same list in the same order on another run with all threads.
        const DistinctTexts again = distinct_texts(n, text, parallel);
        EXPECT_EQ(again.texts, many.texts);
        EXPECT_EQ(again.ids, many.ids);
    }
}
