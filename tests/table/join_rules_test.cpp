// The words that name a join type and a lookup's resolution of several matching rows.
#include "table/join_rules.hpp"

#include "common/vantrel_error.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::Table;

namespace {

std::string error_text(const std::function<void()> &f) {
    try {
        f();
    } catch (const VantrelError &e) {
        return e.full_message();
    }
    return "no error";
}

TEST(JoinRules, JoinTypeWords) {
    struct Word {
        const char *text;
        std::uint32_t number;
    };
    for (const Word &w : std::vector<Word>{{"left outer", 0},
                                           {"left-outer", 0},
                                           {"right outer", 1},
                                           {"right-outer", 1},
                                           {"inner", 2},
                                           {"outer", 3}}) {
        SCOPED_TRACE(w.text);
        EXPECT_EQ(static_cast<std::uint32_t>(parse_join_type(w.text)), w.number);
    }
    // Compared exactly: case, spacing and other spellings are other texts.
    for (const char *text : {"Inner", "left  outer", "left_outer", " inner", "inner ", "full outer", "", "cross"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(error_text([&] { parse_join_type(text); }), std::string("Invalid join type: ") + text);
    }
}

TEST(JoinRules, LookupResolutionWords) {
    EXPECT_EQ(static_cast<std::uint32_t>(parse_lookup_summary("first")), 1u);
    EXPECT_EQ(static_cast<std::uint32_t>(parse_lookup_summary("last")), 2u);
    EXPECT_EQ(static_cast<std::uint32_t>(parse_lookup_summary("any")), 2u);
    EXPECT_EQ(static_cast<std::uint32_t>(parse_lookup_summary("strict")), 3u);
    EXPECT_EQ(static_cast<std::uint32_t>(LookupSummary::default_strict), 5u);
    EXPECT_EQ(static_cast<std::uint32_t>(LookupSummary::default_last), 0u);
    // "cross" names no resolution a lookup can run: refused with the same message as any other
    // word, instead of reaching the lookup as an internal error.
    for (const char *text : {"cross", "First", "LAST", "maybe", "", " last"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(error_text([&] { parse_lookup_summary(text); }),
                  "Lookup resolve-duplicates tag must be 'any', 'first', 'last', or 'strict'");
    }
}

} // namespace
