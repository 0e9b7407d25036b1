// Buckets, key fetchers, the span gathering, the pigeonhole arrangement and the projection.
#include "table/calendar/custom_calendar.hpp"
#include "table/calendar/standard_calendars.hpp"
#include "table/pigeonhole_sort.hpp"
#include "tests/table/arrange_test_support.hpp"
#include "tests/table/calendar_test_support.hpp"
#include "tests/table/table_test_support.hpp"

#include "common/parallelism.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>
#include <tuple>

using namespace Vantrel;
using namespace Vantrel::Table;
using namespace arrange_test;
using table_test::internal_message;

namespace {

std::vector<std::uint32_t> drained(Bucket bucket) {
    std::vector<std::uint32_t> out(bucket.row_count());
    std::uint32_t *at = out.data();
    bucket.copy_rows(at);
    EXPECT_EQ(at, out.data() + out.size());
    return out;
}

std::vector<std::uint32_t> iota_rows(std::uint32_t first, std::uint32_t n) {
    std::vector<std::uint32_t> v(n);
    std::iota(v.begin(), v.end(), first);
    return v;
}

// Holds the core count at 16 for the test's lifetime, so that thread limits of up to 16 split
// the work on any machine.
struct SixteenCores {
    SixteenCores() { Vantrel::detail::override_core_count(16); }
    ~SixteenCores() { Vantrel::detail::clear_core_count_override(); }
};

} // namespace

// -----------------------------------------------------------------------------------------------
// Buckets

TEST(BucketTest, Capacities) {
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 0},      {1, 6},          {2, 20},        {3, 50},
                                                             {13, 65502}, {14, 131036},    {15, 196570},   {20, 524240}};
    for (auto [chunks, capacity] : cases) EXPECT_EQ(bucket_capacity(chunks), capacity) << chunks;
    EXPECT_EQ(bucket_chunk_slots(0), 8u);
    EXPECT_EQ(bucket_chunk_slots(12), 32768u);
    EXPECT_EQ(bucket_chunk_slots(13), 65536u);
    EXPECT_EQ(bucket_chunk_slots(30), 65536u);
}

TEST(BucketTest, ChunksGrowAtTheSeventhAndTwentyFirstPush) {
    BucketPool pool;
    Bucket bucket;
    EXPECT_EQ(bucket.row_count(), 0u);
    for (std::uint32_t r = 1; r <= 6; ++r) bucket.push(r, pool);
    EXPECT_EQ(bucket.chunk_count, 1u);
    EXPECT_EQ(pool.remaining(), 256u - 8u);
    bucket.push(7, pool);
    EXPECT_EQ(bucket.chunk_count, 2u);
    EXPECT_EQ(pool.remaining(), 256u - 8u - 16u);
    for (std::uint32_t r = 8; r <= 20; ++r) bucket.push(r, pool);
    EXPECT_EQ(bucket.chunk_count, 2u);
    bucket.push(21, pool);
    EXPECT_EQ(bucket.chunk_count, 3u);
    EXPECT_EQ(bucket.row_count(), 21u);
    // Rows come back in the order they were pushed, across chunks.
    EXPECT_EQ(drained(bucket), iota_rows(1, 21));
}

TEST(BucketTest, TenRowsDrainInPushOrder) {
    BucketPool pool;
    Bucket bucket;
    for (std::uint32_t r = 1; r <= 10; ++r) bucket.push(r, pool);
    EXPECT_EQ(drained(bucket), iota_rows(1, 10));
    std::vector<std::uint32_t> out(14, 0);
    EXPECT_EQ(bucket.drain_into(out.data(), 4), 10u);
    EXPECT_EQ(bucket.chunk_end, nullptr);
    EXPECT_EQ(std::vector<std::uint32_t>(out.begin() + 4, out.end()), iota_rows(1, 10));
}

TEST(BucketTest, LargeBucketsUseFullSizeChunks) {
    BucketPool pool;
    Bucket bucket;
    const std::uint32_t n = 200000;
    for (std::uint32_t r = 0; r < n; ++r) bucket.push(r * 3, pool);
    EXPECT_EQ(bucket.chunk_count, 16u); // 15 chunks hold 196,570 rows
    EXPECT_EQ(bucket.row_count(), n);
    const std::vector<std::uint32_t> rows = drained(bucket);
    for (std::uint32_t r = 0; r < n; ++r) ASSERT_EQ(rows[r], r * 3) << r;
}

TEST(BucketTest, EmptyBucketsDrainNothing) {
    Bucket bucket;
    std::uint32_t target = 77;
    std::uint32_t *at = &target;
    bucket.copy_rows(at);
    EXPECT_EQ(at, &target);
    EXPECT_EQ(bucket.drain_into(&target, 0), 0u);
    EXPECT_EQ(target, 77u);
    EXPECT_EQ(bucket.chunk_end, nullptr);
}

TEST(BucketTest, PoolsAddDoublingSlabsAndAbandonRemainders) {
    BucketPool pool;
    Bucket a, b;
    // a's chunks of 8, 16, 32, 64 and 128 slots use 248 of the first slab's 256.
    for (std::uint32_t r = 0; r < bucket_capacity(5); ++r) a.push(r, pool);
    EXPECT_EQ(pool.slab_count(), 1u);
    EXPECT_EQ(pool.remaining(), 8u);
    // b's first chunk still fits; a's sixth chunk (256 slots) takes a new slab of 512.
    b.push(1, pool);
    EXPECT_EQ(pool.remaining(), 0u);
    a.push(999, pool);
    EXPECT_EQ(pool.slab_count(), 2u);
    EXPECT_EQ(pool.slabs()[1].capacity(), 512u);
    EXPECT_EQ(pool.remaining(), 256u);
    // The seventh (512 slots) does not fit the rest: a slab of 1024 follows, the rest stays unused.
    for (std::uint32_t r = 0; r < 255; ++r) a.push(r, pool);
    a.push(5, pool);
    EXPECT_EQ(pool.slab_count(), 3u);
    EXPECT_EQ(pool.slabs()[2].capacity(), 1024u);
    EXPECT_EQ(pool.remaining(), 512u);
    const std::uint32_t *slab = pool.slabs()[2].data();
    EXPECT_GE(a.cursor, slab);
    EXPECT_LE(a.cursor, slab + 1024);

    BucketPool moved(std::move(pool));
    EXPECT_EQ(moved.slab_count(), 3u);
    EXPECT_EQ(pool.slab_count(), 0u);
    EXPECT_EQ(pool.remaining(), 0u);
    EXPECT_EQ(drained(b), (std::vector<std::uint32_t>{1}));
}

// -----------------------------------------------------------------------------------------------
// Fetchers

TEST(KeyFetcherTest, DigitsOfReservedCodesAndValues) {
    RawColumn bytes = column_of<std::int8_t>(integer_type(1, true), {-128, -127, -5, 3, 0});
    set_bounds(bytes, -5, 3);
    const ArrangeRowIndirectionColumn k = key(bytes);
    const Reader<std::uint8_t> reader({&k});
    EXPECT_EQ(reader.bucket_count, 11u);
    EXPECT_EQ(reader.fetchers[0](0), 0u);
    EXPECT_EQ(reader.fetchers[0](1), 1u);
    EXPECT_EQ(reader.fetchers[0](2), 2u);
    EXPECT_EQ(reader.fetchers[0](3), 10u);
    EXPECT_EQ(reader.fetchers[0](4), 7u);

    const RawColumn unsigned_bytes = column_of<std::uint8_t>(integer_type(1, false), {254, 255, 0, 253});
    const ArrangeRowIndirectionColumn u = key(unsigned_bytes);
    const Reader<std::uint16_t> wide({&u});
    EXPECT_EQ(wide.bucket_count, 256u);
    EXPECT_EQ(wide.index_of(0), 0u);
    EXPECT_EQ(wide.index_of(1), 1u);
    EXPECT_EQ(wide.index_of(2), 2u);
    EXPECT_EQ(wide.index_of(3), 255u);

    RawColumn shorts = column_of<std::int16_t>(integer_type(2, true), {12});
    set_bounds(shorts, 10, 12);
    const ArrangeRowIndirectionColumn s = key(shorts);
    EXPECT_EQ(Reader<std::uint8_t>({&s}).index_of(0), 4u);
}

TEST(KeyFetcherTest, CompositeIndexIsMixedRadixFirstKeyMostSignificant) {
    RawColumn a = column_of<std::uint8_t>(integer_type(1, false), {9, 0, 255, 4});
    RawColumn b = column_of<std::int32_t>(integer_type(4, true), {2, 0, 1, std::numeric_limits<std::int32_t>::min()});
    set_bounds(a, 0, 9);
    set_bounds(b, 0, 2);
    const std::vector<ArrangeRowIndirectionColumn> keys = {key(a), key(b)};
    const Reader<std::uint8_t> reader({&keys[0], &keys[1]});
    EXPECT_EQ(reader.bucket_count, 60u);
    EXPECT_EQ(reader.index_of(0), 11u * 5 + 4);
    EXPECT_EQ(reader.index_of(1), 2u * 5 + 2);
    EXPECT_EQ(reader.index_of(2), 1u * 5 + 3);
    EXPECT_EQ(reader.index_of(3), 6u * 5 + 0);
}

TEST(KeyFetcherTest, StaleBoundsAreRefusedNotBucketedOutOfRange) {
    RawColumn ints = column_of<std::int32_t>(integer_type(4, true), {5, 50, 7});
    set_bounds(ints, 5, 9);
    const ArrangeRowIndirectionColumn k = key(ints);
    const Reader<std::uint8_t> reader({&k});
    EXPECT_EQ(reader.index_of(0), 2u);
    EXPECT_THROW_MESSAGE((void)reader.index_of(1), VantrelError,
                         "Column \"k\" holds a value outside its recorded range (\"_min_value\", \"_max_value\")");
}

TEST(KeyFetcherTest, RolledDatesAreBucketedByPeriodAndUncoveredDaysAreUnknown) {
    // A custom month calendar for 2010 only.
    std::vector<DateValue> dates;
    std::vector<std::int64_t> years, months;
    for (int m = 1; m <= 13; ++m) {
        dates.push_back(DateValue::from_date_internal(m == 13 ? 2011 : 2010, m == 13 ? 1 : m, 1));
        years.push_back(m == 13 ? 2011 : 2010);
        months.push_back(m == 13 ? 1 : m);
    }
    auto table = std::make_shared<Calendar::MemoryCalendarTable>(
        std::vector<Calendar::MemoryCalendarTable::Column>{Calendar::MemoryCalendarTable::date_column("Date", dates),
                                                           Calendar::MemoryCalendarTable::integer_column("Year", years, 2),
                                                           Calendar::MemoryCalendarTable::integer_column("Month", months, 1)},
        13);
    const auto calendar = std::make_shared<Calendar::RawCalendar>("c", table, Calendar::PeriodElement::YEAR_MONTH);
    const std::int32_t feb = DateValue::from_date_internal(2010, 2, 14).raw();
    const std::int32_t before = DateValue::from_date_internal(2009, 5, 1).raw();
    RawColumn days = column_of<std::int32_t>(date_type(), {feb, before, DateValue::null_raw});
    days.update_min_max_properties();
    const ArrangeRowIndirectionColumn k = key(days, false, make_roller(calendar));
    // Bounds are the periods of the covered days within the column's days: Jan .. Feb 2010.
    EXPECT_EQ(pigeonhole_key_bounds(k), (std::pair<std::int64_t, std::int64_t>{0, 1}));
    const Reader<std::uint8_t> reader({&k});
    EXPECT_EQ(reader.index_of(0), 3u);
    EXPECT_EQ(reader.index_of(1), 0u);
    EXPECT_EQ(reader.index_of(2), 1u);
}

// -----------------------------------------------------------------------------------------------
// Span gathering

namespace {
using Array256 = Generic::ConstructibleArray<Bucket, 256>;
}

TEST(PigeonholeGatherTest, TenSingleRowBucketsMakeSpansOfThreeThreeThreeAndOne) {
    const SixteenCores cores;
    TestEnv env(4);
    std::vector<BucketPool> pools(4);
    std::vector<Array256> arrays(4);
    for (std::uint32_t b = 0; b < 10; ++b) arrays[b % 2].items[b].push(100 + b, pools[b % 2]);
    const auto spans = _plan_pigeonhole_spans<std::uint8_t>(10, rows_per_thread(10, env), PlusPlus(false),
                                                            std::uint8_t(0), arrays);
    ASSERT_EQ(spans.size(), 4u);
    EXPECT_EQ((std::vector<std::uint32_t>{spans[0].rows, spans[1].rows, spans[2].rows, spans[3].rows}),
              (std::vector<std::uint32_t>{3, 3, 3, 1}));
    EXPECT_EQ((std::vector<std::uint32_t>{spans[0].start, spans[1].start, spans[2].start, spans[3].start}),
              (std::vector<std::uint32_t>{0, 3, 6, 9}));
    EXPECT_EQ(spans[3].first, 9u);
    EXPECT_EQ(spans[3].end, 10u);

    WorkingSet ws(10);
    std::vector<std::uint32_t> breaks = {555};
    _pigeonhole_helper<std::uint8_t>(ws, ws.data(), 10, &breaks, PlusPlus(false), std::uint8_t(0), arrays,
                                     WorkingSetArrangeFunction(), env);
    EXPECT_EQ(std::vector<std::uint32_t>(ws.data(), ws.data() + 10), iota_rows(100, 10));
    EXPECT_EQ(breaks, (std::vector<std::uint32_t>{555, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(PigeonholeGatherTest, WorkersDrainInOrderAndGroupsGoToNext) {
    const SixteenCores cores;
    TestEnv env(4);
    std::vector<BucketPool> pools(3);
    std::vector<Array256> arrays(3);
    // Bucket 5: worker 2 then worker 0 pushed, but worker 0's rows come first. Bucket 9: one row.
    arrays[2].items[5].push(20, pools[2]);
    arrays[2].items[5].push(21, pools[2]);
    arrays[0].items[5].push(1, pools[0]);
    arrays[1].items[9].push(7, pools[1]);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> calls;
    std::vector<std::vector<std::uint32_t> *> received;
    const WorkingSetArrangeFunction next = [&](WorkingSet &, bool filled, std::uint32_t first, std::uint32_t count,
                                               std::vector<unsigned> *breaks, const Env &) {
        EXPECT_TRUE(filled);
        calls.push_back({first, count});
        received.push_back(breaks);
        if (breaks) breaks->push_back(first);
    };
    WorkingSet ws(6);
    std::vector<std::uint32_t> breaks;
    _pigeonhole_helper<std::uint8_t>(ws, ws.data() + 2, 4, &breaks, DynamicIncrement{1}, std::uint8_t(0), arrays, next,
                                     env, 2);
    EXPECT_EQ(std::vector<std::uint32_t>(ws.data() + 2, ws.data() + 6), (std::vector<std::uint32_t>{1, 20, 21, 7}));
    ASSERT_EQ(calls.size(), 1u); // the single-row group is recorded, not handed on
    EXPECT_EQ(calls[0], (std::pair<std::uint32_t, std::uint32_t>{2, 3}));
    EXPECT_EQ(breaks, (std::vector<std::uint32_t>{2, 5}));

    // Without a breaks request nothing is recorded and next receives no list.
    for (auto &[w, b] : std::vector<std::pair<int, int>>{{0, 5}, {2, 5}, {1, 9}}) arrays[w].items[b] = Bucket{};
    arrays[0].items[3].push(4, pools[0]);
    arrays[0].items[3].push(3, pools[0]);
    calls.clear();
    received.clear();
    _pigeonhole_helper<std::uint8_t>(ws, ws.data(), 2, nullptr, PlusPlus(false), std::uint8_t(0), arrays, next, env);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(received[0], nullptr);
}

TEST(PigeonholeGatherTest, BucketsThatDoNotHoldTheRowsAreAssertionFailures) {
    const SixteenCores cores;
    TestEnv env(2);
    std::vector<BucketPool> pools(2);
    std::vector<std::vector<Bucket>> arrays(2, std::vector<Bucket>(4));
    arrays[0][1].push(3, pools[0]);
    EXPECT_EQ(internal_message([&] {
                  (void)_plan_pigeonhole_spans<std::uint64_t>(5, 3, PlusPlus(false), std::uint64_t(0), arrays);
              }),
              "Assertion failed: row_count_for_current_span_of_buckets > 0");
    EXPECT_EQ(internal_message([] { PlusPlus(true); }), "Assertion failed: !reverse");
    EXPECT_EQ(internal_message([] { MinusMinus(false); }), "Assertion failed: reverse");
    // Nothing to gather: no task, the breaks untouched.
    std::vector<std::uint32_t> breaks = {1};
    WorkingSet ws(1);
    _pigeonhole_helper<std::uint64_t>(ws, ws.data(), 0, &breaks, PlusPlus(false), std::uint64_t(0), arrays,
                                      WorkingSetArrangeFunction(), env);
    EXPECT_EQ(breaks, (std::vector<std::uint32_t>{1}));
}

// -----------------------------------------------------------------------------------------------
// The arrangement

namespace {
// Arranges all rows of the columns' table with the pigeonhole stage over all the keys.
std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>>
pigeonhole_arrange(const std::vector<ArrangeRowIndirectionColumn> &keys, const Env &env,
                   const WorkingSetArrangeFunction &next = {}) {
    const std::uint32_t n = keys[0].column->row_count();
    WorkingSet ws(n);
    std::vector<std::uint32_t> breaks;
    const PigeonholeArrangeFunction f =
        pigeonhole_sort_arrange_function(keys.data(), static_cast<std::uint32_t>(keys.size()));
    f(next, ws, false, 0, n, &breaks, env);
    std::sort(breaks.begin(), breaks.end());
    return {std::vector<std::uint32_t>(ws.data(), ws.data() + n), breaks};
}
} // namespace

TEST(PigeonholeArrangeTest, SignedBytesComeUnknownNullThenValues) {
    RawColumn c = column_of<std::int8_t>(integer_type(1, true), {3, -127, -5, -128, 0, -127, 3, -128});
    set_bounds(c, -5, 3);
    const TestEnv env;
    const auto [rows, breaks] = pigeonhole_arrange({key(c)}, env);
    EXPECT_EQ(rows, (std::vector<std::uint32_t>{3, 7, 1, 5, 2, 4, 0, 6}));
    EXPECT_EQ(breaks, (std::vector<std::uint32_t>{0, 2, 4, 5, 6}));
}

TEST(PigeonholeArrangeTest, TwoKeysOrderByTheFirstThenTheSecond) {
    RawColumn a = column_of<std::uint8_t>(integer_type(1, false), {9, 1, 9, 0, 1, 9});
    RawColumn b = column_of<std::uint8_t>(integer_type(1, false), {2, 0, 0, 1, 0, 1});
    set_bounds(a, 0, 9);
    set_bounds(b, 0, 2);
    EXPECT_EQ(pigeonhole_bucket_product(std::vector<ArrangeRowIndirectionColumn>{key(a), key(b)}.data(), 2), 60u);
    const TestEnv env;
    const auto [rows, breaks] = pigeonhole_arrange({key(a), key(b)}, env);
    EXPECT_EQ(rows, (std::vector<std::uint32_t>{3, 1, 4, 2, 5, 0}));
    EXPECT_EQ(breaks, (std::vector<std::uint32_t>{0, 1, 3, 4, 5}));
}

TEST(PigeonholeArrangeTest, KeyWidthFollowsTheProductAndTheLargestKeyComesLast) {
    struct Case {
        bool two_bytes;
        std::int64_t high;
        std::uint64_t product;
        int width;
    };
    for (const Case &c : {Case{false, 252, 255, 8}, Case{false, 253, 256, 16}, Case{true, 65532, 65535, 16},
                          Case{true, 65533, 65536, 32}}) {
        RawColumn column = c.two_bytes ? column_of<std::uint16_t>(integer_type(2, false),
                                                                  {std::uint16_t(c.high), 0, 65535, 7, std::uint16_t(c.high)})
                                       : column_of<std::uint8_t>(integer_type(1, false),
                                                                 {std::uint8_t(c.high), 0, 255, 7, std::uint8_t(c.high)});
        set_bounds(column, 0, c.high);
        const std::vector<ArrangeRowIndirectionColumn> keys = {key(column)};
        EXPECT_EQ(pigeonhole_bucket_product(keys.data(), 1), c.product);
        EXPECT_EQ(pigeonhole_key_width(c.product), c.width);
        const TestEnv env;
        const auto [rows, breaks] = pigeonhole_arrange(keys, env);
        EXPECT_EQ(rows, (std::vector<std::uint32_t>{2, 1, 3, 0, 4})) << c.product;
        EXPECT_EQ(breaks, (std::vector<std::uint32_t>{0, 1, 2, 3})) << c.product;
    }
}

TEST(PigeonholeArrangeTest, DescendingKeysAreRefused) {
    RawColumn c = column_of<std::uint8_t>(integer_type(1, false), {1, 2});
    const std::vector<ArrangeRowIndirectionColumn> keys = {key(c, true)};
    EXPECT_EQ(internal_message([&] { (void)pigeonhole_sort_arrange_function(keys.data(), 1); }),
              "Assertion failed: !first[i].descending");
}

TEST(PigeonholeArrangeTest, SlicesAndCounts) {
    RawColumn c = column_of<std::uint8_t>(integer_type(1, false), {4, 2, 4, 0, 2});
    set_bounds(c, 0, 4);
    const std::vector<ArrangeRowIndirectionColumn> keys = {key(c)};
    const PigeonholeArrangeFunction f = pigeonhole_sort_arrange_function(keys.data(), 1);
    const TestEnv env;
    WorkingSet ws(8);
    for (std::uint32_t i = 0; i < 8; ++i) ws[i] = 900 + i;
    std::vector<std::uint32_t> breaks;
    f({}, ws, false, 2, 0, &breaks, env);
    EXPECT_TRUE(breaks.empty());
    EXPECT_EQ(ws[2], 902u);
    f({}, ws, false, 3, 5, &breaks, env);
    EXPECT_EQ(std::vector<std::uint32_t>(ws.data(), ws.data() + 8),
              (std::vector<std::uint32_t>{900, 901, 902, 3, 1, 4, 0, 2}));
    std::sort(breaks.begin(), breaks.end());
    EXPECT_EQ(breaks, (std::vector<std::uint32_t>{3, 4, 6}));
}

// -----------------------------------------------------------------------------------------------
// The projection

namespace {
WorkingSetBreaks project(WorkingSetContainer &container, const RawColumn &input, std::int64_t input_min,
                         std::int64_t input_max, const RawColumn &unique, const RawColumn &output,
                         std::int64_t output_min, std::int64_t output_max, const Env &env) {
    return pigeonhole_project(container, input, input_min, input_max, unique, output, output_min, output_max, env);
}
} // namespace

TEST(PigeonholeProjectTest, SeveralKeysShareAnOutputGroup) {
    const RawColumn input = column_of<std::int16_t>(integer_type(2, true, true, false), {10, 11, 12, 11, 10, 12, 12});
    const RawColumn unique = column_of<std::int16_t>(integer_type(2, true, true, false), {10, 11, 12});
    const RawColumn output = column_of<std::int8_t>(integer_type(1, true), {2, 1, 2});
    WorkingSetContainer container(7u);
    const TestEnv env;
    const WorkingSetBreaks breaks = project(container, input, 10, 12, unique, output, 1, 2, env);
    EXPECT_EQ(breaks.data(), (std::vector<std::uint32_t>{0, 2, 7}));
    EXPECT_EQ(container.index(), 3u);
    EXPECT_EQ(rows_of(container), (std::vector<std::uint32_t>{1, 3, 0, 2, 4, 5, 6}));
}

TEST(PigeonholeProjectTest, NullKeysAndReservedOutputsComeFirst) {
    const RawColumn input = column_of<std::uint8_t>(integer_type(1, false, true, false), {255, 1, 0, 2, 255});
    // The unique table has no null row: null keys take the output's null code.
    const RawColumn unique = column_of<std::uint8_t>(integer_type(1, false, true, false), {0, 1, 2});
    const RawColumn signed_out = column_of<std::int8_t>(integer_type(1, true), {-128, 5, -3});
    WorkingSetContainer container(WorkingSet(5, iota_rows(0, 5).data()));
    const TestEnv env;
    WorkingSetBreaks breaks = project(container, input, 0, 2, unique, signed_out, -3, 5, env);
    EXPECT_EQ(rows_of(container), (std::vector<std::uint32_t>{2, 0, 4, 3, 1}));
    EXPECT_EQ(breaks.data(), (std::vector<std::uint32_t>{0, 1, 3, 4, 5}));

    const RawColumn unsigned_out = column_of<std::uint8_t>(integer_type(1, false), {0xFE, 0, 1});
    WorkingSetContainer again(5u);
    breaks = project(again, input, 0, 2, unique, unsigned_out, 0, 1, env);
    EXPECT_EQ(rows_of(again), (std::vector<std::uint32_t>{2, 0, 4, 1, 3}));
    EXPECT_EQ(breaks.data(), (std::vector<std::uint32_t>{0, 1, 3, 4, 5}));

    // A 4-byte output: unknown, null, then output_min (100) upwards.
    const RawColumn wide_out = column_of<std::int32_t>(integer_type(4, true), {101, 100, std::numeric_limits<std::int32_t>::min()});
    WorkingSetContainer third(5u);
    breaks = project(third, input, 0, 2, unique, wide_out, 100, 101, env);
    EXPECT_EQ(rows_of(third), (std::vector<std::uint32_t>{3, 0, 4, 1, 2}));
    EXPECT_EQ(breaks.data(), (std::vector<std::uint32_t>{0, 1, 3, 4, 5}));
}

TEST(PigeonholeProjectTest, EmptyContainersAndRefusals) {
    const RawColumn input = column_of<std::int32_t>(integer_type(4, true, true, false), {});
    const RawColumn unique = column_of<std::int32_t>(integer_type(4, true, true, false), {1});
    const RawColumn output = column_of<std::int64_t>(integer_type(8, true), {9});
    WorkingSetContainer empty(0u);
    const TestEnv env;
    EXPECT_EQ(project(empty, input, 1, 1, unique, output, 9, 9, env).data(), (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(empty.index(), 3u);
    EXPECT_EQ(empty.row_count(), 0u);

    const RawColumn longs = column_of<std::int64_t>(integer_type(8, true, true, false), {1});
    const RawColumn unknowable = column_of<std::int32_t>(integer_type(4, true), {1});
    const RawColumn two_outputs = column_of<std::int64_t>(integer_type(8, true), {9, 9});
    WorkingSetContainer one(1u);
    EXPECT_EQ(internal_message([&] { (void)project(one, longs, 1, 1, unique, output, 9, 9, env); }), "Bad value!");
    EXPECT_EQ(internal_message([&] { (void)project(one, unknowable, 1, 1, unique, output, 9, 9, env); }),
              "Assertion failed: !input_column.type().is_unknowable() && !unique_input_column.type().is_unknowable()");
    EXPECT_EQ(internal_message([&] { (void)project(one, unique, 1, 1, unique, two_outputs, 9, 9, env); }),
              "Assertion failed: output_column.row_count() == unique_input_column.row_count()");
    // A key outside the bounds the caller gave is refused, not read out of bounds.
    const RawColumn seven = column_of<std::int32_t>(integer_type(4, true, true, false), {7});
    EXPECT_EQ(internal_message([&] { (void)project(one, seven, 1, 1, unique, output, 9, 9, env); }),
              "projection key outside its bounds");
    WorkingSetContainer shared(std::shared_ptr<const WorkingSet>(std::make_shared<WorkingSet>(1, iota_rows(0, 1).data())));
    EXPECT_EQ(internal_message([&] { (void)project(shared, unique, 1, 1, unique, output, 9, 9, env); }),
              "Unreachable");
}

// -----------------------------------------------------------------------------------------------
// The same result with one thread and with sixteen

namespace {
std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>> arranged(const std::vector<ArrangeRowIndirectionColumn> &keys,
                                                                          const std::vector<std::uint32_t> *selection,
                                                                          std::uint64_t threads) {
    const TestEnv env(threads);
    WorkingSetContainer container = selection ? WorkingSetContainer(WorkingSet(selection->size(), selection->data()))
                                              : WorkingSetContainer(keys[0].column->row_count());
    const WorkingSetBreaks breaks = arrange_with_breaks(container, keys, env);
    return {rows_of(container), breaks.data()};
}
} // namespace

TEST(ArrangeThreadsTest, OneAndSixteenThreadsGiveTheSamePermutationAndBreaks) {
    const SixteenCores cores;
    const std::uint32_t n = 1'200'000;
    std::mt19937_64 random(5);
    std::vector<std::int32_t> wide(n);
    std::vector<std::int64_t> longs(n);
    std::vector<std::uint8_t> small(n);
    for (std::uint32_t r = 0; r < n; ++r) {
        wide[r] = static_cast<std::int32_t>(random() % 4000000) - 2000000;
        longs[r] = static_cast<std::int64_t>(random() % 5) - 2;
        small[r] = static_cast<std::uint8_t>(random() % 100);
    }
    RawColumn a = column_of(integer_type(4, true), wide), b = column_of(integer_type(8, true), longs),
              c = column_of(integer_type(1, false), small);
    for (RawColumn *column : {&a, &b, &c}) column->update_min_max_properties();
    std::vector<std::uint32_t> selection;
    for (std::uint32_t r = 0; r < n; ++r)
        if (random() % 10 != 0) selection.push_back(r);
    for (std::size_t i = selection.size(); i > 1; --i) std::swap(selection[i - 1], selection[random() % i]);

    using SortKey = std::pair<std::int64_t, std::int64_t>;
    struct Scenario {
        const char *name;
        std::vector<ArrangeRowIndirectionColumn> keys;
        bool subset;
        // Groups are in row order from the quicksort and in working-set order from the
        // pigeonhole stage alone (a stable sort of the input).
        bool stable;
        std::function<SortKey(std::uint32_t)> sort_key;
    };
    const std::vector<Scenario> scenarios = {
        {"quicksort (int32 asc, int64 desc)", {key(a), key(b, true)}, true, false,
         [&](std::uint32_t r) { return SortKey{wide[r], -longs[r]}; }},
        {"pigeonhole then quicksort", {key(c), key(a, true)}, false, false,
         [&](std::uint32_t r) { return SortKey{small[r], -std::int64_t(wide[r])}; }},
        {"pigeonhole alone over a shuffled working set", {key(c)}, true, true,
         [&](std::uint32_t r) { return SortKey{small[r], 0}; }},
        {"pigeonhole over two keys", {key(c), key(b)}, true, true,
         [&](std::uint32_t r) { return SortKey{small[r], longs[r]}; }},
    };
    for (const Scenario &s : scenarios) {
        const auto one = arranged(s.keys, s.subset ? &selection : nullptr, 1);
        const auto sixteen = arranged(s.keys, s.subset ? &selection : nullptr, 16);
        EXPECT_EQ(one.first, sixteen.first) << s.name;
        EXPECT_EQ(one.second, sixteen.second) << s.name;
        // (key, tie) records: the tie is the row number, or the input position for a stable order.
        const std::vector<std::uint32_t> input = s.subset ? selection : iota_rows(0, n);
        std::vector<std::tuple<SortKey, std::uint32_t, std::uint32_t>> records;
        records.reserve(input.size());
        for (std::uint32_t i = 0; i < input.size(); ++i)
            records.emplace_back(s.sort_key(input[i]), s.stable ? i : input[i], input[i]);
        std::sort(records.begin(), records.end());
        std::vector<std::uint32_t> expected;
        expected.reserve(records.size());
        for (const auto &record : records) expected.push_back(std::get<2>(record));
        EXPECT_EQ(one.first, expected) << s.name;
    }
}

TEST(ArrangeThreadsTest, ProjectionGivesTheSameGroupsWithOneAndSixteenThreads) {
    const SixteenCores cores;
    const std::uint32_t n = 1'500'000;
    std::mt19937 random(3);
    std::vector<std::uint16_t> keys(n);
    for (std::uint16_t &k : keys) k = static_cast<std::uint16_t>(random() % 1000);
    const RawColumn input = column_of(integer_type(2, false, false, false), keys);
    std::vector<std::uint16_t> distinct(1000);
    std::vector<std::int32_t> outputs(1000);
    std::iota(distinct.begin(), distinct.end(), 0);
    for (std::uint32_t i = 0; i < 1000; ++i) outputs[i] = static_cast<std::int32_t>(i % 37);
    const RawColumn unique = column_of(integer_type(2, false, false, false), distinct);
    const RawColumn output = column_of(integer_type(4, true), outputs);
    std::vector<std::vector<std::uint32_t>> results, group_breaks;
    for (std::uint64_t threads : {1u, 16u}) {
        WorkingSetContainer container(n);
        const TestEnv env(threads);
        group_breaks.push_back(project(container, input, 0, 999, unique, output, 0, 36, env).data());
        results.push_back(rows_of(container));
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(group_breaks[0], group_breaks[1]);
    EXPECT_EQ(group_breaks[0].size(), 38u);
    std::vector<std::uint32_t> expected = iota_rows(0, n);
    std::stable_sort(expected.begin(), expected.end(), [&](auto x, auto y) { return keys[x] % 1000 % 37 < keys[y] % 1000 % 37; });
    EXPECT_EQ(results[0], expected);
}
