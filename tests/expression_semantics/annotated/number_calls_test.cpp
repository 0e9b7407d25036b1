// The numeric call classes: conversions, rounding, exponentials, mod, distances and parsers, on
// both evaluation paths, against Python where it gives an independent answer.
#include "calls_test_support.hpp"

#include "expression_semantics/annotated/number_calls.hpp"

#include <cmath>

namespace annotated_test {
namespace {

RawTable numbers() {
    return make_table({double_column("x", {1.005, 0.125, -0.125, 1e30, -1e30, 2.5, -INFINITY}),
                       int64_column("i", {7, -7, NUL, 100000000000000000, 0, 3, 1}),
                       fixed100_column("f", {150, -199, NUL, 625, 0, 0, 0})});
}

TEST(Fixed100Call, RoundsHalvesAwayFromZeroLikePython) {
    Calls calls(numbers());
    const std::vector<Value> v = calls.values("fixed100(value(\"x\"))");
    const std::vector<std::string> expected = oracle("annotated/calls_oracle.py", "fixed100 1.005 0.125 -0.125 2.5");
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_EQ(expected[0], "100"); // 1.005 * 100 is just below 100.5
    EXPECT_EQ(v[0], Value::fixed100(std::stoll(expected[0])));
    EXPECT_EQ(v[1], Value::fixed100(std::stoll(expected[1])));
    EXPECT_EQ(v[2], Value::fixed100(std::stoll(expected[2])));
    EXPECT_EQ(v[5], Value::fixed100(std::stoll(expected[3])));
    EXPECT_TRUE(v[6].is_null());
}

TEST(Fixed100Call, NumbersWithoutAFixed100ValueAreUnknownNotAFailure) {
    Calls calls(numbers());
    const std::vector<Value> x = calls.values("fixed100(value(\"x\"))");
    EXPECT_TRUE(x[3].is_unknown()); // 1e30
    EXPECT_TRUE(x[4].is_unknown()); // -1e30
    const std::vector<Value> i = calls.values("fixed100(value(\"i\"))");
    EXPECT_EQ(i[0], Value::fixed100(700));
    EXPECT_TRUE(i[2].is_null());
    EXPECT_TRUE(i[3].is_unknown()); // times 100 leaves 64 bits
    EXPECT_TRUE(calls.log().empty());
}

TEST(ConversionCalls, ATypeThatCannotHoldErrorsStillGivesUnknownsTheFlag) {
    // A double column and an 8-byte integer column that hold no errors: their conversions can
    // still give unknown (1e30, 10^17 hundredths), so their types say so, and so do the types
    // of what reads them.
    Calls calls(make_table({cell_column<double>("x", type_of(TypeInterpretation::DOUBLE, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED),
                                                {1e30, 2.5}),
                            cell_column<std::int64_t>("l", type_of(TypeInterpretation::INTEGER, TypeWidth::EIGHT_BYTES,
                                                                   TypeSignedness::SIGNED),
                                                      {100000000000000000, 3}),
                            cell_column<std::int32_t>("s", type_of(TypeInterpretation::INTEGER, TypeWidth::FOUR_BYTES,
                                                                   TypeSignedness::SIGNED),
                                                      {2147483647, 3})}));
    for (const char *text : {"fixed100(value(\"x\"))", "integer(value(\"x\"))", "fixed100(value(\"l\"))",
                             "fixed100(value(\"x\")) > fixed100(0)", "integer(value(\"x\")) > 0"}) {
        EXPECT_TRUE(calls.type(text).is_unknowable()) << text;
        const std::vector<Value> v = calls.values(text);
        EXPECT_TRUE(v[0].is_unknown()) << text;
        EXPECT_FALSE(v[1].is_special()) << text;
    }
    // Hundredths of a 4-byte integer always fit: no flag.
    EXPECT_FALSE(calls.type("fixed100(value(\"s\"))").is_unknowable());
    EXPECT_EQ(calls.value("fixed100(value(\"s\"))"), Value::fixed100(214748364700));
}

TEST(Fixed100Call, TypingWidensNarrowIntegers) {
    Calls calls(make_table({cell_column<std::int16_t>("s", type_of(TypeInterpretation::INTEGER, TypeWidth::TWO_BYTES,
                                                                              TypeSignedness::SIGNED), {5}),
                                       int64_column("l", {5})}));
    EXPECT_EQ(calls.type("fixed100(value(\"s\"))").width(), 4u);
    EXPECT_TRUE(calls.type("fixed100(value(\"s\"))").is_fixed100());
    EXPECT_EQ(calls.type("fixed100(value(\"l\"))").width(), 8u);
    EXPECT_EQ(calls.value("fixed100(value(\"s\"))"), Value::fixed100(500));
}

TEST(IntegerDoubleFloorTrunc, Conversions) {
    Calls calls(one_row());
    EXPECT_EQ(calls.value("integer(2.9)"), Value::integer(2));
    EXPECT_EQ(calls.value("integer(-2.9)"), Value::integer(-2));
    EXPECT_EQ(calls.value("integer(fixed100(-1.99))"), Value::integer(-1));
    EXPECT_EQ(calls.value("double(fixed100(1.5))"), Value::from_double(1.5));
    EXPECT_EQ(calls.value("floor(-0.5)"), Value::from_double(-1.0));
    EXPECT_EQ(calls.value("trunc(-2.7)"), Value::from_double(-2.0));
    Calls column(numbers());
    EXPECT_TRUE(column.values("integer(value(\"x\"))")[3].is_unknown()); // 1e30
    // integer of a fixed100 column keeps its width and signedness
    EXPECT_EQ(column.type("integer(value(\"f\"))").width(), 8u);
    EXPECT_TRUE(column.type("integer(value(\"f\"))").is_integer());
}

TEST(ExpCall, NullLogsOutsideCatchAndOverflowIsInfinity) {
    Calls calls(make_table({int64_column("n", {NUL, 1000})}));
    const std::vector<Value> v = calls.values("exp(value(\"n\"))");
    EXPECT_TRUE(v[0].is_unknown());
    EXPECT_EQ(v[1], Value::from_double(INFINITY));
    const std::vector<std::string> log = calls.log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(contains(log[0], "exp() got a null argument"));
}

TEST(LogarithmCalls, Table) {
    Calls calls(one_row());
    EXPECT_EQ(calls.value("ln(1)"), Value::from_double(0.0));
    EXPECT_TRUE(calls.value("ln(0.00000000001)").is_unknown());
    EXPECT_NEAR(calls.value("ln(0.0000000001)").as_double(), std::log(1e-10), 1e-12);
    EXPECT_EQ(calls.value("log10(1000)"), Value::from_double(3.0));
    EXPECT_TRUE(calls.value("ln(-1)").is_unknown());
    Calls null_calls(make_table({int64_column("n", {NUL})}));
    EXPECT_TRUE(null_calls.value("log10(value(\"n\"))").is_unknown());
    const std::vector<std::string> log = null_calls.log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(contains(log[0], "log10() got a null argument"));
}

TEST(ModCall, FollowsTheDividendsSignAsPythonFmod) {
    Calls calls(one_row());
    const std::vector<std::string> expected = oracle("annotated/calls_oracle.py", "fmod 7:3 -7:3 7.5:2 -7.5:-2");
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_EQ(expected[1], "-1.0");
    EXPECT_EQ(calls.value("mod(7, 3)"), Value::from_double(std::stod(expected[0])));
    EXPECT_EQ(calls.value("mod(-7, 3)"), Value::from_double(std::stod(expected[1])));
    EXPECT_EQ(calls.value("mod(7.5, 2)"), Value::from_double(std::stod(expected[2])));
    EXPECT_EQ(calls.value("mod(-7.5, -2)"), Value::from_double(std::stod(expected[3])));
    EXPECT_TRUE(calls.value("mod(7, 0)").is_unknown());
    Calls null_calls(make_table({int64_column("n", {NUL})}));
    EXPECT_TRUE(null_calls.value("mod(value(\"n\"), 3)").is_null());
    EXPECT_TRUE(null_calls.value("mod(7, value(\"n\"))").is_unknown());
}

TEST(DistanceCalls, GreatCircleAgreesWithHaversine) {
    Calls calls(one_row());
    const std::vector<std::string> expected = oracle("annotated/calls_oracle.py", "kilometers 0:0:0:1 48.85:2.35:40.71:-74.0");
    ASSERT_EQ(expected.size(), 2u);
    const double km = calls.value("kilometers(0, 0, 0, 1)").as_double();
    EXPECT_NEAR(km, std::stod(expected[0]), 1e-6);
    EXPECT_NEAR(km, 111.19, 0.005);
    EXPECT_NEAR(calls.value("kilometers(48.85, 2.35, 40.71, -74.0)").as_double(), std::stod(expected[1]), 1e-6);
    EXPECT_NEAR(calls.value("miles(0, 0, 0, 1)").as_double(), std::stod(expected[0]) * 0.621371, 1e-6);
    EXPECT_EQ(calls.value("kilometers(0, 20, 0, 20)"), Value::from_double(0.0));
    // Elsewhere the rounding of the cosines leaves a trace below a metre.
    EXPECT_NEAR(calls.value("kilometers(10, 20, 10, 20)").as_double(), 0.0, 1e-3);
    Calls column(make_table({double_column("c", {-INFINITY, NAN})}));
    const std::vector<Value> v = column.values("kilometers(value(\"c\"), 0, 0, 1)");
    EXPECT_TRUE(v[0].is_null());
    EXPECT_TRUE(v[1].is_unknown());
}

TEST(ParseCalls, Table) {
    Calls calls(make_table({string_column("t", {"12", "12.", "12.3", "-1.50", "1.234", "12a", "", " 42", "42 ",
                                                           "-10000000000000000007"})}));
    const std::vector<Value> f = calls.values("parse_fixed100(value(\"t\"))");
    EXPECT_EQ(f[0], Value::fixed100(1200));
    EXPECT_EQ(f[1], Value::fixed100(1200));
    EXPECT_EQ(f[2], Value::fixed100(1230));
    EXPECT_EQ(f[3], Value::fixed100(-150));
    EXPECT_TRUE(f[4].is_unknown());
    EXPECT_TRUE(f[5].is_unknown());
    EXPECT_TRUE(f[6].is_null());
    const std::vector<Value> i = calls.values("parse_integer(value(\"t\"))");
    EXPECT_EQ(i[0], Value::integer(12));
    EXPECT_TRUE(i[6].is_null());
    EXPECT_EQ(i[7], Value::integer(42));
    EXPECT_TRUE(i[8].is_unknown());
    // The text of the null sentinel reads as unknown, never as a null.
    EXPECT_TRUE(i[9].is_unknown());
    const std::vector<Value> d = calls.values("parse_float(value(\"t\"))");
    EXPECT_EQ(d[2], Value::from_double(12.3));
    EXPECT_TRUE(d[5].is_unknown());
    EXPECT_TRUE(d[6].is_null());
}

TEST(PowRoundSqrtTrigCalls, NullsAndDomains) {
    Calls calls(one_row());
    EXPECT_TRUE(calls.value("pow(-8, 1/3)").is_unknown());
    EXPECT_EQ(calls.value("pow(0, -1)"), Value::from_double(INFINITY));
    EXPECT_EQ(calls.value("round(2.5)"), Value::from_double(3.0));
    EXPECT_EQ(calls.value("round(-2.5)"), Value::from_double(-3.0));
    EXPECT_EQ(calls.value("round(7, 5)"), Value::from_double(5.0));
    EXPECT_TRUE(calls.value("round(7, 0)").is_unknown());
    EXPECT_TRUE(calls.value("sqrt(-1)").is_unknown());
    EXPECT_EQ(calls.value("sqrt(fixed100(6.25))"), Value::from_double(2.5));
    Calls null_calls(make_table({int64_column("n", {NUL}), int64_column("x", {2})}));
    EXPECT_TRUE(null_calls.value("pow(2, value(\"n\"))").is_unknown());
    EXPECT_TRUE(null_calls.value("pow(value(\"n\"), 2)").is_null());
    EXPECT_TRUE(null_calls.value("round(3, value(\"n\"))").is_unknown());
    EXPECT_TRUE(null_calls.value("round(value(\"n\"), 2)").is_null());
    EXPECT_TRUE(null_calls.value("sqrt(value(\"n\"))").is_null());
    EXPECT_TRUE(null_calls.value("sin(value(\"n\"))").is_unknown());
    EXPECT_TRUE(null_calls.value("tan(value(\"n\"))").is_unknown());
    EXPECT_NEAR(null_calls.value("tan(value(\"x\"))").as_double(), std::tan(2.0), 1e-15);
}

TEST(RandomCall, IsNeverFoldedNorComputedOncePerContext) {
    Calls calls(make_table({int64_column("i", std::vector<std::int64_t>(64, 1))}));
    Job job(*calls.env, &calls.table);
    const AnnotatedExpression &root = job.prepare("random()");
    EXPECT_FALSE(root.has_preevaluated_value());
    EXPECT_EQ(root.mode(), EvaluationMode::ROW);
    const std::vector<Value> v = evaluate_all(*calls.env, calls.table, root, RowPath::VECTORISED);
    std::set<double> distinct;
    for (const Value &x : v) {
        ASSERT_GE(x.as_double(), 0.0);
        ASSERT_LT(x.as_double(), 1.0);
        distinct.insert(x.as_double());
    }
    EXPECT_GT(distinct.size(), 1u);
}

} // namespace
} // namespace annotated_test
