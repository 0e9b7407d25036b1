// Conversions between period indexes and (year, number) pairs, and the ISO 8601 week helpers.
#pragma once

#include "table/calendar/period_calendar.hpp"

#include <boost/date_time/gregorian/gregorian_types.hpp>

#include <cstdint>

namespace Vantrel::Table::Calendar {

struct YearAndNumber {
    std::int32_t year;
    std::int32_t number; // 1-based within the year
    friend bool operator==(const YearAndNumber &, const YearAndNumber &) = default;
};

// Index -> (year, number) by floor division: index 0 is the first period of 2000, -1 the last
// period of 1999.
YearAndNumber period_to_yearhalf(PeriodIndexValue::index_t index);
YearAndNumber period_to_yeartertile(PeriodIndexValue::index_t index);
YearAndNumber period_to_yearquarter(PeriodIndexValue::index_t index);
YearAndNumber period_to_yearmonth(PeriodIndexValue::index_t index);
YearAndNumber period_to_yearweek(PeriodIndexValue::index_t index); // 53 slots a year

// (year, number) -> index; a number outside its range, or an index that does not fit, raises
// DateTimeParseError "Date out of range".
PeriodIndexValue yearhalf_to_period(std::int64_t year, std::int64_t half);
PeriodIndexValue yeartertile_to_period(std::int64_t year, std::int64_t tertile);
// The quarter's index (year - 2000) x 4 + quarter - 1: a quarter outside 1..4 raises
// DateTimeParseError "Date out of range", an index that is no ordinary period index
// InternalError "period index value out of range".
PeriodIndexValue yearquarter_to_period(std::int64_t year, std::int64_t quarter);
PeriodIndexValue yearmonth_to_period(std::int64_t year, std::int64_t month);
// 53 slots a year; asserts 1 <= week <= 53.
PeriodIndexValue yearweek_to_period(std::int64_t year, std::int64_t week);
// N x (year - 2000) + (number - 1), "Date out of range" when the number is outside 1..N or
// the index does not fit.
PeriodIndexValue year_number_to_period(std::int64_t year, std::int64_t number, std::int64_t per_year);
YearAndNumber period_to_year_number(PeriodIndexValue::index_t index, std::int64_t per_year);

// The ISO weekday, Monday 1 .. Sunday 7.
std::int32_t date_weekday(const boost::gregorian::date &date);
// The Thursday of the Monday-to-Sunday week that contains the date.
boost::gregorian::date iso_week_thursday(const boost::gregorian::date &date);

// The year range a period text may name.
void check_parsed_year(std::int32_t year);

} // namespace Vantrel::Table::Calendar
