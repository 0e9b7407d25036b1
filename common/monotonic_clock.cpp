#include "common/monotonic_clock.hpp"

#include <atomic>
#include <chrono>

namespace Vantrel {

namespace {
std::int64_t steady_now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::atomic<detail::MonotonicClockFunction> current_clock{&steady_now_ns};
} // namespace

std::int64_t monotonic_now_ns() { return current_clock.load(std::memory_order_relaxed)(); }

detail::MonotonicClockFunction detail::set_monotonic_clock(MonotonicClockFunction clock) {
    return current_clock.exchange(clock ? clock : &steady_now_ns);
}

} // namespace Vantrel
