// The HyperLogLog sketch: register layout and updates, merging, and estimates checked against a
// Python reference (tests/table/hll_oracle.py) and against the true count.
#include "table/hyperloglog.hpp"

#include "common/system_services.hpp"
#include "common/vantrel_error.hpp"

#include "tests/common/stream_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace Vantrel;

namespace {

struct Sketch {
    explicit Sketch(int p) { EXPECT_EQ(hyperloglog_create(p, s), 0); }
    ~Sketch() { hyperloglog_release(s); }
    HyperLogLogSketch s;
};

struct SplitMix64 {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
};

// The oracle's answer lines to the command lines.
std::vector<std::string> oracle(const std::vector<std::string> &commands) {
    const std::string input = stream_test::scratch_path("hll_commands.txt");
    {
        std::ofstream out(input);
        for (const std::string &c : commands) out << c << "\n";
    }
    const char *p = std::getenv("PYTHON3");
    const std::string command = std::string(p && *p ? p : "python3") + " " + VANTREL_SOURCE_DIR +
                                "/tests/table/hll_oracle.py < " + input;
    std::vector<std::string> lines;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return lines;
    std::string line;
    char buffer[8192];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        line += buffer;
        if (line.back() != '\n') continue;
        line.pop_back();
        lines.push_back(line);
        line.clear();
    }
    EXPECT_EQ(pclose(pipe), 0) << command;
    return lines;
}

std::string join(const std::vector<std::uint32_t> &counts) {
    std::string text;
    for (std::uint32_t c : counts) text += " " + std::to_string(c);
    return text;
}

} // namespace

TEST(HyperLogLog, CreateAcceptsPrecisionsFourToEighteen) {
    HyperLogLogSketch s;
    EXPECT_EQ(hyperloglog_create(3, s), -1);
    EXPECT_EQ(s.registers, nullptr);
    EXPECT_EQ(hyperloglog_create(19, s), -1);
    EXPECT_EQ(s.registers, nullptr);
    EXPECT_EQ(hyperloglog_create(-1, s), -1);
    for (int p : {4, 5, 12, 18}) {
        Sketch sketch(p);
        EXPECT_EQ(sketch.s.precision, p);
        const std::uint32_t m = 1u << p;
        // Zeroed words; the allocation holds ceil(m / 5) of them (the sanitizer build checks the end).
        for (std::uint32_t w = 0; w < (m + 4) / 5; ++w) EXPECT_EQ(sketch.s.registers[w], 0u);
        EXPECT_EQ(hyperloglog_estimate(sketch.s), 0.0);
    }
}

TEST(HyperLogLog, AHashUpdatesOneRegisterByItsLeadingZeros) {
    Sketch sketch(4);
    // Top 4 bits 0111: register 7; the next bits 0001...: three zeros, rank 4.
    const std::uint64_t h = (std::uint64_t(7) << 60) | (std::uint64_t(1) << 56);
    EXPECT_EQ(hyperloglog_add_hash(sketch.s, h), 4);
    EXPECT_EQ(hyperloglog_register(sketch.s, 7), 4);
    // Register 7 is the third of word 1: bits 12..17.
    EXPECT_EQ(sketch.s.registers[1], 4u << 12);
    // A smaller rank leaves it; a larger one raises it.
    EXPECT_EQ(hyperloglog_add_hash(sketch.s, (std::uint64_t(7) << 60) | (std::uint64_t(1) << 59)), 4);
    EXPECT_EQ(hyperloglog_add_hash(sketch.s, std::uint64_t(7) << 60), 61);
    EXPECT_EQ(hyperloglog_register(sketch.s, 7), 61);
    // The rank stops at 65 - p: the guard bit.
    Sketch wide(18);
    EXPECT_EQ(hyperloglog_add_hash(wide.s, std::uint64_t(5) << 46), 47);
    for (std::uint32_t j = 0; j < 16; ++j) {
        if (j != 7) {
            EXPECT_EQ(hyperloglog_register(sketch.s, j), 0);
        }
    }
    // Every word keeps its top two bits clear, also with all five registers at their largest.
    for (std::uint64_t j = 0; j < 5; ++j) hyperloglog_add_hash(sketch.s, j << 60);
    EXPECT_EQ(sketch.s.registers[0], 61u | 61u << 6 | 61u << 12 | 61u << 18 | 61u << 24);
    EXPECT_EQ(sketch.s.registers[0] >> 30, 0u);
}

TEST(HyperLogLog, AddingBytesTwiceChangesNothing) {
    Sketch sketch(12);
    const std::string values[] = {"alpha", "beta", "", "gamma"};
    for (const std::string &v : values) hyperloglog_add(sketch.s, v.data(), v.size());
    const std::vector<std::uint32_t> words(sketch.s.registers, sketch.s.registers + (4096 + 4) / 5);
    for (const std::string &v : values) hyperloglog_add(sketch.s, v.data(), v.size());
    EXPECT_EQ(std::vector<std::uint32_t>(sketch.s.registers, sketch.s.registers + (4096 + 4) / 5), words);
    // Through the second half of MurmurHash3 x64 128.
    Sketch direct(12);
    for (const std::string &v : values) {
        std::uint64_t hash[2];
        murmur_hash3_x64_128(v.data(), static_cast<std::int32_t>(v.size()), hash);
        hyperloglog_add_hash(direct.s, hash[1]);
    }
    EXPECT_EQ(std::vector<std::uint32_t>(direct.s.registers, direct.s.registers + (4096 + 4) / 5), words);
    EXPECT_NEAR(hyperloglog_estimate(sketch.s), 4.0, 0.01);
}

TEST(HyperLogLog, MergingTakesTheLargerRegisters) {
    Sketch a(14), b(14), empty(14), both(14);
    SplitMix64 g{42};
    for (int i = 0; i < 30000; ++i) {
        const std::uint64_t h = g.next();
        hyperloglog_add_hash(i % 3 ? a.s : b.s, h);
        hyperloglog_add_hash(both.s, h);
    }
    hyperloglog_merge(empty.s, a.s);
    EXPECT_EQ(hyperloglog_estimate(empty.s), hyperloglog_estimate(a.s));
    hyperloglog_merge(a.s, b.s);
    for (std::uint32_t j = 0; j < (1u << 14); ++j) ASSERT_EQ(hyperloglog_register(a.s, j), hyperloglog_register(both.s, j));
    // Sketches of other precisions are refused instead of read past their registers.
    Sketch small(4);
    try {
        hyperloglog_merge(a.s, small.s);
        ADD_FAILURE() << "merged precisions 14 and 4";
    } catch (const AssertionFailureError &e) {
        EXPECT_NE(std::string(e.what()).find("Assertion failed: destination.precision == source.precision"),
                  std::string::npos);
    }
}

TEST(HyperLogLog, EstimatesMatchThePythonReferenceAndTheTrueCount) {
    const std::vector<std::uint64_t> sizes = {10, 100, 1000, 10000, 100000, 1000000, 10000000};
    const std::size_t oracle_sizes = 5; // the oracle builds registers itself up to 100,000 values
    struct Result {
        int p;
        std::uint64_t n;
        std::vector<std::uint32_t> counts;
        double estimate;
    };
    std::vector<Result> results;
    std::vector<std::string> commands;
    for (int p : {4, 12, 14, 18}) {
        const std::uint64_t seed = 1000 + p;
        Sketch sketch(p);
        SplitMix64 g{seed};
        std::uint64_t added = 0;
        std::string registers_command = "registers " + std::to_string(p) + " " + std::to_string(seed);
        for (std::size_t k = 0; k < sizes.size(); ++k) {
            for (; added < sizes[k]; ++added) hyperloglog_add_hash(sketch.s, g.next());
            const Result r{p, sizes[k], hyperloglog_register_counts(sketch.s), hyperloglog_estimate(sketch.s)};
            if (k < oracle_sizes)
                registers_command += " " + std::to_string(sizes[k]);
            results.push_back(r);
        }
        commands.push_back(registers_command);
        for (std::size_t k = oracle_sizes; k < sizes.size(); ++k)
            commands.push_back("estimate " + std::to_string(p) + join(results[results.size() - sizes.size() + k].counts));
    }
    const std::vector<std::string> lines = oracle(commands);
    ASSERT_EQ(lines.size(), results.size());
    std::size_t line = 0;
    for (const Result &r : results) {
        SCOPED_TRACE("p " + std::to_string(r.p) + ", " + std::to_string(r.n) + " values");
        const std::string &answer = lines[line++];
        double reference;
        const std::size_t k = std::find(sizes.begin(), sizes.end(), r.n) - sizes.begin();
        if (k < oracle_sizes) {
            // "n c0 c1 ... estimate": the same registers and the same estimate.
            std::istringstream in(answer);
            std::uint64_t n;
            in >> n;
            EXPECT_EQ(n, r.n);
            std::vector<std::uint32_t> counts(r.counts.size());
            for (auto &c : counts) in >> c;
            EXPECT_EQ(counts, r.counts);
            in >> reference;
        } else {
            reference = std::stod(answer);
        }
        EXPECT_NEAR(r.estimate, reference, 1e-9 * reference);
        const double m = double(1u << r.p);
        const double bound = 3 * 1.04 / std::sqrt(m);
        EXPECT_LE(std::abs(r.estimate - double(r.n)) / double(r.n), bound) << "estimate " << r.estimate;
    }
}
