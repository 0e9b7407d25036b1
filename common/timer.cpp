#include "common/timer.hpp"

#include "common/monotonic_clock.hpp"
#include "common/vantrel_error.hpp"

#include <algorithm>
#include <iomanip>
#include <sstream>

namespace Vantrel {

namespace {

thread_local std::uint64_t active_timer = NO_TIMER;
thread_local std::shared_ptr<detail::TimerContainer> active_container;

// Gaps of at most this many nanoseconds between stretches are not reported.
constexpr std::int64_t GAP_THRESHOLD_NS = 1'000'000;

void print_seconds(std::ostream &out, std::int64_t ns) { out << static_cast<double>(ns) / 1e9; }

void print_timer_line(std::ostream &out, unsigned depth, std::int64_t base, std::int64_t start, std::int64_t end,
                      const std::string &name, const std::string &details) {
    const std::string indent(2 * depth, ' ');
    out << indent;
    print_seconds(out, start - base);
    out << '-';
    print_seconds(out, end - base);
    out << " (";
    print_seconds(out, end - start);
    out << "): " << name << '\n';
    if (details.empty()) return;
    const std::string detail_indent(2 * depth + 4, ' ');
    std::size_t pos = 0;
    while (pos < details.size()) {
        std::size_t nl = details.find('\n', pos);
        // Every piece ends its own line, so the next report line never runs on behind the details.
        const std::size_t end = nl == std::string::npos ? details.size() : nl;
        out << detail_indent << std::string_view(details).substr(pos, end - pos) << '\n';
        pos = end + 1;
    }
}

} // namespace

namespace detail {

std::uint64_t TimerContainer::start_timer() {
    const std::int64_t now = monotonic_now_ns();
    std::lock_guard lock(_mutex);
    VANTREL_ASSERT(active_timer == NO_TIMER || active_timer < _timers.size());
    VANTREL_ASSERT(active_timer == NO_TIMER || !finished(_timers[active_timer]));
    TimerInfo info;
    info.parent = active_timer;
    info.start = now;
    _timers.push_back(std::move(info));
    active_timer = _timers.size() - 1;
    return active_timer;
}

void TimerContainer::stop_timer(std::uint64_t id, std::string name, std::string details) {
    const std::int64_t now = monotonic_now_ns();
    std::lock_guard lock(_mutex);
    VANTREL_ASSERT(id < _timers.size());
    TimerInfo &t = _timers[id];
    VANTREL_ASSERT(!finished(t));
    // A stop reading of 0 would mean "not stopped"; the clock never reads 0 in practice.
    t.stop = now == 0 ? 1 : now;
    t.name = std::move(name);
    t.details = std::move(details);
    _finish(t, id);
}

void TimerContainer::finish_timer(std::uint64_t id) {
    std::lock_guard lock(_mutex);
    VANTREL_ASSERT(id < _timers.size());
    TimerInfo &t = _timers[id];
    if (!t.finished()) _finish(t, id);
}

double TimerContainer::timer_elapsed_seconds(std::uint64_t id) {
    std::int64_t start;
    {
        std::lock_guard lock(_mutex);
        VANTREL_ASSERT(id < _timers.size());
        start = _timers[id].start;
    }
    return static_cast<double>(monotonic_now_ns() - start) / 1e9;
}

void TimerContainer::_finish(TimerInfo &timer, std::uint64_t id) {
    timer.end_index = _timers.size();
    VANTREL_ASSERT(active_timer == id);
    active_timer = timer.parent;
    while (active_timer != NO_TIMER) {
        VANTREL_ASSERT(active_timer < _timers.size());
        if (!_timers[active_timer].finished()) break;
        active_timer = _timers[active_timer].parent;
    }
}

bool TimerContainer::_is_parent_of_active(std::uint64_t id) const {
    std::uint64_t a = active_timer;
    for (;;) {
        if (a == NO_TIMER) return false;
        if (a == id) return true;
        VANTREL_ASSERT(a < _timers.size());
        a = _timers[a].parent;
    }
}

void TimerContainer::_print_timer(std::ostream &out, std::int64_t now, unsigned depth, std::uint64_t id,
                                  bool overlaps) {
    VANTREL_ASSERT(id < _timers.size());
    const std::int64_t base = _timers[0].start;
    const TimerInfo &t = _timers[id];
    unsigned child_depth;
    if (t.stopped()) {
        print_timer_line(out, depth, base, t.start, t.stop, overlaps ? t.name + " (overlaps previous)" : t.name,
                         t.details);
        child_depth = depth + 1;
    } else {
        VANTREL_ASSERT(depth == 0);
        child_depth = 0;
    }
    std::int64_t cursor = t.start;
    const std::uint64_t bound = std::min<std::uint64_t>(t.end_index, _timers.size());
    bool had_children = false;
    for (std::uint64_t i = id + 1; i < bound; ++i) {
        const TimerInfo &child = _timers[i];
        if (child.parent != id) continue;
        had_children = true;
        if (child.stopped()) {
            if (cursor + GAP_THRESHOLD_NS < child.start)
                print_timer_line(out, child_depth, base, cursor, child.start, "(unknown)", {});
            _print_timer(out, now, child_depth, i, child.start < cursor);
            cursor = std::max(cursor, child.stop);
        } else if (child_depth == 0 && _is_parent_of_active(i)) {
            if (cursor + GAP_THRESHOLD_NS < child.start)
                print_timer_line(out, 0, base, cursor, child.start, "(unknown)", {});
            _print_timer(out, now, 0, i, child.start < cursor);
        }
    }
    if (t.stopped()) {
        if (had_children && cursor + GAP_THRESHOLD_NS < t.stop)
            print_timer_line(out, child_depth, base, cursor, t.stop, "(unknown)", {});
    } else if (id == active_timer && cursor + GAP_THRESHOLD_NS < now) {
        print_timer_line(out, 0, base, cursor, now, "(unknown)", {});
    }
}

std::string TimerContainer::report(std::int64_t now) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(6);
    std::lock_guard lock(_mutex);
    if (!_timers.empty()) _print_timer(out, now, 0, 0, false);
    return out.str();
}

std::size_t TimerContainer::size() {
    std::lock_guard lock(_mutex);
    return _timers.size();
}

TimerInfo TimerContainer::info(std::uint64_t id) {
    std::lock_guard lock(_mutex);
    VANTREL_ASSERT(id < _timers.size());
    return _timers[id];
}

} // namespace detail

TimerContext capture_timer_context() { return TimerContext{active_container, active_timer}; }

void set_timer_context(const TimerContext &context) {
    active_container = context.container;
    active_timer = context.active_timer;
}

TimerContextScope::TimerContextScope(const TimerContext &context) : _saved{active_container, active_timer} {
    if (context.active_timer != NO_TIMER) {
        active_container = context.container;
        active_timer = context.active_timer;
    }
}

TimerContextScope::~TimerContextScope() {
    active_container = std::move(_saved.container);
    active_timer = _saved.active_timer;
}

std::shared_ptr<detail::TimerContainer> get_or_create_active_container() {
    if (active_timer == NO_TIMER) active_container = std::make_shared<detail::TimerContainer>();
    return active_container;
}

std::string timing_report() {
    std::shared_ptr<detail::TimerContainer> container = active_container;
    VANTREL_ASSERT(active_container);
    return container->report(monotonic_now_ns());
}

double overall_elapsed_seconds() {
    VANTREL_ASSERT(active_container);
    return active_container->timer_elapsed_seconds(0);
}

TimerGuard::TimerGuard() : _container(get_or_create_active_container()), _id(_container->start_timer()) {}

TimerGuard::~TimerGuard() {
    // An inconsistent timer tree here is a broken invariant; the destructor cannot throw, so the
    // process ends.
    _container->finish_timer(_id);
}

void TimerGuard::stop(std::string name, std::string details) {
    _container->stop_timer(_id, std::move(name), std::move(details));
}

void TimerGuard::finish() { _container->finish_timer(_id); }

double TimerGuard::elapsed_seconds() const { return _container->timer_elapsed_seconds(_id); }

} // namespace Vantrel
