#include "types/local_date_time.hpp"

#include "common/vantrel_error.hpp"
#include "types/date_value.hpp"
#include "types/datetime_errors.hpp"
#include "types/datetime_format.hpp"

#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/parsepos.h>
#include <unicode/tzfmt.h>
#include <unicode/unistr.h>

namespace Vantrel {

LocalDateTime::LocalDateTime(std::unique_ptr<icu::Calendar> calendar) : _calendar(std::move(calendar)) {
    VANTREL_ASSERT(_calendar);
}

bool LocalDateTime::in_daylight_time() const {
    UErrorCode status = U_ZERO_ERROR;
    const bool daylight = _calendar->inDaylightTime(status);
    return U_SUCCESS(status) && daylight;
}

namespace {

// ICU answers a name it does not know with its unknown zone, "Etc/Unknown", of one class or another.
bool _is_unknown(const icu::TimeZone &zone) {
    icu::UnicodeString id;
    icu::UnicodeString unknown_id;
    return zone.getID(id) == icu::TimeZone::getUnknown().getID(unknown_id);
}

} // namespace

std::unique_ptr<icu::TimeZone> create_timezone_safe(const std::string &name) {
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(name);
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(text));
    if (zone && !_is_unknown(*zone)) return zone;

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::TimeZoneFormat> format(icu::TimeZoneFormat::createInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status) || !format) throw VANTREL_INTERNAL_ERROR("Could not create icu::TimeZoneFormat");
    static constexpr UTimeZoneFormatStyle styles[] = {
        UTZFMT_STYLE_ZONE_ID,
        UTZFMT_STYLE_ZONE_ID_SHORT,
        UTZFMT_STYLE_GENERIC_SHORT,
        UTZFMT_STYLE_SPECIFIC_SHORT,
        UTZFMT_STYLE_LOCALIZED_GMT,
        UTZFMT_STYLE_LOCALIZED_GMT_SHORT,
        UTZFMT_STYLE_ISO_BASIC_SHORT,
        UTZFMT_STYLE_ISO_BASIC_LOCAL_SHORT,
        UTZFMT_STYLE_ISO_BASIC_FIXED,
        UTZFMT_STYLE_ISO_BASIC_LOCAL_FIXED,
        UTZFMT_STYLE_ISO_BASIC_FULL,
        UTZFMT_STYLE_ISO_BASIC_LOCAL_FULL,
        UTZFMT_STYLE_ISO_EXTENDED_FIXED,
        UTZFMT_STYLE_ISO_EXTENDED_LOCAL_FIXED,
        UTZFMT_STYLE_ISO_EXTENDED_FULL,
        UTZFMT_STYLE_ISO_EXTENDED_LOCAL_FULL,
    };
    for (const UTimeZoneFormatStyle style : styles) {
        icu::ParsePosition position(0);
        std::unique_ptr<icu::TimeZone> parsed(format->parse(style, text, position, nullptr));
        // The whole name must be read: "+02:00 junk" is not a zone.
        if (parsed && position.getErrorIndex() < 0 && position.getIndex() == text.length() && !_is_unknown(*parsed))
            return parsed;
    }
    throw UnknownTimezoneError("Unknown timezone: " + name);
}

std::unique_ptr<icu::TimeZone> create_timezone_safe(const char *name) {
    return create_timezone_safe(std::string(name ? name : ""));
}

std::string zone_display_text(const LocalDateTime &when, int style) {
    icu::UnicodeString name;
    when.zone().getDisplayName(when.in_daylight_time(), static_cast<icu::TimeZone::EDisplayType>(style),
                               icu::Locale::getDefault(), name);
    name.findAndReplace(icu::UnicodeString(static_cast<UChar>(0x2212)), icu::UnicodeString(u'-'));
    name.findAndReplace(icu::UnicodeString(static_cast<UChar>(0x2013)), icu::UnicodeString(u'-'));
    std::string text;
    name.toUTF8String(text);
    return text;
}

std::unique_ptr<icu::Calendar> calendar_in_zone(std::int64_t value, std::unique_ptr<icu::TimeZone> from,
                                                std::unique_ptr<icu::TimeZone> to) {
    VANTREL_ASSERT(from && to);
    UErrorCode status = U_ZERO_ERROR;
    // A Gregorian calendar whatever the default locale's calendar is, and proleptic (no Julian
    // dates before 1582), so that its fields are those of the date values.
    auto calendar = std::make_unique<icu::GregorianCalendar>(from.release(), icu::Locale::getDefault(), status);
    calendar->setGregorianChange(U_DATE_MIN, status);
    calendar->clear();

    const auto days = static_cast<std::int32_t>(static_cast<std::uint64_t>(value) >> 32);
    const auto ms = static_cast<std::uint32_t>(value);
    const YearMonthDay ymd = civil_from_days_2000(days);
    // The leap second (86400000 and above) is 23:59:60; the lenient calendar carries it over.
    const bool leap = ms >= 86400000u;
    calendar->set(UCAL_YEAR, static_cast<int32_t>(ymd.year));
    calendar->set(UCAL_MONTH, static_cast<int32_t>(ymd.month) - 1);
    calendar->set(UCAL_DATE, static_cast<int32_t>(ymd.day));
    calendar->set(UCAL_HOUR_OF_DAY, leap ? 23 : static_cast<int32_t>(ms / 3600000u));
    calendar->set(UCAL_MINUTE, leap ? 59 : static_cast<int32_t>(ms / 60000u % 60u));
    calendar->set(UCAL_SECOND, leap ? 60 : static_cast<int32_t>(ms / 1000u % 60u));
    calendar->set(UCAL_MILLISECOND, static_cast<int32_t>(ms % 1000u));

    const UDate instant = calendar->getTime(status);
    calendar->adoptTimeZone(to.release());
    calendar->setTime(instant, status);
    return calendar;
}

std::int64_t calendar_to_datetime(icu::Calendar &calendar) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t day = calendar.get(UCAL_DATE, status);
    const int32_t month = calendar.get(UCAL_MONTH, status) + 1;
    const int32_t year = calendar.get(UCAL_EXTENDED_YEAR, status);
    const int32_t hour = calendar.get(UCAL_HOUR_OF_DAY, status);
    const int32_t minute = calendar.get(UCAL_MINUTE, status);
    const int32_t second = calendar.get(UCAL_SECOND, status);
    const int32_t millisecond = calendar.get(UCAL_MILLISECOND, status);
    if (U_FAILURE(status)) throw DateTimeParseError("Date out of range");
    return parsed_datetime(year, month, day, hour, minute, second, millisecond).raw();
}

std::int64_t local_to_utc(std::int64_t value, const std::string &zone) {
    auto calendar = calendar_in_zone(value, create_timezone_safe(zone),
                                     std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone("GMT")));
    return calendar_to_datetime(*calendar);
}

} // namespace Vantrel
