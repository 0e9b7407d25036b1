// Events, a recursive mutex and cooperative thread cancellation over the standard library's
// mutexes and condition variables.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace Vantrel::Platform {

class Event;

// A per-thread cancellation flag. Another thread calls cancel(); the owning thread notices it in
// the waits that take the token (its cancellation points) or by polling is_cancelled().
class CancelToken {
public:
    CancelToken() = default;
    CancelToken(const CancelToken &) = delete;
    CancelToken &operator=(const CancelToken &) = delete;

    // Sets the flag and wakes the owner when it is blocked in an Event wait.
    void cancel();
    bool is_cancelled() const { return _cancelled.load(std::memory_order_acquire); }

private:
    friend class Event;
    std::atomic<bool> _cancelled{false};
    std::mutex _mutex;            // guards _waiting_on
    Event *_waiting_on = nullptr; // the event the owner is blocked on, if any
};

// The cancellation token of the calling thread, or null for threads started without one.
CancelToken *current_cancel_token();
// Installs the calling thread's token (threads started by the base library do this first).
void set_current_cancel_token(CancelToken *token);

// A signalled/not-signalled flag with waiters. An auto-reset event wakes one waiter per set() and
// keeps a set() that arrives while nobody waits, so no wake-up is lost; a manual-reset event stays
// signalled until reset() and wakes every waiter.
class Event {
public:
    enum class Reset { automatic, manual };
    enum class WaitResult { signalled, cancelled, timed_out };

    explicit Event(Reset reset = Reset::automatic) : _manual(reset == Reset::manual) {}
    Event(const Event &) = delete;
    Event &operator=(const Event &) = delete;

    void set();
    void reset();
    // Whether the event is signalled, without waiting and without consuming the signal.
    bool is_set() const;

    // Waits until the event is signalled (consuming the signal of an auto-reset event) or the
    // token, when given, is cancelled. A cancelled token wins over a pending signal, which is kept.
    WaitResult wait(CancelToken *token = nullptr);
    // The same, giving up after the time-out.
    WaitResult wait_for(std::chrono::nanoseconds timeout, CancelToken *token = nullptr);

private:
    friend class CancelToken;
    bool _register(CancelToken *token);
    void _unregister(CancelToken *token);
    template <typename WaitFn> WaitResult _wait(CancelToken *token, WaitFn &&wait_fn);

    mutable std::mutex _mutex;
    std::condition_variable _cv;
    bool _signalled = false;
    const bool _manual;
};

// A mutex that its owning thread may lock again; it must be unlocked as often as it was locked.
class RecursiveMutex {
public:
    RecursiveMutex() = default;
    RecursiveMutex(const RecursiveMutex &) = delete;
    RecursiveMutex &operator=(const RecursiveMutex &) = delete;

    void lock();
    bool try_lock();
    // False (and nothing changes) when the calling thread does not own the mutex.
    bool unlock();
    bool owned_by_caller() const;

    // Releases every level the caller holds and returns how many there were (0 when the caller
    // does not own it); relock(levels) takes them back. Used by condition waits.
    int unlock_all();
    void relock(int levels);

    // Releases every mutex the calling thread still holds, as if it had ended while holding
    // them: the next locker acquires them. Called when a thread ends.
    static void abandon_owned_by_caller();

private:
    void _note_owned(bool owned);

    mutable std::mutex _mutex;
    std::condition_variable _cv;
    std::thread::id _owner;
    int _depth = 0;
};

} // namespace Vantrel::Platform
