#include "engine/base/err_obj.hpp"
#include "engine/base/fatal_error.hpp"
#include "engine/base/value_conversion.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace Vantrel::Base;

namespace {

// Parses `text` as `code` into an 8-byte slot; the result code and the slot.
struct Parsed {
    int rc;
    std::int64_t i = 0;
    double d = 0;
};

template <typename T> Parsed parse_as(int code, const char *text) {
    ErrorObject err;
    T value{};
    Parsed p{convert_value(CONV_FROM_TEXT, code, text, &value, sizeof value, err)};
    if constexpr (std::is_floating_point_v<T>)
        p.d = value;
    else
        p.i = static_cast<std::int64_t>(value);
    if (p.rc != 0) {
        EXPECT_EQ(err.number(), p.rc) << text;
    }
    return p;
}

template <typename T> std::string format_as(int row, int code, T value) {
    char text[value_text_capacity];
    ErrorObject err;
    const int rc = convert_value(row, code, &value, text, sizeof text, err);
    EXPECT_EQ(rc, 0) << err.text(4);
    return rc == 0 ? text : "<error>";
}

} // namespace

TEST(ParseIntegers, SignsPrefixesAndTrailingMinus) {
    struct Case { const char *text; std::int64_t expected; };
    const Case cases[] = {
        {" $-12", -12}, {"12-", -12}, {"-12-", -12}, {"- 12", -12}, {"+$ 7", 7},
        {"42abc", 42},  {"", 0},      {"-", 0},      {"$", 0},      {"2147483647", 2147483647},
        {"-2147483648", -2147483648LL},
    };
    for (const auto &c : cases) {
        const Parsed p = parse_as<std::int32_t>(VT_INT32, c.text);
        EXPECT_EQ(p.rc, 0) << c.text;
        EXPECT_EQ(p.i, c.expected) << c.text;
    }
}

TEST(ParseIntegers, OverflowIsAnErrorNotAWrap) {
    struct Case { int code; const char *text; };
    const Case cases[] = {
        {VT_INT8, "128"},          {VT_INT8, "-129"},         {VT_INT16, "32768"},
        {VT_INT32, "2147483648"},  {VT_INT32, "-2147483649"}, {VT_INT64, "9223372036854775808"},
        {VT_INT64, "99999999999999999999999"}, {VT_UINT8, "256"}, {VT_UINT16, "65536"},
        {VT_UINT32, "4294967296"}, {VT_UINT16, "-3"},         {VT_UINT32, "-3"}, {VT_UINT8, "3-"},
        {VT_FIXED32, "21474837"},  {VT_FIXED32, "21474836.48"}, {VT_FIXED64, "92233720368547758.08"},
    };
    for (const auto &c : cases) {
        ErrorObject err;
        std::int64_t slot = 0x5a5a5a5a5a5a5a5a;
        EXPECT_EQ(convert_value(CONV_FROM_TEXT, c.code, c.text, &slot, sizeof slot, err), ERR_BAD_VALUE)
            << value_type_name(c.code) << " " << c.text;
        EXPECT_EQ(slot, 0x5a5a5a5a5a5a5a5a) << "nothing is stored on failure: " << c.text;
        EXPECT_NE(err.text(ERRFMT_DETAILS).find("does not fit"), std::string::npos) << err.text(ERRFMT_DETAILS);
    }
}

TEST(ParseIntegers, ExtremesOfEachWidthFit) {
    EXPECT_EQ(parse_as<std::int8_t>(VT_INT8, "-128").i, -128);
    EXPECT_EQ(parse_as<std::int8_t>(VT_INT8, "127").i, 127);
    EXPECT_EQ(parse_as<std::uint8_t>(VT_UINT8, "255").i, 255);
    EXPECT_EQ(parse_as<std::uint16_t>(VT_UINT16, "-0").i, 0);
    EXPECT_EQ(parse_as<std::uint32_t>(VT_UINT32, "4294967295").i, 4294967295LL);
    EXPECT_EQ(parse_as<std::int64_t>(VT_INT64, "-9223372036854775808").i, INT64_MIN);
    EXPECT_EQ(parse_as<std::int64_t>(VT_INT64, "9223372036854775807").i, INT64_MAX);
    EXPECT_EQ(parse_as<std::int32_t>(VT_FIXED32, "21474836.47").i, 2147483647);
    EXPECT_EQ(parse_as<std::int32_t>(VT_FIXED32, "-21474836.48").i, -2147483647LL - 1);
}

TEST(ParseFixed, HundredthsWithCommaOrPoint) {
    struct Case { const char *text; std::int64_t expected; };
    const Case cases[] = {{"1,5", 150}, {"1.234", 123}, {"-0.5", -50}, {"0.5-", -50},
                          {"12", 1200}, {"$ 3.07", 307}, {".5", 50}, {"7.", 700}};
    for (const auto &c : cases) {
        EXPECT_EQ(parse_as<std::int32_t>(VT_FIXED32, c.text).i, c.expected) << c.text;
        EXPECT_EQ(parse_as<std::int64_t>(VT_FIXED64, c.text).i, c.expected) << c.text;
    }
}

TEST(ParseFloating, SeparatorsSignsAndRange) {
    struct Case { const char *text; double expected; };
    const Case cases[] = {{"1,5", 1.5}, {"2.25", 2.25}, {"- 3.5", -3.5}, {"3.5-", -3.5},
                          {"-3.5", -3.5}, {"-3.5-", -3.5}, {"", 0},      {"abc", 0},     {" $+1e3", 1000}, {"1e-400", 0}};
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(parse_as<double>(VT_DOUBLE, c.text).d, c.expected) << c.text;
        EXPECT_FLOAT_EQ(static_cast<float>(parse_as<float>(VT_FLOAT, c.text).d), static_cast<float>(c.expected)) << c.text;
    }
    EXPECT_EQ(parse_as<double>(VT_DOUBLE, "1e400").rc, ERR_BAD_VALUE);
    EXPECT_EQ(parse_as<float>(VT_FLOAT, "1e39").rc, ERR_BAD_VALUE);
}

TEST(Formats, TheNamedStylesOfEachRow) {
    EXPECT_EQ(format_as<std::int32_t>(CONV_TO_TEXT, VT_INT32, -42), "-42");                 // I
    EXPECT_EQ(format_as<std::uint32_t>(CONV_TO_TEXT, VT_UINT32, 4000000000u), "4000000000"); // U
    EXPECT_EQ(format_as<std::int64_t>(CONV_TO_TEXT, VT_INT64, INT64_MIN), "-9223372036854775808"); // I64
    EXPECT_EQ(format_as<std::int32_t>(CONV_TO_TEXT_GROUPED, VT_INT32, 1234567), "1,234,567");     // G
    EXPECT_EQ(format_as<std::int32_t>(CONV_TO_TEXT_GROUPED, VT_INT32, -1234567), "-1,234,567");
    EXPECT_EQ(format_as<std::int32_t>(CONV_TO_TEXT_GROUPED, VT_INT32, 123), "123");
    EXPECT_EQ(format_as<std::int64_t>(CONV_TO_TEXT_GROUPED, VT_INT64, INT64_MAX), "9,223,372,036,854,775,807");
    EXPECT_EQ(format_as<float>(CONV_TO_TEXT, VT_FLOAT, 2.5f), "2.50");                         // F2
    EXPECT_EQ(format_as<float>(CONV_TO_TEXT_GROUPED, VT_FLOAT, 12345.5f), "12,345.50");       // F2G
    EXPECT_EQ(format_as<std::int32_t>(CONV_TO_TEXT, VT_FIXED32, -5), "-0.05");                 // X32
    EXPECT_EQ(format_as<std::int32_t>(CONV_TO_TEXT, VT_FIXED32, INT32_MIN), "-21474836.48");
    EXPECT_EQ(format_as<std::int32_t>(CONV_TO_TEXT_GROUPED, VT_FIXED32, 123456789), "1,234,567.89"); // X32G
    EXPECT_EQ(format_as<std::int64_t>(CONV_TO_TEXT, VT_FIXED64, 1234567), "12345.67");         // X64
    EXPECT_EQ(format_as<std::int64_t>(CONV_TO_TEXT, VT_FIXED64, -12345), "-123.45");
    EXPECT_EQ(format_as<std::int64_t>(CONV_TO_TEXT, VT_FIXED64, INT64_MIN), "-92233720368547758.08");
    // X64G keeps every digit of large amounts (a double would round them).
    EXPECT_EQ(format_as<std::int64_t>(CONV_TO_TEXT_GROUPED, VT_FIXED64, INT64_MAX), "92,233,720,368,547,758.07");
    EXPECT_EQ(format_as<double>(CONV_TO_TEXT, VT_DOUBLE, 2.5), "2.5");                         // D4
    EXPECT_EQ(format_as<double>(CONV_TO_TEXT, VT_DOUBLE, 3.0), "3");
    EXPECT_EQ(format_as<double>(CONV_TO_TEXT, VT_DOUBLE, 12.34567), "12.3457");
    EXPECT_EQ(format_as<double>(CONV_TO_TEXT, VT_DOUBLE, 1.5e30), "1.49999999999999988909e+30");
    EXPECT_EQ(format_as<double>(CONV_TO_TEXT_GROUPED, VT_DOUBLE, 1234.5), "1,234.50");        // DG
    EXPECT_EQ(format_as<double>(CONV_TO_TEXT_GROUPED, VT_DOUBLE, 2e23), "1.99999999999999983223e+23");
    EXPECT_EQ(format_as<double>(CONV_DOUBLE_TO_TEXT_STYLED, VT_INT32, 1234567.6), "1,234,568"); // D0G
    EXPECT_EQ(format_as<double>(CONV_DOUBLE_TO_TEXT_STYLED, VT_FIXED32, -9876.543), "-9,876.54"); // D2G
    EXPECT_EQ(format_as<double>(CONV_DOUBLE_TO_TEXT_STYLED, VT_FLOAT, 1e6), "1,000,000.00");     // DG
}

TEST(Formats, HugeDoublesAreGroupedThroughoutAndFitTheBuffer) {
    const std::string text = format_as<double>(CONV_DOUBLE_TO_TEXT_STYLED, VT_INT64, -1.7976931348623157e308);
    ASSERT_LT(text.size(), value_text_capacity);
    EXPECT_EQ(text.substr(0, 8), "-179,769");
    // Every group after the first has three digits.
    for (std::size_t i = 4; i < text.size(); i += 4) EXPECT_EQ(text[i], ',') << i;
}

TEST(Formats, GroupingAgreesWithPython) {
    // Python's "{:,.2f}" and "{:,.0f}" group every three digits and round as printf does.
    const char *python = std::getenv("PYTHON3");
    if (python == nullptr || *python == '\0') GTEST_SKIP() << "PYTHON3 not set";
    std::mt19937_64 rng(12345);
    std::vector<double> values;
    for (int i = 0; i < 300; ++i) {
        const double magnitude = std::pow(10.0, static_cast<double>(rng() % 22));
        values.push_back((static_cast<double>(rng() % 2000000) / 1000.0 - 1000.0) * magnitude);
    }
    const std::string input = testing::TempDir() + "grouping_values.txt";
    {
        std::ofstream out(input);
        out.precision(17);
        for (double v : values) out << v << "\n";
    }
    const std::string command = std::string(python) +
                                " -c \"import sys\nfor l in open(sys.argv[1]):\n v=float(l)\n print('{:,.2f} {:,.0f}'.format(v,v))\" " +
                                input;
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[1024];
    for (double v : values) {
        ASSERT_NE(fgets(line, sizeof line, pipe), nullptr);
        std::istringstream expected(line);
        std::string two, zero;
        expected >> two >> zero;
        EXPECT_EQ(format_as<double>(CONV_DOUBLE_TO_TEXT_STYLED, VT_FIXED64, v), two) << v;
        EXPECT_EQ(format_as<double>(CONV_DOUBLE_TO_TEXT_STYLED, VT_INT32, v), zero) << v;
    }
    pclose(pipe);
}

TEST(Conversions, WideningNarrowingAndScaling) {
    ErrorObject err;
    std::int8_t i8 = -5;
    std::int32_t i32 = 0;
    EXPECT_EQ(convert_value(CONV_TO_INT32, VT_INT8, &i8, &i32, sizeof i32, err), 0);
    EXPECT_EQ(i32, -5);
    std::int32_t fixed = 0;
    EXPECT_EQ(convert_value(CONV_TO_FIXED32, VT_INT8, &i8, &fixed, sizeof fixed, err), 0);
    EXPECT_EQ(fixed, -500);
    std::int32_t big = 300;
    std::int8_t narrow = 0;
    EXPECT_EQ(convert_value(CONV_FROM_INT32, VT_INT8, &big, &narrow, sizeof narrow, err), ERR_BAD_VALUE);
    EXPECT_EQ(convert_value(CONV_TO_UINT32, VT_INT8, &i8, &i32, sizeof i32, err), ERR_BAD_VALUE);
    std::int64_t huge = INT64_MAX / 10;
    std::int64_t fixed64 = 0;
    EXPECT_EQ(convert_value(CONV_TO_FIXED64, VT_INT64, &huge, &fixed64, sizeof fixed64, err), ERR_BAD_VALUE);
    std::int64_t cents = 12345;
    double d = 0;
    EXPECT_EQ(convert_value(CONV_TO_DOUBLE, VT_FIXED64, &cents, &d, sizeof d, err), 0);
    EXPECT_DOUBLE_EQ(d, 123.45);
    double too_big = 1e300;
    float f = 0;
    EXPECT_EQ(convert_value(CONV_FROM_DOUBLE, VT_FLOAT, &too_big, &f, sizeof f, err), ERR_BAD_VALUE);
}

TEST(Conversions, UndefinedPairsAndCodesAreErrorsNotCrashes) {
    struct Case { int row; int code; };
    const Case cases[] = {{CONV_COPY, 0},  {CONV_COPY, 13},         {CONV_TO_INT32, VT_FLOAT}, {CONV_TO_INT32, VT_TEXT},
                          {CONV_FROM_DOUBLE, VT_INT32}, {CONV_DOUBLE_TO_TEXT_STYLED, VT_TEXT}, {CONV_COPY, 99},
                          {-1, VT_INT32},  {15, VT_INT32}};
    for (const auto &c : cases) {
        ErrorObject err;
        std::int64_t src = 1, dst = 0;
        EXPECT_EQ(convert_value(c.row, c.code, &src, &dst, sizeof dst, err), ERR_BAD_TYPE) << c.row << "/" << c.code;
        EXPECT_NE(err.text(ERRFMT_DETAILS).find("Conversion error"), std::string::npos);
    }
}

TEST(Conversions, DestinationTooSmallIsRefused) {
    ErrorObject err;
    std::int32_t v = 1234567;
    char small[4];
    EXPECT_EQ(convert_value(CONV_TO_TEXT_GROUPED, VT_INT32, &v, small, sizeof small, err), ERR_BAD_ARGUMENT);
    std::int16_t narrow = 0;
    EXPECT_EQ(convert_value(CONV_FROM_TEXT, VT_INT32, "5", &narrow, sizeof narrow, err), ERR_BAD_ARGUMENT);
    char copy[3];
    EXPECT_EQ(convert_value(CONV_COPY, VT_TEXT, "abc", copy, sizeof copy, err), ERR_BAD_ARGUMENT);
    EXPECT_EQ(convert_value(CONV_COPY, VT_TEXT, "ab", copy, sizeof copy, err), 0);
    EXPECT_STREQ(copy, "ab");
}

TEST(Conversions, NamedEntries) {
    std::int32_t v = 0;
    EXPECT_EQ(parse_int32(" $-12", &v, sizeof v, nullptr), 0);
    EXPECT_EQ(v, -12);
    double d = 0;
    EXPECT_EQ(parse_double("1,25", &d, sizeof d, nullptr), 0);
    EXPECT_DOUBLE_EQ(d, 1.25);
    char text[16];
    EXPECT_EQ(format_int32(&v, text, sizeof text, nullptr), 0);
    EXPECT_STREQ(text, "-12");
}

TEST(ByteOrder, SwapsAndInt64Helpers) {
    unsigned char b8[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    swap_bytes_8(b8);
    EXPECT_EQ(b8[0], 8);
    EXPECT_EQ(b8[7], 1);
    unsigned char b4[4] = {1, 2, 3, 4};
    swap_bytes_4(b4);
    EXPECT_EQ(b4[0], 4);
    EXPECT_EQ(b4[3], 1);
    std::int64_t v = 0;
    set_int64_max(&v);
    EXPECT_EQ(v, INT64_MAX);
    set_int64_min(&v);
    EXPECT_EQ(v, INT64_MIN);
    EXPECT_EQ(multiply_int64(INT64_MAX, 2, &v), -2); // documented wrap, without undefined behaviour
    EXPECT_EQ(v, -2);
}

TEST(FatalErrors, HooksReceiveTheTextThenTheProcessStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            set_error_hooks([](const char *text) { std::fprintf(stderr, "hook<%s>\n", text); }, nullptr);
            raise_bad_row("a_very_long_source_file_name.cpp", 12, 3, 2);
        },
        "hook<Internal programming error: Bad row in a_very_long_source_f:12, 3/2>");
    EXPECT_DEATH(raise_fatal_error("plain text"), "plain text");
}

TEST(FatalErrors, AnAbortHookMayUnwindInstead) {
    struct Stop {};
    set_error_hooks([](const char *) {}, [] { throw Stop{}; });
    EXPECT_THROW(raise_internal_error("Conversion error"), Stop);
    set_error_hooks(nullptr, nullptr);
}
