// The record of texts handed to compiled code, the kept errors of table entries and the three
// value-to-text functions.
#include "tests/expression_semantics/runtime/runtime_test_support.hpp"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <thread>

using namespace runtime_test;

TEST(StringAllocations, ListsCopiesAndCountsAcrossClears) {
    StringAllocations *record = string_allocations_new();
    EXPECT_EQ(record->count, 0u);
    const char *a = listed_copy(record, "abc");
    EXPECT_STREQ(a, "abc");
    EXPECT_EQ(listed_copy(record, ""), nullptr); // empty text is returned as the null string
    EXPECT_EQ(string_allocations_strdup(record, nullptr), nullptr);
    EXPECT_EQ(string_allocations_strdup(record, ""), nullptr);
    const char source[] = "copy me";
    const char *b = string_allocations_strdup(record, source);
    EXPECT_STREQ(b, source);
    EXPECT_NE(b, source);
    void *block = string_allocations_malloc(record, 16);
    std::memset(block, 'x', 16);
    EXPECT_EQ(record->count, 3u);
    EXPECT_EQ(record->allocations.size(), 3u);
    EXPECT_EQ(record->allocations[0], a);
    string_allocations_clear(record);
    EXPECT_TRUE(record->allocations.empty());
    string_allocations_clear(record); // nothing to free the second time
    EXPECT_EQ(record->count, 3u);
    listed_copy(record, "more");
    EXPECT_EQ(record->count, 4u);
    TestEnv t;
    t.env.logger.set_level(LogLevel::DEBUG);
    string_allocations_free(t.logger(), record);
    EXPECT_EQ(t.messages(LogLevel::DEBUG), std::vector<std::string>{"4 string allocations"});
    string_allocations_free(t.logger(), string_allocations_new());
    EXPECT_EQ(t.messages(LogLevel::DEBUG).back(), "0 string allocations");
}

TEST(KeptErrors, FirstErrorPerThreadIsRethrownOnce) {
    clear_runtime_error();
    EXPECT_FALSE(runtime_error_pending());
    EXPECT_NO_THROW(rethrow_runtime_error());
    keep_runtime_error(std::make_exception_ptr(VantrelError("first")));
    keep_runtime_error(std::make_exception_ptr(std::logic_error("second")));
    EXPECT_TRUE(runtime_error_pending());
    bool other_thread_pending = true;
    std::thread([&] { other_thread_pending = runtime_error_pending(); }).join();
    EXPECT_FALSE(other_thread_pending);
    try {
        rethrow_runtime_error();
        FAIL() << "nothing rethrown";
    } catch (const VantrelError &error) {
        EXPECT_STREQ(error.what(), "first");
    }
    EXPECT_FALSE(runtime_error_pending());
}

TEST(ValueToText, SentinelsAndNumbers) {
    StringAllocations record;
    const struct {
        std::int8_t value;
        const char *text;
    } booleans[] = {{1, "true"}, {0, "false"}, {2, "false"}, {-1, "<null>"}, {-2, "<unknown>"}, {-3, "false"}};
    for (const auto &c : booleans) EXPECT_EQ(text_of(boolean_to_string(&record, c.value)), c.text) << int(c.value);
    EXPECT_EQ(text_of(integer_to_string(&record, 0)), "0");
    EXPECT_EQ(text_of(integer_to_string(&record, -5)), "-5");
    EXPECT_EQ(text_of(integer_to_string(&record, 1234567)), "1234567"); // pattern "0": no grouping
    EXPECT_EQ(text_of(integer_to_string(&record, INTEGER_NULL)), "<null>");
    EXPECT_EQ(text_of(integer_to_string(&record, INTEGER_UNKNOWN)), "<unknown>");
    EXPECT_EQ(text_of(double_to_string(&record, 0.5)), "0.5");
    EXPECT_EQ(text_of(double_to_string(&record, 2.0 / 3.0)), "0.6666667");
    EXPECT_EQ(text_of(double_to_string(&record, -3.0)), "-3");
    EXPECT_EQ(text_of(double_to_string(&record, DOUBLE_NULL)), "<null>");
    EXPECT_EQ(text_of(double_to_string(&record, DOUBLE_UNKNOWN)), "<unknown>");
    EXPECT_EQ(record.count, 16u);
}
