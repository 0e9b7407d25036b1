#include "sdl/sdl_lexer.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::SDL;

namespace {

struct Tok {
    SDLTokenType type;
    std::string data;
    std::string origin;
    std::vector<std::int8_t> marks;
    std::uint32_t offset;
    std::uint32_t text_offset() const { return offset; }
};

std::vector<Tok> lex_all(const std::string &text, SDLLexer::Refill refill = nullptr) {
    SDLLexer lexer(text, "t.sdl", std::move(refill));
    std::vector<Tok> out;
    for (;;) {
        const SDLToken *token = lexer.next_token();
        out.push_back({token->type(), token->data(), token->origin().to_string(), token->marks(), token->text_offset()});
        if (token->type() == TOKEN_EOF) break;
    }
    return out;
}

// Types and texts only, as "type:data" items, for compact tables.
std::vector<std::string> brief(const std::string &text) {
    std::vector<std::string> out;
    for (const Tok &t : lex_all(text)) {
        if (t.type == TOKEN_EOF) break;
        out.push_back(std::to_string(int(t.type)) + ":" + t.data);
    }
    return out;
}

// The full message of the error lexing `text` throws, and whether it was an InvalidCharacterError.
struct Failure {
    std::string message;
    bool invalid_character = false;
};

Failure lex_failure(const std::string &text) {
    try {
        lex_all(text);
    } catch (const InvalidCharacterError &e) {
        return {e.full_message(), true};
    } catch (const VantrelError &e) {
        return {e.full_message(), false};
    }
    ADD_FAILURE() << "no error for: " << text;
    return {};
}

std::string T(SDLTokenType type, const std::string &data) { return std::to_string(int(type)) + ":" + data; }

} // namespace

TEST(SDLLexer, TokensOfSimpleLines) {
    std::vector<std::string> expected = {T(TOKEN_ID, "a"), T(TOKEN_EQUALS, "="), T(TOKEN_INTEGER, "1")};
    EXPECT_EQ(brief("a = 1"), expected);
    EXPECT_EQ(brief("a=1"), expected); // an equals sign ends an identifier
    EXPECT_EQ(brief("x.y-z_2 true false null True"),
              (std::vector<std::string>{T(TOKEN_ID, "x.y-z_2"), T(TOKEN_BOOLEAN, "true"),
                                        T(TOKEN_BOOLEAN, "false"), T(TOKEN_NULL, "null"),
                                        T(TOKEN_ID, "True")}));
    EXPECT_EQ(brief("a {\r\n}\n"),
              (std::vector<std::string>{T(TOKEN_ID, "a"), T(TOKEN_LEFT_BRACE, "{"), T(TOKEN_NEWLINE, "\n"),
                                        T(TOKEN_RIGHT_BRACE, "}"), T(TOKEN_NEWLINE, "\n")}));
}

TEST(SDLLexer, Numbers) {
    struct Case {
        const char *text;
        SDLTokenType type;
        const char *data;
    } cases[] = {
        {"12", TOKEN_INTEGER, "12"},
        {"007", TOKEN_INTEGER, "007"},
        {"-3", TOKEN_INTEGER, "-3"},
        {"12.3", TOKEN_FIXED100, "1230"},
        {"1.5", TOKEN_FIXED100, "150"},
        {"2.50", TOKEN_FIXED100, "250"},
        {"-0.05", TOKEN_FIXED100, "-005"},
        {"12.345", TOKEN_DOUBLE, "12.345"},
        {"3.141", TOKEN_DOUBLE, "3.141"},
        {"-0.1234567890", TOKEN_DOUBLE, "-0.1234567890"},
        {"99999999999999999999999", TOKEN_INTEGER, "99999999999999999999999"},
    };
    for (const Case &c : cases) {
        auto tokens = lex_all(std::string(c.text) + " \t\r\n");
        ASSERT_EQ(tokens.size(), 3u) << c.text;
        EXPECT_EQ(tokens[0].type, c.type) << c.text;
        EXPECT_EQ(tokens[0].data, c.data) << c.text;
        EXPECT_EQ(tokens[1].type, TOKEN_NEWLINE) << c.text;
    }
}

TEST(SDLLexer, CommentsInAllFourForms) {
    EXPECT_EQ(brief("# one\n// two\n-- three\n/* four */\n"),
              (std::vector<std::string>{T(TOKEN_COMMENT, "# one\n"), T(TOKEN_COMMENT, "// two\n"),
                                        T(TOKEN_COMMENT, "-- three\n"), T(TOKEN_COMMENT, "/* four */\n")}));
    // A block comment may span lines, close with many stars and be followed by blanks.
    EXPECT_EQ(brief("/* a\n b **/  \t\nx"),
              (std::vector<std::string>{T(TOKEN_COMMENT, "/* a\n b **/\n"), T(TOKEN_ID, "x")}));
    // CR LF becomes LF; a CR before another byte stays with it; a CR at the end ends the comment.
    EXPECT_EQ(brief("# a\r\n"), (std::vector<std::string>{T(TOKEN_COMMENT, "# a\n")}));
    EXPECT_EQ(brief("# a\rb\n"), (std::vector<std::string>{T(TOKEN_COMMENT, "# a\rb\n")}));
    EXPECT_EQ(brief("# a\r"), (std::vector<std::string>{T(TOKEN_COMMENT, "# a\r")}));
    EXPECT_EQ(brief("# a"), (std::vector<std::string>{T(TOKEN_COMMENT, "# a")}));
    EXPECT_EQ(brief("/* x */"), (std::vector<std::string>{T(TOKEN_COMMENT, "/* x */")}));
    // The comment owns its newline: no newline token follows.
    auto tokens = lex_all("# c\nx");
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[1].origin, "t.sdl:2:1");
}

TEST(SDLLexer, Strings) {
    EXPECT_EQ(brief(R"("a\tb\nc\"d\\e")"), (std::vector<std::string>{T(TOKEN_STRING, "a\tb\nc\"d\\e")}));
    EXPECT_EQ(brief("\"a\\\nb\""), (std::vector<std::string>{T(TOKEN_STRING, "a\nb")}));
    EXPECT_EQ(brief("\"a\\\r\nb\""), (std::vector<std::string>{T(TOKEN_STRING, "a\nb")}));
    EXPECT_EQ(brief("\"a\rb\""), (std::vector<std::string>{T(TOKEN_STRING, "a\rb")}));
    EXPECT_EQ(brief("\"\xc3\xa9t\xc3\xa9\""), (std::vector<std::string>{T(TOKEN_STRING, "\xc3\xa9t\xc3\xa9")}));
    EXPECT_EQ(brief("\"\""), (std::vector<std::string>{T(TOKEN_STRING, "")}));
    // Raw multiline text: no escapes, quotes short of three kept, CR LF becomes LF.
    EXPECT_EQ(brief("\"\"\"line \\n one\r\n\"two\" \"\"x\"\"\""),
              (std::vector<std::string>{T(TOKEN_STRING, "line \\n one\n\"two\" \"\"x")}));
    // The quirk: a quote right after a closing quote continues any string as raw text.
    EXPECT_EQ(brief("\"ab\"\"c\nd\"\"\""), (std::vector<std::string>{T(TOKEN_STRING, "abc\nd")}));
    // A CR in raw text keeps the byte after it, even a quote.
    EXPECT_EQ(brief("\"\"\"a\r\"\"\"\""), (std::vector<std::string>{T(TOKEN_STRING, "a\r\"")}));
    // Lines inside a raw string count for later origins.
    auto tokens = lex_all("\"\"\"one\ntwo\"\"\" x");
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].data, "one\ntwo");
    EXPECT_EQ(tokens[1].origin, "t.sdl:2:8");
}

TEST(SDLLexer, ExpressionsWithMarks) {
    auto tokens = lex_all("`a\\`b\\\\c\\nd\\te`");
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].type, TOKEN_EXPRESSION);
    EXPECT_EQ(tokens[0].data, "a`b\\c\nd\te");
    EXPECT_EQ(tokens[0].marks, (std::vector<std::int8_t>{0, 1, 0, 1, 0, 1, 0, 1, 0}));
    EXPECT_EQ(tokens[0].origin, "t.sdl:1:1");

    tokens = lex_all("x `a\\\nb` y");
    EXPECT_EQ(tokens[1].data, "a\nb");
    EXPECT_EQ(tokens[1].marks, (std::vector<std::int8_t>{0, -1, 0}));
    EXPECT_EQ(tokens[2].origin, "t.sdl:2:4");

    tokens = lex_all("`a\\\r\nb`");
    EXPECT_EQ(tokens[0].marks, (std::vector<std::int8_t>{0, -1, 0}));

    // Multiline: raw text, CR kept as a byte, backquotes short of three kept.
    tokens = lex_all("```\r\n  a \\ `b` ``c\rd```");
    EXPECT_EQ(tokens[0].data, "\n  a \\ `b` ``c\rd");
    ASSERT_EQ(tokens[0].marks.size(), tokens[0].data.size());
    EXPECT_EQ(tokens[0].marks[0], -1);
    EXPECT_EQ(tokens[0].marks[1], 0);
    EXPECT_EQ(tokens[0].text_offset(), 3u);
    tokens = lex_all("`ab``cd```");
    EXPECT_EQ(tokens[0].data, "abcd");
    // The two backquotes after b are carried by b's mark, so c maps to its real column.
    EXPECT_EQ(tokens[0].marks, (std::vector<std::int8_t>{0, 2, 0, 0}));
    EXPECT_EQ(tokens[0].text_offset(), 1u);
}

TEST(SDLLexer, OriginsCountBytes) {
    // Columns count bytes: a tab is one, each byte of a two-byte character is one.
    auto tokens = lex_all("a\t\"\xc3\xa9\" b\n  c");
    ASSERT_EQ(tokens.size(), 6u);
    EXPECT_EQ(tokens[0].origin, "t.sdl:1:1");
    EXPECT_EQ(tokens[1].origin, "t.sdl:1:3");
    EXPECT_EQ(tokens[2].origin, "t.sdl:1:8");
    EXPECT_EQ(tokens[3].origin, "t.sdl:1:9");
    EXPECT_EQ(tokens[4].origin, "t.sdl:2:3");
    EXPECT_EQ(tokens[5].origin, "t.sdl:2:4");
}

TEST(SDLLexer, ErrorsWithOrigins) {
    struct Case {
        std::string text;
        std::string message;
        bool invalid_character;
    } cases[] = {
        {"a\n1=", "t.sdl:2:2: Invalid character '=' immediately after a number", false},
        {"1x", "t.sdl:1:2: Invalid character 'x' immediately after a number", false},
        {"1.2.3", "t.sdl:1:4: Invalid character '.' immediately after a number", false},
        {"1\x01", "t.sdl:1:2: Invalid character 0x01 immediately after a number", true},
        {"12. ", "t.sdl:1:4: The '.' in a number must be followed by at least one digit", false},
        {"12.", "t.sdl:1:4: The '.' in a number must be followed by at least one digit", false},
        {"name{", "t.sdl:1:5: Invalid character '{' immediately after an identifier", false},
        {"n\"", "t.sdl:1:2: Invalid character '\"' immediately after an identifier", false},
        {"n\x7f", "t.sdl:1:2: Invalid character 0x7f immediately after an identifier", true},
        {"-a", "t.sdl:1:3: Invalid sequence '-' 'a'", false},
        {"-\n", "t.sdl:2:1: Invalid sequence '-' 0x0a", true},
        {"x -", "t.sdl:1:4: '-' at end of file", false},
        {"/x", "t.sdl:1:3: Invalid sequence '/' 'x'", false},
        {"/", "t.sdl:1:2: '/' at end of file", false},
        {"\x01", "t.sdl:1:2: Invalid character 0x01", true},
        {"\xe9", "t.sdl:1:2: Invalid character 0xe9", true},
        {"\xff", "t.sdl:1:2: Invalid character 0xff", true},
        {"(", "t.sdl:1:2: Invalid character '('", false},
        {"'", "t.sdl:1:2: Invalid character '\\''", false},
        {";", "t.sdl:1:2: Invalid character ';'", false},
        {"\x0c", "t.sdl:1:2: Invalid character 0x0c", true},
        {"/* a\n b", "t.sdl:1:1: Unterminated comment", false},
        {"/* a */ x", "t.sdl:1:10: Invalid character 'x' after comment terminator '*/'", false},
        {"/* a */ \x01", "t.sdl:1:10: Invalid character 0x01 after comment terminator '*/'", false},
        {"a \"abc", "t.sdl:1:3: Unterminated string", false},
        {"a\n  \"ab\ncd\"", "t.sdl:2:3: Unterminated string", false},
        {"\"ab\\", "t.sdl:1:1: Unterminated string", false},
        {"\"a\\q\"", "t.sdl:1:5: Invalid escape sequence '\\' 'q' in string", false},
        {"\"a\\\rx\"", "t.sdl:1:6: Invalid escape sequence '\\' '\r' 'x' in string", false},
        {"\"\xc3\"", "t.sdl:1:1: Invalid UTF-8 in string", false},
        {"\"\xff\"", "t.sdl:1:1: Invalid UTF-8 in string", false},
        {"x \"\"\"abc\"\"", "t.sdl:1:3: Unterminated multiline string", false},
        {"`a", "t.sdl:1:1: Unterminated expression", false},
        {"`a\nb`", "t.sdl:1:1: Unterminated expression", false},
        {"`a\\", "t.sdl:1:1: Unterminated expression", false},
        {"`a\\\"`", "t.sdl:1:5: Invalid escape sequence '\\' '\"' in expression", false},
        {"`a\\\r `", "t.sdl:1:6: Invalid escape sequence '\\' '\r' ' ' in expression", false},
        {"```a``", "t.sdl:1:1: Unterminated multiline expression", false},
    };
    for (const Case &c : cases) {
        Failure f = lex_failure(c.text);
        EXPECT_EQ(f.message, c.message) << "input: " << c.text;
        EXPECT_EQ(f.invalid_character, c.invalid_character) << "input: " << c.text;
    }
}

TEST(SDLLexer, Utf8CheckCoversTheWholeString) {
    // A NUL byte does not end the check: invalid bytes after it are still found.
    EXPECT_EQ(lex_failure(std::string("\"a\0\xc3\"", 6)).message, "t.sdl:1:1: Invalid UTF-8 in string");
    auto tokens = lex_all(std::string("\"a\0b\"", 5));
    EXPECT_EQ(tokens[0].data, std::string("a\0b", 3));
    // Raw multiline strings are checked too, so every string read back can be written and read
    // again.
    EXPECT_EQ(lex_failure("\"\"\"\xc3\"\"\"").message, "t.sdl:1:1: Invalid UTF-8 in string");
    // Expressions are not checked.
    EXPECT_EQ(lex_all("`\xff`")[0].data, "\xff");
}

TEST(SDLLexer, Utf8ValidatorAgreesWithPython) {
    // Python's strict UTF-8 decoder is the oracle over a table of edge sequences.
    std::vector<std::string> samples = {
        "", "abc", "\xc3\xa9", "\xc2\x80", "\xc1\xbf", "\xc0\x80", "\xe0\xa0\x80", "\xe0\x9f\xbf",
        "\xed\x9f\xbf", "\xed\xa0\x80", "\xee\x80\x80", "\xef\xbf\xbf", "\xf0\x90\x80\x80", "\xf0\x8f\xbf\xbf",
        "\xf4\x8f\xbf\xbf", "\xf4\x90\x80\x80", "\xf5\x80\x80\x80", "\xff", "\x80", "\xe2\x82", "\xe2\x82\xac",
        "a\xe2\x82\xac\xf0\x9f\x98\x80z", std::string("\0\xc3\xa9", 3), "\xc3\xa9\xc3"};
    const char *python = std::getenv("PYTHON3");
    if (!python) GTEST_SKIP() << "PYTHON3 not set";
    std::string hex_list;
    for (const std::string &s : samples) {
        static const char digits[] = "0123456789abcdef";
        hex_list += '"';
        for (unsigned char c : s) {
            hex_list += digits[c >> 4];
            hex_list += digits[c & 15];
        }
        hex_list += "\",";
    }
    std::string script = "import sys\n"
                         "for h in [" + hex_list + "]:\n"
                         "    try:\n"
                         "        bytes.fromhex(h).decode(); print(1)\n"
                         "    except UnicodeDecodeError:\n"
                         "        print(0)\n";
    std::string command = std::string(python) + " -c '" + script + "'";
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    ASSERT_EQ(pclose(pipe), 0);
    ASSERT_EQ(output.size(), samples.size() * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(is_valid_utf8(samples[i].data(), samples[i].size()), output[2 * i] == '1') << "sample " << i;
    }
}

TEST(SDLLexer, RefillChunks) {
    // A text cut into chunks at every position gives the same tokens as the whole text.
    const std::string text = "a 1 2.5 3.125 \"s\\tq\" `e\\`x` k=true {\n  # c\r\n  /* b */\n  \"\"\"r\nr\"\"\"\n}\n";
    auto whole = lex_all(text);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        for (std::size_t step : {1u, 3u, 7u}) {
            std::deque<std::string> chunks;
            for (std::size_t at = cut; at < text.size(); at += step) chunks.push_back(text.substr(at, step));
            std::string first = text.substr(0, cut);
            auto parts = lex_all(first, [&chunks]() -> std::optional<std::string> {
                if (chunks.empty()) return std::nullopt;
                std::string next = chunks.front();
                chunks.pop_front();
                return next;
            });
            ASSERT_EQ(parts.size(), whole.size()) << cut << "/" << step;
            for (std::size_t i = 0; i < whole.size(); ++i) {
                EXPECT_EQ(parts[i].type, whole[i].type);
                EXPECT_EQ(parts[i].data, whole[i].data);
                EXPECT_EQ(parts[i].origin, whole[i].origin);
                EXPECT_EQ(parts[i].marks, whole[i].marks);
            }
        }
    }
}

TEST(SDLLexer, EmptyRefillEndsTheInput) {
    int calls = 0;
    std::deque<std::string> chunks = {"a", "", "b"};
    const std::string empty;
    SDLLexer lexer(empty, "t.sdl", [&]() -> std::optional<std::string> {
        ++calls;
        std::string next = chunks.front();
        chunks.pop_front();
        return next;
    });
    EXPECT_EQ(lexer.next_token()->data(), "a");
    EXPECT_EQ(lexer.next_token()->type(), TOKEN_EOF);
    EXPECT_EQ(lexer.next_token()->type(), TOKEN_EOF);
    EXPECT_EQ(calls, 2); // once the end was reported, the refill is not asked again
}

TEST(SDLLexer, NewlineSeenAndEndOfFileRepeats) {
    const std::string text = "# c\na\n";
    SDLLexer lexer(text, "t.sdl", nullptr);
    EXPECT_EQ(lexer.next_token()->type(), TOKEN_COMMENT);
    EXPECT_FALSE(lexer.newline_seen()); // a comment's newline is not a newline token
    EXPECT_EQ(lexer.next_token()->type(), TOKEN_ID);
    EXPECT_FALSE(lexer.newline_seen());
    EXPECT_EQ(lexer.next_token()->type(), TOKEN_NEWLINE);
    EXPECT_TRUE(lexer.newline_seen());
    const SDLToken *end = lexer.next_token();
    EXPECT_EQ(end->type(), TOKEN_EOF);
    EXPECT_EQ(end->to_string(), "end of file");
    EXPECT_EQ(end->origin().to_string(), "t.sdl:3:1");
    EXPECT_EQ(lexer.next_token()->type(), TOKEN_EOF);
}

TEST(SDLToken, Descriptions) {
    struct Case {
        SDLTokenType type;
        const char *data;
        const char *text;
    } cases[] = {
        {TOKEN_NEWLINE, "\n", "newline"},        {TOKEN_LEFT_BRACE, "{", "symbol '{'"},
        {TOKEN_RIGHT_BRACE, "}", "symbol '}'"},  {TOKEN_EQUALS, "=", "symbol '='"},
        {TOKEN_COMMENT, "#\n", "comment"},       {TOKEN_INTEGER, "1", "integer"},
        {TOKEN_FIXED100, "100", "fixed100"},     {TOKEN_DOUBLE, "1.000", "double"},
        {TOKEN_STRING, "", "string"},            {TOKEN_EXPRESSION, "", "expression"},
        {TOKEN_BOOLEAN, "true", "boolean"},      {TOKEN_NULL, "null", "null"},
        {TOKEN_ID, "abc", "identifier 'abc'"},   {TOKEN_EOF, "", "end of file"},
    };
    for (const Case &c : cases) EXPECT_EQ(SDLToken(c.type, Origin(), {}, c.data).to_string(), c.text);
    try {
        SDLToken(static_cast<SDLTokenType>(14), Origin(), {}, "").to_string();
        ADD_FAILURE();
    } catch (const InternalError &e) {
        EXPECT_STREQ(e.what(), "[internal error] SDLToken 14");
    }
    try {
        SDLToken(TOKEN_ID, Origin(), {}, "");
        ADD_FAILURE();
    } catch (const AssertionFailureError &e) {
        EXPECT_STREQ(e.what(), "[internal error] Assertion failed: type != TOKEN_ID || !_data.empty()");
    }
}
