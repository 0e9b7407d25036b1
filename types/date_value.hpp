// A date: the signed count of days since 2000-01-01 in the proleptic Gregorian calendar.
#pragma once

#include "types/default_texts.hpp"

#include <boost/date_time/gregorian/gregorian_types.hpp>

#include <cstdint>
#include <limits>
#include <string>

namespace Vantrel {

// Year, month (1-12) and day of month (1-31) of a date.
struct YearMonthDay {
    int year;
    int month;
    int day;
    friend constexpr bool operator==(const YearMonthDay &, const YearMonthDay &) = default;
};

// Day arithmetic of the proleptic Gregorian calendar on day numbers counted from 2000-01-01.
// Exact for every year that fits in an int; callers check their own ranges.
constexpr int days_from_civil_2000(int year, int month, int day) noexcept {
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 730425 is the count of days from 0000-03-01 to 2000-01-01.
    return era * 146097 + doe - 730425;
}

constexpr YearMonthDay civil_from_days_2000(int days) noexcept {
    const int z = days + 730425;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = z - era * 146097;
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    const int day = doy - (153 * mp + 2) / 5 + 1;
    const int month = mp < 10 ? mp + 3 : mp - 9;
    return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

constexpr bool is_leap_year(int year) noexcept {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

constexpr int days_in_month(int year, int month) noexcept {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

class DateValue {
public:
    using raw_t = std::int32_t;
    static constexpr raw_t null_raw = std::numeric_limits<raw_t>::min() + 1; // 0x80000001
    static constexpr raw_t unknown_raw = std::numeric_limits<raw_t>::min();  // 0x80000000
    // 2451545 is the Julian day number of 2000-01-01.
    static constexpr int julian_day_2000 = 2451545;
    static constexpr raw_t min_days = days_from_civil_2000(1400, 1, 1);  // -219145
    static constexpr raw_t max_days = days_from_civil_2000(9999, 12, 31); // 2921939

    constexpr DateValue() noexcept = default;

    static constexpr DateValue from_raw(raw_t raw) noexcept { return DateValue(raw); }
    static constexpr DateValue null() noexcept { return DateValue(null_raw); }
    static constexpr DateValue unknown() noexcept { return DateValue(unknown_raw); }
    static constexpr DateValue min() noexcept { return DateValue(min_days); }
    static constexpr DateValue max() noexcept { return DateValue(max_days); }

    // A date of 1400-01-01 .. 9999-12-31; others (in practice the special values not-a-date and
    // the infinities) raise InternalError "date value out of range".
    static DateValue from_date(const boost::gregorian::date &date);
    // A fixed date that the program itself names; a date that does not exist raises
    // InternalError "bad date".
    static DateValue from_date_internal(int year, int month, int day);
    // A date that a user wrote; a date that does not exist or lies outside 1400 .. 9999 raises
    // DateTimeParseError "Date out of range".
    static DateValue from_ymd_for_parse(int year, int month, int day);
    // A day number; outside min .. max raises DateTimeParseError "Date value out of range".
    static DateValue from_days(int days);

    constexpr raw_t raw() const noexcept { return _raw; }
    constexpr bool is_null() const noexcept { return _raw == null_raw; }
    constexpr bool is_unknown() const noexcept { return _raw == unknown_raw; }

    int days_2000() const {
        if (_raw < null_raw + 1) [[unlikely]]
            _raise_value_error(_raw == null_raw ? "null date value" : "unknown date value");
        return _raw;
    }
    boost::gregorian::date date() const;
    YearMonthDay year_month_day() const { return civil_from_days_2000(days_2000()); }
    // 1 = Sunday .. 7 = Saturday.
    int weekday() const {
        const int d = days_2000() + 6; // 2000-01-01 was a Saturday
        const int r = d % 7;
        return (r < 0 ? r + 7 : r) + 1;
    }
    // The day before; on min raises InternalError "date value out of range".
    DateValue previous_day() const;

    // "YYYY/MM/DD"; null "", unknown "<unknown>".
    std::string to_string() const;

    friend constexpr bool operator==(DateValue, DateValue) noexcept = default;

private:
    constexpr explicit DateValue(raw_t raw) noexcept : _raw(raw) {}
    raw_t _raw = null_raw;
};

static_assert(DateValue::min_days == -219145 && DateValue::max_days == 2921939);

} // namespace Vantrel
