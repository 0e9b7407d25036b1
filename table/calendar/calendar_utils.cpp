#include "table/calendar/calendar_utils.hpp"

#include "table/calendar/gregorian.hpp"
#include "types/datetime_errors.hpp"

#include <boost/format.hpp>

namespace Vantrel::Table::Calendar {

YearAndNumber period_to_year_number(PeriodIndexValue::index_t index, std::int64_t per_year) {
    const std::int64_t q = floor_div(index, per_year);
    return {static_cast<std::int32_t>(2000 + q), static_cast<std::int32_t>(index - per_year * q + 1)};
}

PeriodIndexValue year_number_to_period(std::int64_t year, std::int64_t number, std::int64_t per_year) {
    if (number < 1 || number > per_year) throw DateTimeParseError("Date out of range");
    const std::int64_t index = per_year * (year - 2000) + (number - 1);
    if (index < PeriodIndexValue::MIN_INDEX || index > INT32_MAX) throw DateTimeParseError("Date out of range");
    return PeriodIndexValue::from_index(index);
}

YearAndNumber period_to_yearhalf(PeriodIndexValue::index_t index) { return period_to_year_number(index, 2); }
YearAndNumber period_to_yeartertile(PeriodIndexValue::index_t index) { return period_to_year_number(index, 3); }
YearAndNumber period_to_yearquarter(PeriodIndexValue::index_t index) { return period_to_year_number(index, 4); }
YearAndNumber period_to_yearmonth(PeriodIndexValue::index_t index) { return period_to_year_number(index, 12); }
YearAndNumber period_to_yearweek(PeriodIndexValue::index_t index) { return period_to_year_number(index, 53); }

PeriodIndexValue yearhalf_to_period(std::int64_t year, std::int64_t half) { return year_number_to_period(year, half, 2); }
PeriodIndexValue yeartertile_to_period(std::int64_t year, std::int64_t tertile) {
    return year_number_to_period(year, tertile, 3);
}
PeriodIndexValue yearquarter_to_period(std::int64_t year, std::int64_t quarter) {
    if (quarter < 1 || quarter > 4) throw DateTimeParseError("Date out of range");
    // Exact 64-bit arithmetic: an index that is a reserved period code, or that 32 bits cannot
    // hold, is refused by from_index ("period index value out of range") instead of wrapping.
    return PeriodIndexValue::from_index(year * 4 + quarter - 8001);
}
PeriodIndexValue yearmonth_to_period(std::int64_t year, std::int64_t month) {
    return year_number_to_period(year, month, 12);
}
PeriodIndexValue yearweek_to_period(std::int64_t year, std::int64_t week) {
    VANTREL_ASSERT(week >= 1 && week <= 53);
    return year_number_to_period(year, week, 53);
}

std::int32_t date_weekday(const boost::gregorian::date &date) {
    std::int32_t ret = date.day_of_week().as_number(); // Sunday 0
    if (ret == 0) ret = 7;
    VANTREL_ASSERT(ret >= 1 && ret <= 7);
    return ret;
}

boost::gregorian::date iso_week_thursday(const boost::gregorian::date &date) {
    return date - boost::gregorian::days(date_weekday(date) - 4);
}

void check_parsed_year(std::int32_t year) {
    if (year < 1500 || year >= 4000)
        throw DateTimeParseError(
            (boost::format("Year %d out of expected range, perhaps this isn't a date?") % year).str());
}

} // namespace Vantrel::Table::Calendar
