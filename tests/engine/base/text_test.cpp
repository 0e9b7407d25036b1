#include "engine/base/arena.hpp"
#include "engine/base/text_conversion.hpp"
#include "engine/base/text_utils.hpp"
#include "engine/base/textbuf.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace Vantrel::Base;

TEST(TextBuffer, GrowsByWholeBlocksAndKeepsEverything) {
    textbuf *b = textbuf_new();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->capacity, 1023);
    const std::string block(1023, 'x');
    EXPECT_EQ(textbuf_append(b, block.data(), block.size()), 1023u);
    EXPECT_EQ(b->capacity, 1023 + 0 + 1024); // 1023 is not below 1023 - 0
    const std::string long_text(3000, 'y');
    EXPECT_EQ(textbuf_append_string(b, long_text.c_str()), 0u);
    EXPECT_EQ(std::string(textbuf_text(b)), block + long_text);
    char *taken = textbuf_take(b);
    EXPECT_EQ(std::strlen(taken), 4023u);
    std::free(taken);
}

TEST(TextBuffer, ZeroByteEndsTheCopyButTheLengthCounts) {
    textbuf *b = textbuf_new();
    EXPECT_EQ(textbuf_append(b, "ab\0cd", 5), 5u);
    EXPECT_EQ(b->length, 5);
    EXPECT_EQ(std::memcmp(b->text, "ab\0\0\0", 5), 0);
    EXPECT_EQ(textbuf_append(b, nullptr, 2), 2u); // no data: zeros
    EXPECT_EQ(b->length, 7);
    EXPECT_EQ(textbuf_append_string(nullptr, "x"), 0u);
    EXPECT_EQ(textbuf_append_string(b, nullptr), 0u);
    EXPECT_EQ(textbuf_sink("zz", 2, b), 2u);
    EXPECT_EQ(b->length, 9);
    textbuf_free(b);
}

TEST(TextBuffer, AbsurdLengthsTakeOnlyWhatFits) {
    textbuf *b = textbuf_new();
    EXPECT_EQ(textbuf_reserve(b, 2147483647u), -1);
    const std::size_t huge = static_cast<std::size_t>(1) << 40;
    const std::string data(2000, 'q');
    // A length that can never fit appends only what the current block still holds.
    EXPECT_EQ(textbuf_append(b, data.data(), huge), 1022u);
    EXPECT_EQ(textbuf_reserve(b, 100), 0);
    EXPECT_GE(b->capacity - b->length, 100);
    textbuf_printf(b, "%s-%d", "n", 42);
    const std::string text = textbuf_text(b);
    EXPECT_EQ(text.substr(text.size() - 4), "n-42");
    textbuf_free(b);
}

TEST(Arena, BlockGrowthAndAlignment) {
    arena *a = arena_new(1024);
    ASSERT_NE(a, nullptr);
    char *p1 = static_cast<char *>(arena_alloc(a, 3));
    char *p2 = static_cast<char *>(arena_alloc(a, 3));
    EXPECT_EQ(p2 - p1, 8);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p1) % 8, 0u);
    void *big = arena_alloc(a, 1100);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(a->newest->size, 4096u);
    std::memset(big, 1, 1100);
    arena_free(a);

    arena *b = arena_new(1024);
    ASSERT_NE(arena_alloc(b, 5000), nullptr);
    EXPECT_EQ(b->newest->size, 5000u);
    // A small request still fits the first block, behind the newer one.
    const arena_block *first = b->newest->next;
    char *small = static_cast<char *>(arena_alloc(b, 16));
    EXPECT_TRUE(small >= reinterpret_cast<const char *>(first) && small < reinterpret_cast<const char *>(first) + 2048);
    EXPECT_STREQ(arena_strdup(b, "hello"), "hello");
    EXPECT_EQ(arena_alloc(b, SIZE_MAX / 2), nullptr);
    arena_free(b);
}

TEST(TextUtilities, CompareTrimAndSingleLine) {
    EXPECT_EQ(text_compare_nocase_n("Hello", "hELLo", 10), 0);
    EXPECT_LT(text_compare_nocase_n("abc", "abd", 10), 0);
    EXPECT_EQ(text_compare_nocase_n("abc", "abd", 2), 0);
    EXPECT_EQ(text_compare_nocase_n(nullptr, "a", 5), -1);
    EXPECT_EQ(text_compare_nocase_n(nullptr, nullptr, 5), 0);
    EXPECT_EQ(text_compare_nocase_n("a", nullptr, 5), 1);

    char text[] = "a\tb\r\nc\x01\x7f";
    text_make_single_line(text);
    EXPECT_STREQ(text, "a b  c??");
    char *copy = text_single_line_copy("x\ny");
    EXPECT_STREQ(copy, "x y");
    std::free(copy);

    char trailing[] = "keep\xa0  \t\n";
    text_trim_right(trailing);
    EXPECT_STREQ(trailing, "keep\xa0");
    char nel[] = "x\x85 ";
    text_trim_right(nel);
    EXPECT_STREQ(nel, "x\x85");
    char blank[] = "   ";
    text_trim_right(blank);
    EXPECT_STREQ(blank, "");
}

TEST(TextUtilities, CharStringIsSharedAndSafeAcrossThreads) {
    EXPECT_EQ(char_string(65), char_string(65));
    EXPECT_STREQ(char_string(65), "A");
    EXPECT_EQ(char_string(256), nullptr);
    EXPECT_EQ(char_string(-1), nullptr);
    std::vector<const char *> seen(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) threads.emplace_back([&seen, t] { seen[t] = char_string(200); });
    for (auto &th : threads) th.join();
    for (const char *p : seen) EXPECT_EQ(p, seen[0]);
}

TEST(Utf8, SequenceLengthsAndClassification) {
    struct Case { const char *bytes; int length; };
    const Case cases[] = {{"a", 1}, {"\x80", -1}, {"\xc3\xa9", 2}, {"\xc3" "A", -2}, {"\xe2\x82\xac", 3},
                          {"\xe2\x82", -3}, {"\xf0\x9f\x98\x80", 4}, {"\xf0\x9f", -4}};
    for (const auto &c : cases) EXPECT_EQ(utf8_sequence_length(c.bytes), c.length) << c.bytes;
    EXPECT_EQ(utf8_sequence_length(nullptr), 0);
    EXPECT_EQ(utf8_classify("ascii"), 2);
    EXPECT_EQ(utf8_classify("\xc3\xa9"), 1);
    EXPECT_EQ(utf8_classify("\xe9"), 5);
    EXPECT_EQ(utf8_classify("\xc0\x80"), 5);
    EXPECT_EQ(utf8_classify("\xf0\x9f\x98\x80"), 5);
}

TEST(Utf8, ToWideWithCodePage1252Fallback) {
    char16_t *w = utf8_to_wide("\x93x\x94");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(std::u16string(w), u"\"x\"");
    std::free(w);
    w = utf8_to_wide("\xc3" "A\x80\xe2\x82\xac");
    EXPECT_EQ(std::u16string(w), (std::u16string{0x00C3, 0x0041, 0x20AC, 0x20AC}));
    std::free(w);
    w = utf8_to_wide("\xf0\x9f\x98\x80");
    EXPECT_EQ(std::u16string(w), (std::u16string{0xD83D, 0xDE00}));
    std::free(w);
    w = utf8_to_wide("\xc0\x80z"); // an overlong NUL does not end the text early
    EXPECT_EQ(std::u16string(w).size(), 3u);
    std::free(w);
    EXPECT_EQ(utf8_to_wide(nullptr), nullptr);
    char16_t unit = 0;
    EXPECT_EQ(utf8_char_to_wide("\xc3\xa9", &unit), 2);
    EXPECT_EQ(unit, 0xE9);
    EXPECT_EQ(utf8_char_to_wide("\x96", &unit), 1);
    EXPECT_EQ(unit, u'-');
}

TEST(Utf8, FromWideKeepsWholeCharactersThatFit) {
    char out[3];
    EXPECT_EQ(wide_to_utf8(u"ab", out, sizeof out), 2);
    EXPECT_STREQ(out, "ab");
    EXPECT_EQ(wide_to_utf8(u"\u00e9b", out, sizeof out), 2);
    EXPECT_STREQ(out, "\xc3\xa9");
    char big[16];
    EXPECT_EQ(wide_to_utf8(u"\u20ac\U0001F600", big, sizeof big), 7);
    EXPECT_STREQ(big, "\xe2\x82\xac\xf0\x9f\x98\x80");
    EXPECT_EQ(wide_utf8_length(u"\u20ac\U0001F600"), 7u);
    EXPECT_EQ(wide_to_utf8(nullptr, big, sizeof big), 0);
    EXPECT_EQ(wide_to_utf8(u"x", nullptr, 4), -1);
    EXPECT_EQ(wide_to_utf8(u"x", big, 1), 0);
    EXPECT_STREQ(big, "");
}

TEST(ThousandsSeparators, GroupsIntegerDigitsWithinTheBuffer) {
    struct Case { const char *in; int trailing; const char *out; };
    const Case cases[] = {{"999", 0, "999"},       {"1234", 0, "1,234"},         {"123456", 0, "123,456"},
                          {"1234567.89", 3, "1,234,567.89"}, {"12.50", 3, "12.50"}, {"1234567890123456789012", 0,
                                                                                  "1,234,567,890,123,456,789,012"}};
    for (const auto &c : cases) {
        char buffer[64];
        std::strcpy(buffer, c.in);
        EXPECT_EQ(insert_thousands_separators(buffer, sizeof buffer, c.trailing), 0);
        EXPECT_STREQ(buffer, c.out);
    }
    char tight[6] = "12345";
    EXPECT_EQ(insert_thousands_separators(tight, sizeof tight, 0), -1);
    EXPECT_STREQ(tight, "12345");
}

TEST(NumberTextTypes, WhichTypesHoldTheNumber) {
    struct Case { std::uint32_t candidates; const char *text; std::uint32_t expected; };
    const std::uint32_t all = NTT_INT8 | NTT_INT16 | NTT_INT32 | NTT_UINT8 | NTT_UINT16 | NTT_UINT32 | NTT_FLOAT |
                              NTT_FIXED32 | NTT_FIXED64 | NTT_DOUBLE | NTT_INT64;
    const Case cases[] = {
        {NTT_INT32, "42", NTT_INT32},
        {NTT_INT32, "4.2", 0},
        {NTT_INT32, "12a", NTT_TEXT},
        {NTT_DOUBLE, "1e5", NTT_DOUBLE},
        {NTT_DOUBLE, "1e999", NTT_TEXT},
        {NTT_DOUBLE, "e5", NTT_TEXT},
        {NTT_DOUBLE, "5e", NTT_TEXT},
        {NTT_DOUBLE, "1e5e5", NTT_TEXT},
        {NTT_TEXT, "42", NTT_TEXT},
        {all, "-300", NTT_INT16 | NTT_INT32 | NTT_FLOAT | NTT_FIXED32 | NTT_FIXED64 | NTT_DOUBLE | NTT_INT64},
        {all, "$ 1,50", NTT_FLOAT | NTT_FIXED32 | NTT_FIXED64 | NTT_DOUBLE},
        {all, "1.234", NTT_FLOAT | NTT_DOUBLE},
        {all, "70000", NTT_INT32 | NTT_UINT32 | NTT_FLOAT | NTT_FIXED32 | NTT_FIXED64 | NTT_DOUBLE | NTT_INT64},
        {all, "3000000000", NTT_UINT32 | NTT_FLOAT | NTT_FIXED64 | NTT_DOUBLE | NTT_INT64},
        {all, "99999999999", NTT_FLOAT | NTT_FIXED64 | NTT_DOUBLE | NTT_INT64},
        {all, "12345678901234567", NTT_FLOAT | NTT_DOUBLE | NTT_INT64},
        {all, "1234567890123456789", NTT_FLOAT | NTT_DOUBLE},
        {NTT_INT32, "1234567890123456789", 0},
        {all, "", NTT_TEXT},
        {all, "-", NTT_TEXT},
        {all, "12 +", NTT_INT8 | NTT_INT16 | NTT_INT32 | NTT_UINT8 | NTT_UINT16 | NTT_UINT32 | NTT_FLOAT |
                          NTT_FIXED32 | NTT_FIXED64 | NTT_DOUBLE | NTT_INT64},
        {all, "12-", NTT_INT8 | NTT_INT16 | NTT_INT32 | NTT_FLOAT | NTT_FIXED32 | NTT_FIXED64 | NTT_DOUBLE | NTT_INT64},
        {all, "1 2", NTT_TEXT},
    };
    for (const auto &c : cases)
        EXPECT_EQ(number_text_types(c.candidates, c.text), c.expected) << "\"" << c.text << "\" from " << std::hex << c.candidates;
}
