// arccos, arcsin, arctan, cos, ceil, bit_get and the internal calls _bool, _c4, _d2, _d3,
// _convert_date and _debug.
#include "call_test_support.hpp"

#include "expression_semantics/annotated/math_calls.hpp"
#include "expression_semantics/runtime/support_functions.hpp"
#include "table/calendar/calendar_manager.hpp"

#include <cmath>

namespace annotated_test {
namespace {

const Value DOUBLE_UNKNOWN = Value::unknown_of(TypeInterpretation::DOUBLE);

TEST(Trigonometry, UnaryDoubleRule) {
    const RawTable table = make_table({double_column("d", {0.5, 2.0, -std::numeric_limits<double>::infinity(), std::nan("")}),
                                       fixed100_column("f", {50, 200, NUL, ERR}), int64_column("i", {0, 1, NUL, ERR})});
    EXPECT_EQ(run_both(table, R"(arccos(value("d")))").values,
              (std::vector<Value>{D(std::acos(0.5)), DOUBLE_UNKNOWN, DOUBLE_UNKNOWN, DOUBLE_UNKNOWN}));
    // A fixed100 50 is 0.50.
    EXPECT_EQ(run_both(table, R"(arccos(value("f")))").values,
              (std::vector<Value>{D(std::acos(0.5)), DOUBLE_UNKNOWN, DOUBLE_UNKNOWN, DOUBLE_UNKNOWN}));
    EXPECT_EQ(run_both(table, R"(arcsin(value("i")))").values, (std::vector<Value>{D(0.0), D(std::asin(1.0)), DOUBLE_UNKNOWN, DOUBLE_UNKNOWN}));
    EXPECT_EQ(run_both(table, R"(arctan(value("i")))").values, (std::vector<Value>{D(0.0), D(std::atan(1.0)), DOUBLE_UNKNOWN, DOUBLE_UNKNOWN}));
    EXPECT_EQ(run_both(table, R"(cos(value("i")))").values, (std::vector<Value>{D(1.0), D(std::cos(1.0)), DOUBLE_UNKNOWN, DOUBLE_UNKNOWN}));
    EXPECT_TRUE(value_of(table, "arcsin(1.5)").is_unknown());
    // A nullable argument makes the type hold errors: its null gives unknown.
    auto env = quiet_env();
    Job job(*env, &table);
    EXPECT_TRUE(job.prepare(R"(arccos(value("i")))").type().is_unknowable());
}

TEST(Ceil, RoundsUpAsADouble) {
    const RawTable table = make_table({double_column("d", {1.2, -1.2, -std::numeric_limits<double>::infinity()}),
                                       fixed100_column("f", {101, -250, 300})});
    EXPECT_EQ(run_both(table, R"(ceil(value("d")))").values, (std::vector<Value>{D(2), D(-1), Value::null_of(TypeInterpretation::DOUBLE)}));
    EXPECT_EQ(run_both(table, R"(ceil(value("f")))").values, (std::vector<Value>{D(2), D(-2), D(3)}));
}

TEST(BitGet, BitsOfTheTwosComplementAndNulls) {
    const RawTable table = make_table({int64_column("x", {5, 5, -1, 5, NUL, 1, ERR}), int64_column("n", {0, 1, 63, 64, 0, NUL, 0})});
    // bit_get(x, 64) reads bit 0; a null on either side is null, not the bits of the null code.
    EXPECT_EQ(run_both(table, R"(bit_get(value("x"), value("n")))").values,
              (std::vector<Value>{B(true), B(false), B(true), B(true), BNULL(), BNULL(), Value::unknown_of(TypeInterpretation::BOOLEAN)}));
    EXPECT_EQ(value_of(table, "bit_get(-1, -1)"), B(true));
    EXPECT_EQ(value_of(table, "bit_get(5, -1)"), B(false));
}

TEST(InternalBool, IntegersAndBooleans) {
    const RawTable table = make_table({int64_column("i", {0, -5, NUL}), boolean_column("b", {1, 0, 255}), string_column("s", {"a", "b", "c"})});
    EXPECT_EQ(run_both(table, R"(_bool(value("i")))").values, (std::vector<Value>{B(false), B(true), BNULL()}));
    EXPECT_EQ(run_both(table, R"(_bool(value("b")))").values, (std::vector<Value>{B(true), B(false), BNULL()}));
    EXPECT_NE(type_error_of(table, R"(_bool(value("s")))").find("Argument must be boolean or integer"), std::string::npos);
}

TEST(ControlChartConstants, TheRunTimeFunctionsValues) {
    const RawTable table = make_table({int64_column("n", {1, 0, -3, 2, 10, 400})});
    for (const auto &[name, f] : {std::make_pair("_c4", &control_chart_c4), std::make_pair("_d2", &control_chart_d2),
                                  std::make_pair("_d3", &control_chart_d3)}) {
        const std::vector<Value> values = run_both(table, std::string(name) + "(value(\"n\"))").values;
        for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(values[i].is_unknown()) << name << " " << i;
        const std::int64_t sizes[] = {1, 0, -3, 2, 10, 400};
        for (std::size_t i = 3; i < values.size(); ++i) EXPECT_EQ(values[i], D(f(sizes[i]))) << name << " " << sizes[i];
    }
    // c4 of 2 is sqrt(2 / 1) * gamma(1) / gamma(1/2) = sqrt(2 / pi).
    EXPECT_NEAR(value_of(table, "_c4(2)").as_double(), std::sqrt(2.0 / M_PI), 1e-12);
}

TEST(ConvertDate, DateOrPeriodOfTheFirstArgumentsType) {
    auto env = quiet_env();
    const auto months = env->calendar_manager->default_calendar().period_calendar(Table::Calendar::PeriodElement::YEAR_MONTH);
    const ColumnType period(ColumnType::period_column(4, TypeSignedness::SIGNED).with_nulls().code(), months);
    // 8766 is 2024-01-01, 8796 2024-01-31, 8797 2024-02-01.
    const RawTable table = make_table({cell_column<std::int32_t>("p", period, {5, 5, 5}), date_column("d", {8796, 8797, DNUL}),
                                       date_column("e", {1, 2, 3}), int64_column("i", {1, 2, 3})});
    const std::int32_t january = months->period(DateValue::from_raw(8766)).raw();
    const std::vector<Value> periods = run_both(table, R"(_convert_date(value("p"), value("d")))").values;
    ASSERT_EQ(periods.size(), 3u);
    EXPECT_EQ(periods[0].period_index(), january);
    EXPECT_EQ(periods[1].period_index(), january + 1);
    EXPECT_TRUE(periods[2].is_null());
    EXPECT_EQ(periods[2].calendar(), months);
    EXPECT_EQ(run_both(table, R"(_convert_date(value("e"), value("d")))").values,
              (std::vector<Value>{Value::date(8796), Value::date(8797), Value::null_of(TypeInterpretation::DATE)}));
    Job job(*env, &table);
    const AnnotatedExpression &root = job.prepare(R"(_convert_date(value("p"), value("d")))");
    // Only the type of the first argument counts: it is no argument.
    EXPECT_EQ(root.num_sub_expressions(), 1u);
    EXPECT_TRUE(root.type().is_period());
    EXPECT_NE(type_error_of(table, R"(_convert_date(value("i"), value("d")))").find("_convert_date() only works for dates and periods"),
              std::string::npos);
}

TEST(Debug, PassesItsValueAndLogsAtDebugLevel) {
    const RawTable table = make_table({int64_column("i", {3, NUL})});
    EXPECT_EQ(run_both(table, R"(_debug(value("i")))").values, (std::vector<Value>{I(3), Value::null_of(TypeInterpretation::INTEGER)}));
    auto env = quiet_env();
    env->logger.set_level(LogLevel::DEBUG);
    Job job(*env, &table);
    (void)evaluate_all(*env, table, job.prepare(R"(_debug(value("i")))"), RowPath::ROW_BY_ROW);
    std::vector<std::string> debug;
    for (const LogEntry &e : env->logger.entries())
        if (e.level == LogLevel::DEBUG && e.message.find("_debug(") == 0) debug.push_back(e.message);
    EXPECT_EQ(debug, (std::vector<std::string>{R"(_debug(value("i")): 3)"}));
}

} // namespace
} // namespace annotated_test
