#include "types/date_value.hpp"

#include "types/datetime_errors.hpp"

#include <cstdio>

namespace Vantrel {

namespace {
bool valid_ymd(int year, int month, int day) {
    // The checks are made on the numbers as given: a year of 67536 is not taken for 2000.
    return year >= 1400 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= days_in_month(year, month);
}
} // namespace

DateValue DateValue::from_date(const boost::gregorian::date &date) {
    if (date.is_special()) _raise_value_error("date value out of range");
    const long days = static_cast<long>(date.julian_day()) - julian_day_2000;
    if (days < min_days || days > max_days) _raise_value_error("date value out of range");
    return DateValue(static_cast<raw_t>(days));
}

DateValue DateValue::from_date_internal(int year, int month, int day) {
    if (!valid_ymd(year, month, day)) _raise_value_error("bad date");
    return DateValue(days_from_civil_2000(year, month, day));
}

DateValue DateValue::from_ymd_for_parse(int year, int month, int day) {
    if (!valid_ymd(year, month, day)) throw DateTimeParseError("Date out of range");
    return DateValue(days_from_civil_2000(year, month, day));
}

DateValue DateValue::from_days(int days) {
    if (days < min_days || days > max_days) throw DateTimeParseError("Date value out of range");
    return DateValue(days);
}

boost::gregorian::date DateValue::date() const {
    const YearMonthDay ymd = year_month_day();
    return boost::gregorian::date(static_cast<unsigned short>(ymd.year),
                                  static_cast<unsigned short>(ymd.month),
                                  static_cast<unsigned short>(ymd.day));
}

DateValue DateValue::previous_day() const {
    const int days = days_2000();
    if (days <= min_days) _raise_value_error("date value out of range");
    return DateValue(days - 1);
}

std::string DateValue::to_string() const {
    if (is_null()) return std::string(DEFAULT_NULL_TEXT);
    if (is_unknown()) return std::string(DEFAULT_UNKNOWN_TEXT);
    const YearMonthDay ymd = year_month_day();
    char buffer[32];
    const int n = std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d", ymd.year, ymd.month, ymd.day);
    return std::string(buffer, static_cast<std::size_t>(n));
}

} // namespace Vantrel
