// Time zones and the parts of datetimes, shared by compiled expression code (through the callback
// table) and the interpreter's date, hour, minute and second calls, so the two give one answer.
#pragma once

#include "expression_semantics/runtime/runtime_values.hpp"
#include "types/time_value.hpp"

#include <unicode/timezone.h>

#include <cstdint>
#include <memory>

namespace Vantrel::ExpressionSemantics {

// An ICU zone: the process's default zone for a null or empty id, else the zone of the id (ICU's
// unknown zone, offset 0, for an id it does not know).
std::unique_ptr<icu::TimeZone> make_time_zone(const char *id);
bool is_unknown_time_zone(const icu::TimeZone &zone);

// The date of a datetime cell: the date sentinels for the datetime sentinels, the date error for
// a datetime whose date part is the date error; else the upper 32 bits.
std::int32_t date_of_datetime(std::int64_t datetime) noexcept;
// The time of day of a datetime cell: the time sentinels for the datetime sentinels and for the
// null date; else the lower 32 bits.
TimeValue time_of_datetime(std::int64_t datetime) noexcept;

// The zone of the name as make_time_zone makes it, for compiled code to keep (freed with
// release_runtime_object). A name ICU does not know is logged as "Unknown timezone "<name>"" at
// the origin (an origin text) through the environment's logger; its zone is still returned.
icu::TimeZone *timezone_new(const Vantrel::Env *env, const char *name, const char *origin);
// The datetime, read as UTC, in the zone: whole seconds (milliseconds are dropped) plus the zone's
// raw and daylight-saving offsets at that instant. The datetime sentinels stay; no zone, ICU's
// unknown zone and a shift past an end of the date range give the unknown datetime.
std::int64_t vantrel_datetime_shift(std::int64_t datetime, const icu::TimeZone *zone);
// The shift into the zone of the name, made (and logged) as timezone_new does and freed after; a
// name ICU does not know gives the unknown datetime.
std::int64_t datetime_shift_by_name(const Vantrel::Env *env, std::int64_t datetime, const char *name,
                                    const char *origin);
// The hour, minute and second of the datetime's time of day (TimeValue's, which raise for the
// null and the unknown time).
std::int8_t datetime_hour(std::int64_t datetime);
std::int8_t datetime_minute(std::int64_t datetime);
std::int8_t datetime_second(std::int64_t datetime);

} // namespace Vantrel::ExpressionSemantics
