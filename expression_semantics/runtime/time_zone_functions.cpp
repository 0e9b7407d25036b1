#include "expression_semantics/runtime/time_zone_functions.hpp"

#include "common/env.hpp"
#include "common/vantrel_error.hpp"

#include <exception>

namespace Vantrel::ExpressionSemantics {

std::unique_ptr<icu::TimeZone> make_time_zone(const char *id) {
    if (is_null_or_empty(id)) return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
}

bool is_unknown_time_zone(const icu::TimeZone &zone) { return zone == icu::TimeZone::getUnknown(); }

std::int32_t date_of_datetime(std::int64_t datetime) noexcept {
    if (datetime == DATETIME_UNKNOWN) return DATE_UNKNOWN;
    if (datetime == DATETIME_NULL) return DATE_NULL;
    if (datetime < -9223372032559808512LL) return DATE_UNKNOWN;
    return static_cast<std::int32_t>(datetime >> 32);
}

TimeValue time_of_datetime(std::int64_t datetime) noexcept {
    if (datetime == DATETIME_UNKNOWN || datetime < -9223372032559808512LL) return TimeValue::unknown();
    if (datetime == DATETIME_NULL || static_cast<std::int32_t>(datetime >> 32) == DATE_NULL) return TimeValue::null();
    return TimeValue::from_raw(static_cast<std::uint32_t>(static_cast<std::uint64_t>(datetime)));
}

icu::TimeZone *timezone_new(const Vantrel::Env *env, const char *name, const char *origin) {
    std::unique_ptr<icu::TimeZone> zone = make_time_zone(name);
    if (env && is_unknown_time_zone(*zone))
        env->logger.log_error(VantrelError(Origin::parse(text_view(origin)), "Unknown timezone " + quote(text_view(name))));
    return zone.release();
}

std::int64_t vantrel_datetime_shift(std::int64_t datetime, const icu::TimeZone *zone) {
    if (!zone || is_unknown_time_zone(*zone)) return DATETIME_UNKNOWN;
    if (datetime == DATETIME_NULL || datetime == DATETIME_UNKNOWN) return datetime;
    // A cell whose date half is no date, and a shift past an end of the date range, have no
    // datetime.
    std::int64_t s = 0;
    try {
        s = DateTimeValue::from_raw(datetime).unix_seconds();
    } catch (const VantrelError &) {
        return DATETIME_UNKNOWN;
    }
    std::int32_t raw = 0, daylight = 0;
    UErrorCode err = U_ZERO_ERROR;
    zone->getOffset(static_cast<UDate>(s) * 1000.0, false, raw, daylight, err);
    VANTREL_ASSERT(U_SUCCESS(err));
    try {
        return DateTimeValue::from_unix_seconds(s + (raw + daylight) / 1000).raw();
    } catch (const VantrelError &) {
        return DATETIME_UNKNOWN;
    }
}

std::int64_t datetime_shift_by_name(const Vantrel::Env *env, std::int64_t datetime, const char *name,
                                    const char *origin) {
    const std::unique_ptr<icu::TimeZone> zone(timezone_new(env, name, origin));
    return vantrel_datetime_shift(datetime, zone.get());
}

std::int8_t datetime_hour(std::int64_t datetime) { return static_cast<std::int8_t>(time_of_datetime(datetime).hour()); }
std::int8_t datetime_minute(std::int64_t datetime) { return static_cast<std::int8_t>(time_of_datetime(datetime).minute()); }
std::int8_t datetime_second(std::int64_t datetime) { return static_cast<std::int8_t>(time_of_datetime(datetime).second()); }

} // namespace Vantrel::ExpressionSemantics
