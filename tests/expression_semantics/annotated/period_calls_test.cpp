// The period calls: the three forms of period() and their calendars, the rewiring to value and
// format, period_calendar and period_type as constants, period_start and period_end; and the
// column and table property calls.
#include "calls_test_support.hpp"

#include "expression_semantics/annotated/period_calls.hpp"
#include "expression_semantics/runtime/calendar_functions.hpp"

namespace annotated_test {
namespace {

RawColumn plain_dates(const std::string &name, const std::vector<std::int32_t> &days) {
    return cell_column(name, ColumnType::date_column(4, TypeSignedness::SIGNED), days);
}

TEST(PeriodCall, FormsAndCalendars) {
    const std::vector<std::int32_t> days = {day(2024, 3, 15), day(2025, 1, 2)};
    Calls calls(make_table({plain_dates("d", days), string_column("t", {"2024/05", ""}),
                            string_column("f", {"", ""})}));
    const std::vector<Value> months = calls.values("period(\"year-month\", value(\"d\"))");
    const PeriodCalendarPtr periods = calls.env->calendar_manager->default_calendar().period_calendar(
        Table::Calendar::PeriodElement::YEAR_MONTH);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(months[i].period_index(), periods->period(DateValue::from_raw(days[i])).raw());
        EXPECT_TRUE(Table::same_period_calendar(months[i].calendar(), periods));
    }
    EXPECT_EQ(months[1].period_index() - months[0].period_index(), 10);
    // The named-calendar form over dates that cannot be unknown: no unknown results.
    EXPECT_FALSE(calls.type("period(\"standard\", \"year-month\", value(\"d\"))").is_unknowable());
    EXPECT_TRUE(calls.type("period(\"standard\", \"year-month\", value(\"t\"))").is_unknowable());
    EXPECT_TRUE(calls.type("period(\"year-month\", value(\"d\"))").is_unknowable());
    // The older forms: a calendar description, or the calendar of another period.
    EXPECT_EQ(calls.values("period(\"gregorian month\", value(\"d\"))")[0].period_index(), months[0].period_index());
    EXPECT_EQ(calls.values("period(period_calendar(period(\"year-quarter\", value(\"d\"))), value(\"d\"))")[1].period_index(),
              calls.values("period(\"year-quarter\", value(\"d\"))")[1].period_index());
    EXPECT_NE(calls.typing_error("period(upper(\"fiscal\"), value(\"d\"))")
                  .find("Deprecated period calls don't support functions other than period_calendar"),
              std::string::npos);
    // Texts in the calendar's format; a null format gives unknown.
    const std::vector<Value> parsed = calls.values("period(\"year-month\", value(\"t\"))");
    EXPECT_EQ(parsed[0].period_index(), periods->period(DateValue::from_raw(day(2024, 5, 1))).raw());
    EXPECT_TRUE(parsed[1].is_null());
    EXPECT_TRUE(calls.values("period(\"year-month\", value(\"t\"), value(\"f\"))")[0].is_unknown());
}

TEST(PeriodCall, ArgumentRoles) {
    const std::vector<std::int32_t> days = {day(2024, 3, 15)};
    Calls calls(make_table({plain_dates("d", days), string_column("t", {"year-month"}), string_column("s", {"03/2024"})}));
    const std::int32_t march = calls.value("period(\"year-month\", value(\"d\"))").period_index();
    // A period type computed at typing makes the call new-style.
    EXPECT_EQ(calls.value("period(lower(\"YEAR-MONTH\"), value(\"d\"))").period_index(), march);
    // A calendar name, then the period type: the format is the fourth argument.
    EXPECT_EQ(calls.value("period(\"standard\", \"year-month\", value(\"s\"), \"MM/YYYY\")").period_index(), march);
    // A first argument that names no period type is the older form's calendar: a call other than
    // period_calendar (a column's value included), an empty name and a number are refused.
    for (const auto &[text, message] : std::vector<std::pair<std::string, std::string>>{
             {"period(value(\"t\"), value(\"d\"))", "Deprecated period calls don't support functions other than period_calendar"},
             {"period(\"\", value(\"d\"))", "period_calendar expression must be non-empty string"},
             {"period(3, value(\"d\"))", "Argument is integer but expected period or string"}})
        EXPECT_NE(calls.typing_error(text).find(message), std::string::npos) << text << ": " << calls.typing_error(text);
}

TEST(PeriodCall, IsRewiredToValueAndFormatAndRebuiltInTheNewForm) {
    const RawTable table = make_table({plain_dates("d", {day(2024, 3, 15)}), string_column("t", {"2024/05"})});
    auto env = quiet_env();
    Job job(*env, &table);
    const AnnotatedExpression &root = job.prepare("period(\"gregorian month\", value(\"t\"), \"YYYY/MM\")", false);
    ASSERT_EQ(root.num_sub_expressions(), 2u);
    EXPECT_EQ(root.argument(0)->expression().to_string(), "value(\"t\")");
    const Expressions::Expression rebuilt = root.reconstruct_expression(
        Origin(), {root.argument(0)->expression(), root.argument(1)->expression()}, std::nullopt);
    EXPECT_EQ(rebuilt.to_string(), "period(\"standard\", \"year-month\", value(\"t\"), \"YYYY/MM\")");
}

TEST(PeriodCalendarAndTypeCalls, AreConstantsOfTheType) {
    Calls calls(make_table({date_column("d", {day(2024, 3, 15), Encoding::I32_NULL})}));
    const std::vector<Value> names = calls.values("period_calendar(period(\"year-quarter\", value(\"d\")))");
    EXPECT_EQ(names[1], Value::string("standard"));
    EXPECT_EQ(calls.values("period_type(period(\"year-quarter\", value(\"d\")))")[0], Value::string("year-quarter"));
    EXPECT_FALSE(calls.type("period_calendar(period(\"year-quarter\", value(\"d\")))").is_nullable());
    EXPECT_TRUE(calls.type("period_type(period(\"year-quarter\", value(\"d\")))").is_nullable());
    EXPECT_NE(calls.typing_error("period_type(value(\"d\"))"), "");
}

TEST(PeriodStartEndCalls, IntervalsDatesAndPeriods) {
    Calls calls(make_table({date_column("d", {day(2024, 5, 15), Encoding::I32_NULL}), string_column("i", {"", ""})}));
    const std::vector<Value> start = calls.values("period_start(value(\"d\"))");
    EXPECT_EQ(start[0], Value::date(day(2024, 5, 15)));
    EXPECT_TRUE(start[1].is_null());
    EXPECT_EQ(calls.values("period_start(value(\"d\"), \"week\")")[0], Value::date(day(2024, 5, 12)));
    EXPECT_EQ(calls.values("period_end(value(\"d\"), \"week\")")[0], Value::date(day(2024, 5, 18)));
    EXPECT_EQ(calls.values("period_end(value(\"d\"), \"quarter\")")[0], Value::date(day(2024, 6, 30)));
    EXPECT_EQ(calls.values("period_end(period(\"year-month\", value(\"d\")), \"year\")")[0], Value::date(day(2024, 12, 31)));
    EXPECT_EQ(calls.values("period_start(period(\"year-month\", value(\"d\")))")[0], Value::date(day(2024, 5, 1)));
    EXPECT_TRUE(calls.log().empty());
    EXPECT_TRUE(calls.values("period_start(value(\"d\"), value(\"i\"))")[0].is_unknown());
    const std::vector<std::string> log = calls.log();
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(contains(log[0], "period_start() got a null interval string"));
    EXPECT_NE(calls.typing_error("period_start(period(\"year-month\", value(\"d\")), \"day\")")
                  .find("The first argument is a period so the interval can't be 'day'"),
              std::string::npos);
    EXPECT_NE(calls.typing_error("period_start(value(\"d\"), \"fortnight\")").find("Unknown interval '"), std::string::npos);
    // A calendar named first: looked up at typing, and never empty.
    EXPECT_EQ(calls.values("period_end(\"iso 8601\", value(\"d\"), \"week\")")[0], Value::date(day(2024, 5, 19)));
    EXPECT_NE(calls.typing_error("period_start(\"no such\", value(\"d\"))").find("Calendar lookup error - "), std::string::npos);
    EXPECT_NE(calls.typing_error("period_start(\"\", value(\"d\"))").find("calendar expression must be non-empty string"),
              std::string::npos);
    // A week reaching past the end of the date range has no last day: unknown, logged.
    Calls ends(make_table({date_column("d", {day(9999, 12, 31), day(1400, 1, 1)})}));
    const std::vector<Value> last = ends.values("period_end(value(\"d\"), \"week\")");
    EXPECT_TRUE(last[0].is_unknown());
    EXPECT_EQ(ends.values("period_start(value(\"d\"), \"year\")")[1], Value::date(day(1400, 1, 1)));
    EXPECT_EQ(ends.log().size(), 1u);
}

TEST(PropertyCalls, ColumnAndTableProperties) {
    RawColumn c = int64_column("c", {1});
    c.properties().custom()[Name("Unit")] = "kg";
    c.properties().custom()[Name("Empty")] = "";
    RawTable table = make_table({std::move(c)});
    table.table_properties().custom()[Name("LOCALE")] = "de_DE";
    Calls calls(std::move(table));
    EXPECT_EQ(calls.value("column_custom_property(\"c\", \"UNIT\")"), Value::string("kg"));
    EXPECT_TRUE(calls.value("column_custom_property(\"c\", \"Empty\")").is_null());
    EXPECT_TRUE(calls.log().empty());
    EXPECT_TRUE(calls.value("column_custom_property(\"c\", \"colour\")").is_null());
    EXPECT_EQ(calls.value("column_custom_property(\"c\", \"colour\", \"none\")"), Value::string("none"));
    const std::vector<std::string> log = calls.log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(contains(log[0], "Couldn't find custom property \"colour\" on column \"c\""));
    EXPECT_EQ(calls.value("table_custom_property(\"Locale\")"), Value::string("de_DE"));
    EXPECT_TRUE(calls.value("table_system_property(\"x\")").is_null());
    EXPECT_TRUE(contains(calls.log().at(0), "Couldn't find system table property \"x\""));
    EXPECT_EQ(calls.value("table_system_property(\"x\", \"fallback\")"), Value::string("fallback"));
    EXPECT_EQ(calls.log().size(), 1u);
    EXPECT_NE(message_of([&] { calls.value("column_system_property(\"nope\", \"x\")"); }).find("Column \"nope\" not found"),
              std::string::npos);
}

} // namespace
} // namespace annotated_test
