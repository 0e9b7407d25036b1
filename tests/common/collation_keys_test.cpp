#include "common/collation_keys.hpp"

#include "common/parallelism.hpp"
#include "common/timer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

using namespace Vantrel;

namespace {

// Owns the key blocks of a result.
struct Keys {
    CollationKeys keys;
    explicit Keys(CollationKeys k) : keys(std::move(k)) {}
    ~Keys() {
        for (void *block : keys.buffers) std::free(block);
    }
    std::string key(std::uint32_t i) const {
        const auto *k = keys.keys.at(i);
        return k ? std::string(reinterpret_cast<const char *>(k)) : std::string();
    }
};

Env quiet_env() { return Env(Logger(Logger::Sink{})); }

Keys keys_of(const std::vector<std::string> &texts, const Env &env, StringOrdering ordering = StringOrdering::natural,
             const std::vector<const char *> *prefixes = nullptr,
             const boost::dynamic_bitset<std::uint64_t> *selection = nullptr, const std::string &locale = "en_US") {
    CollationPrefixFunction prefix;
    if (prefixes) prefix = [prefixes](std::uint32_t i) { return (*prefixes)[i]; };
    return Keys(make_coll_keys(
        static_cast<std::uint32_t>(texts.size()), locale, [&](std::uint32_t i) { return texts[i].c_str(); }, prefix,
        selection, ordering, env));
}

int sign(int v) { return (v > 0) - (v < 0); }

class CoreCount {
public:
    explicit CoreCount(std::optional<std::uint32_t> cores) { detail::override_core_count(cores); }
    ~CoreCount() { detail::clear_core_count_override(); }
};

} // namespace

TEST(CollationKeys, NoStringsGiveTwoEmptyVectors) {
    Env env = quiet_env();
    Keys keys = keys_of({}, env);
    EXPECT_TRUE(keys.keys.buffers.empty());
    EXPECT_TRUE(keys.keys.keys.empty());
}

TEST(CollationKeys, ByteOrderOfKeysIsTheCollatorsOrder) {
    const std::vector<std::string> texts = {
        "col10", "col2", "Col2", "apple", "\xC3\x84pfel", "zebra", "\"quoted\"", "'apostrophe", "\xE2\x80\x9Cq",
        "", "a", "A", "b\xC3\xA9", "be", "\xF0\x9F\x98\x80", "\xFF\xFE bad", "1", "01", "10",
    };
    Env env = quiet_env();
    for (StringOrdering ordering : {StringOrdering::natural, StringOrdering::lexical}) {
        Keys keys = keys_of(texts, env, ordering);
        ASSERT_EQ(keys.keys.keys.size(), texts.size());
        UCollatorPtr collator = get_ucollator("en_US", ordering);
        for (std::size_t i = 0; i < texts.size(); ++i)
            for (std::size_t j = 0; j < texts.size(); ++j) {
                UErrorCode status = U_ZERO_ERROR;
                const int expected = ucol_strcollUTF8(collator.get(), texts[i].c_str(), -1, texts[j].c_str(), -1, &status);
                EXPECT_EQ(sign(std::strcmp(keys.key(i).c_str(), keys.key(j).c_str())), expected)
                    << texts[i] << " vs " << texts[j];
            }
    }
}

TEST(CollationKeys, EmptyTextGetsAKeyThatSortsFirst) {
    Env env = quiet_env();
    Keys keys = keys_of({"b", "", "a"}, env);
    ASSERT_NE(keys.keys.keys[1], nullptr);
    EXPECT_LT(keys.key(1), keys.key(2));
    EXPECT_LT(keys.key(2), keys.key(0));
}

TEST(CollationKeys, MalformedUtf8KeysAsTheReplacementCharacter) {
    Env env = quiet_env();
    Keys keys = keys_of({"x\xFFy", "x\xEF\xBF\xBDy"}, env);
    EXPECT_EQ(keys.key(0), keys.key(1));
}

TEST(CollationKeys, SelectionLeavesOtherKeysNull) {
    Env env = quiet_env();
    const std::vector<std::string> texts = {"d", "c", "b", "a"};
    boost::dynamic_bitset<std::uint64_t> selection(4);
    selection.set(1);
    selection.set(3);
    Keys keys = keys_of(texts, env, StringOrdering::natural, nullptr, &selection);
    EXPECT_EQ(keys.keys.keys[0], nullptr);
    EXPECT_NE(keys.keys.keys[1], nullptr);
    EXPECT_EQ(keys.keys.keys[2], nullptr);
    EXPECT_LT(keys.key(3), keys.key(1));
}

TEST(CollationKeys, PrefixSortsFirst) {
    Env env = quiet_env();
    const std::vector<std::string> texts = {"aaa", "zzz", "mmm", "zzz", "aaa"};
    const std::vector<const char *> prefixes = {"b", "a", nullptr, "b", "a"};
    Keys keys = keys_of(texts, env, StringOrdering::natural, &prefixes);
    // Every "a"-prefixed string sorts before every "b"-prefixed one, whatever the texts.
    for (std::uint32_t a : {1u, 4u})
        for (std::uint32_t b : {0u, 3u}) EXPECT_LT(keys.key(a), keys.key(b)) << a << " " << b;
    // The key of a prefixed string is the key of "prefix<TAB>text".
    Keys plain = keys_of({"b\taaa"}, env);
    EXPECT_EQ(keys.key(0), plain.key(0));
    // No prefix: the text alone.
    Keys bare = keys_of({"mmm"}, env);
    EXPECT_EQ(keys.key(2), bare.key(0));
}

TEST(CollationKeys, LongStringsGrowTheBlock) {
    Env env = quiet_env();
    std::vector<std::string> texts;
    for (int i = 0; i < 50; ++i) texts.push_back(std::string(static_cast<std::size_t>(i * 97 % 2000), 'a' + i % 26));
    Keys keys = keys_of(texts, env);
    UCollatorPtr collator = get_ucollator("en_US", StringOrdering::natural);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::u16string wide(texts[i].begin(), texts[i].end());
        std::vector<std::uint8_t> expected(ucol_getSortKey(collator.get(), reinterpret_cast<const UChar *>(wide.data()),
                                                           static_cast<std::int32_t>(wide.size()), nullptr, 0));
        ucol_getSortKey(collator.get(), reinterpret_cast<const UChar *>(wide.data()), static_cast<std::int32_t>(wide.size()),
                        expected.data(), static_cast<std::int32_t>(expected.size()));
        EXPECT_EQ(keys.key(static_cast<std::uint32_t>(i)), std::string(reinterpret_cast<const char *>(expected.data())));
    }
}

TEST(CollationKeys, ParallelKeysEqualSerialKeys) {
    CoreCount cores(16);
    std::mt19937 random(7);
    const char *pieces[] = {"north", "S\xC3\xBC" "d", "col", "\xC3\x89t\xC3\xA9", "x", "Zone", "10", "2", " ", "-"};
    std::vector<std::string> texts(1'200'000);
    for (auto &t : texts)
        for (int k = 0, n = 1 + random() % 3; k < n; ++k) t += pieces[random() % 10];
    std::vector<const char *> prefixes(texts.size());
    for (std::size_t i = 0; i < prefixes.size(); ++i) prefixes[i] = i % 3 == 0 ? nullptr : (i % 3 == 1 ? "p1" : "p0");
    boost::dynamic_bitset<std::uint64_t> selection(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) selection[i] = i % 7 != 0;

    Env parallel = quiet_env();
    Env serial = quiet_env();
    serial.max_threads = 1;
    Keys a = keys_of(texts, parallel, StringOrdering::natural, &prefixes, &selection);
    Keys b = keys_of(texts, serial, StringOrdering::natural, &prefixes, &selection);
    EXPECT_EQ(a.keys.buffers.size(), 16u);
    EXPECT_EQ(std::count(a.keys.buffers.begin(), a.keys.buffers.end(), nullptr), 0);
    EXPECT_EQ(b.keys.buffers.size(), 1u);
    for (std::uint32_t i = 0; i < texts.size(); ++i) {
        if (i % 7 == 0) {
            ASSERT_EQ(a.keys.keys[i], nullptr);
            ASSERT_EQ(b.keys.keys[i], nullptr);
        } else {
            ASSERT_NE(a.keys.keys[i], nullptr);
            ASSERT_EQ(std::strcmp(reinterpret_cast<const char *>(a.keys.keys[i]),
                                  reinterpret_cast<const char *>(b.keys.keys[i])),
                      0)
                << i;
        }
    }
}

TEST(CollationKeys, IsTimedInTheCallersTree) {
    std::thread([] {
        Env env = quiet_env();
        TimerGuard request;
        Keys keys = keys_of({"a", "b"}, env);
        auto container = capture_timer_context().container;
        ASSERT_EQ(container->size(), 2u);
        EXPECT_EQ(container->info(1).name, "Make collation keys");
        EXPECT_EQ(container->info(1).parent, request.id());
    }).join();
}

TEST(CollationKeys, ManyTextsGetIcusKeysWhetherAsciiOrNot) {
    // Enough texts for the per-character table of plain-ASCII texts; every key must still be the
    // one ICU writes for the text (with its prefix), ASCII or not.
    std::mt19937 random(23);
    const char *pieces[] = {"Customer ", "S\xC3\xBC" "d", "007", "12345678901234567890", "x", "Zone", "-", "'", "\"",
                            "\xE2\x80\x9C", "a\tb", "CH", "\xC3\x89tang", "10", " ", "", "\x01", "aa", "~"};
    std::vector<std::string> texts(60000);
    for (auto &t : texts)
        for (int k = 0, n = random() % 5; k < n; ++k) t += pieces[random() % std::size(pieces)];
    std::vector<const char *> prefixes(texts.size());
    for (std::size_t i = 0; i < prefixes.size(); ++i)
        prefixes[i] = i % 4 == 0 ? "p\xC3\xA9" : i % 4 == 1 ? "p1" : nullptr;
    boost::dynamic_bitset<std::uint64_t> selection(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) selection[i] = i % 5 != 0;
    Env env = quiet_env();
    for (const char *locale : {"de_DE", "cs_CZ", "da_DK", "ja_JP", "th_TH"}) {
        for (StringOrdering ordering : {StringOrdering::natural, StringOrdering::lexical}) {
            SCOPED_TRACE(locale);
            Keys keys = keys_of(texts, env, ordering, &prefixes, &selection, locale);
            UCollatorPtr collator = get_ucollator(locale, ordering);
            for (std::uint32_t i = 0; i < texts.size(); ++i) {
                if (!selection[i]) {
                    ASSERT_EQ(keys.keys.keys[i], nullptr);
                    continue;
                }
                const std::u16string wide =
                    utf8_to_utf16((prefixes[i] ? std::string(prefixes[i]) + "\t" : std::string()) + texts[i]);
                const auto *units = reinterpret_cast<const UChar *>(wide.data());
                const auto length = static_cast<std::int32_t>(wide.size());
                std::string expected(static_cast<std::size_t>(ucol_getSortKey(collator.get(), units, length, nullptr, 0)), '\0');
                ucol_getSortKey(collator.get(), units, length, reinterpret_cast<std::uint8_t *>(expected.data()),
                                static_cast<std::int32_t>(expected.size()));
                expected.pop_back(); // the NUL
                ASSERT_EQ(keys.key(i), expected) << i << ": " << texts[i];
            }
        }
    }
}
