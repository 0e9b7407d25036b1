// The operators: the value model (nulls and errors are values, not SQL's rules), and and or as
// settled (nulls skipped), typing and its messages. Every case runs through the row-by-row path
// and the batch path.
#include "annotated_test_support.hpp"

#include "expression_semantics/annotated/annotated_operations.hpp"

#include <limits>

namespace annotated_test {
namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();
const std::int64_t BIG = std::numeric_limits<std::int64_t>::max();

// One row of every kind, with nulls and errors beside normal values.
RawTable one_row() {
    std::vector<RawColumn> c;
    c.push_back(int64_column("n", {NUL}));
    c.push_back(int64_column("e", {ERR}));
    c.push_back(int64_column("x", {3}));
    c.push_back(int64_column("big", {BIG}));
    c.push_back(fixed100_column("fx", {150}));
    c.push_back(fixed100_column("fnull", {NUL}));
    c.push_back(fixed100_column("fbig", {BIG - 5}));
    c.push_back(double_column("d", {0.1}));
    c.push_back(double_column("dnull", {-INF}));
    c.push_back(double_column("derr", {NaN}));
    c.push_back(string_column("s", {"a"}));
    c.push_back(string_column("ns", {""}));
    c.push_back(string_column("es", {"<error>"}));
    c.push_back(date_column("day", {100}));
    c.push_back(date_column("nday", {Encoding::I32_NULL}));
    c.push_back(date_column("eday", {Encoding::I32_ERROR}));
    c.push_back(boolean_column("t", {1}));
    c.push_back(boolean_column("f", {0}));
    c.push_back(boolean_column("nb", {255}));
    c.push_back(boolean_column("eb", {254}));
    c.push_back(cell_column<std::uint8_t>("u", type_of(TypeInterpretation::INTEGER, TypeWidth::ONE_BYTE,
                                                       TypeSignedness::UNSIGNED),
                                          {7}));
    c.push_back(cell_column<std::uint32_t>("u4", type_of(TypeInterpretation::INTEGER, TypeWidth::FOUR_BYTES,
                                                         TypeSignedness::UNSIGNED),
                                           {7}));
    return make_table(std::move(c));
}

// value("name") for each bare column name of the text: names are written as $name.
std::string expand(const std::string &text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '$') {
            out += text[i];
            continue;
        }
        std::size_t j = i + 1;
        while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_')) ++j;
        out += "value(\"" + text.substr(i + 1, j - i - 1) + "\")";
        i = j - 1;
    }
    return out;
}

// The value of the expression on the row, by both paths (which must agree).
Value value_of(const std::string &text) {
    static const RawTable table = one_row();
    auto env = quiet_env();
    Job job(*env, &table);
    const AnnotatedExpression &root = job.prepare(expand(text));
    const std::vector<Value> by_rows = evaluate_all(*env, table, root, RowPath::ROW_BY_ROW);
    const std::vector<Value> by_batches = evaluate_all(*env, table, root, RowPath::VECTORISED);
    const bool same = by_rows.at(0) == by_batches.at(0) ||
                      (by_rows.at(0).is_unknown() && by_batches.at(0).is_unknown() &&
                       by_rows.at(0).interpretation() == by_batches.at(0).interpretation());
    EXPECT_TRUE(same) << text << ": " << by_rows.at(0).to_string() << " vs "
                                                 << by_batches.at(0).to_string();
    return by_rows.at(0);
}

std::string type_error_of(const std::string &text) {
    static const RawTable table = one_row();
    auto env = quiet_env();
    Job job(*env, &table);
    return message_of<TypeError>([&] { job.prepare(expand(text)); });
}

const Value NULL_INT = Value::null_of(TypeInterpretation::INTEGER);
const Value NULL_FIXED = Value::null_of(TypeInterpretation::FIXED100);
const Value NULL_DOUBLE = Value::null_of(TypeInterpretation::DOUBLE);
const Value NULL_DATE = Value::null_of(TypeInterpretation::DATE);
const Value NULL_BOOL = Value::null_of(TypeInterpretation::BOOLEAN);
const Value NULL_TEXT = Value::null_of(TypeInterpretation::STRING);
const Value ERR_INT = Value::unknown_of(TypeInterpretation::INTEGER);
const Value ERR_FIXED = Value::unknown_of(TypeInterpretation::FIXED100);
const Value ERR_DOUBLE = Value::unknown_of(TypeInterpretation::DOUBLE);
const Value ERR_DATE = Value::unknown_of(TypeInterpretation::DATE);
const Value ERR_BOOL = Value::unknown_of(TypeInterpretation::BOOLEAN);
const Value ERR_TEXT = Value::unknown_of(TypeInterpretation::STRING);
const Value TRUE = Value::boolean(true);
const Value FALSE = Value::boolean(false);

struct Case {
    const char *text;
    Value expected;
};

void check(const std::vector<Case> &cases) {
    for (const Case &c : cases) {
        const Value got = value_of(c.text);
        // Doubles that are unknown compare unequal; compare their states.
        if (c.expected.interpretation() == TypeInterpretation::DOUBLE && c.expected.is_unknown()) {
            EXPECT_TRUE(got.is_unknown() && got.interpretation() == TypeInterpretation::DOUBLE) << c.text;
            continue;
        }
        EXPECT_EQ(got, c.expected) << c.text << " gave " << value_to_string(got) << ", expected "
                                   << value_to_string(c.expected);
    }
}

// The value model as one table: nulls count as 0 in "+" and "-" and make "*" null; division by
// zero or null is an error; overflow is an error; "a" + null is "a".
TEST(Operators, ArithmeticValueModel) {
    check({
        {"$n + 3", Value::integer(3)},
        {"3 + $n", Value::integer(3)},
        {"$n + $n", NULL_INT},
        {"$n * 3", NULL_INT},
        {"$x - $n", Value::integer(3)},
        {"$n - 3", Value::integer(-3)},
        {"$e + 3", ERR_INT},
        {"$e * $n", ERR_INT},
        {"5 / 0", ERR_DOUBLE},
        {"$x / 0", ERR_DOUBLE},
        {"$x / $n", ERR_DOUBLE},
        {"$n / $x", NULL_DOUBLE},
        {"$x / 0.000000001", ERR_DOUBLE},
        {"$x / 2", Value::from_double(1.5)},
        {"$big + 1", ERR_INT},
        {"$big * 2", ERR_INT},
        // -big itself is the number the value model reserves for null: an error, as overflow.
        {"-$big", ERR_INT},
        {"-$big - 2", ERR_INT},
        {"-$big + 1", ERR_INT},
        {"$big - $big", Value::integer(0)},
        {"$big - 1", Value::integer(BIG - 1)},
        {"$x * 0", Value::integer(0)},
        {"$d + $dnull", Value::from_double(0.1)},
        {"$dnull * 2", NULL_DOUBLE},
        {"$derr + 1", ERR_DOUBLE},
        {"$d + $x", Value::from_double(3.1)},
        {"$s + $ns", Value::string("a")},
        {"$ns + $s", Value::string("a")},
        {"$ns + $ns", NULL_TEXT},
        {"\"\" + \"\"", NULL_TEXT},
        {"$s + \"b\"", Value::string("ab")},
        {"$es + $s", ERR_TEXT},
        {"-$x", Value::integer(-3)},
        {"-$n", NULL_INT},
        {"-$e", ERR_INT},
        {"-$d", Value::from_double(-0.1)},
    });
}

// fixed100 in hundredths: an integer side scaled, overflow an error value (not a failure of the
// request), two fixed100 sides multiplied in double.
TEST(Operators, Fixed100) {
    check({
        {"$fx + 1", Value::fixed100(250)},
        {"1 + $fx", Value::fixed100(250)},
        {"$fx - 2", Value::fixed100(-50)},
        {"$fx * 2", Value::fixed100(300)},
        {"2 * $fx", Value::fixed100(300)},
        {"$fx * $fx", Value::from_double(2.25)},
        {"$fx + $fnull", Value::fixed100(150)},
        {"$fnull * 2", NULL_FIXED},
        {"$fbig + $fbig", ERR_FIXED},
        {"$fbig * 3", ERR_FIXED},
        {"$fbig + 1", ERR_FIXED},
        {"$big + $fx", ERR_FIXED},
        {"$fx / 2", Value::from_double(0.75)},
        {"-$fx", Value::fixed100(-150)},
        {"$fx = 1.5", TRUE},
        {"$fx > 1", TRUE},
        {"2 > $fx", TRUE},
    });
}

TEST(Operators, Dates) {
    check({
        {"$day + 1", Value::date(101)},
        {"1 + $day", Value::date(101)},
        {"$day - 5", Value::date(95)},
        {"5 - $day", Value::date(95)},
        {"$day - $day", Value::integer(0)},
        {"$nday + 1", NULL_DATE},
        {"$day + $n", NULL_DATE},
        {"$nday - $day", NULL_INT},
        {"$eday + 1", ERR_DATE},
        {"$day + $e", ERR_DATE},
        {"$day + $big", ERR_DATE},
    });
}

// Comparisons: numbers and texts read a null as 0 and ""; a date against a null is false except
// for "!="; doubles are equal within 1e-10; booleans read a null as false.
TEST(Operators, Comparisons) {
    check({
        {"$n > -1", TRUE},
        {"$n = 0", TRUE},
        {"$n < 1", TRUE},
        {"$e > 1", ERR_BOOL},
        {"$x >= 3", TRUE},
        {"$x != 3", FALSE},
        {"$d + 0.2 = 0.3", TRUE},
        {"0.1 + 0.2 = 0.3", TRUE},
        {"$d = 0.1000000003", FALSE},
        {"$d = 0.10000000000001", TRUE},
        {"$dnull = 0", TRUE},
        {"$derr = 0", ERR_BOOL},
        {"$x > 2.5", TRUE},
        {"$nday > $day", FALSE},
        {"$nday < $day", FALSE},
        {"$nday = $day", FALSE},
        {"$nday != $day", TRUE},
        {"$nday = $nday", TRUE},
        {"$nday >= $nday", TRUE},
        {"$nday != $nday", FALSE},
        {"$eday = $day", ERR_BOOL},
        {"$day > $day - 1", TRUE},
        {"$s > $ns", TRUE},
        {"$ns = \"\"", TRUE},
        {"$s = \"a\"", TRUE},
        {"$s < \"B\"", TRUE},
        {"$s >= \"a\"", TRUE},
        {"$es = $s", ERR_BOOL},
        {"$t = $t", TRUE},
        {"$t != $nb", TRUE},
        {"$f = $nb", TRUE},
        {"$eb = $t", ERR_BOOL},
        {"null = null", TRUE},
        {"null >= null", TRUE},
        {"null != null", FALSE},
        {"null < null", FALSE},
        {"$x = null", FALSE},
        {"$n = null", TRUE},
        {"null < $x", TRUE},
    });
}

// and and or give what and() and or() give: and is false when an operand is false, else unknown
// when one is, else true when one is, else null; or mirrors it. So null and true is true and
// error or false is unknown.
TEST(Operators, AndOrAsSettled) {
    check({
        {"$nb and $t", TRUE},
        {"$t and $nb", TRUE},
        {"$nb and $nb", NULL_BOOL},
        {"$eb and $f", FALSE},
        {"$f and $eb", FALSE},
        {"$eb and $t", ERR_BOOL},
        {"$eb and $nb", ERR_BOOL},
        {"$t and $t", TRUE},
        {"$eb or $f", ERR_BOOL},
        {"$f or $eb", ERR_BOOL},
        {"$eb or $t", TRUE},
        {"$t or $eb", TRUE},
        {"$nb or $f", FALSE},
        {"$nb or $nb", NULL_BOOL},
        {"$f or $f", FALSE},
        {"not $t", FALSE},
        {"not $nb", NULL_BOOL},
        {"not $eb", ERR_BOOL},
        {"$nb and null", NULL_BOOL},
        {"$t or null", TRUE},
    });
}

// The right operand of and is not evaluated where the left one is false (nor that of or where it
// is true): its messages are not logged there.
TEST(Operators, AndOrLookAtTheRightOperandOnlyWhenNeeded) {
    const RawTable table = make_table({int64_column("a", {1, -1, 2, -2}), int64_column("b", {5, 6, 5, 5}),
                                       int64_column("c", {5, 7, 9, 5})});
    for (RowPath path : {RowPath::ROW_BY_ROW, RowPath::VECTORISED}) {
        auto env = quiet_env();
        Job job(*env, &table);
        const AnnotatedExpression &root =
            job.prepare("value(\"a\") > 0 and _info_helper(value(\"b\"), value(\"c\")) = 5");
        const std::vector<Value> values = evaluate_all(*env, table, root, path);
        EXPECT_EQ(values, (std::vector<Value>{TRUE, FALSE, ERR_BOOL, FALSE}));
        // Row 1 differs too (6 and 7) but its left operand is false.
        const auto log = sorted_log(env->logger);
        ASSERT_EQ(log.size(), 1u) << static_cast<int>(path);
        EXPECT_NE(log[0].find("Different values for info(): 5 versus 9"), std::string::npos) << log[0];
    }
}

TEST(Operators, Typing) {
    struct Case {
        const char *text;
        TypeInterpretation interpretation;
        unsigned width;
        bool is_signed, nullable, errors;
    } cases[] = {
        {"$x + 1", TypeInterpretation::INTEGER, 8, true, true, true},
        {"1 + 2", TypeInterpretation::INTEGER, 8, true, false, false},
        {"$u + $u", TypeInterpretation::INTEGER, 8, true, false, false},
        {"$u * 2", TypeInterpretation::INTEGER, 8, true, false, true},
        {"-$u4", TypeInterpretation::INTEGER, 8, true, false, false},
        {"-$u", TypeInterpretation::INTEGER, 2, true, false, false},
        {"$u / 2", TypeInterpretation::DOUBLE, 8, true, false, true},
        {"$fx * $fx", TypeInterpretation::DOUBLE, 8, true, true, true},
        {"$fx + $u", TypeInterpretation::FIXED100, 8, true, true, true},
        {"$day + 1", TypeInterpretation::DATE, 4, true, true, true},
        {"$day - $day", TypeInterpretation::INTEGER, 4, true, true, true},
        {"$u > 1", TypeInterpretation::BOOLEAN, 1, false, false, false},
        {"$x > 1", TypeInterpretation::BOOLEAN, 1, false, false, true},
    };
    for (const Case &c : cases) {
        static const RawTable table = one_row();
        auto env = quiet_env();
        Job job(*env, &table);
        const ColumnType type = job.prepare(expand(c.text), false).type();
        EXPECT_EQ(type.interpretation(), c.interpretation) << c.text;
        EXPECT_EQ(type.width(), c.width) << c.text;
        EXPECT_EQ(type.is_signed(), c.is_signed) << c.text;
        EXPECT_EQ(type.is_nullable(), c.nullable) << c.text;
        EXPECT_EQ(type.is_unknowable(), c.errors) << c.text;
    }
}

TEST(Operators, TypeErrors) {
    const std::pair<const char *, const char *> cases[] = {
        {"null + null", "Type error in expression `null + null`: Both sides cannot be null"},
        {"$day + $day", "Can't add dates"},
        {"$s + $x", "Can't add string to non-string"},
        {"-$s", "Can't negate a non-numeric value"},
        {"not $x", "Operand is not boolean"},
        {"$x and $t", "First argument must be a boolean"},
        {"$t or $x", "Second argument must be a boolean"},
        {"$day * $day", "Incompatible types"},
        {"$day * 2", "Arguments are not convertible to a common type"},
        // Booleans have no order: a type error, not an evaluation failure.
        {"$t > $f",
         "Type error in expression `value(\"t\") > value(\"f\")`: Operands can't be compared. `value(\"t\")` on the "
         "left is boolean and `value(\"f\")` on the right is boolean"},
        {"$t <= null", "Operands can't be compared."},
        {"$s > $x",
         "Operands can't be compared. `value(\"s\")` on the left is string and `value(\"x\")` on the right is integer"},
    };
    for (const auto &[text, message] : cases) {
        const std::string got = type_error_of(text);
        EXPECT_NE(got.find(message), std::string::npos) << text << ": " << got;
    }
}

// An unsigned operand against the literal 0 has a known outcome; the column is not read.
TEST(Operators, UnsignedAgainstLiteralZero) {
    static const RawTable table = one_row();
    const std::pair<const char *, bool> cases[] = {
        {"$u < 0", false}, {"$u >= 0", true}, {"0 > $u", false}, {"0 <= $u", true}};
    for (const auto &[text, outcome] : cases) {
        auto env = quiet_env();
        Job job(*env, &table);
        const auto &root = dynamic_cast<const AnnotatedBinaryOperation &>(job.prepare(expand(text), false));
        ASSERT_TRUE(root.known_result()) << text;
        EXPECT_EQ(*root.known_result(), outcome) << text;
        EXPECT_EQ(value_of(text), Value::boolean(outcome)) << text;
    }
    auto env = quiet_env();
    Job job(*env, &table);
    const auto &signed_side = dynamic_cast<const AnnotatedBinaryOperation &>(job.prepare(expand("$x < 0"), false));
    EXPECT_FALSE(signed_side.known_result());
}

// Constant operations fold before any row is read; and/or with a deciding literal fold too.
TEST(Operators, Folding) {
    static const RawTable table = one_row();
    const std::pair<const char *, Value> cases[] = {
        {"1 + 2 * 3", Value::integer(7)},
        {"$x > 0 and false", FALSE},
        {"true or $x > 0", TRUE},
        {"not true", FALSE},
    };
    for (const auto &[text, value] : cases) {
        auto env = quiet_env();
        Job job(*env, &table);
        const AnnotatedExpression &root = job.prepare(expand(text));
        ASSERT_TRUE(root.has_preevaluated_value()) << text;
        EXPECT_EQ(root.preevaluated_value(), value) << text;
        EXPECT_EQ(root.mode(), EvaluationMode::CONSTANT) << text;
        EXPECT_EQ(job.baton->g.vertex_count(), 1u) << text;
    }
}

} // namespace
} // namespace annotated_test
