#include "expressions/statistical_tables.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>

namespace Vantrel::ExpressionSemantics {

namespace {

constexpr double _nan = std::numeric_limits<double>::quiet_NaN();

double _transformed(double n, Interpolation interpolation) {
    switch (interpolation) {
    case Interpolation::IN_COUNT: return n;
    case Interpolation::IN_RECIPROCAL: return 1.0 / n;
    case Interpolation::IN_SQRT_LOG: return std::sqrt(std::log(n));
    case Interpolation::IN_RECIPROCAL_SQRT_LOG: return 1.0 / std::sqrt(std::log(n));
    }
    return n;
}

} // namespace

double table_lookup(std::span<const CountValue> table, std::int64_t n, double fallback, Interpolation interpolation) {
    auto row = std::lower_bound(table.begin(), table.end(), n,
                                [](const CountValue &entry, std::int64_t count) { return entry.count < count; });
    if (row == table.end()) return fallback;
    if (row->count == n) return row->value;
    if (row == table.begin()) return row->value; // callers never ask below the first row
    const CountValue &before = *(row - 1);
    // Linear interpolation in the count itself or in a function of it.
    const double x0 = _transformed(static_cast<double>(before.count), interpolation);
    const double x1 = _transformed(static_cast<double>(row->count), interpolation);
    const double x = _transformed(static_cast<double>(n), interpolation);
    return before.value + (x - x0) / (x1 - x0) * (row->value - before.value);
}

double _c4(std::int64_t n) {
    if (n <= 1) return _nan;
    if (n <= 343) {
        const double m = static_cast<double>(n);
        return std::sqrt(2.0 / (m - 1.0)) * std::tgamma(m / 2.0) / std::tgamma((m - 1.0) / 2.0);
    }
    return table_lookup(c4_table, n, 1.0, Interpolation::IN_COUNT);
}

double _d2(std::int64_t n) {
    if (n <= 1) return _nan;
    if (n <= 1000) return d2_table[static_cast<std::size_t>(n - 2)];
    return table_lookup(d2_large_table, n, _nan, Interpolation::IN_COUNT);
}

double _d3(std::int64_t n) {
    if (n <= 1) return _nan;
    if (n <= 1000) return d3_table[static_cast<std::size_t>(n - 2)];
    return table_lookup(d3_large_table, n, _nan, Interpolation::IN_COUNT);
}

std::mt19937 &random_engine() {
    // Seeded once with a single 32-bit value from the system's random device.
    static std::mt19937 engine(static_cast<std::mt19937::result_type>(std::random_device()()));
    return engine;
}

std::mutex &random_mutex() {
    static std::mutex mutex;
    return mutex;
}

double random_from(std::mt19937 &engine) {
    const std::uint64_t a = engine();
    const std::uint64_t b = engine();
    const std::uint64_t bits = (a >> 11) + (b << 21); // 53 random bits
    const double unit = static_cast<double>(bits) * 0x1.0p-53;
    return unit * (1.0 - 0.0) + 0.0;
}

double random() {
    std::lock_guard<std::mutex> lock(random_mutex());
    return random_from(random_engine());
}

namespace {

std::mutex &_counters_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, std::int32_t> &_named_counters() {
    static std::map<std::string, std::int32_t> counters;
    return counters;
}

} // namespace

void counter_increment(const char *name) {
    std::lock_guard<std::mutex> lock(_counters_mutex());
    std::int32_t &counter = _named_counters()[name ? name : ""];
    // Wraps like the 32-bit counter it is, without undefined overflow.
    counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) + 1u);
}

std::int32_t counter_read_and_reset(const char *name) {
    std::lock_guard<std::mutex> lock(_counters_mutex());
    std::int32_t &counter = _named_counters()[name ? name : ""];
    const std::int32_t value = counter;
    counter = 0;
    return value;
}

} // namespace Vantrel::ExpressionSemantics
