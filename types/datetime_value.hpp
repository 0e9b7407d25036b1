// A date and time: the signed day number (as DateValue) in the high 32 bits and the
// milliseconds since midnight (as TimeValue) in the low 32 bits, so the raw word orders
// chronologically. Values are held in GMT.
#pragma once

#include "types/date_value.hpp"
#include "types/default_texts.hpp"
#include "types/time_value.hpp"

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <cstdint>
#include <limits>
#include <string>

namespace Vantrel {

class DateTimeValue {
public:
    using raw_t = std::int64_t;
    static constexpr raw_t null_raw = std::numeric_limits<raw_t>::min() + 1;
    static constexpr raw_t unknown_raw = std::numeric_limits<raw_t>::min();

    constexpr DateTimeValue() noexcept = default;

    static constexpr DateTimeValue from_raw(raw_t raw) noexcept { return DateTimeValue(raw); }
    static constexpr DateTimeValue null() noexcept { return DateTimeValue(null_raw); }
    static constexpr DateTimeValue unknown() noexcept { return DateTimeValue(unknown_raw); }
    // The raw word of a day part and a time part, unchecked (sentinel parts pass through).
    static constexpr DateTimeValue combine(DateValue date, TimeValue time) noexcept {
        return DateTimeValue(static_cast<raw_t>(
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(date.raw())) << 32) | time.raw()));
    }
    // The time of day is checked first, then the date (TimeValue::from_time, DateValue::from_date).
    static DateTimeValue from_ptime(const boost::posix_time::ptime &time);
    // The time (0 milliseconds) through TimeValue::from_parts first, then the date through
    // DateValue::from_ymd_for_parse; their errors pass unchanged.
    static DateTimeValue from_parts(int year, int month, int day, int hour, int minute, int second);
    // 1970-01-01 00:00:00 plus the seconds (negative allowed); a result outside the date range
    // raises InternalError "date value out of range".
    static DateTimeValue from_unix_seconds(std::int64_t seconds);
    // The current wall-clock time of the local time zone, to the second.
    static DateTimeValue now_local();

    constexpr raw_t raw() const noexcept { return _raw; }
    constexpr bool is_null() const noexcept {
        return _raw == null_raw || (_raw != unknown_raw && _high() == DateValue::null_raw);
    }
    constexpr bool is_unknown() const noexcept {
        return _raw == unknown_raw || (_raw != null_raw && _high() == DateValue::unknown_raw);
    }

    // The two parts as they stand in the word, sentinels included.
    constexpr DateValue date_part() const noexcept { return DateValue::from_raw(_high()); }
    constexpr TimeValue time_part() const noexcept {
        return TimeValue::from_raw(static_cast<std::uint32_t>(static_cast<std::uint64_t>(_raw)));
    }

    boost::posix_time::ptime ptime() const;
    // Whole seconds from 1970-01-01 00:00:00, truncated toward zero.
    std::int64_t unix_seconds() const;

    // b - a in seconds, each time of day truncated to whole seconds, as an IntegerValue raw word:
    // the unknown sentinel when either is unknown, else the null sentinel when either is null.
    static std::int64_t seconds_between(DateTimeValue a, DateTimeValue b) noexcept;

    // "YYYY/MM/DD hh:mm:ss" on the 24-hour clock; null "", unknown "<unknown>".
    std::string to_string() const;

    friend constexpr bool operator==(DateTimeValue, DateTimeValue) noexcept = default;

private:
    constexpr explicit DateTimeValue(raw_t raw) noexcept : _raw(raw) {}
    constexpr std::int32_t _high() const noexcept {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(_raw) >> 32));
    }
    // Validating reads of the two parts for the accessors.
    void _check() const;
    raw_t _raw = null_raw;
};

} // namespace Vantrel
