#include "sdl/sdl_value.hpp"

#include "expressions/expression.hpp"
#include "sdl_test_util.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

using namespace Vantrel;
using namespace Vantrel::SDL;
using sdl_test::error_of;

namespace {

// Writes the value as the only value of a tag and reads it back.
SDLValue reread(const SDLValue &value) {
    SDLTag tag("v");
    tag.add_value(value);
    SDLDocument document = parse_sdl_string(tag.to_string(0, false), "rt.sdl");
    EXPECT_EQ(document.tags().size(), 1u);
    return document.tags().at(0).values().at(0);
}

const Origin here("v.sdl", 3, 7);

} // namespace

TEST(SDLValue, TextOfEachType) {
    struct Case {
        SDLValue value;
        std::string text;
    };
    Case cases[] = {
        {SDLValue(here), "null"},
        {SDLValue(true), "true"},
        {SDLValue(here, false), "false"},
        {SDLValue(here, std::int64_t(0)), "0"},
        {SDLValue(here, std::int64_t(-1234)), "-1234"},
        {SDLValue(here, std::int64_t(-9223372036854775806)), "-9223372036854775806"},
        {SDLValue(here, std::numeric_limits<std::int64_t>::max()), "9223372036854775807"},
        // Fixed100 values always carry both decimals, so they read back as fixed100.
        {SDLValue(here, Fixed100Value::from_hundredths(1200)), "12.00"},
        {SDLValue(here, Fixed100Value::from_hundredths(1250)), "12.50"},
        {SDLValue(here, Fixed100Value::from_hundredths(-5)), "-0.05"},
        {SDLValue(here, Fixed100Value::from_hundredths(0)), "0.00"},
        {SDLValue(here, Fixed100Value::from_hundredths(-9223372036854775806)), "-92233720368547758.06"},
        // Doubles: the shortest exact fixed text, at least three decimals, so they read back as
        // the same double.
        {SDLValue(here, 2.0), "2.000"},
        {SDLValue(here, 1.5), "1.500"},
        {SDLValue(here, 0.125), "0.125"},
        {SDLValue(here, 0.123456789), "0.123456789"},
        {SDLValue(here, -0.0), "-0.000"},
        {SDLValue(here, 1e20), "100000000000000000000.000"},
        {SDLValue(here, 0.1), "0.100"},
        {SDLValue(here, "plain"), "\"plain\""},
        {SDLValue(here, "q\"b\\t\tn\nr\r\xc3\xa9"), "\"q\\\"b\\\\t\\tn\\nr\r\xc3\xa9\""},
        {SDLValue(here, std::string("a\0b", 3)), "\"a\""},
    };
    for (const Case &c : cases) EXPECT_EQ(c.value.to_string(), c.text);
}

TEST(SDLValue, NumbersKeepTypeAndValueThroughTextAndParser) {
    std::vector<SDLValue> values = {
        SDLValue(here, std::int64_t(12)),
        SDLValue(here, std::int64_t(-9223372036854775806)),
        SDLValue(here, std::numeric_limits<std::int64_t>::max()),
        SDLValue(here, Fixed100Value::from_hundredths(1200)),
        SDLValue(here, Fixed100Value::from_hundredths(1250)),
        SDLValue(here, Fixed100Value::from_hundredths(-5)),
        SDLValue(here, Fixed100Value::from_hundredths(std::numeric_limits<std::int64_t>::max())),
        SDLValue(here, 2.0),
        SDLValue(here, 1.5),
        SDLValue(here, 0.125),
        SDLValue(here, 0.123456789),
        SDLValue(here, 1e20),
        SDLValue(here, -0.0),
        SDLValue(here, 0.1),
        SDLValue(here, std::numeric_limits<double>::max()),
        SDLValue(here, -std::numeric_limits<double>::max()),
        SDLValue(here, std::numeric_limits<double>::min()),
        SDLValue(here, std::numeric_limits<double>::denorm_min()),
        SDLValue(here, 123456789.000001),
    };
    for (const SDLValue &value : values) {
        EXPECT_EQ(sdl_test::dump_value(reread(value)), sdl_test::dump_value(value)) << value.to_string();
    }
}

TEST(SDLValue, RandomDoublesRoundTripBitForBit) {
    std::mt19937_64 random(20240305);
    int checked = 0;
    while (checked < 2000) {
        double value = std::bit_cast<double>(random());
        if (!std::isfinite(value)) continue;
        SDLValue back = reread(SDLValue(here, value));
        ASSERT_EQ(back.type(), SDLValueType::SDL_DOUBLE) << value;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(back.double_value()), std::bit_cast<std::uint64_t>(value))
            << SDLValue(here, value).to_string();
        ++checked;
    }
}

TEST(SDLValue, ConstructorsRefuseSentinels) {
    EXPECT_EQ(error_of([] { SDLValue(here, std::int64_t(-9223372036854775807 - 1)); }),
              "[internal error] Assertion failed: !IntegerValue::from_raw(value).is_unknown()");
    EXPECT_EQ(error_of([] { SDLValue(here, std::int64_t(-9223372036854775807)); }),
              "[internal error] Assertion failed: !IntegerValue::from_raw(value).is_null()");
    EXPECT_EQ(error_of([] { SDLValue(here, Fixed100Value::unknown()); }),
              "[internal error] Assertion failed: !value.is_unknown()");
    EXPECT_EQ(error_of([] { SDLValue(here, Fixed100Value::null()); }),
              "[internal error] Assertion failed: !value.is_null()");
    EXPECT_EQ(error_of([] { SDLValue(here, std::numeric_limits<double>::quiet_NaN()); }),
              "[internal error] Assertion failed: !DoubleValue::from_raw(value).is_unknown()");
    EXPECT_EQ(error_of([] { SDLValue(here, -std::numeric_limits<double>::infinity()); }),
              "[internal error] Assertion failed: !DoubleValue::from_raw(value).is_null()");
    // No SDL text can hold infinity: it is refused where it enters, so writing never fails.
    EXPECT_EQ(error_of([] { SDLValue(here, std::numeric_limits<double>::infinity()); }),
              "[internal error] Assertion failed: value != std::numeric_limits<double>::infinity()");
    EXPECT_EQ(error_of([] { SDLValue(here, static_cast<const char *>(nullptr)); }),
              "[internal error] Assertion failed: !StringValue::from_raw(value).is_null()");
    EXPECT_EQ(error_of([] { SDLValue(here, reinterpret_cast<const char *>(1)); }),
              "[internal error] Assertion failed: !StringValue::from_raw(value).is_unknown()");
}

TEST(SDLValue, AccessorsCheckTheType) {
    SDLValue fixed(here, Fixed100Value::from_hundredths(250));
    EXPECT_EQ(error_of([&] { fixed.integer_value(); }),
              "[internal error] Assertion failed: _type == SDLValueType::SDL_INTEGER");
    EXPECT_EQ(fixed.fixed100_value().hundredths(), 250);
    EXPECT_EQ(fixed.to_double(), 2.5);
    EXPECT_EQ(fixed.origin(), here);
    SDLValue text(here, "x");
    EXPECT_EQ(error_of([&] { text.boolean_value(); }),
              "[internal error] Assertion failed: _type == SDLValueType::SDL_BOOLEAN");
    EXPECT_EQ(error_of([&] { text.double_value(); }),
              "[internal error] Assertion failed: _type == SDLValueType::SDL_DOUBLE");
    EXPECT_EQ(error_of([&] { text.expression_value(); }),
              "[internal error] Assertion failed: _type == SDLValueType::SDL_EXPRESSION");
    EXPECT_EQ(error_of([&] { text.expression_string(); }),
              "[internal error] Assertion failed: _type == SDLValueType::SDL_EXPRESSION");
    EXPECT_EQ(error_of([&] { fixed.string_value(); }),
              "[internal error] Assertion failed: _type == SDLValueType::SDL_STRING");
    EXPECT_EQ(error_of([&] { text.fixed100_value(); }),
              "[internal error] Assertion failed: _type == SDLValueType::SDL_FIXED100");
    EXPECT_EQ(error_of([&] { text.to_double(); }), "[internal error] SDLValue.to_double 5");
    EXPECT_EQ(SDLValue(here, std::int64_t(-7)).to_double(), -7.0);
    EXPECT_EQ(SDLValue(here, 0.25).to_double(), 0.25);
}

TEST(SDLValue, CopiesOwnTheirTexts) {
    auto original = std::make_unique<SDLValue>(here, "text");
    SDLValue copy(*original);
    EXPECT_NE(copy.string_value(), original->string_value());
    original.reset();
    EXPECT_STREQ(copy.string_value(), "text");

    SDLValue assigned(here, std::int64_t(1));
    assigned = copy;
    EXPECT_STREQ(assigned.string_value(), "text");
    assigned = assigned; // self-assignment keeps the value
    EXPECT_STREQ(assigned.string_value(), "text");

    SDLValue moved(std::move(copy));
    EXPECT_STREQ(moved.string_value(), "text");
    EXPECT_EQ(copy.type(), SDLValueType::SDL_STRING); // the source keeps its type, not its text
    EXPECT_EQ(copy.string_value(), nullptr);
    moved = std::move(moved);
    EXPECT_STREQ(moved.string_value(), "text");
}

TEST(SDLValue, QuotedExpression) {
    EXPECT_EQ(quoted_expression(""), "``");
    EXPECT_EQ(quoted_expression("a\tb\nc\\d`e\rf"), "`a\\tb\\nc\\\\d\\`e\rf`");
    EXPECT_EQ(error_of([] { quoted_expression(nullptr); }), "[internal error] Assertion failed: value != nullptr");
}

TEST(SDLValue, ExpressionValues) {
    using namespace Vantrel::Expressions;
    ExprGen gen(here);
    Expression sum = gen.make_binary_operation(BinaryOperator::ADD, gen.make_integer_literal(1),
                                               gen.make_string_literal("a`b\\c"));
    SDLValue alone(sum);
    EXPECT_EQ(alone.expression_string(), nullptr);
    EXPECT_TRUE(alone.origin().is_generated());
    // Written from the expression's printed form, with backquote and backslash escaped.
    EXPECT_EQ(alone.to_string(), "`1 + \"a\\`b\\\\\\\\c\"`");
    EXPECT_EQ(alone.as_expression(), sum);

    SDLValue written(here, sum, "1+\"a`b\\\\c\"");
    EXPECT_STREQ(written.expression_string(), "1+\"a`b\\\\c\"");
    EXPECT_EQ(written.to_string(), "`1+\"a\\`b\\\\\\\\c\"`");
    SDLValue copy(written);
    EXPECT_NE(copy.expression_string(), written.expression_string());
    EXPECT_EQ(copy.expression_value().node_pointer(), written.expression_value().node_pointer());

    // The text written reads back to the same text and the same tree.
    SDLValue back = reread(written);
    EXPECT_STREQ(back.expression_string(), written.expression_string());
    EXPECT_EQ(back.expression_value(), sum);
}

TEST(SDLValue, AsExpressionGivesLiteralsAtTheValuesOrigin) {
    struct Case {
        SDLValue value;
        std::string canonical;
    };
    Case cases[] = {
        {SDLValue(here), "null"},
        {SDLValue(here, true), "true"},
        {SDLValue(here, std::int64_t(5)), "5i"},
        {SDLValue(here, "5"), "\"5\""},
    };
    for (const Case &c : cases) {
        Vantrel::Expressions::Expression e = c.value.as_expression();
        ASSERT_EQ(e.kind(), Vantrel::Expressions::ExpressionKind::KIND_LITERAL);
        EXPECT_EQ(e.node().text_for_equality(), c.canonical);
        EXPECT_EQ(e.origin(), here);
    }
    Vantrel::Expressions::Expression f = SDLValue(here, Fixed100Value::from_hundredths(150)).as_expression();
    EXPECT_EQ(f.as_literal()->value().fixed100_value().hundredths(), 150);
    Vantrel::Expressions::Expression d = SDLValue(here, 2.5).as_expression();
    EXPECT_EQ(d.as_literal()->value().double_value(), 2.5);
}

TEST(SDLValue, TypeNames) {
    const char *names[] = {"null", "boolean", "integer", "fixed100", "double", "string", "expression"};
    for (int code = 0; code < 7; ++code) EXPECT_EQ(sdl_value_type_to_string(static_cast<SDLValueType>(code)), names[code]);
    EXPECT_EQ(error_of([] { sdl_value_type_to_string(static_cast<SDLValueType>(7)); }),
              "[internal error] SDLValueType.<< 7");
}
