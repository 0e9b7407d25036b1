#include "common/name.hpp"

#include "common/unicode.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

using namespace Vantrel;

TEST(Name, KeyUpperCasesAsciiLettersOnly) {
    struct Case { const char *text; const char *key; };
    const Case cases[] = {
        {"Region", "REGION"},
        {"region", "REGION"},
        {"a1_b-c z", "A1_B-C Z"},
        {"", ""},
        {"stra\xC3\x9F" "e", "STRA\xC3\x9F" "E"},  // ß keeps its bytes
        {"caf\xC3\xA9", "CAF\xC3\xA9"},            // é is not folded to É
        {"\xC4\xB1x", "\xC4\xB1X"},                // dotless i stays
    };
    for (const Case &c : cases) {
        const Name name(c.text);
        EXPECT_EQ(name.text(), c.text);
        EXPECT_EQ(name.key(), c.key);
        EXPECT_EQ(Name::make_key(c.text), c.key);
        EXPECT_EQ(name.key().size(), name.text().size());
    }
}

TEST(Name, EqualityAndHashFollowTheKey) {
    const Name a("Region"), b("REGION"), c("region"), d("Regions");
    EXPECT_EQ(a, b);
    EXPECT_EQ(b, c);
    EXPECT_NE(a, d);
    EXPECT_EQ(std::hash<Name>()(a), std::hash<Name>()(c));
    EXPECT_EQ(std::hash<Name>()(a), std::hash<std::string>()("REGION"));
    std::unordered_set<Name> set{a, b, c, d};
    EXPECT_EQ(set.size(), 2u);
    // The stored spelling is the first one inserted.
    std::unordered_map<Name, int> map;
    map.emplace(Name("Sort By"), 1);
    map.emplace(Name("sort by"), 2);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.begin()->first.text(), "Sort By");
    // Only ASCII letters fold: é and É make different names.
    EXPECT_NE(Name("caf\xC3\xA9"), Name("CAF\xC3\x89"));
}

TEST(Name, AssignmentKeepsTextAndKeyTogether) {
    Name n("abc");
    n = Name("Xyz");
    EXPECT_EQ(n.key(), "XYZ");
    Name moved(std::move(n));
    EXPECT_EQ(moved.text(), "Xyz");
    EXPECT_EQ(moved.key(), "XYZ");
    Name copy;
    copy = moved;
    EXPECT_EQ(copy, moved);
    EXPECT_EQ(Name().key(), "");
}

TEST(Name, NaturalOrderingComparesDigitRunsAsNumbers) {
    EXPECT_LT(Name("col2"), Name("col10"));
    EXPECT_LT(Name::compare(Name("col2"), Name("COL10")), 0);
    EXPECT_EQ(Name::compare(Name("Col2"), Name("cOL2")), 0);
    const auto lexical = get_collator("", StringOrdering::lexical);
    EXPECT_GT(Name("col2").compare_with_collator(Name("col10"), lexical), 0);
    std::set<Name> names{Name("file10"), Name("File2"), Name("file1"), Name("FILE2")};
    std::vector<std::string> texts;
    for (const Name &n : names) texts.push_back(n.text());
    EXPECT_THAT(texts, ::testing::ElementsAre("file1", "File2", "file10"));
}

TEST(Name, KeysThatCollateEqualStillGetAFixedByteOrder) {
    // Precomposed É and E with a combining acute are canonically equivalent: ICU collates them
    // equal, the bytes decide (0xC3 > 0x45).
    const Name precomposed("\xC3\x89t\xC3\xA9"), decomposed("E\xCC\x81t\xC3\xA9");
    const auto collator = get_collator("", StringOrdering::natural);
    UErrorCode err = U_ZERO_ERROR;
    ASSERT_EQ(collator->compareUTF8(precomposed.key(), decomposed.key(), err), UCOL_EQUAL);
    EXPECT_EQ(Name::compare(precomposed, decomposed), 1);
    EXPECT_EQ(Name::compare(decomposed, precomposed), -1);
    EXPECT_NE(precomposed, decomposed);
    std::map<Name, int> map{{precomposed, 1}, {decomposed, 2}};
    EXPECT_EQ(map.size(), 2u);
}

TEST(Name, QuotedDoesNotEscape) {
    EXPECT_EQ(quoted(Name("Region")), "\"Region\"");
    EXPECT_EQ(quoted(Name("say \"hi\"")), "\"say \"hi\"\"");
    EXPECT_EQ(quoted(Name("")), "\"\"");
}
