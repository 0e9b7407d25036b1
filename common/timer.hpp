// Scoped timers that build a per-request tree of measured stretches, and its timing report.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Vantrel {

inline constexpr std::uint64_t NO_TIMER = ~std::uint64_t(0);

// One timer of a container; its id is its index there.
struct TimerInfo {
    // The starting thread's active timer when this one started; NO_TIMER for a root.
    std::uint64_t parent = NO_TIMER;
    // NO_TIMER while running; else the container's timer count when it finished.
    std::uint64_t end_index = NO_TIMER;
    // Monotonic nanoseconds at the start, and at the stop (0 while not stopped).
    std::int64_t start = 0;
    std::int64_t stop = 0;
    std::string name;
    std::string details;

    bool finished() const { return end_index != NO_TIMER; }
    bool stopped() const { return stop != 0; }
};

inline bool finished(const TimerInfo &timer) { return timer.finished(); }

namespace detail {

class TimerContainer {
public:
    // Starts a child of the calling thread's active timer and makes it the active timer.
    std::uint64_t start_timer();
    // Names the timer and finishes it.
    void stop_timer(std::uint64_t id, std::string name, std::string details);
    // Finishes the timer unless it already is finished.
    void finish_timer(std::uint64_t id);
    // Seconds since the timer started, stopped or not.
    double timer_elapsed_seconds(std::uint64_t id);

    // The report text at the given clock reading, as seen from the calling thread.
    std::string report(std::int64_t now);

    std::size_t size();
    TimerInfo info(std::uint64_t id);

private:
    void _finish(TimerInfo &timer, std::uint64_t id);
    void _print_timer(std::ostream &out, std::int64_t now, unsigned depth, std::uint64_t id, bool overlaps);
    bool _is_parent_of_active(std::uint64_t id) const;

    std::mutex _mutex;
    std::vector<TimerInfo> _timers;
};

} // namespace detail

// The timer state of one thread: its container and active timer.
struct TimerContext {
    std::shared_ptr<detail::TimerContainer> container;
    std::uint64_t active_timer = NO_TIMER;
};

TimerContext capture_timer_context();
// Makes the given container and active timer the calling thread's timer state.
void set_timer_context(const TimerContext &context);

// Adopts another thread's timer context for its lifetime (unless that context has no active
// timer), so timers started here join that thread's tree; the own context comes back at the end.
class TimerContextScope {
public:
    explicit TimerContextScope(const TimerContext &context);
    ~TimerContextScope();
    TimerContextScope(const TimerContextScope &) = delete;
    TimerContextScope &operator=(const TimerContextScope &) = delete;

private:
    TimerContext _saved;
};

// The calling thread's container; a new empty one when no timer runs on the thread.
std::shared_ptr<detail::TimerContainer> get_or_create_active_container();

// The report of the calling thread's timer tree (empty when it holds no timer).
std::string timing_report();

// Seconds since the root of the calling thread's timer tree started.
double overall_elapsed_seconds();

// Starts a timer when constructed; stop names it, and the destructor finishes it if needed.
class TimerGuard {
public:
    TimerGuard();
    ~TimerGuard();
    TimerGuard(const TimerGuard &) = delete;
    TimerGuard &operator=(const TimerGuard &) = delete;

    void stop(std::string name, std::string details = {});
    void finish();
    double elapsed_seconds() const;
    std::uint64_t id() const { return _id; }

private:
    std::shared_ptr<detail::TimerContainer> _container;
    std::uint64_t _id;
};

} // namespace Vantrel
