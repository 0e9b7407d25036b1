#include "table/hyperloglog.hpp"

#include "common/system_services.hpp"
#include "common/vantrel_error.hpp"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace Vantrel {

namespace {

constexpr unsigned REGISTER_BITS = 6;
constexpr unsigned REGISTERS_PER_WORD = 5;
constexpr std::uint32_t REGISTER_MASK = (1u << REGISTER_BITS) - 1;

std::uint32_t register_count(int p) { return std::uint32_t(1) << p; }
std::uint32_t word_count(int p) { return (register_count(p) + REGISTERS_PER_WORD - 1) / REGISTERS_PER_WORD; }

std::uint8_t get(const std::uint32_t *words, std::uint32_t j) {
    return static_cast<std::uint8_t>((words[j / REGISTERS_PER_WORD] >> (REGISTER_BITS * (j % REGISTERS_PER_WORD))) &
                                     REGISTER_MASK);
}

void set(std::uint32_t *words, std::uint32_t j, std::uint8_t value) {
    const unsigned shift = REGISTER_BITS * (j % REGISTERS_PER_WORD);
    std::uint32_t &word = words[j / REGISTERS_PER_WORD];
    word = (word & ~(REGISTER_MASK << shift)) | (std::uint32_t(value) << shift);
}

// sigma(x) = x + sum over k >= 1 of x^(2^k) 2^(k-1): the share of empty registers' term.
double sigma(double x) {
    if (x == 1.0) return std::numeric_limits<double>::infinity();
    double y = 1.0;
    double z = x;
    double previous;
    do {
        x *= x;
        previous = z;
        z += x * y;
        y += y;
    } while (z != previous);
    return z;
}

// tau(x) = (1 - x - sum over k >= 1 of (1 - x^(2^-k))^2 2^-k) / 3: the term of registers at the
// largest rank.
double tau(double x) {
    if (x == 0.0 || x == 1.0) return 0.0;
    double y = 1.0;
    double z = 1.0 - x;
    double previous;
    do {
        x = std::sqrt(x);
        previous = z;
        y *= 0.5;
        z -= (1.0 - x) * (1.0 - x) * y;
    } while (z != previous);
    return z / 3.0;
}

} // namespace

int hyperloglog_create(int p, HyperLogLogSketch &sketch) {
    if (p < HYPERLOGLOG_MIN_PRECISION || p > HYPERLOGLOG_MAX_PRECISION) return -1;
    auto *words = static_cast<std::uint32_t *>(std::calloc(word_count(p), sizeof(std::uint32_t)));
    if (!words) return -1;
    sketch.precision = static_cast<std::uint8_t>(p);
    sketch.registers = words;
    return 0;
}

int hyperloglog_release(HyperLogLogSketch &sketch) {
    std::free(sketch.registers);
    sketch.registers = nullptr;
    return 0;
}

void hyperloglog_add(HyperLogLogSketch &sketch, const void *bytes, std::size_t length) {
    VANTREL_ASSERT(length <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()));
    std::uint64_t hash[2];
    murmur_hash3_x64_128(bytes, static_cast<std::int32_t>(length), hash);
    hyperloglog_add_hash(sketch, hash[1]);
}

std::uint8_t hyperloglog_add_hash(HyperLogLogSketch &sketch, std::uint64_t hash) {
    const int p = sketch.precision;
    const auto index = static_cast<std::uint32_t>(hash >> (64 - p));
    // The guard bit below the p shifted-out bits bounds the rank at 65 - p.
    const std::uint64_t rest = (hash << p) | (std::uint64_t(1) << (p - 1));
    const auto rank = static_cast<std::uint8_t>(std::countl_zero(rest) + 1);
    const std::uint8_t held = get(sketch.registers, index);
    if (rank <= held) return held;
    set(sketch.registers, index, rank);
    return rank;
}

void hyperloglog_merge(HyperLogLogSketch &destination, const HyperLogLogSketch &source) {
    // Registers of another precision would be read past the source's words.
    VANTREL_ASSERT(destination.precision == source.precision);
    const std::uint32_t m = register_count(destination.precision);
    for (std::uint32_t j = 0; j < m; ++j) {
        const std::uint8_t theirs = get(source.registers, j);
        if (theirs > get(destination.registers, j)) set(destination.registers, j, theirs);
    }
}

std::uint8_t hyperloglog_register(const HyperLogLogSketch &sketch, std::uint32_t j) {
    VANTREL_ASSERT(j < register_count(sketch.precision));
    return get(sketch.registers, j);
}

std::vector<std::uint32_t> hyperloglog_register_counts(const HyperLogLogSketch &sketch) {
    const int p = sketch.precision;
    std::vector<std::uint32_t> counts(66 - p);
    const std::uint32_t m = register_count(p);
    for (std::uint32_t j = 0; j < m; ++j) {
        const std::uint8_t value = get(sketch.registers, j);
        VANTREL_ASSERT(value < counts.size());
        ++counts[value];
    }
    return counts;
}

double hyperloglog_estimate_counts(int p, const std::vector<std::uint32_t> &counts) {
    VANTREL_ASSERT(p >= HYPERLOGLOG_MIN_PRECISION && p <= HYPERLOGLOG_MAX_PRECISION);
    VANTREL_ASSERT(counts.size() == static_cast<std::size_t>(66 - p));
    const int q = 64 - p;
    const double m = register_count(p);
    double z = m * tau(1.0 - counts[q + 1] / m);
    for (int k = q; k >= 1; --k) z = 0.5 * (z + counts[k]);
    z += m * sigma(counts[0] / m);
    // alpha_infinity = 1 / (2 ln 2); an empty sketch has z = infinity and estimates 0.
    return m * m / (2.0 * std::log(2.0)) / z;
}

double hyperloglog_estimate(const HyperLogLogSketch &sketch) {
    return hyperloglog_estimate_counts(sketch.precision, hyperloglog_register_counts(sketch));
}

} // namespace Vantrel
