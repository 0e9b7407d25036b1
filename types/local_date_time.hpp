// Time zones for the date and time formats: zone lookup by name or offset, the zone display text
// behind {zone}, and the calendar conversions between zones.
#pragma once

#include <unicode/calendar.h>
#include <unicode/timezone.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Vantrel {

// A calendar set to a time zone and an instant; what datetime_format reads for {zone}. Made by
// the datetime format object for one formatting call.
class LocalDateTime {
public:
    explicit LocalDateTime(std::unique_ptr<icu::Calendar> calendar);

    const icu::Calendar &calendar() const { return *_calendar; }
    const icu::TimeZone &zone() const { return _calendar->getTimeZone(); }
    bool in_daylight_time() const;

private:
    std::unique_ptr<icu::Calendar> _calendar;
};

// The zone of a name: an identifier (Europe/Paris), an abbreviation or GMT text the default
// locale knows, or an ISO 8601 offset (+02:00). Anything else raises UnknownTimezoneError
// "Unknown timezone: <name>".
std::unique_ptr<icu::TimeZone> create_timezone_safe(const std::string &name);
std::unique_ptr<icu::TimeZone> create_timezone_safe(const char *name);

// The display name of the calendar's zone (daylight or standard as in force) in the default
// locale, in an icu::TimeZone::EDisplayType style; typographic minus signs become "-".
std::string zone_display_text(const LocalDateTime &when, int style);

// A calendar holding the instant that the raw DateTimeValue `value` denotes as wall-clock time in
// zone `from`, re-expressed in zone `to`. Both zones are adopted. The calendar is proleptic
// Gregorian, like the date values.
std::unique_ptr<icu::Calendar> calendar_in_zone(std::int64_t value, std::unique_ptr<icu::TimeZone> from,
                                                std::unique_ptr<icu::TimeZone> to);

// The calendar's local date and time as a raw DateTimeValue; a date the parsers cannot read back
// raises DateTimeParseError "Date out of range".
std::int64_t calendar_to_datetime(icu::Calendar &calendar);

// The wall-clock raw DateTimeValue `value` of zone `zone` converted to UTC.
std::int64_t local_to_utc(std::int64_t value, const std::string &zone);

} // namespace Vantrel
