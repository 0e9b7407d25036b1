// The quicksort arrangement: the pad-holder quicksort, the typed kernels' keys, gathering and
// write-back, the choice of holder layouts and the composite.
#include "table/calendar/standard_calendars.hpp"
#include "table/quicksort.hpp"
#include "tests/table/arrange_test_support.hpp"
#include "tests/table/calendar_test_support.hpp"
#include "tests/table/table_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <pthread.h>
#include <random>
#include <tuple>

using namespace Vantrel;
using namespace Vantrel::Table;
using namespace arrange_test;
using table_test::internal_message;

namespace {

using H8 = std::uint64_t;
constexpr H8 MASK8 = 0xFFFFFFFF00000000ull;

std::vector<H8> holders8(const std::vector<std::uint32_t> &keys) {
    std::vector<H8> h;
    for (std::uint32_t i = 0; i < keys.size(); ++i) h.push_back((H8(keys[i]) << 32) | i);
    return h;
}

std::vector<std::uint32_t> keys8(const std::vector<H8> &h) {
    std::vector<std::uint32_t> k;
    for (H8 x : h) k.push_back(static_cast<std::uint32_t>(x >> 32));
    return k;
}

template <bool Descending>
std::vector<unsigned> quicksort8(std::vector<H8> &h, std::uint32_t base, const ArrangeFunction &next = {}) {
    std::vector<unsigned> breaks;
    const Env env;
    pad_holder_quicksort<H8, false, Descending>(&breaks, PadHolderRange<H8>{MASK8, base, h.data(), h.data() + h.size()},
                                                next, env);
    return breaks;
}

PadHolder16 double_holder(double x, std::uint32_t index) { return {std::bit_cast<std::uint64_t>(x), index, 0}; }

struct NextCall {
    unsigned base;
    unsigned count;
    PackedPointerInterpretation interpretation;
};

} // namespace

TEST(PadHolderQuicksortTest, ThreeOneTwoTwoGivesBreaksInRecursionOrder) {
    std::vector<H8> h = holders8({3, 1, 2, 2});
    EXPECT_EQ(quicksort8<false>(h, 0), (std::vector<unsigned>{0, 3, 1}));
    EXPECT_EQ(keys8(h), (std::vector<std::uint32_t>{1, 2, 2, 3}));
    // Equal keys end in row-index order.
    EXPECT_EQ(static_cast<std::uint32_t>(h[1]), 2u);
    EXPECT_EQ(static_cast<std::uint32_t>(h[2]), 3u);

    std::vector<H8> d = holders8({3, 1, 2, 2});
    EXPECT_EQ(quicksort8<true>(d, 0), (std::vector<unsigned>{0, 3, 1}));
    EXPECT_EQ(keys8(d), (std::vector<std::uint32_t>{3, 2, 2, 1}));
}

TEST(PadHolderQuicksortTest, SmallRangesAndTheirBreaks) {
    std::vector<H8> two = holders8({5, 3});
    EXPECT_EQ(quicksort8<false>(two, 10), (std::vector<unsigned>{11, 10}));
    EXPECT_EQ(keys8(two), (std::vector<std::uint32_t>{3, 5}));

    std::vector<H8> one = holders8({42});
    int calls = 0;
    const ArrangeFunction counting = [&](unsigned, void *, unsigned, std::vector<unsigned> *, PackedPointerInterpretation,
                                         const Env &) { ++calls; };
    EXPECT_EQ(quicksort8<false>(one, 7, counting), (std::vector<unsigned>{7}));
    EXPECT_EQ(calls, 0);
}

TEST(PadHolderQuicksortTest, RunsOfEqualKeysGoToTheNextColumn) {
    std::vector<NextCall> calls;
    const ArrangeFunction next = [&](unsigned base, void *, unsigned count, std::vector<unsigned> *breaks,
                                     PackedPointerInterpretation how, const Env &) {
        calls.push_back({base, count, how});
        breaks->push_back(base);
    };
    std::vector<H8> same = holders8(std::vector<std::uint32_t>(50, 9));
    EXPECT_EQ(quicksort8<false>(same, 100, next), (std::vector<unsigned>{100}));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].base, 100u);
    EXPECT_EQ(calls[0].count, 50u);
    EXPECT_EQ(calls[0].interpretation, PackedPointerInterpretation::PadHolders);

    calls.clear();
    std::vector<H8> h = holders8({4, 1, 4, 7});
    std::vector<unsigned> breaks = quicksort8<false>(h, 0, next);
    // One call for the run of two 4s; the single keys record their own breaks.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].base, 1u);
    EXPECT_EQ(calls[0].count, 2u);
    std::sort(breaks.begin(), breaks.end());
    EXPECT_EQ(breaks, (std::vector<unsigned>{0, 1, 3}));
}

TEST(PadHolderQuicksortTest, DoubleKeysOrderNanFirstAndZerosTogether) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Env env;
    auto sort = [&](std::vector<double> xs, bool descending) {
        std::vector<PadHolder16> h;
        for (std::uint32_t i = 0; i < xs.size(); ++i) h.push_back(double_holder(xs[i], i));
        std::vector<unsigned> breaks;
        const PadHolderRange<PadHolder16> range{0, 0, h.data(), h.data() + h.size()};
        if (descending)
            pad_holder_quicksort<PadHolder16, true, true>(&breaks, range, {}, env);
        else
            pad_holder_quicksort<PadHolder16, true, false>(&breaks, range, {}, env);
        std::vector<std::uint32_t> order;
        for (const PadHolder16 &x : h) order.push_back(x.index);
        std::sort(breaks.begin(), breaks.end());
        return std::make_pair(order, breaks);
    };
    auto [asc, asc_breaks] = sort({2.0, nan, -1.0, nan}, false);
    EXPECT_EQ(asc, (std::vector<std::uint32_t>{1, 3, 2, 0}));
    EXPECT_EQ(asc_breaks, (std::vector<unsigned>{0, 2, 3}));
    auto [desc, desc_breaks] = sort({2.0, nan, -1.0, nan}, true);
    EXPECT_EQ(desc, (std::vector<std::uint32_t>{0, 2, 1, 3}));
    EXPECT_EQ(desc_breaks, (std::vector<unsigned>{0, 1, 2}));
    auto [zeros, zero_breaks] = sort({0.0, -0.0, 1.0, -0.0}, false);
    EXPECT_EQ(zeros, (std::vector<std::uint32_t>{0, 1, 3, 2}));
    EXPECT_EQ(zero_breaks, (std::vector<unsigned>{0, 3}));
}

TEST(PadHolderQuicksortTest, FourByteHoldersDifferingOnlyInTheirIndexFormOneGroup) {
    // <4,2,2>: key bits 16-31, index bits 0-15.
    std::vector<std::uint32_t> h = {(7u << 16) | 9, (7u << 16) | 2, (7u << 16) | 5};
    std::vector<unsigned> breaks;
    const Env env;
    pad_holder_quicksort<std::uint32_t, false, false>(
        &breaks, PadHolderRange<std::uint32_t>{0xFFFF0000u, 0, h.data(), h.data() + h.size()}, {}, env);
    EXPECT_EQ(breaks, (std::vector<unsigned>{0}));
    EXPECT_EQ(h, (std::vector<std::uint32_t>{(7u << 16) | 2, (7u << 16) | 5, (7u << 16) | 9}));
}

namespace {
// Runs f on a thread whose stack holds 256 KiB.
void on_small_stack(const std::function<void()> &f) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    auto trampoline = [](void *arg) -> void * {
        (*static_cast<const std::function<void()> *>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()> *>(&f)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}
} // namespace

// Common key orders (sorted, reversed, organ pipe, few values) sort on a small stack, with one
// break per distinct key and equal keys in row order.
TEST(PadHolderQuicksortTest, CommonKeyPatternsSortOnASmallStack) {
    const std::size_t n = 300'000;
    std::vector<std::pair<const char *, std::function<std::uint32_t(std::size_t)>>> patterns = {
        {"ascending", [](std::size_t i) { return std::uint32_t(i); }},
        {"descending", [n](std::size_t i) { return std::uint32_t(n - i); }},
        {"organ pipe", [n](std::size_t i) { return std::uint32_t(i < n / 2 ? i : n - i); }},
        {"sawtooth", [](std::size_t i) { return std::uint32_t(i % 1000); }},
        {"two values", [](std::size_t i) { return std::uint32_t(i % 7 == 0); }},
        {"pushed minimum", [n](std::size_t i) { return std::uint32_t(i == n - 1 ? 0 : i + 1); }},
    };
    for (auto &[name, key] : patterns) {
        std::vector<std::uint32_t> keys(n);
        for (std::size_t i = 0; i < n; ++i) keys[i] = key(i);
        std::vector<H8> h = holders8(keys);
        std::vector<unsigned> breaks;
        on_small_stack([&] { breaks = quicksort8<false>(h, 0); });
        std::vector<std::uint32_t> expected = keys;
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(keys8(h), expected) << name;
        const std::size_t distinct = static_cast<std::size_t>(std::unique(expected.begin(), expected.end()) - expected.begin());
        EXPECT_EQ(breaks.size(), distinct) << name;
        EXPECT_TRUE(std::is_sorted(h.begin(), h.end())) << name << ": equal keys in row order";
    }
}

// A holder whose comparisons go to McIlroy's adversary: values are fixed lazily so that every
// pivot the quicksort picks is as bad as it can be. Running the quicksort once on it yields an
// input that defeats its pivot choice.
namespace {
struct AdversaryHolder {
    std::uint32_t id;
};
struct Adversary {
    std::vector<std::uint32_t> value;
    std::uint32_t gas = 0, solid = 0, candidate = 0;
    std::uint64_t comparisons = 0;
    bool frozen = false; // compare the fixed values only
    int compare(std::uint32_t x, std::uint32_t y) {
        ++comparisons;
        if (!frozen) {
            if (value[x] == gas && value[y] == gas) value[x == candidate ? x : y] = solid++;
            if (value[x] == gas)
                candidate = x;
            else if (value[y] == gas)
                candidate = y;
        }
        return value[x] < value[y] ? -1 : (value[x] > value[y] ? 1 : 0);
    }
};
Adversary *adversary = nullptr;
} // namespace

namespace Vantrel::Table::detail {
template <>
struct HolderOps<AdversaryHolder, false> {
    using mask_t = std::uint64_t;
    static int cmp(const AdversaryHolder &a, const AdversaryHolder &b, mask_t) { return adversary->compare(a.id, b.id); }
    static bool med_less(const AdversaryHolder &a, const AdversaryHolder &b, mask_t) { return cmp(a, b, 0) < 0; }
    static std::uint32_t index(const AdversaryHolder &h, mask_t) { return h.id; }
    static bool index_less(const AdversaryHolder &a, const AdversaryHolder &b, mask_t) { return a.id < b.id; }
};
} // namespace Vantrel::Table::detail

TEST(PadHolderQuicksortTest, AnAdversarialOrderNeitherDeepensTheStackNorTakesQuadraticWork) {
    const std::uint32_t n = 10000;
    Adversary a;
    a.gas = n;
    a.value.assign(n, n);
    adversary = &a;
    const Env env;
    std::vector<AdversaryHolder> h(n);
    for (std::uint32_t i = 0; i < n; ++i) h[i].id = i;
    // Without a work budget the adversary fixes the values that defeat every pivot.
    Table::detail::quicksort_holders<AdversaryHolder, false, false>(nullptr, 0, 0, h.data(), n, {}, env,
                                                             std::numeric_limits<int>::max());
    const std::vector<std::uint32_t> keys = a.value;

    // That input takes quadratic work without the budget, yet the depth stays logarithmic: it
    // sorts on a small stack.
    std::vector<H8> unbudgeted = holders8(keys);
    std::vector<unsigned> breaks;
    on_small_stack([&] {
        Table::detail::quicksort_holders<H8, false, false>(&breaks, MASK8, 0, unbudgeted.data(), n, {}, env,
                                                    std::numeric_limits<int>::max());
    });
    EXPECT_TRUE(std::is_sorted(unbudgeted.begin(), unbudgeted.end()));

    // With the budget the work stays within n log n comparisons.
    a.frozen = true;
    a.comparisons = 0;
    for (std::uint32_t i = 0; i < n; ++i) h[i].id = i;
    pad_holder_quicksort<AdversaryHolder, false, false>(nullptr, PadHolderRange<AdversaryHolder>{0, 0, h.data(), h.data() + n},
                                                        {}, env);
    EXPECT_LT(a.comparisons, 20ull * n * 14);
    for (std::uint32_t i = 1; i < n; ++i) ASSERT_LE(keys[h[i - 1].id], keys[h[i].id]);
    a.comparisons = 0;
    for (std::uint32_t i = 0; i < n; ++i) h[i].id = i;
    Table::detail::quicksort_holders<AdversaryHolder, false, false>(nullptr, 0, 0, h.data(), n, {}, env,
                                                             std::numeric_limits<int>::max());
    EXPECT_GT(a.comparisons, 5ull * n * n / 100) << "the input is adversarial";
    adversary = nullptr;

    std::vector<H8> budgeted = holders8(keys);
    on_small_stack([&] { breaks = quicksort8<false>(budgeted, 0); });
    EXPECT_TRUE(std::is_sorted(budgeted.begin(), budgeted.end()));
}

// -----------------------------------------------------------------------------------------------
// Keys of the typed kernels

namespace {
template <class T, bool AtTop>
using PlainReader =
    NullUnknownAdjustor::F<AtTop, RollupAdjustor::F<IdentityRoller, true, ColumnReader::F<T>>>;

template <class Settings, class T>
std::uint64_t key_of(T value) {
    constexpr bool at_top = std::is_unsigned_v<T>;
    const PlainReader<T, at_top> reader{{ColumnReader::F<T>(&value)}};
    return arrange_key<Settings, PlainReader<T, at_top>, false>(reader, 0);
}
} // namespace

TEST(ArrangeKeyTest, ReservedCodesComeFirstInEveryRule) {
    EXPECT_EQ((key_of<PadHolderSettings422, unsigned char>(254)), 0u);
    EXPECT_EQ((key_of<PadHolderSettings422, unsigned char>(255)), 1u);
    EXPECT_EQ((key_of<PadHolderSettings422, unsigned char>(253)), 255u);
    EXPECT_EQ((key_of<PadHolderSettings422, unsigned char>(0)), 2u);
    EXPECT_EQ((key_of<PadHolderSettings1684, unsigned char>(255)), 1u);
    EXPECT_EQ((key_of<PadHolderSettings1684, unsigned char>(254)), 0u);
    EXPECT_EQ((key_of<PadHolderSettings1684, unsigned char>(0)), 2u);
    EXPECT_EQ((key_of<PadHolderSettings844, int>(std::numeric_limits<int>::min())), 0u);
    EXPECT_EQ((key_of<PadHolderSettings844, int>(std::numeric_limits<int>::min() + 1)), 1u);
    EXPECT_EQ((key_of<PadHolderSettings844, int>(std::numeric_limits<int>::max())), 0xFFFFFFFFu);
    EXPECT_EQ((key_of<PadHolderSettings1684, std::int64_t>(-1)), 0x7FFFFFFFFFFFFFFFull);
    EXPECT_EQ((key_of<PadHolderSettings1684, std::int64_t>(std::numeric_limits<std::int64_t>::min())), 0u);
    // A date rolled up to periods: period P gets P + 2^31 in a 64-bit key word.
    EXPECT_EQ((key_of<PadHolderSettings1684, int>(5)), 0x80000005ull);
    // Narrower signed values keep their order under the bias.
    EXPECT_LT((key_of<PadHolderSettings422, short>(-32766)), (key_of<PadHolderSettings422, short>(-1)));
    EXPECT_LT((key_of<PadHolderSettings422, short>(-1)), (key_of<PadHolderSettings422, short>(0)));
}

TEST(ArrangeKeyTest, DateRollerMapsReservedCodesOnlyWhenTheColumnMayHoldThem) {
    const Calendar::StandardYearMonthPeriodCalendar months;
    const auto lookup = FastGenericDateLookup<1>(months, DateValue::min(), DateValue::max());
    const std::vector<unsigned short> days = {0xFFFE, 0xFFFF, 40};
    using Column = ColumnReader::F<unsigned short>;
    using Mapped = NullUnknownAdjustor::F<false, RollupAdjustor::F<FastGenericDateLookup<1>, true, Column>>;
    using Unmapped = NullUnknownAdjustor::F<false, RollupAdjustor::F<FastGenericDateLookup<1>, false, Column>>;
    const Mapped mapped{{lookup, Column(days.data())}};
    const Unmapped unmapped{{lookup, Column(days.data())}};
    EXPECT_EQ((arrange_key<PadHolderSettings1684, Mapped, false>(mapped, 0)), 0u);
    EXPECT_EQ((arrange_key<PadHolderSettings1684, Mapped, false>(mapped, 1)), 1u);
    EXPECT_EQ((arrange_key<PadHolderSettings1684, Mapped, false>(mapped, 2)), 0x80000001ull); // 2000-02-10: month 1
    // Unmapped, the codes are days like any other: 0xFFFE is 2179-06-20, month 12 x 179 + 5.
    EXPECT_EQ((arrange_key<PadHolderSettings1684, Unmapped, false>(unmapped, 0)), 0x80000000ull + 12 * 179 + 5);
}

// -----------------------------------------------------------------------------------------------
// One key column's arrange function

namespace {
template <class T>
ArrangeFunction single(const RawColumn &column, std::vector<ArrangeRowIndirectionColumn> &keys, int index_bytes,
                       int holder_bytes, const ArrangeFunction &next, bool descending = false) {
    keys.push_back(key(column, descending));
    int ib = 0;
    auto columns = make_quicksort_columns(&keys.back(), &keys.back() + 1, ib);
    return single_quicksort_arrange_function(columns[0], static_cast<char>(index_bytes), static_cast<char>(holder_bytes),
                                             next);
}
} // namespace

TEST(TypedArrangeFunctionTest, AllRowsAndRowIndicesWithGatheredHolders) {
    const RawColumn column = column_of<std::int32_t>(integer_type(4, true), {7, -1, 7, 3, 9, 2});
    std::vector<ArrangeRowIndirectionColumn> keys;
    keys.reserve(4);
    const ArrangeFunction none;
    const ArrangeFunction f = single<std::int32_t>(column, keys, 2, 8, none);
    const Env env;

    std::vector<std::uint32_t> data = {99, 99, 99};
    std::vector<unsigned> breaks;
    f(0, data.data(), 3, &breaks, PackedPointerInterpretation::AllRows, env);
    EXPECT_EQ(data, (std::vector<std::uint32_t>{1, 0, 2}));
    std::sort(breaks.begin(), breaks.end());
    EXPECT_EQ(breaks, (std::vector<unsigned>{0, 1}));

    std::vector<std::uint32_t> picked = {5, 2, 4, 3};
    f(20, picked.data(), 4, nullptr, PackedPointerInterpretation::RowIndices, env);
    EXPECT_EQ(picked, (std::vector<std::uint32_t>{5, 3, 2, 4})); // 2, 3, 7, 9

    std::vector<std::uint32_t> single_row = {4};
    breaks.clear();
    f(6, single_row.data(), 1, &breaks, PackedPointerInterpretation::RowIndices, env);
    EXPECT_EQ(single_row, (std::vector<std::uint32_t>{4}));
    EXPECT_EQ(breaks, (std::vector<unsigned>{6}));
    std::vector<std::uint32_t> all_one = {77};
    f(0, all_one.data(), 1, nullptr, PackedPointerInterpretation::AllRows, env);
    EXPECT_EQ(all_one, (std::vector<std::uint32_t>{0}));

    std::vector<std::uint32_t> untouched = {2, 0, 1};
    EXPECT_EQ(internal_message([&] {
                  f(0, untouched.data(), 3, nullptr, static_cast<PackedPointerInterpretation>(3), env);
              }),
              "Unreachable");
    EXPECT_EQ(untouched, (std::vector<std::uint32_t>{2, 0, 1}));
}

TEST(TypedArrangeFunctionTest, SignedBytesAscendAndDescendWithReservedCodesAtTheEnds) {
    std::vector<std::int8_t> cells;
    for (int v = 127; v >= -128; --v) cells.push_back(static_cast<std::int8_t>(v));
    const RawColumn column = column_of<std::int8_t>(integer_type(1, true), cells);
    for (bool descending : {false, true}) {
        std::vector<ArrangeRowIndirectionColumn> keys;
        keys.reserve(1);
        const ArrangeFunction none;
        const ArrangeFunction f = single<std::int8_t>(column, keys, 2, 4, none, descending);
        std::vector<std::uint32_t> data(cells.size());
        const Env env;
        f(0, data.data(), static_cast<unsigned>(data.size()), nullptr, PackedPointerInterpretation::AllRows, env);
        std::vector<int> values;
        for (std::uint32_t r : data) values.push_back(cells[r]);
        std::vector<int> expected;
        for (int v = -128; v <= 127; ++v) expected.push_back(v);
        if (descending) std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(values, expected) << descending;
    }
}

TEST(TypedArrangeFunctionTest, KeyErrorsLeaveTheCallersBufferUntouched) {
    // Without reserved-code flags the null code reaches the roller as a day, which cannot be
    // converted.
    const RawColumn column =
        column_of<std::int32_t>(ColumnType(TypeInterpretation::DATE, TypeWidth::FOUR_BYTES, TypeSignedness::SIGNED),
                                {100, DateValue::null_raw, 300});
    std::vector<ArrangeRowIndirectionColumn> keys;
    keys.push_back(key(column, false, make_roller(std::make_shared<Calendar::StandardYearMonthPeriodCalendar>())));
    int ib = 0;
    auto columns = make_quicksort_columns(keys.data(), keys.data() + 1, ib);
    const ArrangeFunction none;
    const ArrangeFunction f = single_quicksort_arrange_function(columns[0], 2, 16, none);
    std::vector<std::uint32_t> data = {2, 1, 0};
    const Env env;
    EXPECT_EQ(internal_message([&] { f(0, data.data(), 3, nullptr, PackedPointerInterpretation::RowIndices, env); }),
              "null date value");
    EXPECT_EQ(data, (std::vector<std::uint32_t>{2, 1, 0}));
}

// -----------------------------------------------------------------------------------------------
// Layouts

TEST(QuicksortPlanTest, HolderLayoutSelection) {
    using L = PadHolderLayout;
    EXPECT_EQ(select_pad_holder_settings(1, 4, 2, false), L::S4_2_2);
    EXPECT_EQ(select_pad_holder_settings(2, 4, 2, false), L::S4_2_2);
    EXPECT_EQ(select_pad_holder_settings(1, 4, 3, false), L::S4_1_3);
    EXPECT_EQ(select_pad_holder_settings(4, 8, 4, false), L::S8_4_4);
    EXPECT_EQ(select_pad_holder_settings(8, 16, 2, false), L::S16_8_4);
    EXPECT_EQ(select_pad_holder_settings(1, 16, 3, false), L::S16_8_4);
    EXPECT_EQ(select_pad_holder_settings(8, 16, 4, true), L::S16_8_4);
    EXPECT_FALSE(select_pad_holder_settings(4, 8, 4, true).has_value());
    EXPECT_FALSE(select_pad_holder_settings(1, 4, 4, false).has_value());
    EXPECT_EQ(internal_message([] { (void)select_pad_holder_settings(1, 4, 5, false); }), "Bad value!");
    EXPECT_EQ(internal_message([] { (void)select_pad_holder_settings(1, 12, 2, false); }), "Bad value!");
    EXPECT_EQ(internal_message([] { (void)select_pad_holder_settings(3, 4, 2, false); }), "Bad value!");
}

TEST(QuicksortPlanTest, RowCountsWidthsAndRollersChooseTheLayout) {
    struct Case {
        std::uint32_t rows;
        int index_bytes, holder_bytes;
        PadHolderLayout layout;
    };
    for (const Case &c : {Case{65'535, 2, 4, PadHolderLayout::S4_2_2}, Case{65'536, 3, 4, PadHolderLayout::S4_1_3},
                          Case{16'777'215, 3, 4, PadHolderLayout::S4_1_3},
                          Case{16'777'216, 4, 8, PadHolderLayout::S8_4_4}}) {
        const RawColumn bytes(Name("b"), integer_type(1, false), c.rows);
        const std::vector<ArrangeRowIndirectionColumn> keys = {key(bytes)};
        const QuicksortPlan plan = plan_quicksort(keys.data(), keys.data() + 1);
        EXPECT_EQ(plan.index_bytes, c.index_bytes) << c.rows;
        EXPECT_EQ(plan.global_width, 1) << c.rows;
        EXPECT_EQ(plan.holder_bytes, c.holder_bytes) << c.rows;
        EXPECT_EQ(plan.layouts, std::vector<PadHolderLayout>{c.layout}) << c.rows;
    }

    const RawColumn shorts(Name("s"), integer_type(2, true), 10), ints(Name("i"), integer_type(4, true), 10);
    const RawColumn doubles(Name("d"), double_type(), 10), dates(Name("t"), date_type(), 10);
    std::vector<ArrangeRowIndirectionColumn> keys = {key(shorts), key(ints)};
    QuicksortPlan plan = plan_quicksort(keys.data(), keys.data() + 2);
    EXPECT_EQ(plan.global_width, 4);
    EXPECT_EQ(plan.holder_bytes, 8);
    EXPECT_EQ(plan.layouts, (std::vector<PadHolderLayout>{PadHolderLayout::S8_4_4, PadHolderLayout::S8_4_4}));

    keys.push_back(key(doubles));
    plan = plan_quicksort(keys.data(), keys.data() + 3);
    EXPECT_EQ(plan.global_width, 8);
    EXPECT_EQ(plan.layouts, std::vector<PadHolderLayout>(3, PadHolderLayout::S16_8_4));

    keys = {key(shorts), key(dates, false, make_roller(std::make_shared<Calendar::StandardYearMonthPeriodCalendar>()))};
    int index_bytes = 0;
    const auto columns = make_quicksort_columns(keys.data(), keys.data() + 2, index_bytes);
    EXPECT_EQ(index_bytes, 2);
    EXPECT_EQ(columns[0].value_width, 8);
    EXPECT_EQ(columns[1].value_width, 8);
    plan = plan_quicksort(keys.data(), keys.data() + 2);
    EXPECT_EQ(plan.layouts, std::vector<PadHolderLayout>(2, PadHolderLayout::S16_8_4));

    QuicksortColumn too_wide{16, &keys[0]};
    EXPECT_EQ(internal_message([&] { too_wide.finish(8); }), "Assertion failed: value_width <= global_width");
}

TEST(QuicksortPlanTest, RefusedKeyColumns) {
    const RawColumn longs(Name("l"), integer_type(8, true), 4);
    const RawColumn doubles(Name("d"), double_type(), 4);
    const RawColumn words(Name("w"), integer_type(4, false), 4);
    const auto months = std::make_shared<Calendar::StandardYearMonthPeriodCalendar>();
    for (const RawColumn *c : {&longs, &doubles, &words}) {
        const std::vector<ArrangeRowIndirectionColumn> keys = {key(*c, false, make_roller(months))};
        EXPECT_EQ(internal_message([&] { (void)quicksort_arrange_function(keys.data(), keys.data() + 1); }),
                  "Unreachable")
            << c->name().text();
    }
    const RawColumn headless;
    const std::vector<ArrangeRowIndirectionColumn> keys = {key(headless)};
    EXPECT_EQ(internal_message([&] { (void)quicksort_arrange_function(keys.data(), keys.data() + 1); }),
              "Assertion failed: head");
    EXPECT_FALSE(quicksort_arrange_function(keys.data(), keys.data()));
}

// -----------------------------------------------------------------------------------------------
// The composite

TEST(QuicksortCompositeTest, ThreeKeysWithTheSecondDescending) {
    std::mt19937 random(7);
    const std::uint32_t n = 3000;
    std::vector<std::int16_t> a(n), c(n);
    std::vector<std::uint8_t> b(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        a[i] = static_cast<std::int16_t>(random() % 5 - 2);
        b[i] = static_cast<std::uint8_t>(random() % 4 == 0 ? 255 : random() % 6);
        c[i] = static_cast<std::int16_t>(random() % 3);
    }
    const RawColumn ca = column_of(integer_type(2, true), a), cb = column_of(integer_type(1, false), b),
                    cc = column_of(integer_type(2, true), c);
    const std::vector<ArrangeRowIndirectionColumn> keys = {key(ca), key(cb, true), key(cc)};
    const WorkingSetArrangeFunction f = quicksort_arrange_function(keys.data(), keys.data() + 3);
    WorkingSet ws(n);
    std::vector<unsigned> breaks;
    const Env env;
    f(ws, false, 0, n, &breaks, env);

    // Expected: (a asc, b desc with null last, c asc, row asc).
    auto b_rank = [&](std::uint32_t r) { return b[r] == 255 ? -1 : int(b[r]); };
    std::vector<std::uint32_t> expected(n);
    std::iota(expected.begin(), expected.end(), 0u);
    std::sort(expected.begin(), expected.end(), [&](std::uint32_t x, std::uint32_t y) {
        return std::make_tuple(a[x], -b_rank(x), c[x], x) < std::make_tuple(a[y], -b_rank(y), c[y], y);
    });
    EXPECT_EQ(std::vector<std::uint32_t>(ws.data(), ws.data() + n), expected);
    std::vector<unsigned> expected_breaks;
    for (std::uint32_t i = 0; i < n; ++i)
        if (i == 0 || std::make_tuple(a[expected[i]], b[expected[i]], c[expected[i]]) !=
                          std::make_tuple(a[expected[i - 1]], b[expected[i - 1]], c[expected[i - 1]]))
            expected_breaks.push_back(i);
    std::sort(breaks.begin(), breaks.end());
    EXPECT_EQ(breaks, expected_breaks);
}

TEST(QuicksortCompositeTest, UnfilledSlotsReceiveTheRowsWhateverTheBegin) {
    const RawColumn column = column_of<std::int32_t>(integer_type(4, true), {30, 10, 20, 10});
    const std::vector<ArrangeRowIndirectionColumn> keys = {key(column)};
    const WorkingSetArrangeFunction f = quicksort_arrange_function(keys.data(), keys.data() + 1);
    WorkingSet ws(9);
    for (std::uint32_t i = 0; i < 9; ++i) ws[i] = 1000 + i;
    std::vector<unsigned> breaks;
    const Env env;
    f(ws, false, 5, 4, &breaks, env);
    EXPECT_EQ(std::vector<std::uint32_t>(ws.data(), ws.data() + 9),
              (std::vector<std::uint32_t>{1000, 1001, 1002, 1003, 1004, 1, 3, 2, 0}));
    std::sort(breaks.begin(), breaks.end());
    EXPECT_EQ(breaks, (std::vector<unsigned>{5, 7, 8}));
}
