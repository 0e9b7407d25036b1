// The order between a parallel step and the code around it, as the thread sanitizer sees it.
//
// oneTBB hands tasks to its worker threads, and waits for them, inside its own library, which the
// sanitizer does not watch: to the sanitizer, what a caller wrote before a parallel step and what
// the step's tasks read look unordered, and so do the tasks' results and the caller's reads after
// the step. A TaskHandOver states that order: the caller runs the step through `around`, which
// publishes before it and collects after it (also when it throws), and passes every task body
// through `task`, which receives what was published before the body runs and hands its writes
// back when it ends (also by an exception). Outside a thread-sanitizer build every call is empty
// and compiles to nothing.
//
//     const TaskHandOver hand_over;
//     auto body = [&](const oneapi::tbb::blocked_range<std::size_t> &range) { ... };
//     hand_over.around([&] {
//         oneapi::tbb::parallel_for(oneapi::tbb::blocked_range<std::size_t>(0, n), hand_over.task(body));
//     });
#pragma once

#if defined(__SANITIZE_THREAD__)
#define VANTREL_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VANTREL_THREAD_SANITIZER 1
#endif
#endif

#if defined(VANTREL_THREAD_SANITIZER)
#include <sanitizer/tsan_interface.h>
#endif

namespace Vantrel {

class TaskHandOver {
public:
    TaskHandOver() = default;
    TaskHandOver(const TaskHandOver &) = delete;
    TaskHandOver &operator=(const TaskHandOver &) = delete;

    // Before the step: what the caller wrote so far is seen by every task.
    void publish() const noexcept { _release(&_to_tasks); }
    // After the step: what every task wrote is seen by the caller.
    void collect() const noexcept { _acquire(&_from_tasks); }
    // Publishes, runs the step, collects (also when the step throws).
    template <class Step>
    void around(Step &&step) const {
        publish();
        try {
            step();
        } catch (...) {
            collect();
            throw;
        }
        collect();
    }

    // The body as a task of the step (the body must outlive the step).
    template <class Body>
    auto task(Body &body) const {
        return [this, &body](auto &&...arguments) -> decltype(auto) {
            const Receipt receipt(*this);
            return body(static_cast<decltype(arguments) &&>(arguments)...);
        };
    }

private:
    // Receives on construction, hands back on destruction.
    struct Receipt {
        explicit Receipt(const TaskHandOver &hand_over) noexcept : _hand_over(hand_over) {
            _acquire(&_hand_over._to_tasks);
        }
        ~Receipt() { _release(&_hand_over._from_tasks); }
        Receipt(const Receipt &) = delete;
        Receipt &operator=(const Receipt &) = delete;
        const TaskHandOver &_hand_over;
    };

#if defined(VANTREL_THREAD_SANITIZER)
    static void _release(const char *address) noexcept { __tsan_release(const_cast<char *>(address)); }
    static void _acquire(const char *address) noexcept { __tsan_acquire(const_cast<char *>(address)); }
#else
    static void _release(const char *) noexcept {}
    static void _acquire(const char *) noexcept {}
#endif

    // Only their addresses are used: one for the way to the tasks, one for the way back.
    char _to_tasks = 0;
    char _from_tasks = 0;
};

} // namespace Vantrel
