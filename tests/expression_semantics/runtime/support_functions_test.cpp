// Control-chart constants, the failed bounds check and the silencing of the log.
#include "tests/expression_semantics/runtime/runtime_test_support.hpp"

#include "expression_semantics/runtime/support_functions.hpp"

#include "expressions/statistical_tables.hpp"

#include <cmath>
#include <numbers>

using namespace runtime_test;

TEST(ControlChart, TablesFormulaAndEdges) {
    // The constants are the exact ones rounded to doubles: d2(2) is 2 / sqrt(pi), d3(2) is
    // sqrt(2 - 4 / pi). The printed reference values below agree to within 1e-5 (the larger
    // counts were printed from less precise computations).
    EXPECT_DOUBLE_EQ(control_chart_d2(2), 2 / std::sqrt(std::numbers::pi));
    EXPECT_DOUBLE_EQ(control_chart_d3(2), std::sqrt(2 - 4 / std::numbers::pi));
    const std::pair<double, double> printed[] = {
        {control_chart_d2(2), 1.12837916709572},         {control_chart_d2(3), 1.692568750644135},
        {control_chart_d2(4), 2.058750746014301},        {control_chart_d2(1000), 6.482872446353929},
        {control_chart_d2(2000), 6.870675191103065},     {control_chart_d2(2097152000), 12.410665507329169},
        {control_chart_d3(2), 0.852502466429672},        {control_chart_d3(3), 0.8883680040489},
        {control_chart_d3(1000), 0.496733783825265},     {control_chart_d3(1024000), 0.350428144000906},
        {control_chart_d3(2000), 0.473592773503286},
        {control_chart_c4(128), 0.9980334525959},        {control_chart_c4(331), 0.999242712289033},
        {control_chart_c4(6089524), 0.999999958945882}};
    for (const auto &[value, reference] : printed) EXPECT_NEAR(value / reference, 1.0, 1e-5) << reference;
    // The printed d3 of the last point is off by 0.1%; the table holds the quadrature's value.
    EXPECT_NEAR(control_chart_d3(2097152000) / 0.281095479071392, 1.0, 2e-3);
    EXPECT_TRUE(std::isnan(control_chart_d2(1)));
    EXPECT_TRUE(std::isnan(control_chart_d2(0)));
    EXPECT_TRUE(std::isnan(control_chart_d3(-4)));
    EXPECT_TRUE(std::isnan(control_chart_c4(INTEGER_NULL)));
    EXPECT_EQ(control_chart_d2(1000), d2_table[998]);
    EXPECT_EQ(control_chart_d2(2000), d2_large_table[1].value);
    // 1001 lies between the points 1000 and 2000, on the straight line in n.
    EXPECT_DOUBLE_EQ(control_chart_d2(1001),
                     d2_large_table[0].value + (d2_large_table[1].value - d2_large_table[0].value) / 1000);
    EXPECT_TRUE(std::isnan(control_chart_d2(3000000000LL)));
    EXPECT_TRUE(std::isnan(control_chart_d3(3000000000LL)));
    // 343 by the formula (20-digit reference), 344 between the points 331 and 365.
    EXPECT_NEAR(control_chart_c4(343), 0.99926927399993974607, 1e-15);
    const CountValue &p331 = c4_table[10], &p365 = c4_table[11];
    EXPECT_DOUBLE_EQ(control_chart_c4(344), p331.value + 13.0 / 34.0 * (p365.value - p331.value));
    EXPECT_EQ(control_chart_c4(365), p365.value);
    EXPECT_EQ(control_chart_c4(10000000), 1.0);
}

TEST(BoundsCheck, FailsTheRequestNotTheProcess) {
    testing::internal::CaptureStderr();
    try {
        bounds_check_failed(10, 12);
        FAIL() << "returned";
    } catch (const InternalError &error) {
        EXPECT_NE(std::string(error.what()).find("Failed bounds check: tried to read row 12 of 10 rows."), std::string::npos);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed bounds check: tried to read row 12 of 10 rows.\n");
}

TEST(LoggerSlot, SwapOutAndRestore) {
    TestEnv t;
    Logger *real = const_cast<Logger *>(t.logger());
    Logger *slot = real;
    Logger *saved = logger_swap_out(&slot);
    EXPECT_EQ(saved, real);
    ASSERT_NE(slot, real);
    slot->error("dropped", {});
    EXPECT_TRUE(t.errors().empty());
    logger_restore(&slot, saved);
    EXPECT_EQ(slot, real);
    slot->error("kept", {});
    EXPECT_EQ(t.errors(), std::vector<std::string>{"kept"});
    Logger *empty = nullptr;
    logger_restore(&empty, real); // an empty slot only takes the logger
    EXPECT_EQ(empty, real);
}
