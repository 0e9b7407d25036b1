#include "chunk_table/integer_literal.hpp"

#include "chunk_test_support.hpp"

#include <gtest/gtest.h>

using namespace Vantrel;
using namespace Vantrel::Expressions;
using chunk_test::message_of;

namespace {

TEST(IntegerLiteral, CanonicalTextAndOrigin) {
    const Origin here("plan.sdl", 4, 2);
    const Expression zero = make_integer_literal(here, 0);
    EXPECT_EQ(zero.kind(), ExpressionKind::KIND_LITERAL);
    EXPECT_EQ(zero.node().text_for_equality(), "0i");
    EXPECT_EQ(zero.origin(), here);
    EXPECT_EQ(zero.node().depth(), 1u);
    EXPECT_EQ(zero.as_literal()->value().type(), ExpressionValueType::EXPR_INTEGER);
    EXPECT_EQ(make_integer_literal(here, 42).node().text_for_equality(), "42i");
    EXPECT_EQ(make_integer_literal(here, -7).node().text_for_equality(), "-7i");
    EXPECT_EQ(make_integer_literal(here, INT64_MAX).node().text_for_equality(), "9223372036854775807i");
    EXPECT_EQ(make_integer_literal(here, -9223372036854775806LL).node().text_for_equality(), "-9223372036854775806i");
}

TEST(IntegerLiteral, SameValueAtDifferentOriginsIsEqual) {
    const Expression a = make_integer_literal(Origin("a", 1, 1), 5);
    const Expression b = make_integer_literal(Origin("b", 9, 9), 5);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.node().hash(), b.node().hash());
    EXPECT_EQ(a.origin().source, "a");
    EXPECT_EQ(b.origin().source, "b");
    EXPECT_NE(a, make_integer_literal(Origin("a", 1, 1), 6));
}

TEST(IntegerLiteral, TheNullAndUnknownCodesAreRefused) {
    EXPECT_EQ(message_of<AssertionFailureError>([] { make_integer_literal(Origin(), INT64_MIN); }),
              "Assertion failed: !IntegerValue::from_raw(value).is_unknown()");
    EXPECT_EQ(message_of<AssertionFailureError>([] { make_integer_literal(Origin(), INT64_MIN + 1); }),
              "Assertion failed: !IntegerValue::from_raw(value).is_null()");
}

} // namespace
