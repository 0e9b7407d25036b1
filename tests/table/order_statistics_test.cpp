// Percentiles, weighted percentiles, the mode and distinct counts: the fixed cases, random cell
// sets of every cell type against Python (tests/table/order_statistics_oracle.py), null and
// unknown cells, and the parallel forms against one thread and against plain selection.
#include "table/count_values.hpp"
#include "table/percentile.hpp"

#include "common/vantrel_error.hpp"

#include "tests/common/stream_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::Table;

namespace {

constexpr double NEG_INF = -std::numeric_limits<double>::infinity();

ColumnType type_of(TypeInterpretation i, TypeWidth w, TypeSignedness s) { return ColumnType(i, w, s); }
const ColumnType U8 = type_of(TypeInterpretation::INTEGER, TypeWidth::ONE_BYTE, TypeSignedness::UNSIGNED);
const ColumnType U16 = type_of(TypeInterpretation::INTEGER, TypeWidth::TWO_BYTES, TypeSignedness::UNSIGNED);
const ColumnType U32 = type_of(TypeInterpretation::INTEGER, TypeWidth::FOUR_BYTES, TypeSignedness::UNSIGNED);
const ColumnType I8 = type_of(TypeInterpretation::INTEGER, TypeWidth::ONE_BYTE, TypeSignedness::SIGNED);
const ColumnType I16 = type_of(TypeInterpretation::INTEGER, TypeWidth::TWO_BYTES, TypeSignedness::SIGNED);
const ColumnType I32 = type_of(TypeInterpretation::INTEGER, TypeWidth::FOUR_BYTES, TypeSignedness::SIGNED);
const ColumnType I64 = type_of(TypeInterpretation::INTEGER, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED);
const ColumnType F100 = type_of(TypeInterpretation::FIXED100, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED);
const ColumnType DBL = type_of(TypeInterpretation::DOUBLE, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED);

Env &threads16() {
    static Env env;
    return env;
}
Env &thread1() {
    static Env env;
    env.max_threads = 1;
    return env;
}

template <class T>
double pct(const std::vector<T> &values, const ColumnType &type, double percent, const Env &env = threads16()) {
    return percentile(values.data(), nullptr, static_cast<std::uint32_t>(values.size()), type, percent, env);
}

// Runs the oracle over the command lines; one answer line each.
std::vector<std::string> oracle(const std::vector<std::string> &commands) {
    const std::string input = stream_test::scratch_path("order_statistics_commands.txt");
    {
        std::ofstream out(input);
        for (const std::string &c : commands) out << c << "\n";
    }
    const char *p = std::getenv("PYTHON3");
    const std::string command = std::string(p && *p ? p : "python3") + " " + VANTREL_SOURCE_DIR +
                                "/tests/table/order_statistics_oracle.py < " + input;
    std::vector<std::string> lines;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return lines;
    std::string line;
    char buffer[1 << 16];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        line += buffer;
        if (line.back() != '\n') continue;
        line.pop_back();
        lines.push_back(line);
        line.clear();
    }
    EXPECT_EQ(pclose(pipe), 0) << command;
    EXPECT_EQ(lines.size(), commands.size());
    return lines;
}

template <class T>
std::string text(T v) {
    if constexpr (std::is_floating_point_v<T>) {
        char b[40];
        std::snprintf(b, sizeof b, "%.17g", v);
        return b;
    } else {
        return std::to_string(static_cast<std::int64_t>(v));
    }
}

double parse(const std::string &word) { return word == "-inf" ? NEG_INF : std::stod(word); }

void expect_close(double got, double expected, const std::string &what) {
    if (std::isinf(expected) || std::isinf(got)) {
        EXPECT_EQ(got, expected) << what;
        return;
    }
    EXPECT_NEAR(got, expected, 1e-9 * std::max(1.0, std::abs(expected))) << what;
}

} // namespace

// ---- The fixed cases

TEST(Percentile, FixedCases) {
    EXPECT_EQ(pct<std::uint8_t>({1, 2, 3, 4}, U8, 50), 2.5);
    EXPECT_EQ(pct<std::int32_t>({1, 2, 3, 4}, I32, 50), 2.5);
    EXPECT_EQ(pct<double>({4, 1, 3, 2}, DBL, 50), 2.5);
    EXPECT_EQ(pct<std::int64_t>({150, 250}, F100, 50), 2.0);
    EXPECT_EQ(pct<double>({}, DBL, 50), NEG_INF);
    EXPECT_EQ(pct<std::uint16_t>({}, U16, 50), NEG_INF);
    for (double bad : {101.0, -0.5, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_TRUE(std::isnan(pct<double>({1, 2}, DBL, bad))) << bad;
        EXPECT_TRUE(std::isnan(pct<std::uint8_t>({1, 2}, U8, bad))) << bad;
    }
    // One row: every percentage gives its value; 0 and 100 the extremes.
    for (double p : {0.0, 33.0, 100.0}) EXPECT_EQ(pct<std::int16_t>({-7}, I16, p), -7);
    EXPECT_EQ(pct<std::uint16_t>({9, 3, 7}, U16, 0), 3);
    EXPECT_EQ(pct<std::uint16_t>({9, 3, 7}, U16, 100), 9);
    // A signed 1-byte column selects and agrees with the unsigned one that counts.
    EXPECT_EQ(pct<std::int8_t>({5, 9, 1, 7, 3}, I8, 30), pct<std::uint8_t>({5, 9, 1, 7, 3}, U8, 30));
}

TEST(Percentile, RanksJustBelowAWholeNumberTakeThatNumber) {
    // 1,000 x 0.333 + 1 comes out a hair below 334 in doubles: the 334th value, 333, in both
    // implementations.
    std::vector<std::int32_t> signed_values(1001);
    std::vector<std::uint16_t> unsigned_values(1001);
    std::iota(signed_values.begin(), signed_values.end(), 0);
    std::iota(unsigned_values.begin(), unsigned_values.end(), 0);
    EXPECT_EQ(pct(signed_values, I32, 33.3), 333);
    EXPECT_EQ(pct(unsigned_values, U16, 33.3), 333);
}

TEST(Percentile, DifferencesOfExtremeIntegersDoNotOverflow) {
    const std::int64_t lo = std::numeric_limits<std::int64_t>::min() + 2, hi = std::numeric_limits<std::int64_t>::max();
    EXPECT_NEAR(pct<std::int64_t>({hi, lo}, I64, 50), 0.0, 2.0);
    EXPECT_EQ(pct<std::int8_t>({-126, 127}, I8, 50), 0.5);
}

TEST(WeightedPercentile, FixedCases) {
    const std::vector<double> v = {1, 2, 3}, w = {1, 1, 2}, ones = {1, 1, 1};
    EXPECT_EQ(weighted_percentile(v.data(), DBL, w.data(), DBL, nullptr, 3, 50), 2.5);
    EXPECT_EQ(weighted_percentile(v.data(), DBL, ones.data(), DBL, nullptr, 3, 10), 1);
    // An exact hit on the last row has no next value: the value itself.
    EXPECT_EQ(weighted_percentile(v.data(), DBL, ones.data(), DBL, nullptr, 3, 100), 3);
    EXPECT_EQ(weighted_percentile(v.data(), DBL, ones.data(), DBL, nullptr, 0, 50), NEG_INF);
    // Above 100 the walk ends on the last row, below 0 on the first.
    EXPECT_EQ(weighted_percentile(v.data(), DBL, ones.data(), DBL, nullptr, 3, 250), 3);
    EXPECT_EQ(weighted_percentile(v.data(), DBL, ones.data(), DBL, nullptr, 3, -20), 1);
    // Fixed100 values are read as hundredths and given back in units.
    const std::vector<std::int64_t> hundredths = {100, 200, 300};
    EXPECT_EQ(weighted_percentile(hundredths.data(), F100, w.data(), DBL, nullptr, 3, 50), 2.5);
    const std::uint32_t rows[] = {2, 0};
    EXPECT_EQ(weighted_percentile(v.data(), DBL, w.data(), DBL, rows, 2, 50), 3);
}

TEST(ModeRow, FixedCases) {
    const std::vector<std::int32_t> a = {1, 2, 2, 3, 3}, b = {1, 2, 3};
    const std::uint32_t row = mode_row(a.data(), I32, 5, nullptr, 5, threads16());
    ASSERT_LT(row, 5u);
    EXPECT_EQ(a[row], 2);
    EXPECT_EQ(row, 1u);
    EXPECT_EQ(mode_row(b.data(), I32, 3, nullptr, 3, threads16()), 0xFFFFFFFFu);
    EXPECT_EQ(mode_row(b.data(), I32, 3, nullptr, 0, threads16()), 0xFFFFFFFFu);
    // Through a row list: the first listed row of the winning value.
    const std::uint32_t rows[] = {4, 0, 3, 2};
    EXPECT_EQ(mode_row(a.data(), I32, 5, rows, 4, threads16()), 4u);
    // Minus zero and zero are one value.
    const std::vector<double> zeros = {1.5, -0.0, 0.0};
    EXPECT_EQ(mode_row(zeros.data(), DBL, 3, nullptr, 3, threads16()), 1u);
}

// Longest runs of equal length: the smallest value wins, also where the value is one of the
// two highest of an unsigned width (codes that orderings with reserved codes put below 0).
TEST(ModeRow, TopUnsignedValuesOrderAsNumbers) {
    const std::vector<std::uint8_t> u8 = {255, 255, 1, 1, 254, 254};
    EXPECT_EQ(mode_row(u8.data(), U8, 6, nullptr, 6, threads16()), 2u);
    const std::vector<std::uint16_t> u16 = {65535, 0, 65535, 0};
    EXPECT_EQ(mode_row(u16.data(), U16, 4, nullptr, 4, threads16()), 1u);
    const std::vector<std::uint32_t> u32 = {0xFFFFFFFEu, 0xFFFFFFFEu, 7, 0xFFFFFFFFu, 7, 0xFFFFFFFFu};
    EXPECT_EQ(mode_row(u32.data(), U32, 6, nullptr, 6, threads16()), 2u);
    // A longer run of a top value still wins.
    const std::vector<std::uint8_t> top = {1, 255, 1, 255, 255};
    EXPECT_EQ(mode_row(top.data(), U8, 5, nullptr, 5, threads16()), 1u);
}

namespace {

// The mode by counting: the first listed row of the most frequent value, the smallest such
// value on a tie (minus zero counted as zero); NO_ROW when no value occurs twice.
template <class T>
std::uint32_t counted_mode(const std::vector<T> &cells, const std::vector<std::uint32_t> &rows) {
    std::map<T, std::pair<std::uint32_t, std::uint32_t>> seen; // value: count, first row
    for (std::uint32_t row : rows) {
        T v = cells[row];
        if constexpr (std::is_floating_point_v<T>) {
            if (v == 0) v = 0;
        }
        auto [it, added] = seen.try_emplace(v, 0, row);
        ++it->second.first;
    }
    std::uint32_t best_count = 1, best_row = NO_ROW;
    for (const auto &[value, entry] : seen) {
        if (entry.first > best_count) {
            best_count = entry.first;
            best_row = entry.second;
        }
    }
    return best_row;
}

Env &forced(SortMethod method) {
    static Env pigeonhole, quicksort;
    Env &env = method == SortMethod::PIGEONHOLE ? pigeonhole : quicksort;
    env.forced_sort_method = method;
    return env;
}

template <class T>
void expect_mode_on_every_path(const char *what, const ColumnType &type, const std::vector<T> &cells,
                               const std::vector<std::uint32_t> &rows) {
    SCOPED_TRACE(what);
    const std::uint32_t expected = counted_mode(cells, rows);
    for (const Env *env : {&threads16(), &thread1(), &forced(SortMethod::QUICKSORT), &forced(SortMethod::PIGEONHOLE)})
        EXPECT_EQ(mode_row(cells.data(), type, static_cast<std::uint32_t>(cells.size()), rows.data(),
                           static_cast<std::uint32_t>(rows.size()), *env),
                  expected);
}

} // namespace

// Columns long enough for the parallel arrangement, through shuffled row lists with repeated
// rows, on the quicksort and the pigeonhole arrangements alike.
TEST(ModeRow, EveryArrangementAgreesWithCounting) {
    std::mt19937_64 rng(4242);
    const std::uint32_t n = 256 * 160;
    std::vector<std::uint32_t> all(n), listed;
    std::iota(all.begin(), all.end(), 0u);
    for (std::uint32_t i = 0; i < n; ++i)
        if (rng() % 4) listed.push_back(i);
    std::shuffle(listed.begin(), listed.end(), rng);
    for (std::uint32_t i = 0; i < 50; ++i) listed.push_back(listed[i]);

    // Every u8 value equally often over all rows: the smallest value (0) wins, not 254 or 255.
    std::vector<std::uint8_t> u8(n);
    for (std::uint32_t i = 0; i < n; ++i) u8[i] = static_cast<std::uint8_t>(i % 256);
    std::shuffle(u8.begin(), u8.end(), rng);
    expect_mode_on_every_path("u8 even", U8, u8, all);
    expect_mode_on_every_path("u8 even, listed", U8, u8, listed);
    std::vector<std::uint16_t> u16(n);
    for (std::uint16_t &v : u16) v = static_cast<std::uint16_t>(65535 - rng() % 300);
    expect_mode_on_every_path("u16 top", U16, u16, all);
    expect_mode_on_every_path("u16 top, listed", U16, u16, listed);
    std::vector<std::int16_t> i16(n);
    for (std::int16_t &v : i16) v = static_cast<std::int16_t>(-32768 + static_cast<int>(rng() % 200));
    expect_mode_on_every_path("i16 bottom", I16, i16, all);
    expect_mode_on_every_path("i16 bottom, listed", I16, i16, listed);
    std::vector<std::int32_t> i32(n);
    for (std::int32_t &v : i32) v = static_cast<std::int32_t>(rng() % 5000) * 400000 - 1000000000;
    expect_mode_on_every_path("i32 wide", I32, i32, listed);
    std::vector<double> dbl(n);
    for (double &v : dbl) {
        const int k = static_cast<int>(rng() % 41) - 20;
        v = k == 0 ? (rng() % 2 ? -0.0 : 0.0) : k / 4.0;
    }
    expect_mode_on_every_path("double with zeros", DBL, dbl, all);
    expect_mode_on_every_path("double with zeros, listed", DBL, dbl, listed);
}

TEST(CountUniqueValues, FixedCases) {
    std::vector<std::int32_t> cells = {3, 1, 2, 3, 1};
    std::vector<std::uint32_t> rows = {0, 1, 2, 3, 4};
    EXPECT_EQ(count_unique_values(cells.data(), rows.data(), 0, 5, I32.code(), 0, 0, threads16()), 3u);
    // The rows are the same numbers in another order.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
    const std::vector<double> zeros = {0.0, -0.0};
    std::uint32_t two[] = {0, 1};
    EXPECT_EQ(count_unique_values(zeros.data(), two, 0, 2, DBL.code(), 0, 0, threads16()), 2u);
    const std::vector<std::uint8_t> fives = {5, 5, 5, 5};
    std::uint32_t four[] = {0, 1, 2, 3};
    EXPECT_EQ(count_unique_values(fives.data(), four, 0, 4, U8.code(), 0, 0, threads16()), 1u);
    // A repeated row counts once; no cell is read for fewer than two rows.
    std::uint32_t same[] = {2, 2, 2};
    EXPECT_EQ(count_unique_values(cells.data(), same, 0, 3, I32.code(), 0, 0, threads16()), 1u);
    std::uint32_t one[] = {12345678};
    EXPECT_EQ(count_unique_values(nullptr, one, 0, 1, I32.code(), 0, 0, threads16()), 1u);
    EXPECT_EQ(count_unique_values(nullptr, one, 0, 0, I32.code(), 0, 0, threads16()), 0u);
    try {
        count_unique_values(cells.data(), nullptr, 0, 0, I32.code(), 0, 0, threads16());
        ADD_FAILURE();
    } catch (const AssertionFailureError &e) {
        EXPECT_NE(std::string(e.what()).find("Assertion failed: ws != nullptr"), std::string::npos);
    }
}

TEST(CountUniqueValues, PartitioningStaysShallowOnAdversarialOrders) {
    // Ascending, descending and organ-pipe orders of 200,000 distinct values: a recursion into
    // the larger side would go tens of thousands of levels deep on some of them.
    const std::uint32_t n = 200000;
    std::vector<std::uint64_t> cells(n);
    for (std::uint32_t i = 0; i < n; ++i) cells[i] = i < n / 2 ? 2 * i : 2 * (n - i) + 1;
    std::vector<std::uint32_t> orders[3];
    for (auto &o : orders) o.resize(n);
    std::iota(orders[0].begin(), orders[0].end(), 0);
    std::iota(orders[1].rbegin(), orders[1].rend(), 0);
    for (std::uint32_t i = 0; i < n; ++i) orders[2][i] = (i * 7919u) % n;
    for (auto &o : orders) EXPECT_EQ(_count_unique_values_by_partitioning(cells.data(), o.data(), n, I64.code()), n);
}

// ---- Null and unknown cells

TEST(OrderStatistics, NullCellsAreLeftOutAndUnknownCellsMakeTheResultUnknown) {
    const std::int32_t null32 = CellSentinels<std::int32_t>::null, unknown32 = CellSentinels<std::int32_t>::error;
    const std::vector<std::int32_t> with_nulls = {4, null32, 1, null32, 3, 2};
    EXPECT_EQ(pct(with_nulls, I32.with_nulls(), 50), 2.5);
    EXPECT_EQ(pct<std::int32_t>({null32, null32}, I32.with_nulls(), 50), NEG_INF);
    EXPECT_TRUE(std::isnan(pct<std::int32_t>({1, unknown32, 2}, I32.with_unknowns(), 50)));
    // A type without the flags holds no codes: the cells are ordinary values.
    EXPECT_EQ(pct<std::int32_t>({null32, 5}, I32, 0), null32);
    EXPECT_EQ(pct<double>({NEG_INF, 1.0, 3.0}, DBL.with_nulls(), 50), 2.0);
    EXPECT_TRUE(std::isnan(pct<double>({1.0, std::nan(""), 3.0}, DBL, 50)));
    // The counting implementation: 255 is null only in a nullable column, 254 unknown only in
    // an unknowable one.
    EXPECT_EQ(pct<std::uint8_t>({255, 255, 255}, U8.with_nulls(), 50), NEG_INF);
    EXPECT_EQ(pct<std::uint8_t>({255, 255, 1}, U8, 50), 255);
    EXPECT_EQ(pct<std::uint8_t>({255, 7, 1}, U8.with_nulls(), 50), 4);
    EXPECT_TRUE(std::isnan(pct<std::uint16_t>({65534, 7}, U16.with_unknowns(), 50)));
    EXPECT_EQ(pct<std::uint16_t>({65534, 7}, U16, 100), 65534);

    const std::vector<double> v = {1, NEG_INF, 2, 3}, w = {1, 5, 1, 2};
    EXPECT_EQ(weighted_percentile(v.data(), DBL.with_nulls(), w.data(), DBL, nullptr, 4, 50), 2.5);
    const std::vector<double> w_null = {1, 1, NEG_INF, 1};
    EXPECT_EQ(weighted_percentile(v.data(), DBL.with_nulls(), w_null.data(), DBL.with_nulls(), nullptr, 4, 50), 2.0);
    const std::vector<std::int32_t> w_unknown = {1, 1, unknown32, 1};
    EXPECT_TRUE(std::isnan(weighted_percentile(v.data(), DBL.with_nulls(), w_unknown.data(), I32.with_unknowns(),
                                               nullptr, 4, 50)));

    const std::vector<std::int32_t> m = {null32, 7, null32, 7, null32, 8};
    EXPECT_EQ(mode_row(m.data(), I32.with_nulls(), 6, nullptr, 6, threads16()), 1u);
    const std::vector<std::int32_t> all_null = {null32, null32};
    EXPECT_EQ(mode_row(all_null.data(), I32.with_nulls(), 2, nullptr, 2, threads16()), 0xFFFFFFFFu);
    const std::vector<std::int32_t> unknown = {7, 7, unknown32, 8};
    EXPECT_EQ(mode_row(unknown.data(), I32.with_unknowns(), 4, nullptr, 4, threads16()), 2u);
}

// ---- Random cell sets against Python

namespace {

const std::vector<int> PERMILLE = {0, 1, 125, 250, 333, 375, 500, 667, 750, 999, 1000};

struct Dataset {
    std::string name;
    ColumnType type;
    std::vector<unsigned char> cells; // the column's cells
    std::vector<std::uint32_t> rows;  // the row list (empty: none)
    bool use_rows = false;
    std::uint32_t count = 0;
    std::vector<std::string> values; // the values of non-null rows in row-list order, as text
    std::vector<std::uint32_t> value_rows;
};

template <class T>
Dataset make_dataset(const std::string &name, const ColumnType &type, std::mt19937_64 &rng, std::uint32_t n,
                     std::int64_t low, std::int64_t high, bool nulls, bool use_rows) {
    Dataset d;
    d.name = name + " n=" + std::to_string(n) + (nulls ? " nulls" : "") + (use_rows ? " rows" : "");
    d.type = type;
    std::vector<T> cells(n);
    std::uniform_int_distribution<std::int64_t> pick(low, high);
    for (std::uint32_t i = 0; i < n; ++i) {
        if constexpr (std::is_floating_point_v<T>)
            cells[i] = static_cast<T>(pick(rng)) / 8.0;
        else
            cells[i] = static_cast<T>(pick(rng));
        if (nulls && rng() % 7 == 0) cells[i] = CellSentinels<T>::null;
    }
    d.cells.resize(n * sizeof(T));
    std::memcpy(d.cells.data(), cells.data(), d.cells.size());
    d.use_rows = use_rows;
    if (use_rows) {
        for (std::uint32_t i = 0; i < n; ++i)
            if (rng() % 3) d.rows.push_back(i);
        std::shuffle(d.rows.begin(), d.rows.end(), rng);
        // A repeated row counts twice for percentiles and modes.
        if (!d.rows.empty()) d.rows.push_back(d.rows.front());
    }
    d.count = use_rows ? static_cast<std::uint32_t>(d.rows.size()) : n;
    for (std::uint32_t p = 0; p < d.count; ++p) {
        const std::uint32_t r = use_rows ? d.rows[p] : p;
        if (nulls && cells[r] == CellSentinels<T>::null) continue;
        d.values.push_back(text(cells[r]));
        d.value_rows.push_back(r);
    }
    return d;
}

std::vector<Dataset> datasets() {
    std::mt19937_64 rng(20240531);
    std::vector<Dataset> all;
    for (std::uint32_t n : {1u, 2u, 5u, 100u, 1001u}) {
        for (bool nulls : {false, true}) {
            for (bool rows : {false, true}) {
                all.push_back(make_dataset<std::uint8_t>("u8", nulls ? U8.with_nulls() : U8, rng, n, 0, nulls ? 254 : 255, nulls, rows));
                all.push_back(make_dataset<std::uint16_t>("u16", nulls ? U16.with_nulls() : U16, rng, n, 0, 40000, nulls, rows));
                all.push_back(make_dataset<std::int8_t>("i8", nulls ? I8.with_nulls() : I8, rng, n, -126, 127, nulls, rows));
                all.push_back(make_dataset<std::int16_t>("i16", nulls ? I16.with_nulls() : I16, rng, n, -300, 300, nulls, rows));
                all.push_back(make_dataset<std::int32_t>("i32", nulls ? I32.with_nulls() : I32, rng, n, -2000000000, 2000000000, nulls, rows));
                all.push_back(make_dataset<std::int64_t>("i64", nulls ? I64.with_nulls() : I64, rng, n, -(1LL << 62), 1LL << 62, nulls, rows));
                all.push_back(make_dataset<std::uint32_t>("u32", nulls ? U32.with_nulls() : U32, rng, n, 0, 4000000000LL, nulls, rows));
                all.push_back(make_dataset<double>("double", nulls ? DBL.with_nulls() : DBL, rng, n, -5000, 5000, nulls, rows));
                all.push_back(make_dataset<std::int64_t>("fixed100", nulls ? F100.with_nulls() : F100, rng, n, -99999, 99999, nulls, rows));
                // Few distinct values, for modes and distinct counts.
                all.push_back(make_dataset<std::int32_t>("i32 few", nulls ? I32.with_nulls() : I32, rng, n, -3, 3, nulls, rows));
            }
        }
    }
    return all;
}

std::string join(const std::vector<std::string> &words, const std::string &separator = " ") {
    std::string s;
    for (const std::string &w : words) s += (s.empty() ? "" : separator) + w;
    return s;
}

std::string hex_cell(const unsigned char *cell, unsigned width) {
    char b[3];
    std::string s;
    for (unsigned i = 0; i < width; ++i) {
        std::snprintf(b, sizeof b, "%02x", cell[i]);
        s += b;
    }
    return s;
}

} // namespace

TEST(OrderStatistics, RandomCellSetsAgreeWithPython) {
    const std::vector<Dataset> all = datasets();
    std::vector<std::string> commands;
    std::vector<std::string> permille;
    for (int i : PERMILLE) permille.push_back(std::to_string(i));
    for (const Dataset &d : all) {
        commands.push_back("percentile " + join(permille, ",") + " " + join(d.values));
        std::vector<std::string> entries;
        for (std::size_t k = 0; k < d.values.size(); ++k) entries.push_back(std::to_string(d.value_rows[k]) + ":" + d.values[k]);
        commands.push_back("mode " + join(entries));
        std::vector<std::string> cells;
        for (std::uint32_t p = 0; p < d.count; ++p) {
            const std::uint32_t r = d.use_rows ? d.rows[p] : p;
            cells.push_back(hex_cell(d.cells.data() + std::size_t(r) * d.type.width(), d.type.width()));
        }
        commands.push_back("distinct " + join(cells));
    }
    const std::vector<std::string> answers = oracle(commands);
    ASSERT_EQ(answers.size(), commands.size());
    std::size_t a = 0;
    for (const Dataset &d : all) {
        SCOPED_TRACE(d.name);
        const double scale = d.type.is_fixed100() ? 100.0 : 1.0;
        std::istringstream percentiles(answers[a++]);
        for (int i : PERMILLE) {
            std::string word;
            percentiles >> word;
            std::vector<std::uint32_t> rows = d.rows;
            const double got = percentile(d.cells.data(), d.use_rows ? rows.data() : nullptr, d.count, d.type, i / 10.0,
                                          threads16());
            expect_close(got, parse(word) / scale, "percent " + std::to_string(i / 10.0));
        }
        const std::string mode = answers[a++];
        const std::uint32_t row = mode_row(d.cells.data(), d.type, static_cast<std::uint32_t>(d.cells.size() / d.type.width()),
                                           d.use_rows ? d.rows.data() : nullptr, d.count, threads16());
        EXPECT_EQ(row == NO_ROW ? "none" : std::to_string(row), mode) << "mode";
        std::vector<std::uint32_t> rows = d.rows;
        if (!d.use_rows) {
            rows.resize(d.count);
            std::iota(rows.begin(), rows.end(), 0);
        }
        rows.reserve(1); // a row list of no rows is still an array
        EXPECT_EQ(std::to_string(count_unique_values(d.cells.data(), rows.data(), 0, d.count, d.type.code(), 0, 0,
                                                     threads16())),
                  answers[a++])
            << "distinct";
    }
}

TEST(WeightedPercentile, RandomCellSetsAgreeWithPython) {
    std::mt19937_64 rng(77);
    struct Case {
        std::string name;
        std::vector<unsigned char> values, weights;
        ColumnType value_type, weight_type;
        std::uint32_t n;
    };
    std::vector<Case> cases;
    std::vector<std::string> commands;
    const std::vector<double> percents = {0, 10, 25, 50, 75, 90, 100};
    for (std::uint32_t n : {1u, 3u, 10u, 257u}) {
        for (int shape = 0; shape < 3; ++shape) {
            Case c;
            c.name = std::to_string(n) + " shape " + std::to_string(shape);
            c.n = n;
            std::vector<std::string> pairs;
            auto add = [&](auto v, auto w, bool v_null, bool w_null) {
                c.values.insert(c.values.end(), reinterpret_cast<unsigned char *>(&v),
                                reinterpret_cast<unsigned char *>(&v) + sizeof v);
                c.weights.insert(c.weights.end(), reinterpret_cast<unsigned char *>(&w),
                                 reinterpret_cast<unsigned char *>(&w) + sizeof w);
                if (!v_null && !w_null) pairs.push_back(text(v) + ":" + text(w));
            };
            for (std::uint32_t i = 0; i < n; ++i) {
                const bool v_null = n > 3 && rng() % 9 == 0, w_null = n > 3 && rng() % 11 == 0;
                if (shape == 0) {
                    c.value_type = DBL.with_nulls();
                    c.weight_type = DBL.with_nulls();
                    add(v_null ? NEG_INF : double(rng() % 2000) / 4 - 100, w_null ? NEG_INF : double(rng() % 50) / 2,
                        v_null, w_null);
                } else if (shape == 1) {
                    c.value_type = I32.with_nulls();
                    c.weight_type = U16.with_nulls();
                    add(v_null ? CellSentinels<std::int32_t>::null : std::int32_t(rng() % 30) - 15,
                        w_null ? CellSentinels<std::uint16_t>::null : std::uint16_t(rng() % 4), v_null, w_null);
                } else {
                    c.value_type = F100;
                    c.weight_type = I8;
                    add(std::int64_t(rng() % 100000), std::int8_t(rng() % 5 + 1), false, false);
                }
            }
            for (double p : percents) commands.push_back("weighted " + text(p) + " " + join(pairs));
            cases.push_back(c);
        }
    }
    const std::vector<std::string> answers = oracle(commands);
    ASSERT_EQ(answers.size(), commands.size());
    std::size_t a = 0;
    for (const Case &c : cases) {
        for (double p : percents) {
            const double got =
                weighted_percentile(c.values.data(), c.value_type, c.weights.data(), c.weight_type, nullptr, c.n, p);
            expect_close(got, parse(answers[a++]) / (c.value_type.is_fixed100() ? 100.0 : 1.0),
                         c.name + " at " + text(p));
        }
    }
}

// ---- The parallel forms

namespace {

template <class T>
double nth_element_percentile(std::vector<T> values, double percent) {
    // The definition by plain selection over a copy: rank h = (n - 1) x percent / 100 + 1,
    // snapped to a whole number within 1e-11.
    const double h = double(values.size() - 1) * (percent / 100) + 1;
    const double a = std::trunc(h + 1e-11);
    const auto lo = static_cast<std::size_t>(a) - 1;
    std::nth_element(values.begin(), values.begin() + lo, values.end());
    const double lower = double(values[lo]);
    if (h - a < 1e-11 || lo + 1 == values.size()) return lower;
    const double upper = double(*std::min_element(values.begin() + lo + 1, values.end()));
    return lower + (upper - lower) * (h - a);
}

} // namespace

TEST(Percentile, LargeCellSetsSelectTheSameWithOneAndSixteenThreads) {
    std::mt19937_64 rng(5);
    const std::uint32_t n = 1'300'001;
    std::vector<double> doubles(n);
    for (auto &v : doubles) v = std::ldexp(double(rng() >> 11), -30) - 4096.0;
    std::vector<std::int64_t> wide(n);
    for (std::size_t i = 0; i < n; ++i) wide[i] = i % 2 ? std::numeric_limits<std::int64_t>::max() - std::int64_t(rng() % 1000)
                                                        : std::numeric_limits<std::int64_t>::min() + 2 + std::int64_t(rng() % 1000);
    std::vector<std::int32_t> few(n);
    for (auto &v : few) v = std::int32_t(rng() % 3) - 1;
    std::vector<std::int32_t> same(n, -42);
    for (double p : {0.0, 0.1, 33.3, 50.0, 72.5, 99.9, 100.0}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(pct(doubles, DBL, p), nth_element_percentile(doubles, p));
        EXPECT_EQ(pct(doubles, DBL, p), pct(doubles, DBL, p, thread1()));
        EXPECT_NEAR(pct(wide, I64, p), nth_element_percentile(wide, p), 4096.0);
        EXPECT_EQ(pct(wide, I64, p), pct(wide, I64, p, thread1()));
        EXPECT_EQ(pct(few, I32, p), nth_element_percentile(few, p));
        EXPECT_EQ(pct(same, I32, p), -42);
    }
    // Through a row list, with nulls and an unknown.
    std::vector<double> with_codes = doubles;
    std::vector<std::uint32_t> rows(n);
    std::iota(rows.begin(), rows.end(), 0);
    std::shuffle(rows.begin(), rows.end(), rng);
    std::vector<double> kept;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (i % 5 == 0) with_codes[i] = NEG_INF;
        else kept.push_back(with_codes[i]);
    }
    for (int threads : {1, 16}) {
        std::vector<std::uint32_t> r = rows;
        EXPECT_EQ(percentile(with_codes.data(), r.data(), n, DBL.with_nulls(), 50, threads == 1 ? thread1() : threads16()),
                  nth_element_percentile(kept, 50));
    }
    with_codes[n / 2] = std::nan("");
    EXPECT_TRUE(std::isnan(pct(with_codes, DBL.with_nulls(), 50)));
    // The counting implementation in parallel parts.
    std::vector<std::uint16_t> small(n);
    for (auto &v : small) v = std::uint16_t(rng() % 1000);
    EXPECT_EQ(pct(small, U16, 37.5), pct(small, U16, 37.5, thread1()));
    EXPECT_EQ(pct(small, U16, 37.5), nth_element_percentile(small, 37.5));
}

TEST(CountUniqueValues, LargeCellSetsCountTheSameWithOneAndSixteenThreads) {
    std::mt19937_64 rng(9);
    const std::uint32_t n = 1'200'000;
    auto check = [&](const auto &cells, const ColumnType &type, const char *what) {
        SCOPED_TRACE(what);
        using T = typename std::decay_t<decltype(cells)>::value_type;
        std::vector<std::uint64_t> bits(cells.size());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            bits[i] = 0;
            std::memcpy(&bits[i], &cells[i], sizeof(T));
        }
        std::sort(bits.begin(), bits.end());
        const auto expected = static_cast<std::uint32_t>(std::unique(bits.begin(), bits.end()) - bits.begin());
        std::vector<std::uint32_t> rows(cells.size());
        std::iota(rows.begin(), rows.end(), 0);
        std::shuffle(rows.begin(), rows.end(), rng);
        const auto count = static_cast<std::uint32_t>(rows.size());
        std::vector<std::uint32_t> r16 = rows, r1 = rows, rp = rows;
        EXPECT_EQ(count_unique_values(cells.data(), r16.data(), 0, count, type.code(), 0, 0, threads16()), expected);
        EXPECT_EQ(count_unique_values(cells.data(), r1.data(), 0, count, type.code(), 0, 0, thread1()), expected);
        EXPECT_EQ(_count_unique_values_by_partitioning(cells.data(), rp.data(), count, type.code()), expected);
        std::sort(rp.begin(), rp.end());
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rp, rows);
    };
    std::vector<std::int64_t> thousand(n), all_distinct(n);
    for (auto &v : thousand) v = std::int64_t(rng() % 1000) * 0x1000000001LL;
    for (std::uint32_t i = 0; i < n; ++i) all_distinct[i] = std::int64_t(i) - 700000;
    check(thousand, I64, "1,000 of 8 bytes");
    check(all_distinct, I64, "all distinct");
    std::vector<double> zeros(n);
    for (std::uint32_t i = 0; i < n; ++i) zeros[i] = i % 3 == 0 ? 0.0 : i % 3 == 1 ? -0.0 : double(rng() % 50000);
    check(zeros, DBL, "doubles with both zeros");
    std::vector<std::uint32_t> u32(n);
    for (auto &v : u32) v = std::uint32_t(rng() % 300000) << 8;
    check(u32, U32, "4 bytes");
    std::vector<std::uint16_t> u16(n);
    for (auto &v : u16) v = std::uint16_t(rng() % 60000);
    check(u16, U16, "2 bytes");
    std::vector<std::int8_t> i8(n);
    for (auto &v : i8) v = std::int8_t(rng() % 200);
    check(i8, I8, "1 byte");
}
