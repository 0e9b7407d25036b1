// Values of the interpreter: sentinels, equality, texts, literals and cells; column definitions.
#include "annotated_test_support.hpp"

#include "expression_semantics/annotated/column_definition.hpp"
#include "table/calendar/calendar_manager.hpp"

#include <cmath>
#include <limits>

namespace annotated_test {
namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

TEST(Value, SentinelsBecomeNullAndUnknownAndStayThePayload) {
    EXPECT_TRUE(Value::integer(ERR).is_unknown());
    EXPECT_TRUE(Value::integer(NUL).is_null());
    EXPECT_EQ(Value::integer(NUL).payload().index(), Value::INTEGER);
    EXPECT_TRUE(Value::fixed100(NUL).is_null());
    EXPECT_TRUE(Value::datetime(ERR).is_unknown());
    EXPECT_TRUE(Value::from_double(-INF).is_null());
    EXPECT_TRUE(Value::from_double(NaN).is_unknown());
    EXPECT_TRUE(Value::from_double(INF).is_normal());
    EXPECT_TRUE(Value::date(Encoding::I32_NULL).is_null());
    EXPECT_TRUE(Value::date(Encoding::I32_ERROR).is_unknown());
    EXPECT_TRUE(Value::string("").is_null());
    EXPECT_EQ(Value::string("").string_value(), "");
    EXPECT_EQ(Value::null_of(TypeInterpretation::STRING).string_value(), "");
    EXPECT_TRUE(Value::from_text_pointer(nullptr).is_null());
    EXPECT_TRUE(Value::from_text_pointer(Encoding::TEXT_ERROR).is_unknown());
    EXPECT_EQ(Value::from_text_pointer("ab").string_value(), "ab");
    EXPECT_TRUE(Value::boolean(false).is_normal());
}

TEST(Value, AccessorsCheckThePayload) {
    EXPECT_EQ(Value::integer(3).as_fixed100(), 300);
    EXPECT_EQ(Value::fixed100(250).as_double(), 2.5);
    EXPECT_EQ(Value::integer(-4).as_double(), -4.0);
    EXPECT_THROW(Value::integer(3).boolean_value(), std::bad_variant_access);
    EXPECT_THROW(Value::fixed100(3).integer_value(), std::bad_variant_access);
}

// Two nulls are equal; null, unknown and normal values never equal one another; doubles by ordered
// equality (so two unknown doubles, NaN, differ).
TEST(Value, EqualityAsSettled) {
    struct Case {
        Value a, b;
        bool equal;
    } cases[] = {
        {Value::integer(NUL), Value::null_of(TypeInterpretation::INTEGER), true},
        {Value::integer(NUL), Value::integer(NUL), true},
        {Value::integer(NUL), Value::integer(ERR), false},
        {Value::null_of(TypeInterpretation::INTEGER), Value::unknown_of(TypeInterpretation::INTEGER), false},
        {Value::integer(ERR), Value::unknown_of(TypeInterpretation::INTEGER), true},
        {Value::integer(0), Value::integer(NUL), false},
        {Value::integer(2), Value::fixed100(200), false},
        {Value::integer(2), Value::integer(2), true},
        {Value::from_double(NaN), Value::from_double(NaN), false},
        {Value::from_double(1.5), Value::from_double(1.5), true},
        {Value::string("a"), Value::string("a"), true},
        {Value::string("a"), Value::string("b"), false},
        {Value::string(""), Value::null_of(TypeInterpretation::STRING), true},
        {Value::boolean(true), Value::boolean(true), true},
        {Value::null_of(TypeInterpretation::DATE), Value::null_of(TypeInterpretation::BOOLEAN), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.to_string() << " vs " << c.b.to_string();
        EXPECT_EQ(c.b == c.a, c.equal) << c.b.to_string() << " vs " << c.a.to_string();
    }
}

TEST(Value, PeriodsCompareTheirCalendarObject) {
    Table::Calendar::CalendarManager manager;
    const auto months = manager.default_calendar().period_calendar(Table::Calendar::PeriodElement::YEAR_MONTH);
    const auto quarters = manager.default_calendar().period_calendar(Table::Calendar::PeriodElement::YEAR_QUARTER);
    EXPECT_EQ(Value::period(5, months), Value::period(5, months));
    EXPECT_NE(Value::period(5, months), Value::period(5, quarters));
    EXPECT_NE(Value::period(5, months), Value::period(6, months));
}

TEST(Value, Texts) {
    EXPECT_EQ(Value::null_of(TypeInterpretation::INTEGER).to_string(), "null");
    EXPECT_EQ(Value::null_of(TypeInterpretation::STRING).to_string(), "");
    EXPECT_EQ(Value::unknown_of(TypeInterpretation::DATE).to_string(), "<unknown>");
    EXPECT_EQ(Value::integer(-5).to_string(), "-5");
    EXPECT_EQ(Value::string("x").to_string(), "x");

    EXPECT_EQ(value_to_string(Value::integer(-5)), "-5");
    EXPECT_EQ(value_to_string(Value::fixed100(250)), "2.5");
    EXPECT_EQ(value_to_string(Value::from_double(1.0 / 3.0)), "0.3333333");
    EXPECT_EQ(value_to_string(Value::boolean(true)), "true");
    EXPECT_EQ(value_to_string(Value::null_of(TypeInterpretation::INTEGER)), "null of type an integer");
    EXPECT_EQ(value_to_string(Value::unknown_of(TypeInterpretation::DATE)), "error of type a date");
    EXPECT_EQ(value_to_string(Value::date(0)), "2000/01/01");
    EXPECT_EQ(type_to_string(TypeInterpretation::FIXED100), "a fixed point");
    EXPECT_THROW(type_to_string(TypeInterpretation::DATETIME), AssertionFailureError);
}

TEST(Value, LiteralsOfValues) {
    const Origin o("t.calc", 2, 3);
    struct Case {
        Value value;
        TypeInterpretation interpretation;
        const char *text;
    } cases[] = {
        {Value::integer(7), TypeInterpretation::INTEGER, "7"},
        {Value::null_of(TypeInterpretation::INTEGER), TypeInterpretation::INTEGER, "_null_for(0)"},
        {Value::unknown_of(TypeInterpretation::INTEGER), TypeInterpretation::INTEGER, "_error_for(0)"},
        {Value::null_of(TypeInterpretation::STRING), TypeInterpretation::STRING, "\"\""},
        {Value::unknown_of(TypeInterpretation::STRING), TypeInterpretation::STRING, "_error_for(\"\")"},
        {Value::date(12), TypeInterpretation::DATE, "__date(12)"},
        {Value::null_of(TypeInterpretation::DATE), TypeInterpretation::DATE, "_null_for(__date(0))"},
        {Value::boolean(true), TypeInterpretation::BOOLEAN, "true"},
        {Value::unknown_of(TypeInterpretation::BOOLEAN), TypeInterpretation::BOOLEAN, "_error_for(false)"},
    };
    for (const Case &c : cases) {
        const Expression e = value_to_literal(o, c.value, c.interpretation);
        EXPECT_EQ(e.to_string(), c.text);
        EXPECT_EQ(e.origin(), o);
    }
    EXPECT_EQ(value_to_literal(o, Value::fixed100(150), TypeInterpretation::FIXED100).to_string(),
              parse("1.50").to_string());
    EXPECT_EQ(placeholder_expression_for_type(TypeInterpretation::DATE)->to_string(), "date(\"2022/11/30\")");
    EXPECT_EQ(placeholder_expression_for_type(TypeInterpretation::DATETIME)->to_string(), "now()");
    EXPECT_FALSE(placeholder_expression_for_type(TypeInterpretation::PERIOD));
}

// Cells of every width: the smallest signed value is the error, the next null; the largest
// unsigned value null, the one below it the error.
TEST(Value, CellsOfEveryWidth) {
    const ColumnType s2 = type_of(TypeInterpretation::INTEGER, TypeWidth::TWO_BYTES, TypeSignedness::SIGNED, true, true);
    const ColumnType u1 = type_of(TypeInterpretation::INTEGER, TypeWidth::ONE_BYTE, TypeSignedness::UNSIGNED, true, true);
    const RawColumn a = cell_column<std::int16_t>("a", s2, {-32768, -32767, 7});
    const RawColumn b = cell_column<std::uint8_t>("b", u1, {254, 255, 253});
    EXPECT_TRUE(Value::from_cell(a, 0).is_unknown());
    EXPECT_TRUE(Value::from_cell(a, 1).is_null());
    EXPECT_EQ(Value::from_cell(a, 2), Value::integer(7));
    EXPECT_TRUE(Value::from_cell(b, 0).is_unknown());
    EXPECT_TRUE(Value::from_cell(b, 1).is_null());
    EXPECT_EQ(Value::from_cell(b, 2), Value::integer(253));
    const RawColumn d = double_column("d", {-INF, NaN, 2.5});
    EXPECT_TRUE(Value::from_cell(d, 0).is_null());
    EXPECT_TRUE(Value::from_cell(d, 1).is_unknown());
    const RawColumn s = string_column("s", {"x", "", "<error>"});
    EXPECT_EQ(Value::from_cell(s, 0), Value::string("x"));
    EXPECT_TRUE(Value::from_cell(s, 1).is_null());
    EXPECT_TRUE(Value::from_cell(s, 2).is_unknown());
}

TEST(ColumnDefinition, DateRollupAndEquality) {
    Table::Calendar::CalendarManager manager;
    const auto months = manager.default_calendar().period_calendar(Table::Calendar::PeriodElement::YEAR_MONTH);
    ColumnDefinition d(Origin("t.calc", 4, 1), Name("Month"), parse("value(\"Day\")"));
    d.set_type(type_of(TypeInterpretation::INTEGER, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED));
    d.set_date_rollup(Name("Day"), months);
    const ColumnType period = d.column_type(ColumnType::date_column(2, TypeSignedness::UNSIGNED));
    EXPECT_TRUE(period.is_period());
    EXPECT_EQ(period.width(), 4u);
    EXPECT_TRUE(period.is_signed());
    EXPECT_EQ(period.period_calendar(), months);
    try {
        d.column_type(type_of(TypeInterpretation::INTEGER, TypeWidth::FOUR_BYTES, TypeSignedness::SIGNED));
        ADD_FAILURE() << "no error";
    } catch (const VantrelError &e) {
        EXPECT_STREQ(e.what(), "Cannot perform date-rollup on non-date column Day.");
        EXPECT_EQ(e.origin(), Origin("t.calc", 4, 1));
    }

    const ColumnDefinition same(Origin(), Name("MONTH"), parse("value( \"Day\" )"));
    EXPECT_EQ(d, same);
    EXPECT_FALSE(d == d.with_expression(parse("1")));
    ColumnDefinition flagged = same;
    flagged.set_always_sum_total(true);
    EXPECT_FALSE(d == flagged);
    ColumnDefinition property = same;
    property.properties().set_format("0.00");
    EXPECT_FALSE(d == property);
}

} // namespace
} // namespace annotated_test
