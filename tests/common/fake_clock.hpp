// A settable monotonic clock for tests of the logger, the timers and the query timeout.
#pragma once

#include "common/monotonic_clock.hpp"

#include <atomic>
#include <cstdint>

namespace Vantrel::Testing {

inline std::atomic<std::int64_t> fake_now_ns{0};

inline std::int64_t read_fake_clock() { return fake_now_ns.load(); }

// Installs the fake clock for its lifetime, starting at a non-zero reading.
class FakeClock {
public:
    explicit FakeClock(std::int64_t start_ns = 1'000'000'000'000) {
        fake_now_ns = start_ns;
        _previous = detail::set_monotonic_clock(&read_fake_clock);
    }
    ~FakeClock() { detail::set_monotonic_clock(_previous); }
    FakeClock(const FakeClock &) = delete;
    FakeClock &operator=(const FakeClock &) = delete;

    void set(std::int64_t ns) { fake_now_ns = ns; }
    void advance(std::int64_t ns) { fake_now_ns += ns; }
    std::int64_t now() const { return fake_now_ns.load(); }

private:
    detail::MonotonicClockFunction _previous;
};

inline constexpr std::int64_t MS = 1'000'000;
inline constexpr std::int64_t SECOND = 1'000'000'000;

} // namespace Vantrel::Testing
