// Typing: literal widths, the common type of arguments, overload choice and the layouts of type
// errors (also through the simplifier's record of rewrites).
#include "annotated_test_support.hpp"

#include "expression_semantics/annotated/annotated_literal.hpp"

#include <map>

namespace annotated_test {
namespace {

ColumnType literal_type(const Expression &literal) {
    auto env = quiet_env();
    Job job(*env, nullptr);
    return job.prepare(literal).type();
}

const Expressions::ExprGen gen{Origin()};
Expression integer(std::int64_t v) { return gen.make_integer_literal(v); }
Expression fixed(std::int64_t hundredths) { return gen.make_fixed100_literal(Fixed100Value::from_raw(hundredths)); }

TEST(Typing, LiteralWidths) {
    struct Case {
        Expression literal;
        TypeInterpretation interpretation;
        unsigned width;
        bool is_signed;
    } cases[] = {
        {integer(0), TypeInterpretation::INTEGER, 1, false},
        {integer(253), TypeInterpretation::INTEGER, 1, false},
        {integer(254), TypeInterpretation::INTEGER, 2, false},
        {integer(65533), TypeInterpretation::INTEGER, 2, false},
        {integer(65534), TypeInterpretation::INTEGER, 4, false},
        {integer(4294967293LL), TypeInterpretation::INTEGER, 4, false},
        {integer(4294967294LL), TypeInterpretation::INTEGER, 8, true},
        {integer(-1), TypeInterpretation::INTEGER, 1, true},
        {integer(-126), TypeInterpretation::INTEGER, 1, true},
        {integer(-127), TypeInterpretation::INTEGER, 2, true},
        {integer(-32766), TypeInterpretation::INTEGER, 2, true},
        {integer(-32767), TypeInterpretation::INTEGER, 4, true},
        {integer(-2147483646LL), TypeInterpretation::INTEGER, 4, true},
        {integer(-2147483647LL), TypeInterpretation::INTEGER, 8, true},
        {fixed(126), TypeInterpretation::FIXED100, 1, false},
        {fixed(253), TypeInterpretation::FIXED100, 1, false},
        {fixed(254), TypeInterpretation::FIXED100, 2, false},
        {fixed(0), TypeInterpretation::FIXED100, 1, true},
        {fixed(-126), TypeInterpretation::FIXED100, 1, true},
        {fixed(-127), TypeInterpretation::FIXED100, 2, true},
        {gen.make_double_literal(1.5), TypeInterpretation::DOUBLE, 8, true},
        {gen.make_boolean_literal(true), TypeInterpretation::BOOLEAN, 1, false},
        {gen.make_string_literal("a"), TypeInterpretation::STRING, 1, false},
    };
    for (const Case &c : cases) {
        const ColumnType type = literal_type(c.literal);
        EXPECT_EQ(type.interpretation(), c.interpretation) << c.literal;
        EXPECT_EQ(type.width(), c.width) << c.literal;
        EXPECT_EQ(type.is_signed(), c.is_signed) << c.literal;
        EXPECT_FALSE(type.is_nullable()) << c.literal;
    }
    EXPECT_TRUE(literal_type(gen.make_string_literal("")).is_nullable());
    EXPECT_EQ(literal_type(gen.make_string_literal("")).width(), 1u);
}

TEST(Typing, LiteralNullCannotBeTyped) {
    auto env = quiet_env();
    Job job(*env, nullptr);
    AnnotatedLiteral literal(job.baton->g, job.baton->g.add_vertex(), parse("null"), 0);
    EXPECT_EQ(message_of<TypeError>([&] { literal.type_expression(*job.baton); }),
              "Type error in expression `null`: A literal null can't work here");
}

class CommonType : public ::testing::Test {
protected:
    CommonType() : env(quiet_env()), job(*env, nullptr) { node = &job.prepare("1", false); }
    ColumnType common(const TypedExpressions &arguments) { return derive_common_type(*job.baton, *node, arguments); }
    std::string error(const TypedExpressions &arguments) {
        return message_of<TypeError>([&] { common(arguments); });
    }
    std::unique_ptr<Env> env;
    Job job;
    const AnnotatedExpression *node;
};

TEST_F(CommonType, IntegerAndFixed100MeetInAWiderFixed100) {
    // Both 1-byte signed (the types of the literals -5 and -1.26).
    const ColumnType i1 = type_of(TypeInterpretation::INTEGER, TypeWidth::ONE_BYTE, TypeSignedness::SIGNED);
    const ColumnType f1 = type_of(TypeInterpretation::FIXED100, TypeWidth::ONE_BYTE, TypeSignedness::SIGNED);
    for (const ColumnType &t : {common({{parse("value(\"a\")"), i1}, {parse("value(\"b\")"), f1}}), common({{parse("value(\"b\")"), f1}, {parse("value(\"a\")"), i1}})}) {
        EXPECT_TRUE(t.is_fixed100());
        EXPECT_EQ(t.width(), 2u);
        EXPECT_TRUE(t.is_signed());
    }
    const ColumnType d = type_of(TypeInterpretation::DOUBLE, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED);
    EXPECT_TRUE(common({{parse("value(\"a\")"), i1}, {parse("value(\"c\")"), d}}).is_double());
    EXPECT_TRUE(common({{parse("value(\"c\")"), d}, {parse("value(\"b\")"), f1}}).is_double());
    // The flags of every argument.
    const ColumnType i8n = type_of(TypeInterpretation::INTEGER, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED, true);
    const ColumnType i2e = type_of(TypeInterpretation::INTEGER, TypeWidth::TWO_BYTES, TypeSignedness::SIGNED, false, true);
    const ColumnType both = common({{parse("value(\"a\")"), i8n}, {parse("value(\"b\")"), i2e}});
    EXPECT_TRUE(both.is_nullable());
    EXPECT_TRUE(both.is_unknowable());
    EXPECT_EQ(both.width(), 8u);
}

TEST_F(CommonType, Messages) {
    const ColumnType i = type_of(TypeInterpretation::INTEGER, TypeWidth::ONE_BYTE, TypeSignedness::UNSIGNED);
    const ColumnType s = ColumnType::string_column(1);
    const ColumnType d = ColumnType::date_column(4, TypeSignedness::SIGNED);
    EXPECT_EQ(error({{parse("value(\"a\") + 1"), i}, {parse("\"x\""), s}}),
              "Type error in expression `1`: Arguments are not convertible to a common type: `value(\"a\") + 1` is integer but "
              "`\"x\"` is string.");
    EXPECT_EQ(error({{parse("\"x\""), s}, {parse("value(\"d\")"), d}}),
              "Type error in expression `1`: Arguments are not convertible to a common type");
}

// A stand-in class for abs (its class belongs to another family), typed as its argument.
TEST(Typing, ParameterMessagesListTheExpectedTokensInOrder) {
    Testing::ScopedCallFactory abs(*builtin_function_id("abs"), &make_annotated_call<TestPassCall>);
    auto env = quiet_env();
    Job job(*env, nullptr);
    EXPECT_EQ(message_of<TypeError>([&] { job.prepare("abs(_null_for(\"a\"))"); }),
              "Type error: Parameter is of type string but expected double or fixed100 or integer in subexpression "
              "`_null_for(\"a\")` under expression `abs(_null_for(\"a\"))`");
}

TEST(Typing, NotEnoughParameters) {
    Testing::ScopedCallFactory c4(*builtin_function_id("_c4"), &make_annotated_call<TestPassCall>);
    auto env = quiet_env();
    Job job(*env, nullptr);
    EXPECT_EQ(message_of<TypeError>([&] { job.prepare("_c4()"); }),
              "Type error in expression `_c4()`: Not enough parameters for function");
}

// Through the record of rewrites: the expression as written, and the rewrite that made the
// failing node.
TEST(Typing, TypeErrorsThroughTheRewriteHistory) {
    Testing::ScopedCallFactory abs(*builtin_function_id("abs"), &make_annotated_call<TestPassCall>);
    const Expression written = parse("my_abs(\"a\") + 1");
    const Expression call_written = parse("my_abs(\"a\")");
    std::map<std::string, Expression> history{{parse("abs(_null_for(\"a\")) + 1").to_string(), written},
                                              {parse("abs(_null_for(\"a\"))").to_string(), call_written}};
    auto as_written = [&](const Expression &e) {
        auto found = history.find(e.to_string());
        return found == history.end() ? e : found->second;
    };
    {
        auto env = quiet_env();
        Job job(*env, nullptr);
        job.baton->rewrite_history = as_written;
        const std::string message = message_of<TypeError>([&] { job.prepare("abs(_null_for(\"a\")) + 1"); });
        EXPECT_EQ(message, "Type error: Parameter is of type string but expected double or fixed100 or integer in "
                           "subexpression `_null_for(\"a\")` which was created when `my_abs(\"a\")` got rewritten to "
                           "`abs(_null_for(\"a\"))`");
    }
    {
        // A parent that no rewrite made: the expression as written is named.
        auto env = quiet_env();
        Job job(*env, nullptr);
        job.baton->rewrite_history = [&](const Expression &e) {
            return e.to_string() == parse("abs(_null_for(\"a\")) + 1").to_string() ? written : e;
        };
        EXPECT_EQ(message_of<TypeError>([&] { job.prepare("abs(_null_for(\"a\")) + 1"); }),
                  "Type error: Parameter is of type string but expected double or fixed100 or integer in "
                  "subexpression `_null_for(\"a\")` under expression `my_abs(\"a\") + 1`");
    }
    {
        auto env = quiet_env();
        Job job(*env, nullptr);
        job.baton->report_at_node = true;
        EXPECT_EQ(message_of<TypeError>([&] { job.prepare("abs(_null_for(\"a\")) + 1"); }),
                  "Type error in expression `_null_for(\"a\")`: Parameter is of type string but expected double or "
                  "fixed100 or integer");
    }
}

} // namespace
} // namespace annotated_test
