#include "expressions/expression_lexer.hpp"
#include "expressions/expression_parser.hpp"

#include "tests/common/peak_memory.hpp"
#include "tests/common/small_stack.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace Vantrel;
using namespace Vantrel::Expressions;
using TT = ExpressionTokenType;

namespace {

struct Tok {
    TT type;
    std::string data;
    std::uint32_t line;
    std::uint32_t column;
};

std::vector<Tok> lex(const std::string &text, const Origin &origin = Origin("e", 0, 0), const std::int8_t *map = nullptr) {
    ExpressionLexer lexer(text, origin, map);
    std::vector<Tok> tokens;
    for (;;) {
        ExpressionToken t = lexer.next();
        tokens.push_back({t.type(), t.data(), t.origin().line, t.origin().column});
        if (t.type() == TT::TOKEN_END) return tokens;
    }
}

// The full message ("source:line:column: text") of the error a text raises.
std::string error_of(const std::function<void()> &f) {
    try {
        f();
    } catch (const InternalError &e) {
        return std::string("internal: ") + e.what();
    } catch (const VantrelError &e) {
        return e.full_message();
    }
    return "no error";
}

std::string lex_error(const std::string &text) {
    return error_of([&] { lex(text); });
}

std::string parse_error(const std::string &text) {
    return error_of([&] { parse_expression(text, Origin("e", 1, 1)); });
}

std::string canonical(const std::string &text) { return parse_expression(text).node().text_for_equality(); }

} // namespace

TEST(ExpressionLexer, TokensOfEveryKind) {
    const std::vector<Tok> expected = {
        {TT::TOKEN_LPAREN, "", 1, 1},   {TT::TOKEN_RPAREN, "", 1, 2},   {TT::TOKEN_COMMA, "", 1, 3},
        {TT::TOKEN_SYMBOL, "*", 1, 5},  {TT::TOKEN_SYMBOL, "+", 1, 6},  {TT::TOKEN_SYMBOL, "-", 1, 7},
        {TT::TOKEN_SYMBOL, "/", 1, 8},  {TT::TOKEN_SYMBOL, "=", 1, 10}, {TT::TOKEN_SYMBOL, "<", 1, 11},
        {TT::TOKEN_SYMBOL, "<=", 1, 12}, {TT::TOKEN_SYMBOL, ">", 1, 15}, {TT::TOKEN_SYMBOL, ">=", 1, 16},
        {TT::TOKEN_SYMBOL, "!=", 1, 19}, {TT::TOKEN_ID, "and", 2, 1},   {TT::TOKEN_ID, "Not_1", 2, 5},
        {TT::TOKEN_ID, "_x", 2, 11},    {TT::TOKEN_METAVAR, "X", 2, 14}, {TT::TOKEN_METAVAR, "1", 2, 17},
        {TT::TOKEN_STRING, "a\"b", 2, 20}, {TT::TOKEN_END, "", 2, 26},
    };
    auto tokens = lex("(), *+-/ =<<= >>= !=\nand Not_1 _x 'X '1 \"a\\\"b\"");
    ASSERT_EQ(tokens.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(tokens[i].type, expected[i].type) << i;
        EXPECT_EQ(tokens[i].data, expected[i].data) << i;
        EXPECT_EQ(tokens[i].line, expected[i].line) << i;
        EXPECT_EQ(tokens[i].column, expected[i].column) << i;
    }
}

TEST(ExpressionLexer, Numbers) {
    struct Case {
        const char *text;
        std::vector<std::pair<TT, std::string>> tokens;
    };
    const Case cases[] = {
        {"42", {{TT::TOKEN_INTEGER, "42"}}},
        {"007", {{TT::TOKEN_INTEGER, "007"}}},
        {"12.5", {{TT::TOKEN_FIXED100, "1250"}}},
        {"0.05", {{TT::TOKEN_FIXED100, "005"}}},
        {".5", {{TT::TOKEN_FIXED100, "050"}}},
        {"3.14159", {{TT::TOKEN_DOUBLE, "3.14159"}}},
        {"1.500", {{TT::TOKEN_DOUBLE, "1.500"}}},
        {"1.2.3", {{TT::TOKEN_FIXED100, "120"}, {TT::TOKEN_FIXED100, "030"}}},
        {"5)", {{TT::TOKEN_INTEGER, "5"}, {TT::TOKEN_RPAREN, ""}}},
    };
    for (const auto &c : cases) {
        auto tokens = lex(c.text);
        ASSERT_EQ(tokens.size(), c.tokens.size() + 1) << c.text;
        for (std::size_t i = 0; i < c.tokens.size(); ++i) {
            EXPECT_EQ(tokens[i].type, c.tokens[i].first) << c.text;
            EXPECT_EQ(tokens[i].data, c.tokens[i].second) << c.text;
        }
    }
}

TEST(ExpressionLexer, Strings) {
    struct Case {
        std::string text;
        std::string data;
    };
    const Case cases[] = {
        {"\"\"", ""},
        {"\"a\\nb\\tc\\\\d\"", "a\nb\tc\\d"},
        {"\"line\\\nnext\"", "line\nnext"},
        {"\"line\\\r\nnext\"", "line\nnext"},
        {"\"raw\rcr\"", "raw\rcr"},
        {std::string("\"nul\0x\"", 7), std::string("nul\0x", 5)},
        {"\"\xc3\xa9\xff\"", "\xc3\xa9\xff"},
    };
    for (const auto &c : cases) {
        auto tokens = lex(c.text);
        ASSERT_EQ(tokens.size(), 2u);
        EXPECT_EQ(tokens[0].type, TT::TOKEN_STRING);
        EXPECT_EQ(tokens[0].data, c.data);
    }
    // A string literal stops at its first NUL byte.
    EXPECT_EQ(parse_expression(std::string("\"nul\0x\"", 7)).to_string(), "\"nul\"");
}

TEST(ExpressionLexer, CommentsAndBlanks) {
    auto tokens = lex("a // note ( \"\nb");
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].data, "a");
    EXPECT_EQ(tokens[1].data, "b");
    EXPECT_EQ(tokens[1].line, 2u);
    EXPECT_EQ(tokens[1].column, 1u);
    // Blanks and comments only: the end at once, with the origin of the end.
    tokens = lex(" \t// x\n  // y");
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].type, TT::TOKEN_END);
    EXPECT_EQ(tokens[0].line, 2u);
    EXPECT_EQ(tokens[0].column, 7u);
    tokens = lex("");
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].column, 1u);
}

TEST(ExpressionLexer, OriginsStartAtTheGivenPosition) {
    auto tokens = lex("x", Origin("e", 0, 0));
    EXPECT_EQ(tokens[0].line, 1u);
    EXPECT_EQ(tokens[0].column, 1u);
    tokens = lex("x y", Origin("name", 3, 10));
    EXPECT_EQ(tokens[0].line, 3u);
    EXPECT_EQ(tokens[0].column, 10u);
    EXPECT_EQ(tokens[1].column, 12u);
    const std::string f = "f";
    ExpressionLexer lexer(f, Origin("doc.sdl", 4, 2), nullptr);
    EXPECT_EQ(lexer.next().origin().source, "doc.sdl");
}

TEST(ExpressionLexer, PositionMapPlacesTokensInTheDocument) {
    // The map's first entry 1: the second character is two columns right of the first.
    const std::int8_t escape_first[] = {1, 0};
    auto tokens = lex("(b", Origin("e", 1, 1), escape_first);
    EXPECT_EQ(tokens[1].column, 3u);
    // "a\tb" decoded from an escape (two columns), then a line break written as backslash and
    // line feed (-1), then " c".
    std::string text = "(\"\t\"\n c)";
    const std::int8_t map[] = {0, 0, 1, 0, -1, 0, 0, 0};
    ASSERT_EQ(sizeof map, text.size());
    tokens = lex(text, Origin("doc", 5, 20), map);
    ASSERT_EQ(tokens.size(), 5u);
    EXPECT_EQ(tokens[1].type, TT::TOKEN_STRING);
    EXPECT_EQ(tokens[1].column, 21u);
    EXPECT_EQ(tokens[2].data, "c");
    EXPECT_EQ(tokens[2].line, 6u);
    EXPECT_EQ(tokens[2].column, 2u);
    EXPECT_EQ(tokens[3].column, 3u);
    // Without the map the raw line feed moves the line as well, but every byte is one column.
    tokens = lex(text, Origin("doc", 5, 20));
    EXPECT_EQ(tokens[2].line, 6u);
    EXPECT_EQ(tokens[2].column, 2u);
    // A map shorter than the text counts the rest as plain columns.
    const std::int8_t short_map[] = {-1};
    EXPECT_EQ(parse_error("x"), "e:1:2: Unexpected end of expression");
    EXPECT_EQ(error_of([&] { parse_expression("\nx", Origin("e", 1, 1), PositionMap(short_map, 1)); }),
              "e:2:2: Unexpected end of expression");
}

TEST(ExpressionLexer, Errors) {
    struct Case {
        std::string text;
        const char *message;
    };
    const Case cases[] = {
        {"a !", "e:1:3: '!' at end of expression"},
        {"!x", "e:1:1: Invalid sequence '!' 'x'"},
        {"!\t", "e:1:1: Invalid sequence '!' 0x09"},
        {"!'", "e:1:1: Invalid sequence '!' '\\''"},
        {"' x", "e:1:1: Illegal single quote"},
        {"5x", "e:1:2: Invalid character 'x' immediately after a number"},
        {"5_", "e:1:2: Invalid character '_' immediately after a number"},
        {"1e5", "e:1:2: Invalid character 'e' immediately after a number"},
        {"12.5x", "e:1:5: Invalid character 'x' immediately after a number"},
        {"5.x", "e:1:3: The '.' in a number must be followed by at least one digit"},
        {".", "e:1:2: The '.' in a number must be followed by at least one digit"},
        {"\"abc", "e:1:1: Unterminated string"},
        {" \"ab\ncd\"", "e:1:2: Unterminated string"},
        {"\"a\\q\"", "e:1:5: Invalid sequence '\\' 'q' in string"},
        {"\"a\\", "e:1:4: Invalid sequence '\\' 0xffffffff in string"},
        {"\"a\\\rx\"", "e:1:6: Invalid sequence '\\' '\\r' 'x' in string"},
        {"a # b", "e:1:4: Invalid character '#'"},
        {"\xc3\xa9", "e:1:2: Invalid character 0xc3"},
        {"x\x01", "e:1:3: Invalid character 0x01"},
        {"\xff", "e:1:2: Invalid character 0xff"},
    };
    for (const auto &c : cases) EXPECT_EQ(lex_error(c.text), c.message) << c.text;
}

TEST(ExpressionLexer, DescribeCharAndTokenDescriptions) {
    EXPECT_EQ(describe_char('a'), "'a'");
    EXPECT_EQ(describe_char('\''), "'\\''");
    EXPECT_EQ(describe_char(0x7f), "0x7f");
    EXPECT_EQ(describe_char(200), "0xc8");
    EXPECT_EQ(describe_char(-1), "0xffffffff");
    const Origin o;
    EXPECT_EQ(ExpressionToken(o, TT::TOKEN_SYMBOL, "<=").to_string(), "symbol '<='");
    EXPECT_EQ(ExpressionToken(o, TT::TOKEN_ID, "f").to_string(), "identifier 'f'");
    EXPECT_EQ(ExpressionToken(o, TT::TOKEN_METAVAR, "X").to_string(), "metavar 'X'");
    EXPECT_EQ(ExpressionToken(o, TT::TOKEN_END, "").to_string(), "end of expression");
    EXPECT_EQ(ExpressionToken(o, TT::TOKEN_COMMA, "").to_string(), "symbol ','");
    EXPECT_EQ(error_of([] { ExpressionToken(Origin(), TT::TOKEN_ID, ""); }),
              "internal: [internal error] Assertion failed: !(type == TOKEN_SYMBOL || type == TOKEN_ID || type == TOKEN_METAVAR) || "
              "!_data.empty()");
    EXPECT_EQ(error_of([] { ExpressionToken(Origin(), static_cast<TT>(11), "").to_string(); }),
              "internal: [internal error] ExpressionToken 11");
}

TEST(ExpressionParser, PrecedenceAndLeftAssociativity) {
    struct Case {
        const char *text;
        const char *canonical;
    };
    const Case cases[] = {
        {"a() + b() * c() - d()", "((a()+(b()*c()))-d())"},
        {"a() - b() + c()", "((a()-b())+c())"},
        {"a() / b() * c()", "((a()/b())*c())"},
        {"a() - b() - c()", "((a()-b())-c())"},
        {"a() < b() < c()", "((a()<b())<c())"},
        {"a() = b() = c()", "((a()=b())=c())"},
        {"a() != b() = c()", "((a()!=b())=c())"},
        {"1 + 2 < 3 * 4", "((1i+2i)<(3i*4i))"},
        {"a() < b() = c() >= d()", "((a()<b())=(c()>=d()))"},
        {"a() and b() or c() and d()", "((a()andb())or(c()andd()))"},
        {"a() or b() and c()", "(a()or(b()andc()))"},
        {"a() = b() and c() != d()", "((a()=b())and(c()!=d()))"},
        {"not a() and b()", "((nota())andb())"},
        {"not a() = b()", "((nota())=b())"},
        {"-2 * x()", "((-2i)*x())"},
        {"- -x()", "(-(-x()))"},
        {"a() * (b() + c())", "(a()*(b()+c()))"},
        {"((1))", "1i"},
        {"not not true", "(not(nottrue))"},
        {"f()", "f()"},
        {"f(1, g(2, 'X), \"s\")", "f(1i,g(2i,'X),\"s\")"},
        {"True()", "True()"},
        {"NULL(1)", "NULL(1i)"},
        {"+(1, 2)", "+(1i,2i)"},
        {"null", "null"},
        {"true = false", "(true=false)"},
        {"1 'and 2", "(1iand2i)"},
        {"9223372036854775807", "9223372036854775807i"},
        {"1.5", "1.5f"},
        {"1.500", "1.500d"},
        {"92233720368547758.07", "92233720368547758.07f"},
    };
    for (const auto &c : cases) EXPECT_EQ(canonical(c.text), c.canonical) << c.text;
}

TEST(ExpressionParser, LiteralValues) {
    Expression fixed = parse_expression("1.5");
    ASSERT_NE(fixed.as_literal(), nullptr);
    EXPECT_EQ(fixed.as_literal()->value().fixed100_value().hundredths(), 150);
    EXPECT_EQ(parse_expression("1.500").as_literal()->value().double_value(), 1.5);
    EXPECT_EQ(parse_expression("0.1").as_literal()->value().fixed100_value().hundredths(), 10);
    EXPECT_EQ(parse_expression("007").as_literal()->value().integer_value(), 7);
    EXPECT_STREQ(parse_expression("\"a\\tb\"").as_literal()->value().string_value(), "a\tb");
    // A minus before a number is a unary operation, never a negative literal.
    EXPECT_EQ(parse_expression("-5").kind(), ExpressionKind::KIND_UNARY);
}

TEST(ExpressionParser, Errors) {
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"", "e:1:1: Unexpected end of expression"},
        {"   ", "e:1:4: Unexpected end of expression"},
        {"1 2", "e:1:3: Unexpected integer"},
        {"1 (", "e:1:3: Unexpected symbol '('"},
        {"1 \"s\"", "e:1:3: Unexpected string"},
        {"f() g()", "e:1:5: Unexpected identifier 'g' after term"},
        {"1 'X", "e:1:3: Unexpected metavar 'X' after term"},
        {"1 +", "e:1:4: Unexpected end of expression"},
        {")", "e:1:1: Unexpected ')'"},
        {"1)", "e:1:2: Unexpected symbol ')', no matching '('"},
        {"1, 2", "e:1:2: Unexpected symbol ','"},
        {",", "e:1:1: Unexpected symbol ','"},
        {" (1", "e:1:2: Unterminated subexpression, no matching ')' for '('"},
        {"(1, 2)", "e:1:3: Unexpected ','"},
        {"x", "e:1:2: Unexpected end of expression"},
        {"x + 1", "e:1:3: Unexpected symbol '+'"},
        {"f(,1)", "e:1:3: Unexpected symbol ','"},
        {"f(1,)", "e:1:5: Unexpected ')'"},
        {"f(1 2)", "e:1:5: Unexpected integer"},
        {"f(1", "e:1:4: Unexpected end of expression"},
        {"true()", "e:1:5: Unexpected symbol '('"},
        {"9223372036854775808", "e:1:1: Integer cannot be represented in 64 bits: '9223372036854775808'"},
        {"-9223372036854775808", "e:1:2: Integer cannot be represented in 64 bits: '9223372036854775808'"},
        {"92233720368547758.08", "e:1:1: Fixed100 cannot be represented in 64 bits: '9223372036854775808'"},
        {"1" + std::string(400, '0') + ".000",
         "e:1:1: Number cannot be represented as a double: '1" + std::string(400, '0') + ".000'"},
        // Lexer errors pass through.
        {"f(1 ! 2)", "e:1:5: Invalid sequence '!' ' '"},
    };
    for (const auto &c : cases) EXPECT_EQ(parse_error(c.text), c.message) << c.text;
    // A generated origin prints the message alone.
    EXPECT_EQ(error_of([] { parse_expression("1 2"); }), "Unexpected integer");
}

namespace {
// Every node of a tree, parents before children.
void collect(const Expression &e, std::vector<Expression> &out) {
    out.push_back(e);
    if (auto *u = e.as_unary_operation()) collect(u->operand(), out);
    if (auto *b = e.as_binary_operation()) {
        collect(b->lhs(), out);
        collect(b->rhs(), out);
    }
    if (auto *c = e.as_function_call())
        for (const Expression &a : c->arguments()) collect(a, out);
}
} // namespace

TEST(ExpressionParser, EveryNodeCarriesTheOriginOfItsToken) {
    // Columns:        1234567890123456789
    std::string text = "f(1, -x()) +\n  not 'Y * 2.50";
    Expression e = parse_expression(text, Origin("doc.sdl", 7, 3));
    std::vector<Expression> nodes;
    collect(e, nodes);
    std::vector<std::string> origins;
    for (const Expression &n : nodes) origins.push_back(n.to_string() + " @ " + n.origin().to_string());
    const std::vector<std::string> expected = {
        "f(1, -x()) + not 'Y * 2.5 @ doc.sdl:7:14",
        "f(1, -x()) @ doc.sdl:7:3",
        "1 @ doc.sdl:7:5",
        "-x() @ doc.sdl:7:8",
        "x() @ doc.sdl:7:9",
        "not 'Y * 2.5 @ doc.sdl:8:10",
        "not 'Y @ doc.sdl:8:3",
        "'Y @ doc.sdl:8:7",
        "2.5 @ doc.sdl:8:12",
    };
    EXPECT_EQ(origins, expected);
}

TEST(ExpressionParser, NextExpressionLeavesTheClosingToken) {
    const std::string text = "a() + 1, b()";
    ExpressionLexer lexer(text, Origin("e", 1, 1), nullptr);
    Expression first = next_expression(lexer);
    EXPECT_EQ(first.node().text_for_equality(), "(a()+1i)");
    EXPECT_EQ(lexer.peek().type(), TT::TOKEN_COMMA);
    lexer.next();
    EXPECT_EQ(next_term(lexer).to_string(), "b()");
    EXPECT_EQ(lexer.next().type(), TT::TOKEN_END);
}

TEST(ExpressionParser, DeepNestingIsRefusedNotACrash) {
    const std::string too_deep = "Expression nested too deeply (more than 1000 levels)";
    auto message_of = [&](const std::string &text) { return error_of([&] { parse_expression(text); }); };
    EXPECT_EQ(message_of(std::string(100000, '(') + "1" + std::string(100000, ')')), too_deep);
    EXPECT_EQ(message_of(std::string(100000, '-') + "1"), too_deep);
    std::string calls;
    for (int i = 0; i < 5000; ++i) calls += "f(";
    EXPECT_EQ(message_of(calls), too_deep);
    // A chain of operators is not nesting, however long, also inside nesting at the bound.
    std::string chain = "1";
    for (int i = 0; i < 5000; ++i) chain += " + 1";
    EXPECT_EQ(message_of(chain), "no error");
    EXPECT_EQ(message_of("-" + std::string(998, '(') + chain + std::string(998, ')')), "no error");
    EXPECT_EQ(message_of("-" + std::string(999, '(') + chain + std::string(999, ')')), too_deep);
    // Up to the bound, nesting is fine.
    std::string ok = std::string(998, '(') + "1" + std::string(998, ')');
    EXPECT_EQ(parse_expression(ok).to_string(), "1");
    std::string long_chain = "1";
    for (int i = 0; i < 900; ++i) long_chain += " or 1";
    EXPECT_EQ(parse_expression(long_chain).node().depth(), 901u);
    // A tree at the bound prints and reads back.
    Expression negations = parse_expression(std::string(999, '-') + "f()");
    EXPECT_EQ(negations.node().depth(), 1000u);
    EXPECT_EQ(parse_expression(negations.to_string()), negations);
}

TEST(ExpressionParser, ChainsOfAnyLengthAreRead) {
    // "x() = 0 or x() = 1 or ... or x() = 999": the grammar allows any number of operator-term
    // pairs; so do the parser and the printer.
    std::string text = "x() = 0";
    for (int i = 1; i < 1000; ++i) text += " or x() = " + std::to_string(i);
    const Expression e = parse_expression(text);
    EXPECT_EQ(e.node().depth(), 1001u);
    EXPECT_EQ(e.to_string(), text);
    EXPECT_EQ(parse_expression("f(" + text + ", -(" + text + "))").node().depth(), 1003u);

    // 100,000 terms of mixed levels, on a small stack: read, printed, read back, compared, freed.
    VantrelTest::on_small_stack([] {
        std::string long_text = "a()";
        for (int i = 1; i < 100000; ++i) long_text += (i % 3 == 0 ? " - b() / " : " + c() * ") + std::to_string(i);
        const Expression chain = parse_expression(long_text, Origin("e", 1, 1));
        EXPECT_EQ(chain.node().depth(), 100001u);
        const std::string printed = chain.to_string();
        EXPECT_TRUE(printed == long_text);
        EXPECT_TRUE(parse_expression(printed) == chain);
    });
}

TEST(ExpressionParser, NestedCallsOverALongStringKeepMemoryLinear) {
    // f(f(...f("<1 MB>")...)) 990 deep: each call's canonical text holds the whole string, so
    // keeping it in every node would take 990 MB. Only the input's size may be needed here.
    std::string text;
    for (int i = 0; i < 990; ++i) text += "f(";
    text += "\"" + std::string(1000000, 's') + "\"" + std::string(990, ')');
    const std::int64_t growth = VantrelTest::peak_growth_of([&] {
        const Expression e = parse_expression(text);
        const Expression again = parse_expression(text);
        if (e.node().depth() != 991 || !(e == again) || e.to_string() != text ||
            e.node().text_for_equality().size() != text.size())
            throw std::logic_error("wrong tree");
    });
    // About 1 GB when every level keeps its own copy of the text; a few times the input's 1 MB
    // when it is shared. The bound leaves room for allocator overheads (a sanitizer's quarantine
    // keeps freed blocks resident).
    EXPECT_LT(growth, std::int64_t(200) << 20);
}

TEST(ExpressionParser, RandomBytesGiveErrorsNotCrashes) {
    std::mt19937 random(7);
    const std::string alphabet = "()\"',.!<>=*+-/ \n\\_aZ09tnfor\x01\xff";
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        for (unsigned n = random() % 24; n > 0; --n) text += alphabet[random() % alphabet.size()];
        try {
            Expression e = parse_expression(text, Origin("r", 1, 1));
            // Whatever parses prints to text that reads back as the same tree.
            EXPECT_EQ(parse_expression(e.to_string()), e) << text;
        } catch (const InternalError &e) {
            ADD_FAILURE() << "internal error on " << text << ": " << e.what();
        } catch (const VantrelError &) {
        }
    }
}
