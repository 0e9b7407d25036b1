#include "types/time_value.hpp"

#include "common/vantrel_error.hpp"

namespace Vantrel {

TimeValue TimeValue::from_time(const boost::posix_time::time_duration &time) {
    if (time.is_special()) _raise_value_error("time value out of range");
    const std::int64_t ms = time.total_microseconds() / 1000;
    if (static_cast<std::uint64_t>(ms) > max_ms) _raise_value_error("time value out of range");
    return TimeValue(static_cast<raw_t>(ms));
}

TimeValue TimeValue::from_parts(int hour, int minute, int second, int millisecond) {
    if (static_cast<unsigned>(hour) > 23u) throw VantrelError("hours out of range: " + std::to_string(hour));
    if (static_cast<unsigned>(minute) > 59u)
        throw VantrelError("minutes out of range: " + std::to_string(minute));
    if (static_cast<unsigned>(second) > 60u || (second == 60 && (hour != 23 || minute != 59)))
        throw VantrelError("seconds out of range: " + std::to_string(second));
    if (static_cast<unsigned>(millisecond) > 999u)
        throw VantrelError("milliseconds out of range: " + std::to_string(millisecond));
    return TimeValue(static_cast<raw_t>(((hour * 60 + minute) * 60 + second) * 1000 + millisecond));
}

boost::posix_time::time_duration TimeValue::time() const {
    return boost::posix_time::microseconds(static_cast<std::int64_t>(ms_since_midnight()) * 1000);
}

} // namespace Vantrel
