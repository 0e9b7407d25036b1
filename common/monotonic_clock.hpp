// The monotonic nanosecond clock shared by the logger, the timers and the query timeout.
#pragma once

#include <cstdint>

namespace Vantrel {

// Nanoseconds of the steady clock (an arbitrary but fixed epoch per boot).
std::int64_t monotonic_now_ns();

namespace detail {

using MonotonicClockFunction = std::int64_t (*)();

// Replaces the clock read by monotonic_now_ns (null restores the steady clock) and returns the
// one that was in use. Tests drive the logger, timers and query timeout through it so that
// their results do not depend on how fast the machine runs.
MonotonicClockFunction set_monotonic_clock(MonotonicClockFunction clock);

} // namespace detail
} // namespace Vantrel
