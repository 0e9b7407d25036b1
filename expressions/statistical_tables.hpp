// Process-wide objects of the run-time functions: the control-chart constants c4, d2 and d3,
// the random generator and the named counters.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <random>
#include <span>

namespace Vantrel::ExpressionSemantics {

struct CountValue {
    std::int64_t count;
    double value;
};

// c4 at the counts floor(128 * 1.1^k), k = 0..113 (128 .. 6089524).
extern const std::array<CountValue, 114> c4_table;
// d2 and d3 of n = 2..1000, at index n - 2.
extern const std::array<double, 999> d2_table;
extern const std::array<double, 999> d3_table;
// d2 and d3 at the counts 1000 * 2^k, k = 0..21 (1000 .. 2097152000).
extern const std::array<CountValue, 22> d2_large_table;
extern const std::array<CountValue, 22> d3_large_table;

// The bias-correction constants of a sample size n: c4(n), the expected sample standard
// deviation of n normal values over the true one; d2(n), the expected range of n standard normal
// values; d3(n), the standard deviation of that range. NaN for n <= 1. c4 is computed for
// n <= 343 and read from its table beyond (1.0 past the last row); d2 and d3 are read from their
// tables (NaN past the last row). Between two rows the value lies on the straight line in n, the
// constants that the summaries and compiled expressions share.
double _c4(std::int64_t n);
double _d2(std::int64_t n);
double _d3(std::int64_t n);

// How a table lookup places a count between two rows: linearly in the count, or in a function of
// it in which a constant is nearly linear (1/n for c4, sqrt(ln n) for d2, 1/sqrt(ln n) for d3).
enum class Interpolation { IN_COUNT, IN_RECIPROCAL, IN_SQRT_LOG, IN_RECIPROCAL_SQRT_LOG };

// The value of count n: the first row whose count is not below n, exactly when equal, else
// interpolated with the row before it; `fallback` beyond the last row. n must lie above the
// first row's count.
double table_lookup(std::span<const CountValue> table, std::int64_t n, double fallback, Interpolation interpolation);

// One 32-bit Mersenne Twister seeded once from the system's random device, and the mutex that
// guards every draw.
std::mt19937 &random_engine();
std::mutex &random_mutex();

// A double uniformly distributed in [0, 1), drawn under random_mutex.
double random();
// The same draw from a given engine: two outputs a, b give ((a >> 11) + (b << 21)) * 2^-53.
double random_from(std::mt19937 &engine);

// Named 32-bit counters under their own mutex; an absent name reads as 0.
void counter_increment(const char *name);
// The counter's value, which is then set to 0.
std::int32_t counter_read_and_reset(const char *name);

} // namespace Vantrel::ExpressionSemantics
