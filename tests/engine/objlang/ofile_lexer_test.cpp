#include "ofile_test_support.hpp"

#include "engine/objlang/ofile_lexer.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace Vantrel::Base {
namespace {

using Testing::Messages;
using Testing::PieceSource;

std::string describe(const ofile_lexer &lx, std::int16_t returned, const ofile_token &t) {
    char hex[16];
    switch (t.kind) {
    case OTK_END: return "END";
    case OTK_ERROR: return "ERR";
    case OTK_LBRACE: return "{";
    case OTK_RBRACE: return "}";
    case OTK_SEMICOLON: return ";";
    case OTK_COMMA: return ",";
    case OTK_EQUALS: return "=";
    case OTK_STRING: return "STR:" + std::string(t.text);
    case OTK_PARAM_STRING:
        // The lexer hands a parameter string out as a string kind.
        return (returned == OTK_STRING ? "PSTR:" : "PSTR?:") + std::string(t.text);
    case OTK_INTEGER: return "INT:" + std::to_string(t.number);
    case OTK_DECIMAL: return "DEC:" + std::to_string(t.decimal);
    case OTK_TYPE_CODE: std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(t.number)); return std::string("TYPE:") + hex;
    case OTK_NAME: return "NAME:" + std::string(ofile_lex_name(&lx, &t));
    case OTK_OBJECT: return "KW:Object";
    case OTK_VERSION: return "KW:Version";
    case OTK_CHARSET: return "KW:Charset";
    case OTK_IF: return "KW:#if";
    case OTK_ELSE: return "KW:#else";
    case OTK_ENDIF: return "KW:#endif";
    case OTK_AND: return "KW:and";
    case OTK_OR: return "KW:or";
    case OTK_NOT: return "!";
    case OTK_LPAREN: return "(";
    case OTK_RPAREN: return ")";
    case OTK_NOT_EQUAL: return "!=";
    case OTK_LESS: return "<";
    case OTK_LESS_EQUAL: return "<=";
    case OTK_GREATER: return ">";
    case OTK_GREATER_EQUAL: return ">=";
    default: return "?";
    }
}

struct Lexed {
    std::vector<std::string> tokens;
    std::vector<int> lines; // the line after each token
    Messages messages;
};

// Every token of the text up to the end, read in pieces of `piece` characters.
void lex_all(const std::string &text, std::size_t piece, Lexed &out) {
    Testing::ContextPtr context = Testing::new_context();
    PieceSource source(text, piece);
    auto lx = std::make_unique<ofile_lexer>();
    ofile_lex_init(context.get(), &source.base, &out.messages.sink, lx.get());
    for (int guard = 0; guard < 1000; ++guard) {
        ofile_token t;
        const std::int16_t kind = ofile_lex_next(lx.get(), &t);
        out.tokens.push_back(describe(*lx, kind, t));
        out.lines.push_back(lx->line);
        ofile_token_free(&t);
        if (kind == OTK_END) return;
    }
    FAIL() << "the lexer did not reach the end";
}

struct LexCase {
    const char *text;
    std::vector<std::string> tokens; // without the final END
    std::vector<std::string> messages;
};

class LexerCases : public ::testing::TestWithParam<std::size_t> {};

TEST_P(LexerCases, TokensAndMessagesDoNotDependOnPieceBoundaries) {
    const std::vector<LexCase> cases = {
        {"{ } ; , = ( ) ! != < <= > >=", {"{", "}", ";", ",", "=", "(", ")", "!", "!=", "<", "<=", ">", ">="}, {}},
        // Adjacent strings are joined across white space, lines and comments.
        {"\"ab\" // note\n \"cd\"", {"STR:abcd"}, {}},
        {"\"ab\" / \"cd\"",
         {"STR:ab", "ERR", "STR:cd"},
         {"Syntax character:  Unrecognized character / (0x2F) on line 1"}},
        {"\"a\\101\\tb\"", {"STR:aA\tb"}, {}},
        {"\"a\\qb\"", {"STR:a\\qb"}, {}},
        {"\"q\\\"b\\`\\\\\\n\\r\\f\\b\"", {"STR:q\"b`\\\n\r\f\b"}, {}},
        {"\"\\0101\"", {"STR:\x08" "1"}, {}}, // octal escapes take at most three digits
        {"`p $x` `q`", {"PSTR:p $xq"}, {}},
        {"`a` \"b\"", {"PSTR:a", "STR:b"}, {}}, // the two delimiters do not join
        {"-12 1.2.3 1-2", {"INT:-12", "DEC:1.200000", "INT:1", "INT:-2"}, {}},
        {"-", {"ERR"}, {"Syntax error on line 1.  Number missing digits."}},
        {".", {"ERR"}, {"Syntax error on line 1.  Number missing digits."}},
        {"-.", {"ERR"}, {"Syntax error on line 1.  Number missing digits."}},
        {"-.5 5.", {"DEC:-0.500000", "DEC:5.000000"}, {}},
        // An integer that does not fit 32 bits is refused instead of wrapping.
        {"99999999999 2147483647 -2147483648",
         {"ERR", "INT:2147483647", "INT:-2147483648"},
         {"Syntax error on line 1.  Number out of range."}},
        {"'TYPE' 'PARM'", {"TYPE:0x54595045", "TYPE:0x5041524D"}, {}},
        // Bytes of 128 and above count unsigned: no sign bits spill into the higher bytes.
        {"'\xE9\x41\xFF\x80'", {"TYPE:0xE941FF80"}, {}},
        {"'AB' x", {"ERR", "NAME:x"}, {"Syntax error on line 1.  Premature end of type."}},
        {"'ABCDE; x", {"ERR", ";", "NAME:x"}, {"Syntax error on line 1.  Malformed type expression."}},
        {"'AB\nCD'",
         {"ERR", "NAME:CD", "ERR"},
         {"Syntax error on line 1.  Premature end of type.", "Syntax error on line 2.  Premature end of type."}},
        // Keywords in any case, and only whole words: no prefix matching.
        {"OBJECT object Version CHARSET #IF #Else #endif AND Or",
         {"KW:Object", "KW:Object", "KW:Version", "KW:Charset", "KW:#if", "KW:#else", "KW:#endif", "KW:and", "KW:or"},
         {}},
        {"#ifdef android orange #elsewhere #endifx andrew Objects",
         {"NAME:#ifdef", "NAME:android", "NAME:orange", "NAME:#elsewhere", "NAME:#endifx", "NAME:andrew",
          "NAME:Objects"},
         {}},
        {"_a#b9 x", {"NAME:_a#b9", "NAME:x"}, {}},
        {"a // comment } ;\nb", {"NAME:a", "NAME:b"}, {}},
        {"a\x1A b", {"NAME:a"}, {}}, // control-Z ends the input
        {"@", {"ERR"}, {"Syntax character:  Unrecognized character @ (0x40) on line 1"}},
        {"\"ab\ncd\"",
         {"ERR", "NAME:cd", "ERR"},
         {"Syntax error on line 1.  Quoted string spans across lines.",
          "Syntax error on line 2.  End of file encountered in middle of quoted string."}},
        {"`ab", {"ERR"}, {"Syntax error on line 1.  End of file encountered in middle of parameter string."}},
        {"`a\nb`",
         {"ERR", "NAME:b", "ERR"},
         {"Syntax error on line 1.  Parameter string spans across lines.",
          "Syntax error on line 2.  End of file encountered in middle of parameter string."}},
    };
    const std::size_t piece = GetParam();
    for (const LexCase &c : cases) {
        SCOPED_TRACE(std::string("text: ") + c.text + ", piece " + std::to_string(piece));
        Lexed out;
        lex_all(c.text, piece, out);
        std::vector<std::string> expected = c.tokens;
        expected.emplace_back("END");
        EXPECT_EQ(out.tokens, expected);
        EXPECT_EQ(out.messages.texts, c.messages);
    }
}

INSTANTIATE_TEST_SUITE_P(PieceSizes, LexerCases, ::testing::Values(1, 2, 3, 5, 1999));

TEST(OfileLexer, CountsLinesOnceAcrossStringsCommentsAndCarriageReturns) {
    Lexed out;
    // The line feed inside the faulty string is counted once, when it is read as white space.
    lex_all("a\r\n// c\r\n\"x\ny @", 3, out);
    EXPECT_EQ(out.messages.texts.back(), "Syntax character:  Unrecognized character @ (0x40) on line 4");
    EXPECT_EQ(out.messages.texts.front(), "Syntax error on line 3.  Quoted string spans across lines.");
}

TEST(OfileLexer, LongWordsKeepTheirFirst99Characters) {
    Lexed out;
    lex_all(std::string(150, 'w') + " z", 7, out);
    ASSERT_EQ(out.tokens.size(), 3u);
    EXPECT_EQ(out.tokens[0], "NAME:" + std::string(99, 'w'));
    EXPECT_EQ(out.tokens[1], "NAME:z");
}

TEST(OfileLexer, NumbersUpToTheLimitAndNoFurther) {
    // The largest double written with eight decimals reads back.
    char text[400];
    std::snprintf(text, sizeof text, "%.8f", 1.7976931348623157e308);
    Lexed out;
    lex_all(text, 11, out);
    ASSERT_EQ(out.tokens.size(), 2u);
    EXPECT_EQ(out.tokens[0].rfind("DEC:", 0), 0u);
    EXPECT_TRUE(out.messages.texts.empty());

    Lexed too_long;
    lex_all(std::string(ofile_number_max + 1, '7'), 1999, too_long);
    EXPECT_EQ(too_long.messages.texts.at(0), "Syntax error on line 1.  Number contains too many characters.");
    EXPECT_EQ(too_long.tokens.at(0), "ERR");
    EXPECT_EQ(too_long.tokens.at(1), "INT:7"); // the rest stays in the input
}

TEST(OfileLexer, InternsNamesOnceWithTheFirstSpelling) {
    Testing::ContextPtr context = Testing::new_context();
    PieceSource source("Alpha ALPHA beta alpha", 1999);
    auto lx = std::make_unique<ofile_lexer>();
    ofile_lex_init(context.get(), &source.base, nullptr, lx.get());
    std::vector<std::int32_t> offsets;
    std::vector<std::string> spellings;
    for (int i = 0; i < 4; ++i) {
        ofile_token t;
        ASSERT_EQ(ofile_lex_next(lx.get(), &t), OTK_NAME);
        offsets.push_back(t.number);
        spellings.emplace_back(ofile_lex_name(lx.get(), &t));
    }
    EXPECT_EQ(offsets[0], offsets[1]);
    EXPECT_EQ(offsets[0], offsets[3]);
    EXPECT_NE(offsets[0], offsets[2]);
    EXPECT_EQ(spellings, (std::vector<std::string>{"Alpha", "Alpha", "beta", "Alpha"}));
}

TEST(OfileLexer, PushBackReturnsTheTokenOnceAndDoublePushIsAProgrammingError) {
    Testing::ContextPtr context = Testing::new_context();
    PieceSource source("\"s\" x", 1999);
    auto lx = std::make_unique<ofile_lexer>();
    ofile_lex_init(context.get(), &source.base, nullptr, lx.get());
    ofile_token t;
    ASSERT_EQ(ofile_lex_next(lx.get(), &t), OTK_STRING);
    ofile_lex_push_back(lx.get(), &t);
    EXPECT_EQ(t.text, nullptr); // the slot owns the text now
    ofile_token again;
    ASSERT_EQ(ofile_lex_next(lx.get(), &again), OTK_STRING);
    EXPECT_STREQ(again.text, "s");
    ofile_lex_push_back(lx.get(), &again);
    ofile_token other;
    other.kind = OTK_COMMA;
    EXPECT_DEATH(ofile_lex_push_back(lx.get(), &other), "Double push in lex");
}

TEST(OfileLexer, SkipToStopsAtTheWantedTokenAndSkipsQuotedTextAndTypeCodes) {
    Testing::ContextPtr context = Testing::new_context();
    PieceSource source("a = \"x;y\" 'A;BC' ` // ;\n `; Objective Object 'ABCD'", 2);
    auto lx = std::make_unique<ofile_lexer>();
    ofile_lex_init(context.get(), &source.base, nullptr, lx.get());
    ofile_token t;
    // The `;` inside the string, the type code and the comment are passed over.
    ASSERT_EQ(ofile_lex_skip_to(lx.get(), &t, OTK_SEMICOLON), OTK_SEMICOLON);
    EXPECT_EQ(lx->line, 2);
    ASSERT_EQ(ofile_lex_skip_to(lx.get(), &t, OTK_OBJECT), OTK_OBJECT);
    EXPECT_STREQ(ofile_lex_name(lx.get(), &t), "Object");
    ASSERT_EQ(ofile_lex_next(lx.get(), &t), OTK_TYPE_CODE);
    EXPECT_EQ(ofile_lex_skip_to(lx.get(), &t, OTK_SEMICOLON), OTK_END);
}

TEST(OfileLexer, ScrambledInputIsTranslatedWhenTheFirstLineSaysSo) {
    const std::string plain_body = "Object 'ABCD' \"n\" { a = 1 };\n";
    for (const std::string prefix : {"~~", "kretch_"}) {
        SCOPED_TRACE(prefix);
        // The marker line itself goes through the substitution too: "~~" becomes "//" and
        // "kretch_" becomes "Version", so both lines below read without error.
        const std::string first_line = prefix == "~~" ? "~~" + Testing::scramble(" scrambled\n")
                                                       : "kretch_" + Testing::scramble(" \"1\";\n");
        const std::string text = first_line + Testing::scramble(plain_body);
        Messages messages;
        auto r = Testing::read_text(text, &messages, prefix != "~~");
        EXPECT_EQ(r.result, 0) << messages.joined();
        ASSERT_EQ(r.context->object_count, 1);
        EXPECT_EQ(Testing::object_at(r.context.get(), 0)->number, 0x41424344);
        EXPECT_STREQ(Testing::object_at(r.context.get(), 0)->name, "n");
    }
    // A marker further down has no effect.
    Messages messages;
    auto r = Testing::read_text("Object 'ABCD' \"n\" { a = 1 };\nkretch_\n", &messages);
    EXPECT_EQ(r.context->object_count, 1);
    EXPECT_TRUE(messages.contains("Unknown keyword \"kretch_\" on line 2.  Skipping until next object"));
}

TEST(OfileLexer, SubstitutionIsAPermutationOfThePrintableCharacters) {
    char table[256];
    for (int i = 0; i < 256; ++i) table[i] = static_cast<char>(i);
    ofile_translate_chars(table, 256);
    std::vector<bool> seen(256, false);
    int changed = 0;
    for (int i = 0; i < 256; ++i) {
        const auto out = static_cast<unsigned char>(table[i]);
        EXPECT_FALSE(seen[out]) << i;
        seen[out] = true;
        if (out != i) {
            ++changed;
            EXPECT_GE(i, 0x20);
            EXPECT_GE(out, 0x20);
            EXPECT_LE(out, 0x7F);
        }
    }
    EXPECT_GT(changed, 80);
    EXPECT_EQ(table[static_cast<unsigned char>('\n')], '\n');
    EXPECT_EQ(table[static_cast<unsigned char>('~')], '/');
}

TEST(OfileLexer, ByteSourceReadsOneCharacterPerPieceAndIsNeverScrambled) {
    struct Bytes {
        std::string data;
        std::size_t at = 0;
    } bytes{"~~x"};
    ofile_byte_source source;
    ofile_byte_source_init(
        &source,
        [](void *user, char *out) {
            auto *b = static_cast<Bytes *>(user);
            if (b->at >= b->data.size()) return 0;
            *out = b->data[b->at++];
            return 1;
        },
        &bytes);
    Testing::ContextPtr context = Testing::new_context();
    auto lx = std::make_unique<ofile_lexer>();
    Messages messages;
    ofile_lex_init(context.get(), &source.base, &messages.sink, lx.get());
    ofile_token t;
    EXPECT_EQ(ofile_lex_next(lx.get(), &t), OTK_ERROR); // "~" is no token of the plain language
    EXPECT_FALSE(lx->scrambled);
    EXPECT_EQ(bytes.at, 1u); // nothing read beyond the character in hand
}

} // namespace
} // namespace Vantrel::Base
