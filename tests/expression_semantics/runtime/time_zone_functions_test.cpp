// The time-zone shift and the clock parts of datetimes: against Python's zoneinfo, at the ends of
// the date range, for unknown and missing zones, and through the callback table.
#include "tests/expression_semantics/runtime/runtime_test_support.hpp"

#include "expression_semantics/runtime/callback_table.hpp"
#include "expression_semantics/runtime/time_zone_functions.hpp"

#include <memory>

using namespace runtime_test;
using Vantrel::Doziv::CallbackID;

namespace {

std::int64_t stamp(int year, int month, int d, int hour, int minute, int second = 0) {
    return DateTimeValue::from_parts(year, month, d, hour, minute, second).raw();
}

TEST(TimeZoneShift, AgreesWithZoneinfoAroundTheClockChanges) {
    // UTC instants around the summer and winter changes of three zones, milliseconds included
    // (they are dropped).
    const std::vector<std::int64_t> stamps = {stamp(2024, 7, 1, 23, 30), stamp(2024, 3, 31, 0, 59, 59),
                                              stamp(2024, 3, 31, 1, 0),   stamp(2024, 10, 27, 0, 30),
                                              stamp(2024, 10, 27, 1, 30), stamp(1999, 12, 31, 22, 15),
                                              stamp(2024, 11, 3, 6, 30),  stamp(1950, 6, 1, 12, 0) + 999};
    std::string seconds;
    for (std::int64_t s : stamps) seconds += " " + std::to_string(DateTimeValue::from_raw(s).unix_seconds());
    for (const char *zone : {"Europe/Paris", "America/New_York", "Asia/Kolkata", "UTC"}) {
        const std::vector<std::string> expected = oracle_lines(std::string("shifts ") + zone + seconds);
        ASSERT_EQ(expected.size(), stamps.size()) << zone;
        const std::unique_ptr<icu::TimeZone> z = make_time_zone(zone);
        TestEnv t;
        for (std::size_t i = 0; i < stamps.size(); ++i) {
            const std::int64_t shifted = vantrel_datetime_shift(stamps[i], z.get());
            EXPECT_EQ(DateTimeValue::from_raw(shifted).unix_seconds(), std::stoll(expected[i])) << zone << " " << i;
            EXPECT_EQ(datetime_shift_by_name(&t.env, stamps[i], zone, "x"), shifted) << zone << " " << i;
        }
        EXPECT_TRUE(t.errors().empty());
    }
    // The must-see case: 23:30 UTC on the 1st of July is 01:30 on the 2nd in Paris.
    const std::unique_ptr<icu::TimeZone> paris = make_time_zone("Europe/Paris");
    const std::int64_t local = vantrel_datetime_shift(stamp(2024, 7, 1, 23, 30), paris.get());
    EXPECT_EQ(date_of_datetime(local), day(2024, 7, 2));
    EXPECT_EQ(datetime_hour(local), 1);
    EXPECT_EQ(datetime_minute(local), 30);
}

TEST(TimeZoneShift, SentinelsMissingAndUnknownZonesAndTheEndsOfTheRange) {
    TestEnv t;
    const std::unique_ptr<icu::TimeZone> tokyo = make_time_zone("Asia/Tokyo");
    EXPECT_EQ(vantrel_datetime_shift(DATETIME_NULL, tokyo.get()), DATETIME_NULL);
    EXPECT_EQ(vantrel_datetime_shift(DATETIME_UNKNOWN, tokyo.get()), DATETIME_UNKNOWN);
    EXPECT_EQ(vantrel_datetime_shift(stamp(2024, 1, 1, 0, 0), nullptr), DATETIME_UNKNOWN);
    // Past the last day in Tokyo, before the first one in New York: no datetime.
    EXPECT_EQ(vantrel_datetime_shift(stamp(9999, 12, 31, 23, 30), tokyo.get()), DATETIME_UNKNOWN);
    const std::unique_ptr<icu::TimeZone> new_york = make_time_zone("America/New_York");
    EXPECT_EQ(vantrel_datetime_shift(stamp(1400, 1, 1, 0, 30), new_york.get()), DATETIME_UNKNOWN);
    EXPECT_EQ(date_of_datetime(vantrel_datetime_shift(stamp(1400, 1, 1, 0, 30), tokyo.get())), day(1400, 1, 1));
    // A zone that ICU does not know: logged where the expression says, and no answer.
    icu::TimeZone *unknown = timezone_new(&t.env, "Mars/Olympus", "");
    ASSERT_NE(unknown, nullptr);
    EXPECT_TRUE(is_unknown_time_zone(*unknown));
    EXPECT_EQ(vantrel_datetime_shift(stamp(2024, 1, 1, 0, 0), unknown), DATETIME_UNKNOWN);
    release_runtime_object(unknown);
    EXPECT_EQ(datetime_shift_by_name(&t.env, stamp(2024, 1, 1, 0, 0), "Mars/Olympus", ""), DATETIME_UNKNOWN);
    const std::vector<std::string> errors = t.errors();
    ASSERT_EQ(errors.size(), 2u);
    for (const std::string &e : errors) EXPECT_NE(e.find("Unknown timezone \"Mars/Olympus\""), std::string::npos) << e;
    // A null or empty name is the process's default zone, without a message.
    const std::unique_ptr<icu::TimeZone> saved(icu::TimeZone::createDefault());
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Asia/Kolkata"));
    const std::int64_t kolkata = vantrel_datetime_shift(stamp(2024, 1, 1, 0, 0), make_time_zone("Asia/Kolkata").get());
    const std::int64_t by_default = datetime_shift_by_name(&t.env, stamp(2024, 1, 1, 0, 0), nullptr, "");
    const std::int64_t by_empty = datetime_shift_by_name(&t.env, stamp(2024, 1, 1, 0, 0), "", "");
    icu::TimeZone::setDefault(*saved);
    EXPECT_EQ(by_default, kolkata);
    EXPECT_EQ(by_empty, kolkata);
    EXPECT_EQ(datetime_hour(kolkata), 5);
    EXPECT_EQ(datetime_minute(kolkata), 30);
    EXPECT_EQ(t.errors().size(), 2u);
}

TEST(ClockParts, OfTheTimeOfDayAndTheSentinels) {
    const std::int64_t base = std::int64_t{day(2024, 1, 1)} << 32;
    EXPECT_EQ(datetime_hour(base + 45000000), 12);
    EXPECT_EQ(datetime_minute(base + 45000000), 30);
    EXPECT_EQ(datetime_second(base + 45001999), 1);
    EXPECT_EQ(datetime_hour(base + 86400000), 23);
    EXPECT_EQ(datetime_minute(base + 90000000), 59);
    EXPECT_EQ(date_of_datetime(DATETIME_NULL), DATE_NULL);
    EXPECT_EQ(date_of_datetime(DATETIME_UNKNOWN), DATE_UNKNOWN);
    EXPECT_EQ(date_of_datetime(DATETIME_UNKNOWN + 2), DATE_UNKNOWN);
    EXPECT_EQ(time_of_datetime((std::int64_t{DATE_NULL} << 32) + 5).raw(), TimeValue::null_raw);
    EXPECT_THROW(datetime_hour(DATETIME_NULL), InternalError);
    EXPECT_THROW(datetime_minute(DATETIME_UNKNOWN), InternalError);
}

TEST(TimeZoneShift, ThroughTheCallbackTable) {
    clear_runtime_error();
    TestEnv t;
    auto *make = entry<icu::TimeZone *(*)(const Vantrel::Env *, const char *, const char *)>(CallbackID::timezone_new);
    auto *shift = entry<std::int64_t (*)(std::int64_t, const icu::TimeZone *)>(CallbackID::vantrel_datetime_shift);
    auto *by_name = entry<std::int64_t (*)(const Vantrel::Env *, std::int64_t, const char *, const char *)>(
        CallbackID::datetime_shift_by_name);
    auto *release = entry<void (*)(icu::UObject *)>(CallbackID::timezone_delete);
    auto *hour = entry<std::int8_t (*)(std::int64_t)>(CallbackID::datetime_hour);
    auto *minute = entry<std::int8_t (*)(std::int64_t)>(CallbackID::datetime_minute);
    auto *second = entry<std::int8_t (*)(std::int64_t)>(CallbackID::datetime_second);
    icu::TimeZone *paris = make(&t.env, "Europe/Paris", "");
    const std::int64_t local = shift(stamp(2024, 1, 15, 11, 59, 58), paris);
    release(paris);
    EXPECT_EQ(by_name(&t.env, stamp(2024, 1, 15, 11, 59, 58), "Europe/Paris", ""), local);
    EXPECT_EQ(hour(local), 12);
    EXPECT_EQ(minute(local), 59);
    EXPECT_EQ(second(local), 58);
    EXPECT_FALSE(runtime_error_pending());
    // The null time's error is kept for the caller.
    hour(DATETIME_NULL);
    EXPECT_THROW(rethrow_runtime_error(), InternalError);
    EXPECT_TRUE(t.errors().empty());
}

} // namespace
