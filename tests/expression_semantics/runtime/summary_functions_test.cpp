// The run-time functions of the row summaries, called through their callback table entries: the
// percentile, weighted percentile and mode of cells over rows, and the HyperLogLog sketch.
#include "tests/expression_semantics/runtime/runtime_test_support.hpp"

#include "expression_semantics/runtime/callback_table.hpp"
#include "expression_semantics/runtime/runtime_values.hpp"
#include "expression_semantics/runtime/summary_functions.hpp"
#include "table/column_type.hpp"

#include <cmath>
#include <limits>
#include <string>

using namespace runtime_test;
using Vantrel::Doziv::CallbackID;
using Vantrel::Doziv::callback_table;
using Vantrel::Table::ColumnType;
using Vantrel::Table::TypeInterpretation;
using Vantrel::Table::TypeSignedness;
using Vantrel::Table::TypeWidth;

namespace {

template <class F>
F entry(CallbackID id) {
    return reinterpret_cast<F>(callback_table()[static_cast<std::size_t>(id)]);
}

std::int16_t code(TypeInterpretation interpretation, bool nullable = false) {
    ColumnType type(interpretation, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED);
    if (nullable) type = type.with_nulls();
    return static_cast<std::int16_t>(type.code());
}

using Percentile = double (*)(const void *, std::uint32_t *, std::uint32_t, std::int16_t, double, const Vantrel::Env *);
using Weighted = double (*)(const void *, std::int16_t, const void *, std::int16_t, const std::uint32_t *, std::uint32_t,
                            double, const Vantrel::Env *);
using Mode = std::uint32_t (*)(const void *, std::int16_t, std::uint32_t, const std::uint32_t *, std::uint32_t,
                               const Vantrel::Env *);

} // namespace

TEST(SummaryFunctions, PercentileOfCells) {
    TestEnv t;
    auto *percentile = entry<Percentile>(CallbackID::percentile);
    const double values[] = {40, 10, 30, 20};
    std::uint32_t rows[] = {0, 1, 2, 3};
    EXPECT_EQ(percentile(values, rows, 4, code(TypeInterpretation::DOUBLE), 50, &t.env), 25.0);
    std::uint32_t again[] = {0, 1, 2, 3};
    EXPECT_TRUE(std::isnan(percentile(values, again, 4, code(TypeInterpretation::DOUBLE), 101, &t.env)));
    EXPECT_EQ(percentile(values, again, 0, code(TypeInterpretation::DOUBLE), 50, &t.env), -std::numeric_limits<double>::infinity());
    // Null cells of a nullable type are left out; fixed100 results are divided by 100.
    const std::int64_t hundredths[] = {150, INTEGER_NULL, 250};
    std::uint32_t three[] = {0, 1, 2};
    EXPECT_EQ(percentile(hundredths, three, 3, code(TypeInterpretation::FIXED100, true), 50, &t.env), 2.0);
    EXPECT_FALSE(runtime_error_pending());
}

TEST(SummaryFunctions, WeightedPercentileAndMode) {
    TestEnv t;
    const double values[] = {1, 2, 3}, weights[] = {1, 1, 2};
    // Total weight 4, target 2, met at the value 2: the mean of 2 and 3.
    EXPECT_EQ(entry<Weighted>(CallbackID::weighted_percentile)(values, code(TypeInterpretation::DOUBLE), weights,
                                                               code(TypeInterpretation::DOUBLE), nullptr, 3, 50, &t.env),
              2.5);
    auto *mode = entry<Mode>(CallbackID::mode_row);
    const std::int64_t cells[] = {3, 5, 7, 5};
    EXPECT_EQ(mode(cells, code(TypeInterpretation::INTEGER), 4, nullptr, 4, &t.env), 1u);
    const std::int64_t distinct[] = {3, 5, 7};
    EXPECT_EQ(mode(distinct, code(TypeInterpretation::INTEGER), 3, nullptr, 3, &t.env), 0xFFFFFFFFu);
    EXPECT_FALSE(runtime_error_pending());
}

TEST(SummaryFunctions, HyperloglogSketch) {
    auto *init = entry<void (*)(std::int8_t, HyperLogLogSketch *)>(CallbackID::hyperloglog_init);
    auto *add = entry<void (*)(HyperLogLogSketch *, const void *, std::int64_t)>(CallbackID::hyperloglog_add);
    auto *combine = entry<void (*)(HyperLogLogSketch *, const HyperLogLogSketch *)>(CallbackID::hyperloglog_combine);
    auto *destroy = entry<void (*)(HyperLogLogSketch *)>(CallbackID::hyperloglog_destroy);
    auto *size = entry<double (*)(const HyperLogLogSketch *)>(CallbackID::hyperloglog_size);
    HyperLogLogSketch a, b, both;
    init(12, &a);
    init(12, &b);
    init(12, &both);
    for (int i = 0; i < 300; ++i) {
        const std::string text = "v" + std::to_string(i % 100);
        add(&a, text.data(), static_cast<std::int64_t>(text.size()));
        add(&both, text.data(), static_cast<std::int64_t>(text.size()));
        const std::string other = "w" + std::to_string(i % 50);
        add(&b, other.data(), static_cast<std::int64_t>(other.size()));
        add(&both, other.data(), static_cast<std::int64_t>(other.size()));
    }
    EXPECT_NEAR(size(&a), 100.0, 5.0);
    // Merging two sketches gives the sketch of both streams.
    combine(&a, &b);
    EXPECT_EQ(size(&a), size(&both));
    EXPECT_NEAR(size(&a), 150.0, 7.5);
    destroy(&a);
    destroy(&b);
    destroy(&both);
    EXPECT_EQ(a.registers, nullptr);
    // A precision outside 4 .. 18 makes a sketch without registers: adding does nothing.
    HyperLogLogSketch none;
    init(3, &none);
    add(&none, "x", 1);
    EXPECT_EQ(size(&none), 0.0);
    destroy(&none);
    EXPECT_FALSE(runtime_error_pending());
}
