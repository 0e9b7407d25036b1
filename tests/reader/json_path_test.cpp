#include "reader/json_path.hpp"

#include "common/vantrel_error.hpp"

#include <gtest/gtest.h>

using namespace Vantrel;
using namespace Vantrel::Reader;
using Components = std::vector<std::string>;

namespace {

std::string parse_error(const std::string &text) {
    try {
        json_path_parse(text);
    } catch (const InternalError &e) {
        return std::string("internal: ") + e.what();
    } catch (const VantrelError &e) {
        EXPECT_TRUE(e.origin().is_generated());
        return e.what();
    }
    return "<no error>";
}

std::string unparse_error(const Components &components) {
    try {
        json_path_unparse(components);
    } catch (const InternalError &e) {
        return std::string("internal: ") + e.what();
    } catch (const VantrelError &e) {
        return e.what();
    }
    return "<no error>";
}

} // namespace

TEST(JsonPath, ParsesTheTableOfPaths) {
    struct Case {
        std::string text;
        Components components;
    };
    const std::vector<Case> cases = {
        {"", {""}},
        {"''", {""}},
        {"\"\"", {""}},
        {"a.b.c", {"a", "b", "c"}},
        {"0.x", {"0", "x"}},
        {"'a.b'.c", {"a.b", "c"}},
        {"'it\\'s'", {"it's"}},
        {"'*'", {"\\*"}},
        {"\"*\"", {"\\*"}},
        {"'\\\\*'", {"\\*"}},
        {"a.*.b", {"a", "*", "b"}},
        {"*", {"*"}},
        {"café.x", {"café", "x"}},
        {"_9.Ab_c", {"_9", "Ab_c"}},
        {"\"it's\".'say \"hi\"'", {"it's", "say \"hi\""}},
        {"'a\\\\b'", {"a\\b"}},
        {std::string("a.b\0.c", 6), {"a", "b"}},
    };
    for (const auto &c : cases) EXPECT_EQ(json_path_parse(c.text), c.components) << c.text;
    EXPECT_EQ(JSON_ESCAPED_STAR, "\\*");
}

TEST(JsonPath, RefusesMalformedPathsWithExactMessages) {
    const std::string p = "Invalid JSON path: ";
    struct Case {
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"*.*", p + "Each path can only have one '*' character"},
        {"a.*.b.*", p + "Each path can only have one '*' character"},
        {"a.*b", p + "unexpected character '*' - it can only be used individually"},
        {"a*", p + "unexpected character '*' in identifier."},
        {"a b", p + "unexpected space in identifier."},
        {" a", p + "unexpected space - expected identifier or quoted string"},
        {"$a", p + "unexpected character '$' - expected identifier or quoted string"},
        {"-", p + "unexpected character '-' - expected identifier or quoted string"},
        {"a..b", p + "unexpected character '.' - expected identifier or quoted string"},
        {"a.", p + "unexpected end of path - expected identifier or quoted string"},
        {"'a'.", p + "unexpected end of path - expected identifier or quoted string"},
        {"'abc", p + "unterminated string"},
        {"'abc\\", p + "unterminated string"},
        {"'a\\nb'", p + "unexpected character 'n' after backslash - expected backslash or '"},
        {"\"a\\'b\"", p + "unexpected character ''' after backslash - expected backslash or \""},
        {"'a'b", p + "unexpected character 'b' after quoted string - expected '.' or end of path"},
        {"'a' ", p + "unexpected space after quoted string - expected '.' or end of path"},
        {"'a'\t", p + "unexpected special character after quoted string - expected '.' or end of path"},
        {"a\tb", p + "unexpected special character () in identifier."},
        {"'a\\\xc3\xa9'", p + "unexpected special character (\xc3\xa9: LATIN SMALL LETTER E WITH ACUTE) after backslash - expected backslash or '"},
        {"ab\xe9", "UTF-8 ERROR"},
        {"\xe9", "UTF-8 ERROR"},
        {"a\xc0\x80", "UTF-8 ERROR"},         // overlong
        {"a\xed\xa0\x80", "UTF-8 ERROR"},     // surrogate
        {"a\xf4\x90\x80\x80", "UTF-8 ERROR"}, // above U+10FFFF
    };
    for (const auto &c : cases) EXPECT_EQ(parse_error(c.text), c.message) << c.text;
}

TEST(JsonPath, PrintsComponents) {
    struct Case {
        Components components;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{"a", "b"}, "a.b"},
        {{"a b"}, "'a b'"},
        {{"it's"}, "'it\\'s'"},
        {{"a\\b"}, "'a\\\\b'"},
        {{""}, "''"},
        {{"é"}, "é"},
        {{"*"}, "*"},
        {{"\\*"}, "'\\\\*'"},
        {{"a*b"}, "a*b"},
        {{"0", "x"}, "0.x"},
        {{"a.b", "c"}, "'a.b'.c"},
        {{"del\x7f"}, "'del\x7f'"},
        {{"Größe"}, "Größe"},
    };
    for (const auto &c : cases) EXPECT_EQ(json_path_unparse(c.components), c.text);
    EXPECT_EQ(unparse_error({"é1"}), "special character found in JSON key");
    EXPECT_EQ(unparse_error({"a\tb"}), "special character found in JSON key");
    EXPECT_EQ(unparse_error({std::string("a\0b", 3)}), "special character found in JSON key");
    EXPECT_EQ(unparse_error({"Größe (cm)"}), "special character found in JSON key");
    EXPECT_EQ(unparse_error({}), "internal: [internal error] empty json path components");
}

TEST(JsonPath, PrintedPathsParseBack) {
    const std::vector<Components> paths = {
        {"a", "b"}, {"a b", "it's"}, {""}, {"\\*"}, {"*", "x"}, {"0", "1"}, {"é", "ü_"}, {"x.y", "'", "\\"}};
    for (const auto &path : paths) EXPECT_EQ(json_path_parse(json_path_unparse(path)), path);
}

TEST(JsonPath, DisplayNeverFails) {
    EXPECT_EQ(json_path_display({"a", "b"}), "a.b");
    EXPECT_EQ(json_path_display({"Größe (cm)"}), "'Größe (cm)'");
    EXPECT_EQ(json_path_display({"a\tb'"}), "'a\\x09b\\''");
    EXPECT_EQ(json_path_display({}), "");
}
