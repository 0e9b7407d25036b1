// The margin of inline text: results and refusals as a table.
#include "reader/inline_text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace Vantrel;
using namespace Vantrel::Reader;

struct MarginCase {
    std::string text;
    std::optional<std::string> result;
    std::string error;
};

TEST(InlineTextMargin, Table) {
    const std::vector<MarginCase> cases = {
        {"", "", ""},
        {"\n", "", ""},
        {"\n  a\n  b", "a\nb", ""},
        {"\n  a\n  b\n", "a\nb\n", ""},
        {"\n  a\n   b\n", "a\n b\n", ""},
        {"\n  a\n ", "a\n", ""},
        {"\n  a\n  ", "a\n", ""},
        {"abc\n   def\n   ghi", "abc\ndef\nghi", ""},
        {"abc\n\nx", "abc\n\nx", ""},
        {"a\r\n  b\r", "a\r\nb\r", ""},
        {"\n  a\n\n  b", std::nullopt, "Insufficient margin at line 2 of inline text input."},
        {"\n  a\n x", std::nullopt, "Stray character 'x' in margin at line 2 of inline text input."},
        {"\n  a\n\tx", std::nullopt, "Stray character in margin at line 2 of inline text input."},
        {"\n  a\n  b\n \xC3\xA9", std::nullopt, "Stray character in margin at line 3 of inline text input."},
        {"abc\n  d\n e", std::nullopt, "Stray character 'e' in margin at line 3 of inline text input."},
        {" abc", std::nullopt, "Inline text input cannot begin with a space."},
        {" ", std::nullopt, "Inline text input cannot begin with a space."},
    };
    const Origin origin("script.dfg", 12, 5);
    for (const auto &c : cases) {
        if (c.result) {
            EXPECT_EQ(remove_inline_text_margin(c.text, origin), *c.result) << c.text;
            continue;
        }
        try {
            remove_inline_text_margin(c.text, origin);
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const VantrelError &e) {
            EXPECT_EQ(e.what(), c.error);
            EXPECT_EQ(e.origin(), origin) << "the error stands at the inline text, not at the failing line";
        }
    }
}

} // namespace
