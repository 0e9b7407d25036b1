// The arranger: which keys go to the pigeonhole stage and which to the quicksort, the working
// set it prepares, and its entry points.
#include "table/arranger.hpp"
#include "table/calendar/custom_calendar.hpp"
#include "table/calendar/standard_calendars.hpp"
#include "tests/table/arrange_test_support.hpp"
#include "tests/table/table_test_support.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <numeric>

using namespace Vantrel;
using namespace Vantrel::Table;
using namespace arrange_test;

namespace {

// A column of n rows, all cells 0 unless filled.
RawColumn zeros(const ColumnType &type, std::uint32_t n) {
    RawColumn column(Name("k"), type, n);
    std::memset(column.writable_head(), 0, std::size_t(n) * type.width());
    return column;
}

struct Choice {
    std::uint32_t pigeonhole_keys;
    int width;
    bool quicksort;
    std::uint64_t product;
};

Choice choose(const std::vector<ArrangeRowIndirectionColumn> &keys, const Env &env) {
    WorkingSetContainer container(keys[0].column->row_count());
    const Arranger arranger(keys.data(), keys.data() + keys.size(), container, env);
    return {arranger.pigeonhole_key_count(), arranger.pigeonhole_key_width(), arranger.has_quicksort(),
            arranger.pigeonhole_product()};
}

std::shared_ptr<const Calendar::PeriodCalendar> months() {
    static const auto calendar = std::make_shared<Calendar::StandardYearMonthPeriodCalendar>();
    return calendar;
}

} // namespace

TEST(ArrangerTest, EngineChoiceTable) {
    const std::uint32_t big = 1'000'000, small = 999'999;
    const RawColumn u8_big = zeros(integer_type(1, false), big);
    const RawColumn u8_small = zeros(integer_type(1, false), small);
    RawColumn bounded = zeros(integer_type(4, true), big);
    set_bounds(bounded, 10, 20);
    const RawColumn doubles = zeros(double_type(), big);
    const RawColumn longs = zeros(integer_type(8, true), big);
    RawColumn days = zeros(date_type(), big);
    set_bounds(days, 7000, 7100);

    TestEnv plain, pigeon, quick;
    pigeon.forced_sort_method = SortMethod::PIGEONHOLE;
    quick.forced_sort_method = SortMethod::QUICKSORT;
    const RawColumn u8_two_million = zeros(integer_type(1, false), 2'000'000);

    struct Case {
        const char *name;
        std::vector<ArrangeRowIndirectionColumn> keys;
        const Env *env;
        Choice expected;
    };
    const std::vector<Case> cases = {
        {"u8 on 1,000,000 rows", {key(u8_big)}, &plain, {1, 16, false, 256}},
        {"u8 on 999,999 rows", {key(u8_small)}, &plain, {0, 0, true, 1}},
        {"u8 on 999,999 rows, PIGEONSORT", {key(u8_small)}, &pigeon, {1, 16, false, 256}},
        {"u8 on 2,000,000 rows, QUICKSORT", {key(u8_two_million)}, &quick, {0, 0, true, 1}},
        {"two u8", {key(u8_big), key(u8_big)}, &plain, {2, 32, false, 65536}},
        {"three u8: the third to the quicksort", {key(u8_big), key(u8_big), key(u8_big)}, &plain, {2, 32, true, 65536}},
        {"bounds 10..20", {key(bounded)}, &plain, {1, 8, false, 13}},
        {"bounds 10..20 then u8", {key(bounded), key(u8_big)}, &plain, {2, 16, false, 13 * 256}},
        {"reversed first key", {key(u8_big, true), key(u8_big)}, &plain, {0, 0, true, 1}},
        {"u8 then a reversed key", {key(u8_big), key(u8_big, true)}, &plain, {1, 16, true, 256}},
        {"double first key", {key(doubles), key(u8_big)}, &plain, {0, 0, true, 1}},
        {"unbounded 8-byte key", {key(longs)}, &plain, {0, 0, true, 1}},
        // Days 7000 .. 7100 run from 2019-03-02 to 2019-06-10: the months 230 .. 233 bound the key.
        {"lone date key", {key(days, false, make_roller(months()))}, &plain, {1, 8, false, 6}},
        {"date key after an integer key", {key(u8_big), key(days, false, make_roller(months()))}, &plain, {0, 0, true, 1}},
        {"reversed date key", {key(days, true, make_roller(months()))}, &plain, {0, 0, true, 1}},
    };
    for (const Case &c : cases) {
        const Choice got = choose(c.keys, *c.env);
        EXPECT_EQ(got.pigeonhole_keys, c.expected.pigeonhole_keys) << c.name;
        EXPECT_EQ(got.width, c.expected.width) << c.name;
        EXPECT_EQ(got.quicksort, c.expected.quicksort) << c.name;
        EXPECT_EQ(got.product, c.expected.product) << c.name;
    }
}

TEST(ArrangerTest, BucketWidthsAtTheProductLimits) {
    TestEnv pigeon;
    pigeon.forced_sort_method = SortMethod::PIGEONHOLE;
    struct Case {
        std::int64_t high;
        int width;
    };
    for (const Case &c : {Case{252, 8}, Case{253, 16}, Case{65532, 16}, Case{65533, 32}, Case{1048573, 32}}) {
        RawColumn column = zeros(integer_type(4, true), 10);
        set_bounds(column, 0, c.high);
        const Choice got = choose({key(column)}, pigeon);
        EXPECT_EQ(got.pigeonhole_keys, 1u) << c.high;
        EXPECT_EQ(got.width, c.width) << c.high;
        EXPECT_EQ(got.product, static_cast<std::uint64_t>(c.high) + 3) << c.high;
    }
    // One more value passes the cap.
    RawColumn column = zeros(integer_type(4, true), 10);
    set_bounds(column, 0, 1048574);
    EXPECT_EQ(choose({key(column)}, pigeon).pigeonhole_keys, 0u);
}

// The product of the factors is exact: a factor that would wrap a 64-bit product into a small
// number ends the count.
TEST(ArrangerTest, ProductsDoNotWrap) {
    TestEnv pigeon;
    pigeon.forced_sort_method = SortMethod::PIGEONHOLE;
    RawColumn first = zeros(integer_type(4, true), 10), huge = zeros(integer_type(8, true), 10);
    set_bounds(first, 0, 1021);                    // factor 1024
    set_bounds(huge, 0, (std::int64_t(1) << 54) - 3); // factor 2^54: 1024 x 2^54 = 2^64
    Choice got = choose({key(first), key(huge)}, pigeon);
    EXPECT_EQ(got.pigeonhole_keys, 1u);
    EXPECT_TRUE(got.quicksort);
    // Factors beyond 64 bits saturate; bounds spanning nearly all 64-bit values are no pigeonhole key.
    EXPECT_EQ(pigeonhole_key_factor({std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}),
              std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(pigeonhole_key_factor({5, 3}), 0u);
    set_bounds(huge, std::numeric_limits<std::int64_t>::min() + 3, std::numeric_limits<std::int64_t>::max() - 1);
    EXPECT_EQ(pigeonhole_key_factor(huge.get_bounds()), std::numeric_limits<std::uint64_t>::max() - 1);
    got = choose({key(huge)}, pigeon);
    EXPECT_EQ(got.pigeonhole_keys, 0u);
}

// A lone rolled-up date key is bounded by the periods of its days, not by the days themselves,
// and capped like any key.
TEST(ArrangerTest, LoneDateKeysAreBoundedByPeriodsAndCapped) {
    const std::uint32_t n = 1'000'000;
    std::vector<std::int32_t> cells(n);
    for (std::uint32_t r = 0; r < n; ++r) cells[r] = 7000 + static_cast<std::int32_t>((r * 7919u) % 101);
    cells[5] = DateValue::null_raw;
    RawColumn days = column_of(date_type(), cells);
    days.update_min_max_properties();
    const std::vector<ArrangeRowIndirectionColumn> keys = {key(days, false, make_roller(months()))};
    const TestEnv env;
    WorkingSetContainer container(n);
    const WorkingSetBreaks breaks = arrange_with_breaks(container, keys, env);
    // The null row, then the rows of each of the four months in row order.
    EXPECT_EQ(breaks.data().size(), 6u);
    const std::vector<std::uint32_t> rows = rows_of(container);
    EXPECT_EQ(rows[0], 5u);
    const Calendar::StandardYearMonthPeriodCalendar calendar;
    auto month_of = [&](std::uint32_t r) { return calendar.period(DateValue::from_raw(cells[r])).raw(); };
    for (std::uint32_t i = 2; i < n; ++i) {
        ASSERT_LE(month_of(rows[i - 1]), month_of(rows[i])) << i;
        if (month_of(rows[i - 1]) == month_of(rows[i])) {
            ASSERT_LT(rows[i - 1], rows[i]) << i;
        }
    }

    // A custom calendar of one period a day over 1,100,000 days: more periods than the cap.
    const std::uint32_t periods = 1'100'000;
    std::vector<DateValue> dates(periods + 1);
    std::vector<std::int64_t> years(periods + 1), weeks(periods + 1);
    for (std::uint32_t i = 0; i <= periods; ++i) {
        dates[i] = DateValue::from_raw(DateValue::min_days + static_cast<std::int32_t>(i));
        years[i] = 1 + i / 50;
        weeks[i] = 1 + i % 50;
    }
    auto table = std::make_shared<Calendar::MemoryCalendarTable>(
        std::vector<Calendar::MemoryCalendarTable::Column>{Calendar::MemoryCalendarTable::date_column("Date", dates),
                                                           Calendar::MemoryCalendarTable::integer_column("Year", years),
                                                           Calendar::MemoryCalendarTable::integer_column("Week", weeks)},
        periods + 1);
    const auto daily = std::make_shared<Calendar::RawCalendar>("daily", table, Calendar::PeriodElement::YEAR_WEEK);
    RawColumn wide_days = zeros(date_type(), 10);
    set_bounds(wide_days, DateValue::min_days, DateValue::min_days + periods);
    TestEnv pigeon;
    pigeon.forced_sort_method = SortMethod::PIGEONHOLE;
    EXPECT_EQ(choose({key(wide_days, false, make_roller(daily))}, pigeon).pigeonhole_keys, 0u);
    set_bounds(wide_days, DateValue::min_days, DateValue::min_days + 1000);
    EXPECT_EQ(choose({key(wide_days, false, make_roller(daily))}, pigeon).product, 1003u);
}

TEST(ArrangerTest, WorkingSetsAndEntryPoints) {
    const RawColumn column = column_of<std::int32_t>(integer_type(4, true), {5, 1, 5, 3, 1});
    const TestEnv env;
    // No keys: all rows become a private working set in order, one group.
    WorkingSetContainer all(5u);
    WorkingSetBreaks breaks = arrange_with_breaks(all, {}, env);
    EXPECT_EQ(all.index(), 3u);
    EXPECT_EQ(rows_of(all), (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(breaks.data(), (std::vector<std::uint32_t>{0, 5}));
    // Keys but no rows: one break.
    WorkingSetContainer none(0u);
    EXPECT_EQ(arrange_with_breaks(none, {key(column)}, env).data(), (std::vector<std::uint32_t>{0}));

    // A shared working set is copied before it is arranged.
    const std::vector<std::uint32_t> picked = {4, 3, 0, 2};
    auto shared = std::make_shared<const WorkingSet>(4, picked.data());
    WorkingSetContainer container{std::shared_ptr<const WorkingSet>(shared)};
    breaks = arrange_with_breaks(container, {key(column, true)}, env);
    EXPECT_EQ(rows_of(container), (std::vector<std::uint32_t>{0, 2, 3, 4}));
    EXPECT_EQ(breaks.data(), (std::vector<std::uint32_t>{0, 2, 3, 4}));
    EXPECT_EQ(std::vector<std::uint32_t>(shared->data(), shared->data() + 4), picked);
    EXPECT_FALSE(container.working_set().ascending());

    WorkingSetContainer plain(5u);
    arrange(plain, {key(column)}, env);
    EXPECT_EQ(rows_of(plain), (std::vector<std::uint32_t>{1, 4, 3, 0, 2}));

    WorkingSetContainer nothing;
    EXPECT_EQ(table_test::internal_message([&] { arrange(nothing, {key(column)}, env); }), "Unreachable");
}
