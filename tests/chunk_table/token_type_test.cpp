#include "chunk_table/token_type.hpp"

#include <gtest/gtest.h>

using namespace Vantrel::ChunkTable;

namespace {

constexpr std::uint8_t LZ = LEADING_ZEROS, TZ = TRAILING_ZEROS, LD = LEADING_DECIMAL, TD = TRAILING_DECIMAL,
                       CD = COMMA_DECIMAL;

TEST(TokenType, Classification) {
    struct Case {
        const char *text;
        TokenType type;
        std::uint8_t flags;
    };
    using enum TokenType;
    const Case cases[] = {
        {"", TOKEN_EMPTY, 0},
        {"-", TOKEN_STRING, 0},
        {".", TOKEN_STRING, 0},
        {",", TOKEN_STRING, 0},
        {"0", TOKEN_INTEGER, 0},
        {"-0", TOKEN_INTEGER, 0},
        {"123", TOKEN_INTEGER, 0},
        {"007", TOKEN_INTEGER, LZ},
        {"-01", TOKEN_INTEGER, LZ},
        {"+5", TOKEN_STRING, 0},
        {" 5", TOKEN_STRING, 0},
        {"5 ", TOKEN_STRING, 0},
        {"1.2.3", TOKEN_STRING, 0},
        {"0x10", TOKEN_STRING, 0},
        {"1,234,567", TOKEN_STRING, CD},
        {"--1", TOKEN_STRING, 0},
        {"5.", TOKEN_FIXED0, TD},
        {"-.", TOKEN_FIXED0, LD | TD},
        {"-,", TOKEN_FIXED0, LD | CD | TD},
        {".5", TOKEN_FIXED1, LD},
        {",5", TOKEN_FIXED1, LD | CD},
        {"0.5", TOKEN_FIXED1, 0},
        {"-0.5", TOKEN_FIXED1, 0},
        {"5.0", TOKEN_FIXED1, TZ},
        {"05.5", TOKEN_FIXED1, LZ},
        {"00,5", TOKEN_FIXED1, LZ | CD},
        {"5.25", TOKEN_FIXED2, 0},
        {"5,25", TOKEN_FIXED2, CD},
        {"5.00", TOKEN_FIXED2, TZ},
        {"5.20", TOKEN_FIXED2, TZ},
        {"5.2500", TOKEN_FIXED2, TZ},
        {"5.253", TOKEN_DOUBLE, 0},
        {"5.2530", TOKEN_DOUBLE, TZ},
        {"1,234", TOKEN_DOUBLE, CD},
        {"1e5", TOKEN_DOUBLE, 0},
        {"1E-5", TOKEN_DOUBLE, 0},
        {"5.e3", TOKEN_DOUBLE, 0},
        {"1.50e3", TOKEN_DOUBLE, 0},
        {".e3", TOKEN_DOUBLE, LD},
        {"1e+05", TOKEN_DOUBLE, 0},
        {"1e", TOKEN_STRING, 0},
        {"1e+", TOKEN_STRING, 0},
        {"e5", TOKEN_STRING, 0},
        {"-e5", TOKEN_STRING, 0},
        {"1e5.0", TOKEN_STRING, 0},
        {"\xC3\xA9", TOKEN_STRING, 0},
        {"12\xFF", TOKEN_STRING, 0},
    };
    for (const Case &c : cases) {
        const GetTokenTypeResult r = get_token_type(c.text);
        EXPECT_EQ(r.type, c.type) << '"' << c.text << '"';
        EXPECT_EQ(int(r.flags), int(c.flags)) << '"' << c.text << '"';
    }
}

TEST(TokenType, ReadsOnlyTheGivenBytes) {
    const char text[] = "12.5x";
    EXPECT_EQ(get_token_type(std::string_view(text, 4)).type, TokenType::TOKEN_FIXED1);
    EXPECT_EQ(get_token_type(std::string_view(text, 2)).type, TokenType::TOKEN_INTEGER);
    EXPECT_EQ(get_token_type(std::string_view("1\0", 2)).type, TokenType::TOKEN_STRING);
}

} // namespace

namespace {

// The shortcut of the common forms gives the state machine's answer for every token: random
// short tokens over the characters that matter, and every token of up to four such characters.
TEST(TokenType, ShortcutAgreesWithTheStateMachine) {
    const std::string alphabet = "0123456789-.,eE+ x";
    auto check = [](const std::string &token) {
        const GetTokenTypeResult fast = get_token_type(token);
        const GetTokenTypeResult slow = detail::get_token_type_by_states(token);
        EXPECT_EQ(static_cast<int>(fast.type), static_cast<int>(slow.type)) << token;
        EXPECT_EQ(fast.flags, slow.flags) << token;
    };
    std::string token;
    for (std::size_t length = 0; length <= 4; ++length) {
        std::vector<std::size_t> at(length, 0);
        for (;;) {
            token.clear();
            for (std::size_t i : at) token += alphabet[i];
            check(token);
            std::size_t k = 0;
            while (k < length && ++at[k] == alphabet.size()) at[k++] = 0;
            if (k == length) break;
        }
    }
    unsigned state = 12345;
    for (int n = 0; n < 200000; ++n) {
        token.clear();
        state = state * 1103515245u + 12345u;
        const std::size_t length = 1 + (state >> 16) % 12;
        for (std::size_t i = 0; i < length; ++i) {
            state = state * 1103515245u + 12345u;
            token += alphabet[(state >> 16) % (i == 0 ? alphabet.size() : 12)];
        }
        check(token);
    }
}

} // namespace
