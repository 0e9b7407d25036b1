// A time of day: milliseconds since midnight, 0 .. 86400999 (the last second is a leap second
// 23:59:60). The two highest words are the sentinels.
#pragma once

#include "types/default_texts.hpp"

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <cstdint>
#include <string>

namespace Vantrel {

class TimeValue {
public:
    using raw_t = std::uint32_t;
    static constexpr raw_t null_raw = 0xFFFFFFFFu;
    static constexpr raw_t unknown_raw = 0xFFFFFFFEu;
    static constexpr raw_t max_ms = 86400999u;
    static constexpr raw_t ms_per_day = 86400000u;

    constexpr TimeValue() noexcept = default;

    static constexpr TimeValue from_raw(raw_t raw) noexcept { return TimeValue(raw); }
    static constexpr TimeValue null() noexcept { return TimeValue(null_raw); }
    static constexpr TimeValue unknown() noexcept { return TimeValue(unknown_raw); }
    // Above 86400999 raises InternalError "time value out of range".
    static TimeValue from_ms_since_midnight(std::uint32_t ms) {
        if (ms > max_ms) [[unlikely]]
            _raise_value_error("time value out of range");
        return TimeValue(ms);
    }
    // Whole milliseconds of the duration (truncated toward zero); negative durations of a
    // millisecond or more, and a day or more, raise InternalError "time value out of range".
    static TimeValue from_time(const boost::posix_time::time_duration &time);
    // Checks hour (0-23), minute (0-59), second (0-59, or 60 at 23:59 only) and millisecond
    // (0-999) in that order; raises VantrelError "hours out of range: <n>" and the like.
    static TimeValue from_parts(int hour, int minute, int second, int millisecond);

    constexpr raw_t raw() const noexcept { return _raw; }
    constexpr bool is_null() const noexcept { return _raw == null_raw; }
    constexpr bool is_unknown() const noexcept { return _raw == unknown_raw; }

    std::uint32_t ms_since_midnight() const {
        if (_raw >= unknown_raw) [[unlikely]]
            _raise_value_error(_raw == null_raw ? "null time value" : "unknown time value");
        return _raw;
    }
    boost::posix_time::time_duration time() const;
    int hour() const {
        const raw_t ms = ms_since_midnight();
        return ms >= ms_per_day ? 23 : static_cast<int>(ms / 3600000u);
    }
    int minute() const {
        const raw_t ms = ms_since_midnight();
        return ms >= ms_per_day ? 59 : static_cast<int>(ms / 60000u % 60u);
    }
    int second() const {
        const raw_t ms = ms_since_midnight();
        return ms >= ms_per_day ? 60 : static_cast<int>(ms / 1000u % 60u);
    }
    int millisecond() const { return static_cast<int>(ms_since_midnight() % 1000u); }

    friend constexpr bool operator==(TimeValue, TimeValue) noexcept = default;

private:
    constexpr explicit TimeValue(raw_t raw) noexcept : _raw(raw) {}
    raw_t _raw = null_raw;
};

} // namespace Vantrel
