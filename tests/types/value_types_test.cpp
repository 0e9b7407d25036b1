#include "types/boolean_value.hpp"
#include "types/datetime_errors.hpp"
#include "types/datetime_value.hpp"
#include "types/double_value.hpp"
#include "types/fixed100_value.hpp"
#include "types/integer_value.hpp"
#include "types/string_value.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <type_traits>

using namespace Vantrel;
using ::testing::HasSubstr;

namespace {

// Runs f and returns the message of the exception of type E it throws (fails otherwise).
template <typename E>
std::string message_of(const std::function<void()> &f) {
    try {
        f();
    } catch (const E &e) {
        return e.what();
    } catch (const std::exception &e) {
        ADD_FAILURE() << "wrong exception type: " << e.what();
        return "";
    }
    ADD_FAILURE() << "no exception";
    return "";
}

constexpr std::int64_t I64_MIN = std::numeric_limits<std::int64_t>::min();

} // namespace

TEST(ValueTypes, AreSmallTriviallyCopyableWords) {
    static_assert(std::is_trivially_copyable_v<IntegerValue> && sizeof(IntegerValue) == 8);
    static_assert(std::is_trivially_copyable_v<Fixed100Value> && sizeof(Fixed100Value) == 8);
    static_assert(std::is_trivially_copyable_v<DoubleValue> && sizeof(DoubleValue) == 8);
    static_assert(std::is_trivially_copyable_v<BooleanValue> && sizeof(BooleanValue) == 1);
    static_assert(std::is_trivially_copyable_v<StringValue> && sizeof(StringValue) == sizeof(void *));
    static_assert(std::is_trivially_copyable_v<DateValue> && sizeof(DateValue) == 4);
    static_assert(std::is_trivially_copyable_v<TimeValue> && sizeof(TimeValue) == 4);
    static_assert(std::is_trivially_copyable_v<DateTimeValue> && sizeof(DateTimeValue) == 8);
    static_assert(std::is_polymorphic_v<IntegerValue> == false);
    SUCCEED();
}

TEST(ValueTypes, SentinelWords) {
    EXPECT_EQ(static_cast<std::uint64_t>(IntegerValue::null_raw), 0x8000000000000001u);
    EXPECT_EQ(static_cast<std::uint64_t>(IntegerValue::unknown_raw), 0x8000000000000000u);
    EXPECT_EQ(static_cast<std::uint64_t>(Fixed100Value::null_raw), 0x8000000000000001u);
    EXPECT_EQ(static_cast<std::uint64_t>(Fixed100Value::unknown_raw), 0x8000000000000000u);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(DoubleValue::null_raw), 0xFFF0000000000000u);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(DoubleValue::unknown_raw), 0x7FF8000000000000u);
    EXPECT_EQ(BooleanValue::null_raw, 255);
    EXPECT_EQ(BooleanValue::unknown_raw, 254);
    EXPECT_EQ(static_cast<std::uint32_t>(DateValue::null_raw), 0x80000001u);
    EXPECT_EQ(static_cast<std::uint32_t>(DateValue::unknown_raw), 0x80000000u);
    EXPECT_EQ(TimeValue::null_raw, 0xFFFFFFFFu);
    EXPECT_EQ(TimeValue::unknown_raw, 0xFFFFFFFEu);
    EXPECT_EQ(static_cast<std::uint64_t>(DateTimeValue::null_raw), 0x8000000000000001u);
    EXPECT_EQ(static_cast<std::uint64_t>(DateTimeValue::unknown_raw), 0x8000000000000000u);
    // A default-made value is null.
    EXPECT_TRUE(IntegerValue().is_null());
    EXPECT_TRUE(DateTimeValue().is_null());
    EXPECT_TRUE(StringValue().is_null());
}

TEST(IntegerValue, RangeAndAccessor) {
    EXPECT_EQ(IntegerValue::from_value(-9223372036854775806).value(), -9223372036854775806);
    EXPECT_EQ(IntegerValue::from_value(std::numeric_limits<std::int64_t>::max()).value(),
              std::numeric_limits<std::int64_t>::max());
    for (std::int64_t bad : {I64_MIN + 1, I64_MIN}) {
        EXPECT_EQ(message_of<InternalError>([&] { IntegerValue::from_value(bad); }),
                  "[internal error] integer value out of range");
        EXPECT_EQ(message_of<InternalError>([&] { Fixed100Value::from_hundredths(bad); }),
                  "[internal error] fixed100 value out of range");
    }
    EXPECT_EQ(Fixed100Value::from_hundredths(-9223372036854775806).hundredths(), -9223372036854775806);
    EXPECT_TRUE(IntegerValue::from_raw(I64_MIN + 1).is_null());
    EXPECT_TRUE(IntegerValue::from_raw(I64_MIN).is_unknown());
    EXPECT_FALSE(IntegerValue::from_raw(I64_MIN).is_null());
}

TEST(ValueTypes, AccessorsRefuseSentinels) {
    struct Case { std::function<void()> read; const char *message; };
    const Case cases[] = {
        {[] { IntegerValue::null().value(); }, "null integer value"},
        {[] { IntegerValue::unknown().value(); }, "unknown integer value"},
        {[] { Fixed100Value::null().hundredths(); }, "null fixed100 value"},
        {[] { Fixed100Value::unknown().hundredths(); }, "unknown fixed100 value"},
        {[] { DoubleValue::null().value(); }, "null double value"},
        {[] { DoubleValue::unknown().value(); }, "unknown double value"},
        {[] { BooleanValue::null().value(); }, "null boolean value"},
        {[] { BooleanValue::unknown().value(); }, "unknown boolean value"},
        {[] { StringValue::null().value(); }, "null string value"},
        {[] { StringValue::unknown().value(); }, "unknown string value"},
        {[] { DateValue::null().days_2000(); }, "null date value"},
        {[] { DateValue::unknown().days_2000(); }, "unknown date value"},
        {[] { DateValue::unknown().date(); }, "unknown date value"},
        {[] { TimeValue::null().ms_since_midnight(); }, "null time value"},
        {[] { TimeValue::unknown().hour(); }, "unknown time value"},
        {[] { DateTimeValue::null().ptime(); }, "null datetime value"},
        {[] { DateTimeValue::unknown().ptime(); }, "unknown datetime value"},
        {[] { DateTimeValue::null().unix_seconds(); }, "null datetime value"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(message_of<InternalError>(c.read), std::string("[internal error] ") + c.message);
}

TEST(DoubleValue, RangeAndSentinels) {
    const double inf = std::numeric_limits<double>::infinity();
    for (double bad : {std::nan(""), inf, -inf}) {
        EXPECT_EQ(message_of<InternalError>([&] { DoubleValue::from_value(bad); }),
                  "[internal error] double value out of range");
    }
    EXPECT_EQ(DoubleValue::from_value(std::numeric_limits<double>::max()).value(),
              std::numeric_limits<double>::max());
    EXPECT_EQ(DoubleValue::from_value(-0.0).value(), 0.0);
    EXPECT_TRUE(DoubleValue::from_raw(-inf).is_null());
    EXPECT_FALSE(DoubleValue::from_raw(-inf).is_unknown());
    // Every NaN is unknown, whatever its sign and payload.
    for (std::uint64_t bits : {0x7FF8000000000000ull, 0xFFF8000000000000ull, 0x7FF0000000000001ull,
                               0xFFFFFFFFFFFFFFFFull, 0x7FF4000000001234ull}) {
        DoubleValue v = DoubleValue::from_raw(std::bit_cast<double>(bits));
        EXPECT_TRUE(v.is_unknown()) << std::hex << bits;
        EXPECT_FALSE(v.is_null());
    }
    EXPECT_FALSE(DoubleValue::from_raw(inf).is_null());
    EXPECT_FALSE(DoubleValue::from_raw(inf).is_unknown());
}

TEST(Fixed100Value, AsDouble) {
    EXPECT_EQ(Fixed100Value::from_hundredths(12345).to_double(), 123.45);
    EXPECT_EQ(Fixed100Value::from_hundredths(-5).to_double(), -0.05);
    EXPECT_TRUE(DoubleValue::from_raw(Fixed100Value::null().to_double()).is_null());
    EXPECT_TRUE(DoubleValue::from_raw(Fixed100Value::unknown().to_double()).is_unknown());
    EXPECT_EQ(std::bit_cast<std::uint64_t>(Fixed100Value::unknown().to_double()), 0x7FF8000000000000u);
}

TEST(BooleanValue, AnyNonZeroByteIsTrue) {
    EXPECT_FALSE(BooleanValue::from_raw(0).value());
    EXPECT_TRUE(BooleanValue::from_raw(1).value());
    EXPECT_TRUE(BooleanValue::from_raw(7).value());
    EXPECT_TRUE(BooleanValue::from_raw(253).value());
    EXPECT_EQ(BooleanValue::from_bool(true).raw(), 1);
    EXPECT_EQ(BooleanValue::from_bool(false).raw(), 0);
}

TEST(StringValue, TextAndSentinels) {
    const char *text = "abc";
    EXPECT_STREQ(StringValue::from_text(text).value(), "abc");
    EXPECT_EQ(StringValue::from_raw(text).value(), text); // not copied
    EXPECT_TRUE(StringValue::from_raw(nullptr).is_null());
    EXPECT_TRUE(StringValue::from_raw(reinterpret_cast<const char *>(1)).is_unknown());
    EXPECT_EQ(StringValue::null().to_string(), "");
    EXPECT_EQ(StringValue::unknown().to_string(), "<unknown>");
    EXPECT_EQ(StringValue::from_raw(text).to_string(), "abc");
    EXPECT_EQ(message_of<InternalError>([] { StringValue::from_text(nullptr); }),
              "[internal error] string value out of range");
}

TEST(StringValue, QuoteCString) {
    struct Case { const char *in; const char *out; };
    const Case cases[] = {
        {"a\t\"", "\"a\\t\\\"\""},
        {"", "\"\""},
        {"line\nnext", "\"line\\nnext\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"cr\r\x01\xc3\xa9", "\"cr\r\x01\xc3\xa9\""}, // other bytes unchanged
    };
    for (const auto &c : cases) EXPECT_EQ(quote_c_string(c.in), c.out) << c.in;
    EXPECT_EQ(quote_c_string("a\t\"").size(), 7u);
}

TEST(DateValue, FixedDays) {
    struct Case { int y, m, d; int days; };
    const Case cases[] = {
        {2000, 1, 1, 0}, {1999, 12, 31, -1}, {1970, 1, 1, -10957},
        {1400, 1, 1, -219145}, {9999, 12, 31, 2921939}, {2024, 2, 29, 8825},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DateValue::from_date_internal(c.y, c.m, c.d).days_2000(), c.days);
        EXPECT_EQ(DateValue::from_ymd_for_parse(c.y, c.m, c.d).days_2000(), c.days);
        EXPECT_EQ(DateValue::from_date(boost::gregorian::date(c.y, c.m, c.d)).days_2000(), c.days);
        EXPECT_EQ(DateValue::from_days(c.days).year_month_day(), (YearMonthDay{c.y, c.m, c.d}));
    }
    EXPECT_EQ(DateValue::min(), DateValue::from_date_internal(1400, 1, 1));
    EXPECT_EQ(DateValue::max(), DateValue::from_date_internal(9999, 12, 31));
    EXPECT_EQ(DateValue::from_days(0).date(), boost::gregorian::date(2000, 1, 1));
    EXPECT_EQ(DateValue::from_days(0).weekday(), 7);  // Saturday
    EXPECT_EQ(DateValue::from_days(1).weekday(), 1);  // Sunday
}

TEST(DateValue, BadDates) {
    struct Case { int y, m, d; };
    // Impossible days, months and years, and numbers that an unsigned 16-bit reading would
    // wrap onto a valid date (65536 + 2000 is not the year 2000).
    const Case cases[] = {
        {2023, 2, 29}, {2024, 2, 30}, {1900, 2, 29}, {2024, 4, 31}, {2024, 13, 1}, {2024, 0, 1},
        {2024, 1, 0},  {1399, 12, 31}, {10000, 1, 1}, {-1, 1, 1},   {67536, 1, 1}, {2000, 65537, 1},
        {2000, 1, 65537},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(message_of<InternalError>([&] { DateValue::from_date_internal(c.y, c.m, c.d); }),
                  "[internal error] bad date") << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(message_of<DateTimeParseError>([&] { DateValue::from_ymd_for_parse(c.y, c.m, c.d); }),
                  "Date out of range") << c.y << "-" << c.m << "-" << c.d;
    }
}

TEST(DateValue, FromDaysAndFromDate) {
    EXPECT_EQ(DateValue::from_days(-219145), DateValue::min());
    EXPECT_EQ(DateValue::from_days(2921939), DateValue::max());
    for (int bad : {-219146, 2921940, DateValue::null_raw, DateValue::unknown_raw}) {
        EXPECT_EQ(message_of<DateTimeParseError>([&] { DateValue::from_days(bad); }), "Date value out of range");
    }
    using boost::gregorian::date;
    for (const date &d : {date(boost::date_time::not_a_date_time), date(boost::date_time::pos_infin),
                          date(boost::date_time::neg_infin)}) {
        EXPECT_EQ(message_of<InternalError>([&] { DateValue::from_date(d); }),
                  "[internal error] date value out of range");
    }
}

TEST(DateValue, PreviousDay) {
    EXPECT_EQ(DateValue::from_date_internal(1400, 1, 2).previous_day(), DateValue::min());
    EXPECT_EQ(DateValue::from_date_internal(2000, 3, 1).previous_day(), DateValue::from_date_internal(2000, 2, 29));
    EXPECT_EQ(message_of<InternalError>([] { DateValue::min().previous_day(); }),
              "[internal error] date value out of range");
}

TEST(TimeValue, MillisecondsAndLeapSecond) {
    const TimeValue last = TimeValue::from_ms_since_midnight(86400999);
    EXPECT_EQ(last.hour(), 23);
    EXPECT_EQ(last.minute(), 59);
    EXPECT_EQ(last.second(), 60);
    EXPECT_EQ(last.millisecond(), 999);
    const TimeValue t = TimeValue::from_ms_since_midnight(45296789); // 12:34:56.789
    EXPECT_EQ(t.hour(), 12);
    EXPECT_EQ(t.minute(), 34);
    EXPECT_EQ(t.second(), 56);
    EXPECT_EQ(t.millisecond(), 789);
    EXPECT_EQ(t.time(), boost::posix_time::time_duration(12, 34, 56) + boost::posix_time::milliseconds(789));
    EXPECT_EQ(message_of<InternalError>([] { TimeValue::from_ms_since_midnight(86401000); }),
              "[internal error] time value out of range");
}

TEST(TimeValue, FromTime) {
    using namespace boost::posix_time;
    EXPECT_EQ(TimeValue::from_time(microseconds(1999)).raw(), 1u);            // truncated
    EXPECT_EQ(TimeValue::from_time(microseconds(-999)).raw(), 0u);            // toward zero
    EXPECT_EQ(TimeValue::from_time(hours(24) + microseconds(999999)).raw(), 86400999u);
    for (const time_duration &bad : std::initializer_list<time_duration>{microseconds(-1000), hours(24) + seconds(1), hours(-5),
                                     time_duration(not_a_date_time)}) {
        EXPECT_EQ(message_of<InternalError>([&] { TimeValue::from_time(bad); }),
                  "[internal error] time value out of range");
    }
}

TEST(TimeValue, FromParts) {
    EXPECT_EQ(TimeValue::from_parts(23, 59, 60, 0).raw(), 86400000u);
    EXPECT_EQ(TimeValue::from_parts(1, 2, 3, 4).raw(), 3723004u);
    struct Case { int h, m, s, ms; const char *message; };
    const Case cases[] = {
        {22, 59, 60, 0, "seconds out of range: 60"},
        {23, 58, 60, 0, "seconds out of range: 60"},
        {23, 59, 61, 0, "seconds out of range: 61"},
        {24, 0, 0, 0, "hours out of range: 24"},
        {-1, 0, 0, 0, "hours out of range: -1"},
        {0, 60, 0, 0, "minutes out of range: 60"},
        {0, -5, 0, 0, "minutes out of range: -5"},
        {0, 0, -1, 0, "seconds out of range: -1"},
        {0, 0, 0, 1000, "milliseconds out of range: 1000"},
        {0, 0, 0, -1, "milliseconds out of range: -1"},
        {24, 60, 61, 1000, "hours out of range: 24"}, // hour is checked first
    };
    for (const auto &c : cases) {
        EXPECT_EQ(message_of<VantrelError>([&] { TimeValue::from_parts(c.h, c.m, c.s, c.ms); }), c.message);
    }
}

TEST(DateTimeValue, RawLayout) {
    EXPECT_EQ(DateTimeValue::from_parts(2000, 1, 1, 12, 0, 0).raw(), 43200000);
    EXPECT_EQ(static_cast<std::uint64_t>(DateTimeValue::from_parts(1999, 12, 31, 0, 0, 0).raw()),
              0xFFFFFFFF00000000u);
    const DateTimeValue v = DateTimeValue::from_parts(2024, 3, 5, 14, 7, 9);
    EXPECT_EQ(v.date_part(), DateValue::from_date_internal(2024, 3, 5));
    EXPECT_EQ(v.time_part(), TimeValue::from_parts(14, 7, 9, 0));
    EXPECT_EQ(DateTimeValue::combine(v.date_part(), v.time_part()), v);
    // The raw word orders chronologically across the day boundary and year 2000.
    const DateTimeValue a = DateTimeValue::from_parts(1999, 12, 31, 23, 59, 59);
    const DateTimeValue b = DateTimeValue::from_parts(2000, 1, 1, 0, 0, 0);
    const DateTimeValue c = DateTimeValue::from_parts(1400, 1, 1, 0, 0, 0);
    EXPECT_LT(c.raw(), a.raw());
    EXPECT_LT(a.raw(), b.raw());
    EXPECT_LT(DateTimeValue::null_raw, c.raw());
}

TEST(DateTimeValue, SentinelDayParts) {
    const auto with_day = [](DateValue::raw_t day, TimeValue::raw_t ms) {
        return DateTimeValue::combine(DateValue::from_raw(day), TimeValue::from_raw(ms));
    };
    // The exact sentinels first: the null word has 0x80000000 in its high half.
    EXPECT_TRUE(DateTimeValue::null().is_null());
    EXPECT_FALSE(DateTimeValue::null().is_unknown());
    EXPECT_TRUE(DateTimeValue::unknown().is_unknown());
    EXPECT_FALSE(DateTimeValue::unknown().is_null());
    EXPECT_TRUE(with_day(DateValue::null_raw, 5).is_null());
    EXPECT_TRUE(with_day(DateValue::unknown_raw, 5).is_unknown());
    EXPECT_FALSE(with_day(DateValue::unknown_raw, 5).is_null());
    EXPECT_EQ(message_of<InternalError>([&] { with_day(DateValue::null_raw, 5).ptime(); }),
              "[internal error] null datetime value");
    EXPECT_EQ(message_of<InternalError>([&] { with_day(DateValue::unknown_raw, 5).ptime(); }),
              "[internal error] unknown datetime value");
    EXPECT_EQ(message_of<InternalError>([&] { with_day(0, TimeValue::null_raw).ptime(); }),
              "[internal error] null time value");
    EXPECT_EQ(message_of<InternalError>([&] { with_day(0, TimeValue::unknown_raw).ptime(); }),
              "[internal error] unknown time value");
}

TEST(DateTimeValue, FromParts) {
    // The time is built first, so its error wins over a bad date.
    EXPECT_EQ(message_of<VantrelError>([] { DateTimeValue::from_parts(2023, 2, 29, 24, 0, 0); }),
              "hours out of range: 24");
    EXPECT_EQ(message_of<DateTimeParseError>([] { DateTimeValue::from_parts(2023, 2, 29, 1, 0, 0); }),
              "Date out of range");
    EXPECT_EQ(DateTimeValue::from_parts(2016, 12, 31, 23, 59, 60).time_part().second(), 60);
}

TEST(DateTimeValue, Ptime) {
    using namespace boost::posix_time;
    using boost::gregorian::date;
    const ptime p(date(2024, 3, 5), hours(14) + minutes(7) + seconds(9) + milliseconds(250));
    const DateTimeValue v = DateTimeValue::from_ptime(p);
    EXPECT_EQ(v.time_part().millisecond(), 250);
    EXPECT_EQ(v.ptime(), p);
    EXPECT_EQ(message_of<InternalError>([] { DateTimeValue::from_ptime(ptime(not_a_date_time)); }),
              "[internal error] date value out of range");
    EXPECT_EQ(message_of<InternalError>([] { DateTimeValue::from_ptime(ptime(pos_infin)); }),
              "[internal error] date value out of range");
}

TEST(DateTimeValue, UnixSeconds) {
    struct Case { std::int64_t seconds; int y, m, d, hh, mm, ss; };
    const Case cases[] = {
        {0, 1970, 1, 1, 0, 0, 0},
        {-1, 1969, 12, 31, 23, 59, 59},
        {946684800, 2000, 1, 1, 0, 0, 0},
        {1709647629, 2024, 3, 5, 14, 7, 9},
        {-17987443200, 1400, 1, 1, 0, 0, 0},
        {253402300799, 9999, 12, 31, 23, 59, 59},
    };
    for (const auto &c : cases) {
        const DateTimeValue v = DateTimeValue::from_unix_seconds(c.seconds);
        EXPECT_EQ(v, DateTimeValue::from_parts(c.y, c.m, c.d, c.hh, c.mm, c.ss)) << c.seconds;
        EXPECT_EQ(v.unix_seconds(), c.seconds);
    }
    for (std::int64_t bad : {std::int64_t(-17987443201), std::int64_t(253402300800), I64_MIN, std::numeric_limits<std::int64_t>::max()}) {
        EXPECT_EQ(message_of<InternalError>([&] { DateTimeValue::from_unix_seconds(bad); }),
                  "[internal error] date value out of range");
    }
    // Truncation toward zero: half a second before 1970 is 0 seconds.
    const DateTimeValue half = DateTimeValue::combine(DateValue::from_days(-10958), TimeValue::from_parts(23, 59, 59, 500));
    EXPECT_EQ(half.unix_seconds(), 0);
    const DateTimeValue after = DateTimeValue::combine(DateValue::from_days(-10957), TimeValue::from_parts(0, 0, 1, 500));
    EXPECT_EQ(after.unix_seconds(), 1);
}

TEST(DateTimeValue, SecondsBetween) {
    const auto at = [](int day, int h, int m, int s, int ms) {
        return DateTimeValue::combine(DateValue::from_days(day), TimeValue::from_parts(h, m, s, ms));
    };
    EXPECT_EQ(DateTimeValue::seconds_between(at(0, 10, 0, 0, 900), at(0, 10, 0, 1, 100)), 1);
    EXPECT_EQ(DateTimeValue::seconds_between(at(0, 10, 0, 1, 100), at(0, 10, 0, 0, 900)), -1);
    EXPECT_EQ(DateTimeValue::seconds_between(at(-1, 23, 0, 0, 0), at(1, 1, 0, 0, 0)), 26 * 3600);
    const DateTimeValue x = at(0, 0, 0, 0, 0);
    const DateTimeValue null_day = DateTimeValue::combine(DateValue::null(), TimeValue::from_raw(0));
    const DateTimeValue unknown_day = DateTimeValue::combine(DateValue::unknown(), TimeValue::from_raw(0));
    EXPECT_EQ(DateTimeValue::seconds_between(DateTimeValue::null(), DateTimeValue::unknown()), IntegerValue::unknown_raw);
    EXPECT_EQ(DateTimeValue::seconds_between(DateTimeValue::unknown(), DateTimeValue::null()), IntegerValue::unknown_raw);
    EXPECT_EQ(DateTimeValue::seconds_between(x, DateTimeValue::null()), IntegerValue::null_raw);
    EXPECT_EQ(DateTimeValue::seconds_between(null_day, x), IntegerValue::null_raw);
    EXPECT_EQ(DateTimeValue::seconds_between(null_day, unknown_day), IntegerValue::unknown_raw);
}

TEST(DateTimeValue, NowLocalIsAValidRecentTime) {
    const DateTimeValue now = DateTimeValue::now_local();
    EXPECT_FALSE(now.is_null());
    EXPECT_EQ(now.time_part().millisecond(), 0);
    EXPECT_GE(now.date_part().year_month_day().year, 2024);
}

TEST(DateTimeErrors, Family) {
    const DateTimeFormatError positioned(4, "Unterminated quote");
    EXPECT_STREQ(positioned.what(), "At character 5: Unterminated quote");
    EXPECT_STREQ(DateTimeFormatError("No year element").what(), "No year element");
    const UnknownTimezoneError zone("Unknown timezone: Mars/Base");
    const DateTimeParseError &as_parse = zone;
    const VantrelError &as_family = zone;
    EXPECT_STREQ(as_parse.what(), "Unknown timezone: Mars/Base");
    EXPECT_EQ(as_family.full_message(), "Unknown timezone: Mars/Base");
}
