// Gregorian helpers shared by the calendar classes: floor division for period indexes and
// the move between day numbers and dates.
#pragma once

#include "types/date_value.hpp"
#include "types/datetime_errors.hpp"

#include <cstdint>

namespace Vantrel::Table::Calendar {

// Floor division and the matching non-negative remainder (for positive b).
inline constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
inline constexpr std::int64_t floor_mod(std::int64_t a, std::int64_t b) { return a - b * floor_div(a, b); }

// The Gregorian date of a day number through the date library; the null and unknown date
// values raise "null date value" / "unknown date value".
inline boost::gregorian::date gregorian_of_day(std::int32_t day_number) {
    return DateValue::from_raw(day_number).date();
}

// The first day of a month of a year that a period names; years outside 1400..9999 raise
// DateTimeParseError "Date out of range".
inline DateValue first_of_month(std::int64_t year, std::int64_t month) {
    if (year < 1400 || year > 9999) throw DateTimeParseError("Date out of range");
    return DateValue::from_ymd_for_parse(static_cast<int>(year), static_cast<int>(month), 1);
}
inline DateValue last_of_month(std::int64_t year, std::int64_t month) {
    if (year < 1400 || year > 9999) throw DateTimeParseError("Date out of range");
    return DateValue::from_ymd_for_parse(static_cast<int>(year), static_cast<int>(month),
                                         days_in_month(static_cast<int>(year), static_cast<int>(month)));
}

// A day number moved by some days, checked against the date range ("Date value out of range").
inline DateValue add_days(DateValue date, std::int64_t days) {
    const std::int64_t target = static_cast<std::int64_t>(date.days_2000()) + days;
    if (target < DateValue::min_days || target > DateValue::max_days) throw DateTimeParseError("Date value out of range");
    return DateValue::from_days(static_cast<int>(target));
}

} // namespace Vantrel::Table::Calendar
