// Time-zone lookup, zone display texts and calendar conversions between zones.
#include "types/local_date_time.hpp"

#include "types/datetime_errors.hpp"
#include "types/datetime_value.hpp"

#include <gtest/gtest.h>

#include <unicode/locid.h>

using namespace Vantrel;

namespace {

std::int64_t at(int year, int month, int day, int hour, int minute, int second = 0, int millisecond = 0) {
    return DateTimeValue::combine(DateValue::from_date_internal(year, month, day),
                                  TimeValue::from_parts(hour, minute, second, millisecond))
        .raw();
}

std::unique_ptr<icu::TimeZone> gmt() { return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone("GMT")); }

std::string id_of(const icu::TimeZone &zone) {
    icu::UnicodeString id;
    zone.getID(id);
    std::string text;
    id.toUTF8String(text);
    return text;
}

// Sets ICU's default locale for the lifetime of the object.
class DefaultLocale {
public:
    explicit DefaultLocale(const char *name) : _saved(icu::Locale::getDefault()) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(name), status);
    }
    ~DefaultLocale() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(_saved, status);
    }

private:
    icu::Locale _saved;
};

} // namespace

TEST(TimeZones, CreateByNameOrOffset) {
    EXPECT_EQ(id_of(*create_timezone_safe("Europe/Paris")), "Europe/Paris");
    EXPECT_EQ(id_of(*create_timezone_safe(std::string("UTC"))), "UTC");
    struct Case {
        const char *name;
        int offset_ms;
    };
    const Case offsets[] = {{"+02:00", 7200000}, {"-0530", -19800000}, {"GMT+03:00", 10800000}, {"Z", 0}};
    for (const auto &c : offsets) {
        const auto zone = create_timezone_safe(c.name);
        EXPECT_EQ(zone->getRawOffset(), c.offset_ms) << c.name;
    }
    for (const char *name : {"", "nonsense", "Etc/Unknown", "+02:00 junk", "Europe/Parisx"}) {
        try {
            create_timezone_safe(name);
            ADD_FAILURE() << "accepted " << name;
        } catch (const UnknownTimezoneError &error) {
            EXPECT_EQ(std::string(error.what()), std::string("Unknown timezone: ") + name);
        }
    }
    // An UnknownTimezoneError is a parse error.
    EXPECT_THROW(create_timezone_safe(static_cast<const char *>(nullptr)), DateTimeParseError);
}

TEST(TimeZones, ConvertBetweenZones) {
    auto calendar = calendar_in_zone(at(2024, 7, 1, 12, 0, 0, 250), gmt(), create_timezone_safe("+02:00"));
    EXPECT_EQ(calendar_to_datetime(*calendar), at(2024, 7, 1, 14, 0, 0, 250));
    EXPECT_EQ(local_to_utc(at(2024, 7, 1, 14, 0, 0, 250), "+02:00"), at(2024, 7, 1, 12, 0, 0, 250));
    // Daylight time in force or not, by the date.
    EXPECT_EQ(local_to_utc(at(2024, 1, 15, 9, 30), "Europe/Paris"), at(2024, 1, 15, 8, 30));
    EXPECT_EQ(local_to_utc(at(2024, 7, 15, 9, 30), "Europe/Paris"), at(2024, 7, 15, 7, 30));
    // Across a day and a year boundary.
    EXPECT_EQ(local_to_utc(at(2025, 1, 1, 1, 0), "+05:00"), at(2024, 12, 31, 20, 0));
    // Dates before the Gregorian reform stay proleptic Gregorian.
    EXPECT_EQ(local_to_utc(at(1500, 3, 1, 1, 0), "+01:00"), at(1500, 3, 1, 0, 0));
    // The leap second is carried into the next minute.
    EXPECT_EQ(local_to_utc(at(2016, 12, 31, 23, 59, 60, 500), "GMT"), at(2017, 1, 1, 0, 0, 0, 500));
    // A result outside the date range cannot be a value.
    EXPECT_THROW(local_to_utc(at(1400, 1, 1, 0, 30), "+01:00"), DateTimeParseError);
    EXPECT_THROW(local_to_utc(at(2024, 1, 1, 0, 30), "Nowhere"), UnknownTimezoneError);
}

TEST(TimeZones, CalendarIsGregorianWhateverTheLocale) {
    // The default calendar of a Thai locale counts Buddhist years; the conversions do not.
    const DefaultLocale thai("th_TH");
    EXPECT_EQ(local_to_utc(at(2024, 7, 1, 14, 0), "+02:00"), at(2024, 7, 1, 12, 0));
}

TEST(TimeZones, DisplayText) {
    auto calendar = calendar_in_zone(at(2024, 7, 1, 12, 0), gmt(), create_timezone_safe("America/New_York"));
    const LocalDateTime summer(std::move(calendar));
    EXPECT_TRUE(summer.in_daylight_time());
    EXPECT_EQ(zone_display_text(summer, icu::TimeZone::SHORT_COMMONLY_USED), "EDT");
    EXPECT_EQ(zone_display_text(summer, icu::TimeZone::LONG), "Eastern Daylight Time");
    EXPECT_EQ(zone_display_text(summer, icu::TimeZone::LONG_GMT), "GMT-04:00");
    const LocalDateTime winter(calendar_in_zone(at(2024, 1, 1, 12, 0), gmt(), create_timezone_safe("America/New_York")));
    EXPECT_FALSE(winter.in_daylight_time());
    EXPECT_EQ(zone_display_text(winter, icu::TimeZone::SHORT_COMMONLY_USED), "EST");
    {
        // Swedish writes offsets with U+2212 MINUS SIGN; the text has the ASCII hyphen instead.
        const DefaultLocale swedish("sv");
        EXPECT_EQ(zone_display_text(winter, icu::TimeZone::LONG_GMT), "GMT-05:00");
        EXPECT_EQ(zone_display_text(winter, icu::TimeZone::SHORT_COMMONLY_USED), "GMT-5");
    }
}
