#include "types/boolean_value.hpp"
#include "types/date_format.hpp"
#include "types/datetime_format.hpp"
#include "types/datetime_value.hpp"
#include "types/double_value.hpp"
#include "types/fixed100_value.hpp"
#include "types/integer_value.hpp"
#include "types/numeric_format.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace Vantrel;

TEST(DefaultValueTexts, NullAndUnknown) {
    EXPECT_EQ(IntegerValue::null().to_string(), "");
    EXPECT_EQ(IntegerValue::unknown().to_string(), "<unknown>");
    EXPECT_EQ(Fixed100Value::null().to_string(), "");
    EXPECT_EQ(Fixed100Value::unknown().to_string(), "<unknown>");
    EXPECT_EQ(DoubleValue::null().to_string(), "");
    EXPECT_EQ(DoubleValue::unknown().to_string(), "<unknown>");
    EXPECT_EQ(BooleanValue::null().to_string(), "");
    EXPECT_EQ(BooleanValue::unknown().to_string(), "<unknown>");
    EXPECT_EQ(DateValue::null().to_string(), "");
    EXPECT_EQ(DateValue::unknown().to_string(), "<unknown>");
    EXPECT_EQ(DateTimeValue::null().to_string(), "");
    EXPECT_EQ(DateTimeValue::unknown().to_string(), "<unknown>");
    const auto day_sentinel = [](DateValue d) { return DateTimeValue::combine(d, TimeValue::from_raw(0)); };
    EXPECT_EQ(day_sentinel(DateValue::null()).to_string(), "");
    EXPECT_EQ(day_sentinel(DateValue::unknown()).to_string(), "<unknown>");
}

TEST(DefaultValueTexts, Values) {
    EXPECT_EQ(IntegerValue::from_value(-1234).to_string(), "-1234");
    EXPECT_EQ(IntegerValue::from_value(0).to_string(), "0");
    EXPECT_EQ(IntegerValue::from_value(-9223372036854775806).to_string(), "-9223372036854775806");
    EXPECT_EQ(IntegerValue::from_value(std::numeric_limits<std::int64_t>::max()).to_string(), "9223372036854775807");
    EXPECT_EQ(BooleanValue::from_bool(true).to_string(), "True");
    EXPECT_EQ(BooleanValue::from_raw(7).to_string(), "True");
    EXPECT_EQ(BooleanValue::from_bool(false).to_string(), "False");
    EXPECT_EQ(DateValue::from_date_internal(2024, 3, 5).to_string(), "2024/03/05");
    EXPECT_EQ(DateValue::min().to_string(), "1400/01/01");
    EXPECT_EQ(DateValue::max().to_string(), "9999/12/31");
    EXPECT_EQ(DateTimeValue::from_parts(2024, 3, 5, 14, 7, 9).to_string(), "2024/03/05 14:07:09");
    EXPECT_EQ(DateTimeValue::from_parts(2016, 12, 31, 23, 59, 60).to_string(), "2016/12/31 23:59:60");
    EXPECT_EQ(DateTimeValue::from_parts(1999, 12, 31, 0, 0, 0).to_string(), "1999/12/31 00:00:00");
}

TEST(DefaultValueTexts, Fixed100) {
    struct Case { std::int64_t hundredths; const char *text; };
    const Case cases[] = {
        {12345, "123.45"}, {12340, "123.4"}, {12300, "123"}, {12305, "123.05"}, {45, "0.45"},
        {40, "0.4"}, {5, "0.05"}, {0, "0"}, {100, "1"}, {-5, "-0.05"}, {-12345, "-123.45"},
        {10, "0.1"}, {-100, "-1"},
        {-9223372036854775806, "-92233720368547758.06"}, {9223372036854775807, "92233720368547758.07"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(_fixed100_hundredths_to_string(c.hundredths), c.text) << c.hundredths;
        EXPECT_EQ(Fixed100Value::from_hundredths(c.hundredths).to_string(), c.text);
    }
}

TEST(DefaultValueTexts, Double) {
    struct Case { double value; const char *text; };
    const Case cases[] = {
        {1.5, "1.5"}, {2, "2"}, {0.12345678, "0.1234568"}, {-0.00000001, "0"}, {-0.0, "0"},
        {0, "0"}, {-2.5, "-2.5"}, {100, "100"}, {1e20, "100000000000000000000"}, {0.00000005, "0"} /* just below 5e-8 in binary */,
        {1234567.125, "1234567.125"}, {-0.00000006, "-0.0000001"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(default_double_text(c.value), c.text) << c.value;
        EXPECT_EQ(DoubleValue::from_value(c.value).to_string(), c.text);
    }
    EXPECT_EQ(default_double_text(std::numeric_limits<double>::max()).size(), 309u);
}

TEST(DefaultValueTexts, SameAsTheEmptyNumericFormat) {
    const NumericFormat empty("", "");
    for (std::int64_t v : {std::int64_t(0), std::int64_t(-1234), std::int64_t(5), std::int64_t(-9223372036854775806)}) {
        EXPECT_EQ(IntegerValue::from_value(v).to_string(), empty.format(IntegerValue::from_value(v)));
        EXPECT_EQ(Fixed100Value::from_hundredths(v).to_string(), empty.format(Fixed100Value::from_hundredths(v)));
    }
    for (double v : {0.0, -0.0, 1.5, -2.25, 0.12345678, 1e20, -1e-9})
        EXPECT_EQ(DoubleValue::from_value(v).to_string(), empty.format(DoubleValue::from_value(v))) << v;
    for (auto v : {IntegerValue::null(), IntegerValue::unknown()}) EXPECT_EQ(v.to_string(), empty.format(v));
}

TEST(DefaultValueTexts, SameAsTheEmptyDateFormats) {
    const DateParser date_format("");
    const DateTimeParser datetime_format("");
    for (int days = DateValue::min_days; days <= DateValue::max_days; days += 997) {
        const DateValue d = DateValue::from_days(days);
        ASSERT_EQ(d.to_string(), date_format.format_date(d));
        const DateTimeValue dt =
            DateTimeValue::combine(d, TimeValue::from_ms_since_midnight(static_cast<std::uint32_t>(days - DateValue::min_days) % 86401000u));
        ASSERT_EQ(dt.to_string(), datetime_format.format_datetime(dt));
    }
    for (DateValue d : {DateValue::null(), DateValue::unknown()}) EXPECT_EQ(d.to_string(), date_format.format_date(d));
    for (DateTimeValue d : {DateTimeValue::null(), DateTimeValue::unknown()})
        EXPECT_EQ(d.to_string(), datetime_format.format_datetime(d));
}
