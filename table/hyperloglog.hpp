// The HyperLogLog sketch behind the approximate distinct count (`hyperloglog`): m = 2^p registers
// of 6 bits, five to a 32-bit word (register j in word j / 5 at bit 6 x (j mod 5); the top two
// bits of a word stay 0).
//
// The estimate is Ertl's improved raw estimator ("New cardinality estimation algorithms for
// HyperLogLog sketches", 2017), which is nearly unbiased from empty sketches to cardinalities far
// beyond m without any empirical correction tables: it reads only the histogram of the register
// values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vantrel {

struct HyperLogLogSketch {
    // 4 .. 18.
    std::uint8_t precision = 0;
    // ceil(2^precision / 5) words from the C allocator, zeroed at creation.
    std::uint32_t *registers = nullptr;
};

inline constexpr int HYPERLOGLOG_MIN_PRECISION = 4;
inline constexpr int HYPERLOGLOG_MAX_PRECISION = 18;

// 0 with zeroed registers of precision p; -1 (nothing allocated) for p outside 4 .. 18 or when
// the registers cannot be allocated.
int hyperloglog_create(int p, HyperLogLogSketch &sketch);
// Frees the registers; 0.
int hyperloglog_release(HyperLogLogSketch &sketch);
// Adds the bytes through the second half of their MurmurHash3 x64 128 (seed 0).
void hyperloglog_add(HyperLogLogSketch &sketch, const void *bytes, std::size_t length);
// Adds a 64-bit hash: its top p bits choose the register, which keeps the largest rank seen
// (leading zeros of the remaining bits plus 1, at most 65 - p). Returns the register's value.
std::uint8_t hyperloglog_add_hash(HyperLogLogSketch &sketch, std::uint64_t hash);
// Every register of the destination becomes the larger of the two; the precisions must be equal
// ("Assertion failed: destination.precision == source.precision" otherwise).
void hyperloglog_merge(HyperLogLogSketch &destination, const HyperLogLogSketch &source);
// The estimated number of distinct values added; 0 for an empty sketch.
double hyperloglog_estimate(const HyperLogLogSketch &sketch);

// The value of register j.
std::uint8_t hyperloglog_register(const HyperLogLogSketch &sketch, std::uint32_t j);
// How many registers hold each value 0 .. 65 - p (66 - p entries).
std::vector<std::uint32_t> hyperloglog_register_counts(const HyperLogLogSketch &sketch);
// The estimate of a register histogram of precision p (66 - p entries).
double hyperloglog_estimate_counts(int p, const std::vector<std::uint32_t> &counts);

} // namespace Vantrel
