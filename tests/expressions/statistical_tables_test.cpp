#include "expressions/statistical_tables.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <set>
#include <thread>
#include <vector>

using namespace Vantrel::ExpressionSemantics;

namespace {

// ---- An independent computation in long double, by another method than the generator's ----

using real = long double;

real big_phi(real x) { return 0.5L * std::erfc(-x / std::numbers::sqrt2_v<real>); }
real small_phi(real x) { return std::exp(-0.5L * x * x) / std::sqrt(2 * std::numbers::pi_v<real>); }

struct Rule {
    std::vector<real> nodes, weights;
};

// Composite 16-point Gauss-Legendre over [a, b] in `panels` pieces.
Rule composite(real a, real b, int panels) {
    static const Rule base = [] {
        Rule r;
        const int k = 16;
        for (int i = 1; i <= k; ++i) {
            real x = std::cos(std::numbers::pi_v<real> * (i - 0.25L) / (k + 0.5L)), dp = 0;
            for (int it = 0; it < 100; ++it) {
                real p0 = 1, p1 = x;
                for (int j = 2; j <= k; ++j) {
                    real p2 = ((2 * j - 1) * x * p1 - (j - 1) * p0) / j;
                    p0 = p1;
                    p1 = p2;
                }
                dp = k * (x * p1 - p0) / (x * x - 1);
                real dx = p1 / dp;
                x -= dx;
                if (std::fabs(dx) < 1e-19L) break;
            }
            r.nodes.push_back(x);
            r.weights.push_back(2 / ((1 - x * x) * dp * dp));
        }
        return r;
    }();
    Rule r;
    const real h = (b - a) / panels;
    for (int p = 0; p < panels; ++p)
        for (std::size_t i = 0; i < base.nodes.size(); ++i) {
            r.nodes.push_back(a + (p + 0.5L) * h + 0.5L * h * base.nodes[i]);
            r.weights.push_back(0.5L * h * base.weights[i]);
        }
    return r;
}

real integrate(const Rule &rule, const std::function<real(real)> &f) {
    real sum = 0;
    for (std::size_t i = 0; i < rule.nodes.size(); ++i) sum += rule.weights[i] * f(rule.nodes[i]);
    return sum;
}

// log Phi(x), accurate in both tails.
real log_big_phi(real x) { return x > 0 ? std::log1p(-big_phi(-x)) : std::log(big_phi(x)); }

// d2(n) as the integral of 1 - Phi(x)^n - (1 - Phi(x))^n, an even function.
real d2_by_integral(std::int64_t n) {
    Rule rule = composite(0, 14, 112);
    return 2 * integrate(rule, [n](real x) {
               return -std::expm1(n * log_big_phi(x)) - std::exp(n * log_big_phi(-x));
           });
}

// d3(n) from Var W = 2 Var X(n) - 2 Cov(X(1), X(n)), the covariance by Hoeffding's identity as
// the integral over (s, t) of P(X(1) > s) P(X(n) <= t) (1 - (1 - r)^n),
// r = Phi(s) Phi(-t) / ((1 - Phi(s)) (1 - Phi(-t))). Needs n large enough that the region s >= t,
// where the integrand has a kink, holds no mass (below 4^-n).
real d3_by_covariance(std::int64_t n) {
    const real m = std::sqrt(2 * std::log(static_cast<real>(n)));
    Rule line = composite(m - 8, m + 10, 144);
    auto density = [n](real x) { return n * small_phi(x) * std::exp((n - 1) * log_big_phi(x)); };
    const real mean = integrate(line, [&](real x) { return x * density(x); });
    const real var = integrate(line, [&](real x) { return (x - mean) * (x - mean) * density(x); });
    Rule rule = composite(m - 8, m + 10, 24); // t around the maximum; s = -t around the minimum
    real cov = 0;
    for (std::size_t i = 0; i < rule.nodes.size(); ++i) {
        const real s = -rule.nodes[i];
        const real p = big_phi(s);
        const real a = std::exp(n * std::log1p(-p));
        for (std::size_t j = 0; j < rule.nodes.size(); ++j) {
            const real t = rule.nodes[j];
            const real q = big_phi(-t);
            const real r = p * q / ((1 - p) * (1 - q));
            const real b = std::exp(n * std::log1p(-q));
            // r >= 1 where s >= t: there the second term vanishes.
            const real f = r < 1 ? -std::expm1(n * std::log1p(-r)) : 1;
            cov += rule.weights[i] * rule.weights[j] * a * b * f;
        }
    }
    return std::sqrt(2 * var - 2 * cov);
}

void expect_relative(double actual, long double expected, double tolerance, const std::string &what) {
    EXPECT_LE(std::fabs((actual - expected) / expected), tolerance)
        << what << ": " << std::setprecision(17) << actual << " vs " << static_cast<double>(expected);
}

} // namespace

TEST(StatisticalTables, ShapesAndCounts) {
    EXPECT_EQ(c4_table.front().count, 128);
    EXPECT_EQ(c4_table[1].count, 140);
    EXPECT_EQ(c4_table[4].count, 187);
    EXPECT_EQ(c4_table[10].count, 331);
    EXPECT_EQ(c4_table[11].count, 365);
    EXPECT_EQ(c4_table.back().count, 6089524);
    for (std::size_t k = 1; k < c4_table.size(); ++k) EXPECT_LT(c4_table[k - 1].count, c4_table[k].count);
    for (std::size_t k = 0; k < d2_large_table.size(); ++k) {
        EXPECT_EQ(d2_large_table[k].count, 1000LL << k);
        EXPECT_EQ(d3_large_table[k].count, 1000LL << k);
    }
    // The first row of each large table repeats n = 1000 of the small one.
    EXPECT_EQ(d2_large_table[0].value, d2_table[998]);
    EXPECT_EQ(d3_large_table[0].value, d3_table[998]);
}

TEST(StatisticalTables, SmallSamplesAndEdges) {
    EXPECT_TRUE(std::isnan(_c4(1)));
    EXPECT_TRUE(std::isnan(_c4(-5)));
    EXPECT_TRUE(std::isnan(_d2(1)));
    EXPECT_TRUE(std::isnan(_d3(0)));
    expect_relative(_c4(2), std::sqrt(2 / std::numbers::pi_v<real>), 1e-15, "c4(2)");
    // Closed forms of the range of two and of three normal values.
    const real pi = std::numbers::pi_v<real>;
    expect_relative(_d2(2), 2 / std::sqrt(pi), 1e-14, "d2(2)");
    expect_relative(_d3(2), std::sqrt(2 - 4 / pi), 1e-14, "d3(2)");
    expect_relative(_d2(3), 3 / std::sqrt(pi), 1e-14, "d2(3)");
    expect_relative(_d3(3), std::sqrt(2 + 3 * std::sqrt(3.0L) / pi - 9 / pi), 1e-14, "d3(3)");
    // The last rows and beyond.
    EXPECT_EQ(_c4(6089524), c4_table.back().value);
    EXPECT_EQ(_c4(6089525), 1.0);
    EXPECT_EQ(_d2(1000), d2_table[998]);
    EXPECT_EQ(_d2(2097152000), d2_large_table.back().value);
    EXPECT_TRUE(std::isnan(_d2(2097152001)));
    EXPECT_TRUE(std::isnan(_d3(2097152001)));
}

TEST(StatisticalTables, AgreeWithIndependentHighPrecisionValues) {
    // c4 rows computed with 20-digit arithmetic.
    expect_relative(_c4(128), 0.9980334525959L, 1e-13, "c4(128)");
    expect_relative(_c4(140), 0.998203070776687L, 1e-14, "c4(140)");
    expect_relative(_c4(6089524), 0.99999995894588215395L, 1e-15, "c4(6089524)");
    expect_relative(_c4(343), 0.99926927399993974607L, 1e-14, "c4(343)");
    // 344 and 400 fall between rows (331, 365, 401): on the straight line in n, within 1e-5 of
    // the exact constant.
    expect_relative(_c4(344), 0.99927140361411042077L, 1e-5, "c4(344)");
    expect_relative(_c4(400), 0.99937363049123955077L, 1e-5, "c4(400)");
    // d2 computed with 30-digit arithmetic, as the integral of 1 - Phi^n - (1 - Phi)^n.
    const std::pair<std::int64_t, long double> d2_values[] = {
        {4, 2.05875074600792826L},      {10, 3.07750546167034571L},   {100, 5.01518727288336875L},
        {500, 6.07339869185786273L},    {1000, 6.48287153826688172L}, {2000, 6.87067432502860594L},
        {64000, 8.57168721477795789L}, {2097152000, 12.4106324027622627L},
    };
    for (const auto &[n, value] : d2_values) expect_relative(_d2(n), value, 1e-13, "d2(" + std::to_string(n) + ")");
    // Between the rows 1000 and 2000 the value is interpolated linearly in n, within 0.6%.
    expect_relative(_d2(1500), 6.71214172876324813L, 6e-3, "d2(1500)");
}

TEST(StatisticalTables, AgreeWithIndependentQuadrature) {
    for (std::size_t k = 0; k < c4_table.size(); k += 7) {
        const real n = static_cast<real>(c4_table[k].count);
        const real c4 = std::sqrt(2 / (n - 1)) * std::exp(std::lgamma(n / 2) - std::lgamma((n - 1) / 2));
        expect_relative(c4_table[k].value, c4, 1e-10, "c4 row " + std::to_string(c4_table[k].count));
    }
    for (std::int64_t n : {2, 5, 17, 99, 250, 613, 1000})
        expect_relative(_d2(n), d2_by_integral(n), 1e-13, "d2(" + std::to_string(n) + ")");
    for (const CountValue &row : d2_large_table)
        expect_relative(row.value, d2_by_integral(row.count), 1e-13, "d2 row " + std::to_string(row.count));
    for (std::int64_t n : {40, 200, 1000})
        expect_relative(_d3(n), d3_by_covariance(n), 1e-11, "d3(" + std::to_string(n) + ")");
    for (std::size_t k : {1u, 10u, 21u})
        expect_relative(d3_large_table[k].value, d3_by_covariance(d3_large_table[k].count), 1e-11,
                        "d3 row " + std::to_string(d3_large_table[k].count));
}

TEST(StatisticalTables, BetweenRowsOnTheStraightLineInN) {
    // value = v_before + (n - n_before) / (n_found - n_before) * (v_found - v_before)
    auto line = [](const CountValue &before, const CountValue &after, std::int64_t n) {
        return before.value + (static_cast<double>(n) - static_cast<double>(before.count)) /
                                  (static_cast<double>(after.count) - static_cast<double>(before.count)) *
                                  (after.value - before.value);
    };
    EXPECT_DOUBLE_EQ(_c4(344), line(c4_table[10], c4_table[11], 344)); // 331 .. 365
    EXPECT_EQ(_c4(365), c4_table[11].value);
    EXPECT_DOUBLE_EQ(_c4(6000000), line(c4_table[112], c4_table[113], 6000000));
    EXPECT_DOUBLE_EQ(_d2(1001), line(d2_large_table[0], d2_large_table[1], 1001));
    EXPECT_DOUBLE_EQ(_d2(1500), (d2_large_table[0].value + d2_large_table[1].value) / 2);
    EXPECT_EQ(_d2(2000), d2_large_table[1].value);
    EXPECT_DOUBLE_EQ(_d3(3000), (d3_large_table[1].value + d3_large_table[2].value) / 2);
    EXPECT_DOUBLE_EQ(_d3(1572864000), line(d3_large_table[20], d3_large_table[21], 1572864000));
    // Close to the definitions still: the rows lie 10% (c4) and 100% (d2, d3) apart.
    for (std::int64_t n : {1250LL, 1500LL, 24000LL, 1572864000LL})
        expect_relative(_d2(n), d2_by_integral(n), 6e-3, "d2(" + std::to_string(n) + ")");
    for (std::int64_t n : {1500LL, 24000LL})
        expect_relative(_d3(n), d3_by_covariance(n), 2e-2, "d3(" + std::to_string(n) + ")");
}

TEST(StatisticalTables, TableLookupModes) {
    // The lookup itself also places counts on straight lines in functions of n.
    const double in_count = table_lookup(d2_large_table, 1500, 0, Interpolation::IN_COUNT);
    const double in_sqrt_log = table_lookup(d2_large_table, 1500, 0, Interpolation::IN_SQRT_LOG);
    EXPECT_DOUBLE_EQ(in_count, _d2(1500));
    expect_relative(in_sqrt_log, d2_by_integral(1500), 5e-5, "d2(1500) in sqrt(ln n)");
    EXPECT_GT(std::fabs(in_count - static_cast<double>(d2_by_integral(1500))), 0.02);
    // Exact rows come back unchanged; the fallback past the last row.
    EXPECT_EQ(table_lookup(d3_large_table, 4000, 0, Interpolation::IN_RECIPROCAL_SQRT_LOG), d3_large_table[2].value);
    EXPECT_EQ(table_lookup(c4_table, 7000000, -1, Interpolation::IN_RECIPROCAL), -1);
}

TEST(RandomGenerator, CombinesTwoDrawsInto53Bits) {
    std::mt19937 engine; // the standard default seed 5489
    // The first two outputs of MT19937 with its default seed.
    const std::uint64_t a = 3499211612u, b = 581869302u;
    const double expected = static_cast<double>((a >> 11) + (b << 21)) / 9007199254740992.0;
    EXPECT_EQ(random_from(engine), expected);
}

TEST(RandomGenerator, UniformInUnitIntervalAcrossThreads) {
    std::vector<std::vector<double>> draws(4);
    std::vector<std::thread> threads;
    for (auto &d : draws)
        threads.emplace_back([&d] {
            for (int i = 0; i < 20000; ++i) d.push_back(Vantrel::ExpressionSemantics::random());
        });
    for (auto &t : threads) t.join();
    std::set<double> distinct;
    double sum = 0;
    for (const auto &d : draws)
        for (double x : d) {
            ASSERT_GE(x, 0.0);
            ASSERT_LT(x, 1.0);
            sum += x;
            distinct.insert(x);
        }
    // One shared sequence: no draw is handed out twice.
    EXPECT_EQ(distinct.size(), 80000u);
    EXPECT_NEAR(sum / 80000, 0.5, 0.01);
}

TEST(NamedCounters, IncrementReadAndReset) {
    EXPECT_EQ(counter_read_and_reset("never"), 0);
    for (int i = 0; i < 3; ++i) counter_increment("three");
    EXPECT_EQ(counter_read_and_reset("three"), 3);
    EXPECT_EQ(counter_read_and_reset("three"), 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 5000; ++i) counter_increment("shared");
        });
    for (auto &t : threads) t.join();
    EXPECT_EQ(counter_read_and_reset("shared"), 40000);
}
