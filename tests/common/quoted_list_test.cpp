#include "common/quoted_list.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Vantrel;

namespace {

std::string message_of(const std::function<void()> &f) {
    try {
        f();
    } catch (const std::runtime_error &e) {
        return e.what();
    }
    return "";
}

std::vector<std::string> parse_list(const std::string &text, std::size_t start = 0, std::size_t *end = nullptr) {
    std::vector<std::string> items;
    std::size_t after = parse_string_list(text, [&](std::string item) { items.push_back(std::move(item)); }, start);
    if (end) *end = after;
    return items;
}

} // namespace

TEST(QuotedList, WritesTheExactShapes) {
    EXPECT_EQ(format_string_list(std::set<std::string>{"b", "a"}), R"(["a", "b"])");
    EXPECT_EQ(format_string_list(std::vector<std::string>{"b", "a"}), R"(["b", "a"])");
    EXPECT_EQ(format_string_list(std::vector<std::string>{}), "[]");
    EXPECT_EQ(format_string_list(std::vector<std::string>{""}), R"([""])");
    EXPECT_EQ(format_string_map({{"k", "v"}, {"a", "1"}}), R"(["a": "1", "k": "v"])");
    EXPECT_EQ(format_string_map({}), "[]");
    EXPECT_EQ(quote_list_item(R"(say "hi" \o/)"), R"("say \"hi\" \\o/")");
}

TEST(QuotedList, EscapedCharactersRoundTrip) {
    const std::set<std::string> items = {"a", "b\"c", "d\\e"};
    const std::string text = format_string_list(items);
    EXPECT_EQ(text, R"(["a", "b\"c", "d\\e"])");
    std::vector<std::string> back = parse_list(text);
    EXPECT_EQ(std::set<std::string>(back.begin(), back.end()), items);

    const std::map<std::string, std::string> pairs = {{"", "empty key"}, {"q\"", "b\\"}, {"k", ""}, {"[x]", "a, b: c"}};
    EXPECT_EQ(parse_string_map(format_string_map(pairs)), pairs);
}

TEST(QuotedList, ReaderAcceptsLooseSeparators) {
    struct Case {
        const char *text;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {"[]", {}},
        {"[ ]", {}},
        {R"(["x""y"])", {"x", "y"}},
        {R"(["x",,,"y"])", {"x", "y"}},
        {R"(["x", "y",])", {"x", "y"}},
        {R"([  "x" ,  "y"  ])", {"x", "y"}},
        {R"(["", ""])", {"", ""}},
        // A backslash keeps whatever follows it: no named escapes.
        {R"(["\n\t"])", {"nt"}},
    };
    for (const auto &c : cases) EXPECT_EQ(parse_list(c.text), c.items) << c.text;
}

TEST(QuotedList, ReadsFromAnOffsetAndReportsWhereTheListEnds) {
    std::size_t end = 0;
    const std::string text = R"(/:["x", "y"])";
    EXPECT_EQ(parse_list(text, 2, &end), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(end, text.size());
    const std::string more = R"(["a"] rest)";
    EXPECT_EQ(parse_list(more, 0, &end), std::vector<std::string>{"a"});
    EXPECT_EQ(more.substr(end), " rest");
}

TEST(QuotedList, ListErrors) {
    struct Case {
        const char *text;
        const char *message;
    };
    const Case cases[] = {
        {"", "missing '['"},
        {"x[]", "missing '['"},
        {"[", "missing ']'"},
        {"[ ", "missing ']'"},
        {R"(["a")", "missing ']'"},
        {R"(["a", )", "missing ']'"},
        {"[a]", "missing '\"'"},
        {R"(["a" b])", "missing '\"'"},
        {R"(["a)", "unterminated string"},
        {R"(["a\"])", "unterminated string"},
        {R"(["a\)", "unterminated string"},
    };
    for (const auto &c : cases) EXPECT_EQ(message_of([&] { parse_list(c.text); }), c.message) << c.text;
    EXPECT_EQ(message_of([] { parse_list("[]", 5); }), "missing '['");
}

TEST(QuotedList, MapReading) {
    EXPECT_EQ(parse_string_map("[]"), (std::map<std::string, std::string>{}));
    EXPECT_EQ(parse_string_map("[  ]"), (std::map<std::string, std::string>{}));
    // The first occurrence of a key wins.
    EXPECT_EQ(parse_string_map(R"(["a": "1", "a": "2"])"), (std::map<std::string, std::string>{{"a", "1"}}));
    EXPECT_EQ(parse_string_map(R"([ "a" :"1","b"  :  "2" ,])"),
              (std::map<std::string, std::string>{{"a", "1"}, {"b", "2"}}));
}

TEST(QuotedList, MapErrors) {
    struct Case {
        const char *text;
        const char *message;
    };
    const Case cases[] = {
        {"", "missing '['"},
        {R"("a": "1"])", "missing '['"},
        {"[", "missing ']'"},
        {R"(["a": "1")", "missing ']'"},
        {R"(["a" "1"])", "missing ':'"},
        {R"(["a"])", "missing ':'"},
        {R"(["a": 1])", "missing '\"'"},
        {R"(["a": "1" x])", "missing '\"'"},
        {R"(["a])", "unterminated string"},
        {R"(["a": "1\])", "unterminated string"},
        {R"(["a": "1])", "unterminated string"},
    };
    for (const auto &c : cases) EXPECT_EQ(message_of([&] { parse_string_map(c.text); }), c.message) << c.text;
}

TEST(QuotedList, Unescape) {
    EXPECT_EQ(unescape_list_item(R"(a\"b\\c\x)"), R"(a"b\cx)");
    EXPECT_EQ(unescape_list_item(""), "");
    EXPECT_EQ(message_of([] { unescape_list_item(R"(ab\)"); }), "incomplete escape sequence");
}
