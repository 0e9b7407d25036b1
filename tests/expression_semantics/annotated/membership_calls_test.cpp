// is_in, is_in_formatted, is_unknown, _multiselect, _is_in_period, _period_match and
// _stringswitch; the membership test against "=", and the simplifier's is_in rule.
#include "call_test_support.hpp"

#include "expression_semantics/annotated/membership_calls.hpp"
#include "expression_semantics/simplifier/rule_library.hpp"
#include "table/calendar/calendar_manager.hpp"

namespace annotated_test {
namespace {

const Value BOOL_UNKNOWN = Value::unknown_of(TypeInterpretation::BOOLEAN);

TEST(IsIn, MembersCompareAsEqualsDoes) {
    const RawTable table = make_table({fixed100_column("f", {200, 250, NUL, ERR}), int64_column("i", {2, 3, NUL, ERR}),
                                       double_column("d", {2.0, 2.00000000001, 3.5, 0.0})});
    // A fixed100 2.00 is the member 2, as value("f") = 2 holds.
    EXPECT_EQ(run_both(table, R"(is_in(value("f"), 2))").values, (std::vector<Value>{B(true), B(false), B(false), BOOL_UNKNOWN}));
    EXPECT_EQ(run_both(table, R"(is_in(value("i"), 2.00, 7))").values, (std::vector<Value>{B(true), B(false), B(false), BOOL_UNKNOWN}));
    // Doubles within 1e-10 are equal.
    EXPECT_EQ(run_both(table, R"(is_in(value("d"), 2, 4))").values, (std::vector<Value>{B(true), B(true), B(false), B(false)}));
    // A null matches only a null member: the null literal or the empty text.
    EXPECT_EQ(run_both(table, R"(is_in(value("i"), 0, 3))").values, (std::vector<Value>{B(false), B(true), B(false), BOOL_UNKNOWN}));
    EXPECT_EQ(run_both(table, R"(is_in(value("i"), 1, null, 3))").values, (std::vector<Value>{B(false), B(true), B(true), BOOL_UNKNOWN}));
    const RawTable texts = make_table({string_column("s", {"a", "", "b", "<error>"})});
    EXPECT_EQ(run_both(texts, R"(is_in(value("s"), "", "a"))").values, (std::vector<Value>{B(true), B(true), B(false), BOOL_UNKNOWN}));
    EXPECT_EQ(run_both(texts, R"(is_in(value("s"), "A"))").values, (std::vector<Value>{B(false), B(false), B(false), BOOL_UNKNOWN}));
}

// A dense range of integer members is tested through a bitmap on the batch path; the row path
// compares values. Keys outside the range, at the ends of the integers, null and unknown.
TEST(IsIn, BitmapOfMembers) {
    const std::int64_t big = std::numeric_limits<std::int64_t>::max();
    const RawTable table = make_table({int64_column("x", {1, 2, 21, 22, -1, NUL, ERR, big, ERR + 2, 17, 0})});
    const std::vector<Value> expected = {B(true), B(false), B(true), B(false), B(false), B(false), BOOL_UNKNOWN,
                                         B(false), B(false), B(true), B(false)};
    EXPECT_EQ(run_both(table, R"(is_in(value("x"), 1, 5, 9, 13, 17, 21))").values, expected);
    EXPECT_EQ(run_both(table, R"(is_in(value("x"), 21, 17, 13, 9, 5, 1, 1))").values, expected);
    std::vector<Value> with_null = expected;
    with_null[5] = B(true);
    EXPECT_EQ(run_both(table, R"(is_in(value("x"), 1, 5, 9, null, 13, 17, 21))").values, with_null);
    // Members far apart: a sorted search.
    EXPECT_EQ(run_both(table, R"(is_in(value("x"), 1, 9223372036854775807, -1, 5, 6, 7, 8, 9, 10, 11))").values,
              (std::vector<Value>{B(true), B(false), B(false), B(false), B(true), B(false), BOOL_UNKNOWN, B(true), B(false),
                                  B(false), B(false)}));
}

TEST(IsIn, ConstantMembersAreFoldedAndComputedOnesWired) {
    const RawTable table = make_table({int64_column("x", {1, 2, 3, 4, NUL}), int64_column("y", {9, 2, ERR, NUL, NUL})});
    auto env = quiet_env();
    {
        Job job(*env, &table);
        const auto &root = dynamic_cast<const AnnotatedIsInCall &>(job.prepare(R"(is_in(value("x"), 1, 2 + 1, null))"));
        EXPECT_EQ(root.num_sub_expressions(), 1u);
        EXPECT_EQ(root.constant_values(), (std::vector<Value>{I(1), I(3)}));
        EXPECT_TRUE(root.list_has_null());
        EXPECT_TRUE(root.has_member_keys());
        EXPECT_FALSE(root.type().is_nullable());
    }
    Job job(*env, &table);
    const auto &root = dynamic_cast<const AnnotatedIsInCall &>(job.prepare(R"(is_in(value("x"), 4, value("y")))"));
    EXPECT_EQ(root.num_sub_expressions(), 2u);
    // Row 2: no member matched and one is unknown, so the answer is unknown; row 4: a null
    // candidate and a null member.
    EXPECT_EQ(run_both(table, R"(is_in(value("x"), 4, value("y")))").values,
              (std::vector<Value>{B(false), B(true), BOOL_UNKNOWN, B(true), B(true)}));
    // The computed member is evaluated only when no constant matched, and the walk stops at a
    // match: row 0 matches 1 and never computes the member that would log.
    const Evaluated e = run_both(table, R"(is_in(value("x"), 1, coalesce_nth(-1, value("y"))))");
    EXPECT_EQ(e.log.size(), 4u);
}

TEST(IsIn, TypesMustCompare) {
    const RawTable table = make_table({int64_column("x", {1}), string_column("s", {"a"})});
    EXPECT_NE(type_error_of(table, R"(is_in(value("x"), "a"))").find("Arguments are not convertible to a common type"),
              std::string::npos);
    EXPECT_NE(type_error_of(table, R"(is_in(value("s"), value("x")))").find("Arguments are not convertible to a common type"),
              std::string::npos);
}

// The membership test agrees with "=" and "or" wherever the simplifier turns one into the other:
// x = 1 or x = 2 is grouped into is_in(x, 1, 2), and is_in(x, y) becomes x = y.
TEST(IsIn, AgreesWithTheComparisonsItStandsFor) {
    const RawTable table = make_table({int64_column("i", {0, 1, 2, 5, NUL, ERR, -3}), fixed100_column("f", {0, 100, 150, 200, NUL, ERR, 500}),
                                       double_column("d", {0.0, 1.0, 2.5, -1.0, -std::numeric_limits<double>::infinity(),
                                                           std::numeric_limits<double>::quiet_NaN(), 1e-11}),
                                       string_column("s", {"", "a", "b", "<error>", "ab", "a", "c"}),
                                       boolean_column("b", {1, 0, 255, 254, 1, 0, 1})});
    const std::vector<std::pair<std::string, std::vector<std::string>>> members = {
        {"i", {"1", "2", "1.0", "2.50", "-3"}}, {"f", {"1", "1.50", "5", "2.0"}}, {"d", {"1", "2.5", "-1.0"}},
        {"s", {"\"a\"", "\"b\"", "\"\""}},       {"b", {"true"}}};
    for (const auto &[column, literals] : members) {
        const std::string x = "value(\"" + column + "\")";
        for (const std::string &y : literals) {
            EXPECT_EQ(run_both(table, "is_in(" + x + ", " + y + ")").values, run_both(table, x + " = " + y).values) << x << " " << y;
            for (const std::string &z : literals)
                EXPECT_EQ(run_both(table, "is_in(" + x + ", " + y + ", " + z + ")").values,
                          run_both(table, x + " = " + y + " or " + x + " = " + z).values)
                    << x << " " << y << " " << z;
        }
    }
}

// The rule is_in(x, y) -> x = y fires only where it changes no result.
TEST(IsIn, TheSimplifierRuleChangesNoResult) {
    const RawTable table = make_table({int64_column("i", {0, 1, NUL, ERR, 5}), double_column("d", {0.0, 2.5, -std::numeric_limits<double>::infinity(), 1e-11, 2.4}),
                                       string_column("s", {"", "a", "b", "<error>", "a"}), boolean_column("b", {0, 1, 255, 254, 1})});
    const Expressions::PatternRewriter &library = library_rewriter();
    const Logger logger{Logger::Sink()};
    struct Case {
        std::string x, y;
        bool fires;
    };
    const std::vector<Case> cases = {
        {"i", "1", true},      {"i", "-2", false},     {"i", "0", false},    {"i", "null", false}, {"i", "0.00", false},
        {"i", "value(\"i\")", false}, {"d", "2.5", true}, {"d", "0.0", false}, {"d", "0.00000000001", false}, {"s", "\"a\"", true},
        {"s", "\"\"", true},   {"b", "true", true},   {"b", "false", false},
    };
    for (const Case &c : cases) {
        const std::string x = "value(\"" + c.x + "\")";
        const std::string membership = "is_in(" + x + ", " + c.y + ")";
        const std::optional<Expression> rewritten = library.optional_rewrite(parse(membership), logger);
        EXPECT_EQ(rewritten.has_value(), c.fires) << membership;
        if (!rewritten) continue;
        EXPECT_EQ(rewritten->to_string(), x + " = " + c.y);
        EXPECT_EQ(run_both(table, membership).values, run_both(table, rewritten->to_string()).values) << membership;
    }
    // Where it does not fire, the two differ on a null.
    EXPECT_NE(run_both(table, R"(is_in(value("i"), 0))").values, run_both(table, R"(value("i") = 0)").values);
    EXPECT_NE(run_both(table, R"(is_in(value("b"), false))").values, run_both(table, R"(value("b") = false)").values);
}

TEST(IsInFormatted, FormatsTheCandidate) {
    const RawTable table = make_table({date_column("d", {8795, 8796, DNUL, Encoding::I32_ERROR}), int64_column("i", {1234, 5, NUL, 7}),
                                       string_column("s", {"2024/01/31", "x", "", "y"})});
    // 8796 days after 2000-01-01 is 2024-01-31.
    EXPECT_EQ(run_both(table, R"(is_in_formatted(value("d"), null, "2024/01/31", ""))").values,
              (std::vector<Value>{B(false), B(true), B(true), BOOL_UNKNOWN}));
    EXPECT_EQ(run_both(table, R"(is_in_formatted(value("d"), "DD.MM.YYYY", "31.01.2024"))").values,
              (std::vector<Value>{B(false), B(true), B(false), BOOL_UNKNOWN}));
    EXPECT_EQ(run_both(table, R"(is_in_formatted(value("i"), "0", "1234", "5"))").values,
              (std::vector<Value>{B(true), B(true), B(false), B(false)}));
    // A computed member compares as a value, not as a text.
    EXPECT_EQ(run_both(table, R"(is_in_formatted(value("d"), null, value("s")))").values,
              (std::vector<Value>{B(false), B(false), B(true), BOOL_UNKNOWN}));
    EXPECT_NE(type_error_of(table, R"(is_in_formatted(value("i"), null, 5))").find("The value arguments to `is_in_formatted()` must be strings"),
              std::string::npos);
    EXPECT_NE(type_error_of(table, R"(is_in_formatted(value("i"), value("s"), "5"))").find("The format argument must be a literal string or a literal null"),
              std::string::npos);
}

TEST(IsUnknown, ConstantFalseWhenNothingCanBeUnknown) {
    const ColumnType plain = type_of(TypeInterpretation::INTEGER, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED, true);
    const RawTable table = make_table({int64_column("x", {1, NUL, ERR}), cell_column<std::int64_t>("p", plain, {1, NUL, 3})});
    EXPECT_EQ(run_both(table, R"(is_unknown(value("x")))").values, (std::vector<Value>{B(false), B(false), B(true)}));
    auto env = quiet_env();
    Job job(*env, &table);
    const AnnotatedExpression &root = job.prepare(R"(is_unknown(value("p")))");
    ASSERT_TRUE(root.has_preevaluated_value());
    EXPECT_EQ(root.preevaluated_value(), B(false));
    EXPECT_FALSE(root.type().is_nullable());
    EXPECT_FALSE(root.type().is_unknowable());
}

// ---- _stringswitch ----

TEST(Stringswitch, OneLookupPerRow) {
    const RawTable table = make_table({string_column("code", {"a", "b", "z", "", "<error>"}), int64_column("i", {1, 2, 3, 4, 5})});
    EXPECT_EQ(run_both(table, R"(_stringswitch(value("code"), "a", "Alpha", "b", "Beta", "Other"))").values,
              (std::vector<Value>{S("Alpha"), S("Beta"), S("Other"), S("Other"), Value::unknown_of(TypeInterpretation::STRING)}));
    EXPECT_EQ(run_both(table, R"(_stringswitch(value("code"), "a", "x", "a", "y", null))").values,
              (std::vector<Value>{S("x"), S(""), S(""), S(""), Value::unknown_of(TypeInterpretation::STRING)}));
    // A null subject reads as the empty text.
    EXPECT_EQ(run_both(table, R"(_stringswitch(value("code"), "", "empty", "b", "", "Other"))").values,
              (std::vector<Value>{S("Other"), S(""), S("Other"), S("empty"), Value::unknown_of(TypeInterpretation::STRING)}));
    EXPECT_NE(type_error_of(table, R"(_stringswitch(value("i"), "a", "b", "c"))")
                  .find("The first argument is of type integer but the switch() arguments are all strings."),
              std::string::npos);
    EXPECT_NE(type_error_of(table, R"(_stringswitch(value("code"), value("code"), "b", "c"))").find("_stringswitch() only takes literal strings."),
              std::string::npos);
    EXPECT_NE(type_error_of(table, R"(_stringswitch(value("code"), "a", "b", value("code")))").find("The fallback argument must be a literal"),
              std::string::npos);
}

// ---- _period_match, _is_in_period ----

class Periods : public ::testing::Test {
protected:
    Periods() {
        months = env->calendar_manager->default_calendar().period_calendar(Table::Calendar::PeriodElement::YEAR_MONTH);
        const ColumnType period(ColumnType::period_column(4, TypeSignedness::SIGNED).with_nulls().with_unknowns().code(), months);
        const std::int32_t january = months->period(DateValue::from_raw(8766)).raw();
        table = make_table({cell_column<std::int32_t>("p", period, {january, january + 1, Encoding::I32_NULL, Encoding::I32_ERROR}),
                            date_column("s", {8766, 8766, DNUL, 8766}), date_column("e", {8796, 8796, 8796, 8796})});
    }
    std::unique_ptr<Env> env = quiet_env();
    PeriodCalendarPtr months;
    RawTable table;
};

TEST_F(Periods, PeriodMatch) {
    // 8766 is 2024-01-01 and 8796 2024-01-31.
    EXPECT_EQ(run_both(table, R"(_period_match(value("p"), 8766, 8796, 8766, 8796, 1, 2))").values,
              (std::vector<Value>{B(true), B(false), BNULL(), BOOL_UNKNOWN}));
    EXPECT_EQ(run_both(table, R"(_period_match(value("p"), 8766, 8795))").values,
              (std::vector<Value>{B(false), B(false), BNULL(), BOOL_UNKNOWN}));
    EXPECT_NE(type_error_of(table, R"(_period_match(value("p"), 8766))").find("The number of arguments to `_period_match()` must be odd."),
              std::string::npos);
    EXPECT_NE(type_error_of(table, R"(_period_match(value("p"), 8766, value("s")))").find("The bounds of `_period_match()` must be integer literals."),
              std::string::npos);
}

TEST_F(Periods, IsInPeriod) {
    // Row 2: a null period is in a list that holds a null date.
    EXPECT_EQ(run_both(table, R"(_is_in_period(value("p"), value("s"), value("e")))").values,
              (std::vector<Value>{B(true), B(false), B(true), BOOL_UNKNOWN}));
    EXPECT_EQ(run_both(table, R"(_is_in_period(value("p"), value("e"), value("e"), _null_for(value("s")), value("e")))").values,
              (std::vector<Value>{B(false), B(false), B(true), BOOL_UNKNOWN}));
    // Every argument null: the argument rule gives null.
    EXPECT_EQ(run_both(table, R"(_is_in_period(value("p"), value("s"), value("s")))").values,
              (std::vector<Value>{B(false), B(false), BNULL(), BOOL_UNKNOWN}));
    EXPECT_NE(type_error_of(table, R"(_is_in_period(value("p"), value("s")))").find("The number of arguments to `_is_in_period()` must be odd."),
              std::string::npos);
    EXPECT_NE(type_error_of(table, R"(_is_in_period(value("s"), value("s"), value("e")))").find("The candidate argument to `_is_in_period()` must be a period."),
              std::string::npos);
    EXPECT_NE(type_error_of(table, R"(_is_in_period(value("p"), value("s"), 5))").find("The value arguments to `_is_in_period()` must be dates."),
              std::string::npos);
}

// ---- _multiselect ----

TEST(Multiselect, RowsOfTexts) {
    const RawTable table = make_table({string_column("a", {"x", "y", "x", "", "<error>"}), string_column("b", {"1", "2", "2", "1", "1"}),
                                       int64_column("qty", {-5, 5, NUL, 7, 8})});
    EXPECT_EQ(run_both(table, R"(_multiselect(value("a"), value("b"), "x", "1", "y", "2"))").values,
              (std::vector<Value>{B(true), B(true), B(false), B(false), BOOL_UNKNOWN}));
    // A null candidate matches only an empty text.
    EXPECT_EQ(run_both(table, R"(_multiselect(value("a"), value("b"), "", "1"))").values,
              (std::vector<Value>{B(false), B(false), B(false), B(true), BOOL_UNKNOWN}));
    EXPECT_EQ(run_both(table, R"(_multiselect(string(value("qty")), "-5", ""))").values,
              (std::vector<Value>{B(true), B(false), B(true), B(false), B(false)}));
    // No candidates before the texts: a type error, not a scan that never ends.
    EXPECT_NE(type_error_of(table, R"(_multiselect("x", value("a")))"), "");
    EXPECT_NE(type_error_of(table, R"(_multiselect(value("a"), "x", value("b")))"), "");
    EXPECT_NE(type_error_of(table, R"(_multiselect(value("a"), value("b"), "x"))").find("rows of 2"), std::string::npos);
}

} // namespace
} // namespace annotated_test
