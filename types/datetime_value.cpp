#include "types/datetime_value.hpp"

#include "types/integer_value.hpp"

#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace Vantrel {

namespace {
constexpr std::int64_t days_1970 = -10957; // day number of 1970-01-01
constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}
} // namespace

void DateTimeValue::_check() const {
    if (_raw == null_raw) _raise_value_error("null datetime value");
    if (_raw == unknown_raw) _raise_value_error("unknown datetime value");
    const std::int32_t high = _high();
    if (high == DateValue::null_raw) _raise_value_error("null datetime value");
    if (high == DateValue::unknown_raw) _raise_value_error("unknown datetime value");
}

DateTimeValue DateTimeValue::from_ptime(const boost::posix_time::ptime &time) {
    if (time.is_special()) _raise_value_error("date value out of range");
    const TimeValue t = TimeValue::from_time(time.time_of_day());
    const DateValue d = DateValue::from_date(time.date());
    return combine(d, t);
}

DateTimeValue DateTimeValue::from_parts(int year, int month, int day, int hour, int minute, int second) {
    const TimeValue t = TimeValue::from_parts(hour, minute, second, 0);
    const DateValue d = DateValue::from_ymd_for_parse(year, month, day);
    return combine(d, t);
}

DateTimeValue DateTimeValue::from_unix_seconds(std::int64_t seconds) {
    const std::int64_t days = floor_div(seconds, 86400) + days_1970;
    std::int64_t second_of_day = seconds % 86400;
    if (second_of_day < 0) second_of_day += 86400;
    if (days < DateValue::min_days || days > DateValue::max_days) _raise_value_error("date value out of range");
    return combine(DateValue::from_raw(static_cast<DateValue::raw_t>(days)),
                   TimeValue::from_raw(static_cast<TimeValue::raw_t>(second_of_day * 1000)));
}

DateTimeValue DateTimeValue::now_local() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) throw std::runtime_error("could not convert calendar time to local time");
    // A leap second is kept only where a time of day can hold it (23:59:60).
    int seconds = local.tm_sec;
    if (seconds > 59 && !(local.tm_hour == 23 && local.tm_min == 59)) seconds = 59;
    if (seconds > 60) seconds = 60;
    return combine(DateValue::from_date_internal(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
                   TimeValue::from_parts(local.tm_hour, local.tm_min, seconds, 0));
}

boost::posix_time::ptime DateTimeValue::ptime() const {
    _check();
    return boost::posix_time::ptime(date_part().date(), time_part().time());
}

std::int64_t DateTimeValue::unix_seconds() const {
    _check();
    const std::int64_t ms = (static_cast<std::int64_t>(_high()) - days_1970) * 86400000 +
                            static_cast<std::int64_t>(time_part().ms_since_midnight());
    return ms / 1000;
}

std::int64_t DateTimeValue::seconds_between(DateTimeValue a, DateTimeValue b) noexcept {
    if (a.is_unknown() || b.is_unknown()) return IntegerValue::unknown_raw;
    if (a.is_null() || b.is_null()) return IntegerValue::null_raw;
    const std::int64_t days = static_cast<std::int64_t>(b._high()) - a._high();
    const std::int64_t sa = a.time_part().raw() / 1000;
    const std::int64_t sb = b.time_part().raw() / 1000;
    return days * 86400 + sb - sa;
}

std::string DateTimeValue::to_string() const {
    if (is_null()) return std::string(DEFAULT_NULL_TEXT);
    if (is_unknown()) return std::string(DEFAULT_UNKNOWN_TEXT);
    const YearMonthDay ymd = date_part().year_month_day();
    const TimeValue t = time_part();
    char buffer[48];
    const int n = std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d %02d:%02d:%02d", ymd.year, ymd.month,
                                ymd.day, t.hour(), t.minute(), t.second());
    return std::string(buffer, static_cast<std::size_t>(n));
}

} // namespace Vantrel
