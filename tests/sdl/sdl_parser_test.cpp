#include "sdl/sdl_parser.hpp"

#include "sdl_test_util.hpp"
#include "tests/common/peak_memory.hpp"

#include <gtest/gtest.h>

#include <sstream>

using namespace Vantrel;
using namespace Vantrel::SDL;
using sdl_test::dump;
using sdl_test::error_of;

namespace {

SDLDocument parse(const std::string &text, SDLWarningCallback callback = {}) {
    return parse_sdl_string(text, "p.sdl", std::move(callback));
}

std::string parse_error(const std::string &text) {
    return error_of([&] { parse(text); });
}

// A stream that hands out at most `limit` bytes per read call, to show that chunking does not
// depend on how the stream delivers its bytes.
class TrickleBuf : public std::streambuf {
public:
    TrickleBuf(std::string data, std::size_t limit) : _data(std::move(data)), _limit(limit) {}

protected:
    std::streamsize xsgetn(char *s, std::streamsize n) override {
        std::streamsize total = 0;
        while (total < n && _pos < _data.size()) {
            std::size_t step = std::min<std::size_t>({_limit, _data.size() - _pos, std::size_t(n - total)});
            std::copy_n(_data.data() + _pos, step, s + total);
            _pos += step;
            total += static_cast<std::streamsize>(step);
        }
        return total;
    }
    int_type underflow() override {
        if (_pos >= _data.size()) return traits_type::eof();
        _one = _data[_pos];
        setg(&_one, &_one, &_one + 1);
        ++_pos;
        return traits_type::to_int_type(_one);
    }

private:
    std::string _data;
    std::size_t _limit;
    std::size_t _pos = 0;
    char _one = 0;
};

} // namespace

TEST(SDLParser, DocumentStructure) {
    SDLDocument document = parse("# head\n"
                                 "\n"
                                 "plan \"p\" 12 1.5 3.141 true null `1 + 2` mode=\"fast\" n=2 {\n"
                                 "  // first child\n"
                                 "  step 1\n"
                                 "  -5 \"anon\"\n"
                                 "  empty {\n"
                                 "  }\n"
                                 "\n"
                                 "  /* closing note */\n"
                                 "}\n"
                                 "other\n"
                                 "# tail\n");
    EXPECT_EQ(dump(document), "comments[# head\\x0a\\x0a]\n"
                              "tag[plan] string:\"p\" integer:12 fixed100:150 double:3.141/400920c49ba5e354 "
                              "boolean:true null: expression:`1 + 2`=1 + 2 mode=string:\"fast\" n=integer:2\n"
                              "  comments[// first child\\x0a]\n"
                              "  tag[step] integer:1\n"
                              "  tag[] integer:-5 string:\"anon\"\n"
                              "  tag[empty]\n"
                              "trailing[\\x0a/* closing note */\\x0a]\n"
                              "tag[other]\n"
                              "end[# tail\\x0a]\n");
    const SDLTag &plan = document.tags()[0];
    EXPECT_EQ(document.origin().to_string(), "p.sdl");
    EXPECT_EQ(plan.origin().to_string(), "p.sdl:3");
    EXPECT_EQ(plan.values()[1].origin().to_string(), "p.sdl:3:10");
    EXPECT_EQ(plan.values()[6].origin().to_string(), "p.sdl:3:33");
    EXPECT_EQ(plan.attributes()[1].origin().to_string(), "p.sdl:3:53");
    EXPECT_EQ(plan.children()[1].origin().to_string(), "p.sdl:6");
    // Expression nodes carry positions in the document: the backquote is at column 33, so the
    // plus sign is at column 36.
    EXPECT_EQ(plan.values()[6].expression_value().origin().to_string(), "p.sdl:3:36");
}

TEST(SDLParser, EmptyAndCommentOnlyTexts) {
    EXPECT_EQ(dump(parse("")), "end[]\n");
    EXPECT_EQ(dump(parse("\n# a\n\n/* b */\n-- c")), "end[\\x0a# a\\x0a\\x0a/* b */\\x0a-- c]\n");
}

TEST(SDLParser, CommentAndBlankLineBeforeFirstTag) {
    SDLDocument document = parse("# c\n\nt\n");
    EXPECT_EQ(document.tags()[0].comments(), "# c\n\n");
}

TEST(SDLParser, AttributesAfterValuesAndRepeatedAttributes) {
    SDLDocument document = parse("t 1 a=1 b=2 a=3 null=4\n");
    EXPECT_EQ(dump(document), "tag[t] integer:1 b=integer:2 a=integer:3 null=integer:4\nend[]\n");
    // A null followed by '=' is the attribute named null, also right after the values or the
    // name, so that what the writer writes reads back; a null not followed by '=' is a value.
    EXPECT_EQ(dump(parse("t 1 null=4\n")), "tag[t] integer:1 null=integer:4\nend[]\n");
    EXPECT_EQ(dump(parse("t null=true\n")), "tag[t] null=boolean:true\nend[]\n");
    EXPECT_EQ(dump(parse("t 1 null null=4\n")), "tag[t] integer:1 null: null=integer:4\nend[]\n");
    EXPECT_EQ(dump(parse("null null=4\n")), "tag[] null: null=integer:4\nend[]\n");
    EXPECT_EQ(parse_error("null=4\n"), "p.sdl:1:5: Invalid symbol '=' after tag, expected '{' or newline");
    SDLTag written("t");
    written.add_value(SDLValue(Origin(), std::string("a")));
    written.set_attribute(SDLAttribute(Origin(), "null", SDLValue(Origin(), true)));
    EXPECT_EQ(dump(parse(written.to_string(0, false))), "tag[t] string:\"a\" null=boolean:true\nend[]\n");
    EXPECT_EQ(parse_error("t a=1 2\n"), "p.sdl:1:7: Invalid integer after tag, expected '{' or newline");
    EXPECT_EQ(parse_error("t a=1 \"s\"\n"), "p.sdl:1:7: Invalid string after tag, expected '{' or newline");
}

TEST(SDLParser, ErrorsWithOrigins) {
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {"}\n", "p.sdl:1:1: Invalid symbol '}' expected tag or comment"},
        {"a\n{\n", "p.sdl:2:1: Invalid symbol '{' expected tag or comment"},
        {"=\n", "p.sdl:1:1: Invalid symbol '=' expected tag or comment"},
        {"t # note\n", "p.sdl:1:3: Invalid comment after tag, expected '{' or newline"},
        {"t /* note */\n", "p.sdl:1:3: Invalid comment after tag, expected '{' or newline"},
        {"t }\n", "p.sdl:1:3: Invalid symbol '}' after tag, expected '{' or newline"},
        {"t a\n", "p.sdl:1:4: Missing '=' after attribute 'a'"},
        {"t a b=1\n", "p.sdl:1:5: Missing '=' after attribute 'a'"},
        {"t a=b\n", "p.sdl:1:5: Invalid token identifier 'b' as value for attribute 'a'"},
        {"t a=\n", "p.sdl:1:5: Invalid token newline as value for attribute 'a'"},
        {"t a={\n", "p.sdl:1:5: Invalid token symbol '{' as value for attribute 'a'"},
        {"t a=", "p.sdl:1:5: Invalid token end of file as value for attribute 'a'"},
        {"t { x\n}\n", "p.sdl:1:5: Invalid identifier 'x', nothing is allowed on the same line after '{'"},
        {"t { # c\n}\n", "p.sdl:1:5: Invalid comment, nothing is allowed on the same line after '{'"},
        {"t {\n}  x\n", "p.sdl:2:4: Invalid identifier 'x', nothing is allowed on the same line after '}'"},
        {"t {\n} # c\n", "p.sdl:2:3: Invalid comment, nothing is allowed on the same line after '}'"},
        {"t {\n {\n}\n", "p.sdl:2:2: Invalid symbol '{', expected tag, comment, or '}'"},
        {"t {\n  =\n}\n", "p.sdl:2:3: Invalid symbol '=', expected tag, comment, or '}'"},
        {"t 9223372036854775808\n", "p.sdl:1:3: Integer cannot be represented in 64 bits: 9223372036854775808"},
        {"t -9223372036854775809\n", "p.sdl:1:3: Integer cannot be represented in 64 bits: -9223372036854775809"},
        // The two lowest integers are the null and unknown markers: refused like an overflow.
        {"t -9223372036854775808\n", "p.sdl:1:3: Integer cannot be represented in 64 bits: -9223372036854775808"},
        {"t a=-9223372036854775807\n", "p.sdl:1:5: Integer cannot be represented in 64 bits: -9223372036854775807"},
        {"t 92233720368547758.08\n", "p.sdl:1:3: Fixed100 cannot be represented in 64 bits: 9223372036854775808"},
        {"t -92233720368547758.08\n", "p.sdl:1:3: Fixed100 cannot be represented in 64 bits: -9223372036854775808"},
        {"t -92233720368547758.07\n", "p.sdl:1:3: Fixed100 cannot be represented in 64 bits: -9223372036854775807"},
        {"t " + std::string(400, '9') + ".000\n",
         "p.sdl:1:3: Number cannot be represented as a double: " + std::string(400, '9') + ".000"},
        {"t 0." + std::string(400, '0') + "1\n",
         "p.sdl:1:3: Number cannot be represented as a double: 0." + std::string(400, '0') + "1"},
        {"a\nt `1 +`\n", "p.sdl:2:7: Unexpected end of expression"},
        // Lexical errors pass through with their own origins once the first line has ended.
        {"a\nb \"\\q\"\n", "p.sdl:2:6: Invalid escape sequence '\\' 'q' in string"},
        {"a\nb \x01\n", "p.sdl:2:4: Invalid character 0x01"},
    };
    for (const Case &c : cases) EXPECT_EQ(parse_error(c.text), c.message) << "input: " << c.text;
}

TEST(SDLParser, ExpressionPositionsFollowTheDocument) {
    // An error inside an expression points at the document: after an escape, after a line
    // break escape, and in a raw multiline expression.
    EXPECT_EQ(parse_error("t `\"\\`\" + )`\n"), "p.sdl:1:11: Unexpected ')'");
    EXPECT_EQ(parse_error("t `1 +\\\n  )`\n"), "p.sdl:2:3: Unexpected ')'");
    EXPECT_EQ(parse_error("t ```1 + )```\n"), "p.sdl:1:10: Unexpected ')'");
    EXPECT_EQ(parse_error("t `1``+ )```\n"), "p.sdl:1:9: Unexpected ')'");
    EXPECT_EQ(parse_error("t ```\n  1 +\n   )\n```\n"), "p.sdl:3:4: Unexpected ')'");
}

TEST(SDLParser, UnterminatedBlockIsClosedWithAWarning) {
    std::vector<std::string> warnings;
    SDLDocument document = parse("a 1\nouter {\n  inner {\n    leaf\n  # cut off", [&](const Origin &o, const std::string &m) {
        warnings.push_back(o.to_string() + ": " + m);
    });
    EXPECT_EQ(dump(document), "tag[a] integer:1\n"
                              "tag[outer]\n"
                              "  tag[inner]\n"
                              "    tag[leaf]\n"
                              "  trailing[# cut off\\x0a]\n"
                              "end[]\n");
    EXPECT_EQ(warnings, (std::vector<std::string>{"p.sdl:3: Unterminated tag, no matching '}' found for '{'",
                                                  "p.sdl:2: Unterminated tag, no matching '}' found for '{'"}));
    // Without a callback the parse is silent.
    EXPECT_EQ(parse("t {\n  x\n").tags()[0].children().size(), 1u);
    // The written tree closes the block on a line of its own and reads back the same.
    std::string text = document.to_string();
    EXPECT_EQ(dump(parse(text)), dump(document));
}

TEST(SDLParser, FirstLineRule) {
    for (const char *text : {"\x01", "t \x01\n", "# comment\n\x02 x\n", "t 1\x7f\n", "ab\x80\n"}) {
        try {
            parse(text);
            ADD_FAILURE() << "no error";
        } catch (const InvalidSdlFileError &e) {
            EXPECT_EQ(e.origin().to_string(), "p.sdl");
            EXPECT_EQ(std::string(e.what()).rfind("Invalid SDL file: Invalid character 0x", 0), 0u) << e.what();
            EXPECT_EQ(std::string(e.what()), "Invalid SDL file: " + e.detail());
        }
    }
    EXPECT_EQ(parse_error("\x01"), "p.sdl: Invalid SDL file: Invalid character 0x01");
    // A printable offending byte on the first line is an ordinary syntax error.
    EXPECT_EQ(parse_error("t (\n"), "p.sdl:1:4: Invalid character '('");
    // Once a newline token went by, the lexer's error passes unchanged.
    try {
        parse("\n\x01");
        ADD_FAILURE();
    } catch (const InvalidSdlFileError &) {
        ADD_FAILURE() << "not an invalid file";
    } catch (const InvalidCharacterError &e) {
        EXPECT_EQ(e.full_message(), "p.sdl:2:2: Invalid character 0x01");
    }
    // Loaders re-word the error for their kind of document.
    InvalidSdlFileError typed(Origin("f.x", 0, 0), "flow", "Invalid character 0x01");
    EXPECT_EQ(typed.full_message(), "f.x: Invalid flow file: Invalid character 0x01");
}

TEST(SDLParser, ByteOrderMark) {
    const std::string bom = "\xEF\xBB\xBF";
    std::istringstream with_mark(bom + "t 1\n");
    EXPECT_EQ(dump(parse_sdl_file(with_mark, "f.sdl", {})), "tag[t] integer:1\nend[]\n");
    // A file of nothing but the mark is an empty text.
    std::istringstream only_mark(bom);
    EXPECT_EQ(dump(parse_sdl_file(only_mark, "f.sdl", {})), "end[]\n");
    std::istringstream empty("");
    EXPECT_EQ(dump(parse_sdl_file(empty, "f.sdl", {})), "end[]\n");
    // Only a mark at the very start is skipped; in a string it is the first-line error.
    EXPECT_EQ(error_of([&] { parse(bom + "t\n"); }), "p.sdl: Invalid SDL file: Invalid character 0xef");
    std::istringstream twice(bom + bom + "t\n");
    EXPECT_EQ(error_of([&] { parse_sdl_file(twice, "f.sdl", {}); }), "f.sdl: Invalid SDL file: Invalid character 0xef");
}

TEST(SDLParser, FileGivesTheSameDocumentAsTheStringAtEveryLength) {
    // Documents around the chunk boundaries 512, 1536, 3584 and beyond, with tokens straddling
    // them: the file parse equals the string parse.
    std::string line = "tag \"v\\t\xc3\xa9\" 1.5 3.14159 `x() + \"y\"` k=-12 {\n  # note\r\n  child ```f(\n1)```\n}\n";
    std::string text;
    while (text.size() < 9000) text += line;
    for (std::size_t length : {0u, 1u, 511u, 512u, 513u, 1535u, 1536u, 1537u, 3584u, 8999u}) {
        std::string cut = text.substr(0, length);
        // Keep each prefix a whole document.
        cut = cut.substr(0, cut.rfind("}\n") == std::string::npos ? 0 : cut.rfind("}\n") + 2);
        std::string expected = dump(parse(cut));
        for (std::size_t trickle : {1u, 100u, 100000u}) {
            TrickleBuf buffer("\xEF\xBB\xBF" + cut, trickle);
            std::istream in(&buffer);
            EXPECT_EQ(dump(parse_sdl_file(in, "p.sdl", {})), expected) << length << "/" << trickle;
        }
    }
    // And a large document straddles the 1 MiB chunk size too.
    std::string big;
    while (big.size() < 3 * 1048576) big += line;
    std::istringstream in(big);
    EXPECT_EQ(parse_sdl_file(in, "p.sdl", {}).tags().size(), parse(big).tags().size());
}

TEST(SDLParser, OriginsOfFileErrorsCountFromTheFileStart) {
    std::string text = "a\n" + std::string(600, '#') + "\n" + "b \"\\q\"\n";
    std::istringstream in(text);
    EXPECT_EQ(error_of([&] { parse_sdl_file(in, "f.sdl", {}); }),
              "f.sdl:3:6: Invalid escape sequence '\\' 'q' in string");
}

TEST(SDLParser, NestingDepthIsBounded) {
    auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += "t {\n";
        text += "leaf\n";
        for (int i = 0; i < depth; ++i) text += "}\n";
        return text;
    };
    SDLDocument ok = parse(nested(max_sdl_nesting_depth - 1));
    EXPECT_EQ(ok.tags().size(), 1u);
    EXPECT_EQ(parse_error(nested(max_sdl_nesting_depth)),
              "p.sdl:" + std::to_string(max_sdl_nesting_depth) + ": Tags nested deeper than 256 levels");
    // Far deeper input fails the same way instead of exhausting the stack.
    EXPECT_EQ(parse_error(nested(100000)).find("Tags nested deeper than 256 levels") != std::string::npos, true);
}

TEST(SDLParser, NextTagAndMakeValueDirectly) {
    std::string text = "x 1 k=2\ny";
    SDLLexer lexer(text, "d.sdl", nullptr);
    const SDLToken *first = lexer.next_token();
    SDLTag tag = next_tag(lexer, first, "# c\n", {});
    EXPECT_EQ(dump(tag), "comments[# c\\x0a]\ntag[x] integer:1 k=integer:2\n");
    EXPECT_EQ(lexer.next_token()->data(), "y"); // the line end was used up

    EXPECT_EQ(make_value(&*std::make_unique<SDLToken>(TOKEN_FIXED100, Origin("d", 1, 1), std::vector<std::int8_t>{}, "150"))
                  .fixed100_value()
                  .hundredths(),
              150);
    EXPECT_EQ(error_of([] { make_value(&*std::make_unique<SDLToken>(TOKEN_INTEGER, Origin(), std::vector<std::int8_t>{}, "12x")); }),
              "[internal error] cannot parse integer: 12x");
    EXPECT_EQ(error_of([] { make_value(&*std::make_unique<SDLToken>(TOKEN_INTEGER, Origin(), std::vector<std::int8_t>{}, "")); }),
              "[internal error] cannot parse integer: ");
    EXPECT_EQ(error_of([] { make_value(&*std::make_unique<SDLToken>(TOKEN_DOUBLE, Origin(), std::vector<std::int8_t>{}, "1.5x")); }),
              "[internal error] cannot parse double: 1.5x");
    EXPECT_EQ(error_of([] { make_value(&*std::make_unique<SDLToken>(TOKEN_BOOLEAN, Origin(), std::vector<std::int8_t>{}, "yes")); }),
              "[internal error] invalid boolean");
    EXPECT_EQ(error_of([] { make_value(&*std::make_unique<SDLToken>(TOKEN_ID, Origin(), std::vector<std::int8_t>{}, "x")); }),
              "[internal error] invalid token for sdl value");
    // Expression values keep their text up to the first NUL byte, and the tree is read from
    // that same text.
    SDLValue cut = parse(std::string("t `f()\0 + garbage )`\n", 21)).tags()[0].values()[0];
    EXPECT_STREQ(cut.expression_string(), "f()");
    EXPECT_EQ(cut.expression_value().to_string(), "f()");
    // String values keep their text up to the first NUL byte.
    EXPECT_STREQ(make_value(&*std::make_unique<SDLToken>(TOKEN_STRING, Origin(), std::vector<std::int8_t>{}, std::string("a\0b", 3)))
                     .string_value(),
                 "a");
}

TEST(SDLParser, AnExpressionOfDeepCallsOverALongStringKeepsMemoryLinear) {
    // A document of about 1 MB: one expression of calls 990 deep around a string of 1 MB. Its
    // tree must not hold the string's text once per level.
    std::string document = "calc `";
    for (int i = 0; i < 990; ++i) document += "f(";
    document += "\"" + std::string(1000000, 'z') + "\"" + std::string(990, ')') + "`\n";
    const std::int64_t growth = VantrelTest::peak_growth_of([&] {
        const SDLDocument parsed = parse_sdl_string(document, "deep.sdl");
        const SDLValue &value = parsed.tags().at(0).values().at(0);
        if (value.expression_value().node().depth() != 991 || parsed.to_string() != document)
            throw std::logic_error("wrong document");
    });
    // About 1 GB when every level keeps its own copy of the text; a few times the input's 1 MB
    // when it is shared. The bound leaves room for allocator overheads (a sanitizer's quarantine
    // keeps freed blocks resident).
    EXPECT_LT(growth, std::int64_t(200) << 20);
}
