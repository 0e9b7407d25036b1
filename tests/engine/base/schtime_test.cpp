#include "engine/base/err_obj.hpp"
#include "engine/base/schtime.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

using namespace Vantrel::Base;

namespace {
const schtime_value sample{2026, 3, 20, 2, 9, 5, 7, 42};

std::string date(const schtime_value &r, std::uint32_t selector) {
    char *text = nullptr;
    ErrorObject err;
    EXPECT_EQ(schtime_format_date(&text, &r, selector, err), 0) << err.text(0);
    std::string s = text != nullptr ? text : "";
    std::free(text);
    return s;
}

std::string time_text(std::int16_t h, std::int16_t m, std::int16_t s, std::uint32_t style) {
    const schtime_time_part t{h, m, s, 42};
    char *text = nullptr;
    ErrorObject err;
    EXPECT_EQ(schtime_format_time(&text, &t, style, err), 0) << err.text(0);
    std::string out = text != nullptr ? text : "";
    std::free(text);
    return out;
}
} // namespace

TEST(SchTime, TheQueryLogStamp) {
    char *text = nullptr;
    ASSERT_EQ(schtime_format(&text, &sample, 0x40001, nullptr), 0);
    EXPECT_STREQ(text, "2026-04-21 09:05:07.042");
    std::free(text);
}

TEST(SchTime, DateStyles) {
    schtime_value no_year = sample;
    no_year.year = -1;
    struct Case { std::uint32_t selector; const char *with_year; const char *without; };
    const Case cases[] = {
        {SCHTIME_DATE_YMD_SLASH, "2026/04/21", "04/21"},
        {SCHTIME_DATE_LONG, "April 21, 2026", "April 21"},
        {SCHTIME_DATE_SHORT_MONTH, "Apr 21, 2026", "Apr 21"},
        {SCHTIME_DATE_YMD_DASH, "2026-04-21", "04-21"},
        {SCHTIME_DATE_MDY_SLASH, "04/21/2026", "04/21"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(date(sample, c.selector), c.with_year) << std::hex << c.selector;
        EXPECT_EQ(date(no_year, c.selector), c.without) << std::hex << c.selector;
    }
    schtime_value may = sample;
    may.month = 4;
    EXPECT_EQ(date(may, SCHTIME_DATE_LONG), "May 21, 2026");
    EXPECT_EQ(date(may, SCHTIME_DATE_SHORT_MONTH), "May 21, 2026");
}

TEST(SchTime, TimeStyles) {
    EXPECT_EQ(time_text(9, 5, 7, 0), "09:05:07");
    EXPECT_EQ(time_text(9, 5, 7, 1), "09:05:07.042");
    EXPECT_EQ(time_text(9, 5, 0, 2), "9:05");
    EXPECT_EQ(time_text(9, 5, 7, 2), "9:05:07");
    EXPECT_EQ(time_text(0, 1, 2, 3), "12:01:02 AM");
    EXPECT_EQ(time_text(12, 1, 2, 3), "12:01:02 PM");
    EXPECT_EQ(time_text(23, 59, 59, 3), "11:59:59 PM");
}

TEST(SchTime, BadStylesAndMonthsAreRefused) {
    char *text = nullptr;
    ErrorObject err;
    EXPECT_EQ(schtime_format_date(&text, &sample, 0x30000, err), ERR_BAD_ARGUMENT);
    EXPECT_STREQ(err->routine, "schtime");
    EXPECT_EQ(err->severity, ERR_SEVERITY_CRITICAL);
    const schtime_time_part t{1, 2, 3, 4};
    EXPECT_EQ(schtime_format_time(&text, &t, 4, err), ERR_BAD_ARGUMENT);
    EXPECT_EQ(schtime_format(&text, &sample, 0x40004, err), ERR_BAD_ARGUMENT);
    EXPECT_EQ(text, nullptr);
    schtime_value bad = sample;
    bad.month = 12;
    EXPECT_EQ(schtime_format_date(&text, &bad, SCHTIME_DATE_LONG, err), ERR_BAD_ARGUMENT);
    EXPECT_EQ(schtime_month_name(&text, -1, 0, nullptr), -1); // without an error object
    ASSERT_EQ(schtime_month_name(&text, 8, SCHTIME_DATE_SHORT_MONTH, err), 0);
    EXPECT_STREQ(text, "Sep");
    std::free(text);
    ASSERT_EQ(schtime_month_name(&text, 8, 0, err), 0);
    EXPECT_STREQ(text, "September");
    std::free(text);
}

TEST(SchTime, EveryDateStyleRefusesAMonthOutOfRange) {
    const std::uint32_t styles[] = {SCHTIME_DATE_YMD_SLASH, SCHTIME_DATE_LONG, SCHTIME_DATE_SHORT_MONTH,
                                    SCHTIME_DATE_YMD_DASH, SCHTIME_DATE_MDY_SLASH};
    for (const std::int16_t month : {std::int16_t(12), std::int16_t(-1), std::int16_t(99)}) {
        for (const std::int16_t year : {std::int16_t(2026), std::int16_t(-1)}) {
            schtime_value bad = sample;
            bad.month = month;
            bad.year = year;
            for (const std::uint32_t style : styles) {
                char *text = nullptr;
                ErrorObject err;
                EXPECT_EQ(schtime_format_date(&text, &bad, style, err), ERR_BAD_ARGUMENT)
                    << std::hex << style << std::dec << " month " << month << " year " << year;
                EXPECT_EQ(text, nullptr);
                EXPECT_STREQ(err->routine, "schtime");
                // The whole stamp fails the same way, with nothing left to free.
                EXPECT_EQ(schtime_format(&text, &bad, style | 1, err), ERR_BAD_ARGUMENT);
                EXPECT_EQ(text, nullptr);
                EXPECT_EQ(schtime_format_date(&text, &bad, style, nullptr), -1);
            }
        }
    }
    // The edges of the range still print.
    schtime_value december = sample;
    december.month = 11;
    EXPECT_EQ(date(december, SCHTIME_DATE_YMD_SLASH), "2026/12/21");
    december.month = 0;
    EXPECT_EQ(date(december, SCHTIME_DATE_MDY_SLASH), "01/21/2026");
}

TEST(SchTime, NowIsTheLocalTime) {
    schtime_value now{};
    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(schtime_now(&now), 0);
    std::tm local{};
    localtime_r(&before, &local);
    EXPECT_EQ(now.year, local.tm_year + 1900);
    EXPECT_GE(now.month, 0);
    EXPECT_LE(now.month, 11);
    EXPECT_GE(now.millisecond, 0);
    EXPECT_LE(now.millisecond, 999);
    schtime_value copy{};
    schtime_copy(&copy, &now);
    EXPECT_EQ(copy.minute, now.minute);
    schtime_copy(nullptr, &now);
}
