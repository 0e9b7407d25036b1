#include "platform/sync.hpp"

#include <algorithm>
#include <vector>

namespace Vantrel::Platform {

namespace {
thread_local CancelToken *t_cancel_token = nullptr;
// The recursive mutexes the thread holds (at any depth), so that they can be abandoned.
thread_local std::vector<RecursiveMutex *> t_owned_mutexes;
}

CancelToken *current_cancel_token() { return t_cancel_token; }
void set_current_cancel_token(CancelToken *token) { t_cancel_token = token; }

void CancelToken::cancel() {
    _cancelled.store(true, std::memory_order_release);
    // The owner registers the event it blocks on under _mutex before it tests the flag, and
    // unregisters under _mutex before it returns, so the event outlives this notification.
    std::lock_guard<std::mutex> guard(_mutex);
    if (_waiting_on != nullptr) {
        // Taking the event's mutex orders this wake-up after the owner's flag test: the owner
        // either saw the flag or is already blocked in the condition wait.
        { std::lock_guard<std::mutex> event_guard(_waiting_on->_mutex); }
        _waiting_on->_cv.notify_all();
    }
}

void Event::set() {
    {
        std::lock_guard<std::mutex> guard(_mutex);
        _signalled = true;
    }
    if (_manual)
        _cv.notify_all();
    else
        _cv.notify_one();
}

void Event::reset() {
    std::lock_guard<std::mutex> guard(_mutex);
    _signalled = false;
}

bool Event::is_set() const {
    std::lock_guard<std::mutex> guard(_mutex);
    return _signalled;
}

bool Event::_register(CancelToken *token) {
    if (token == nullptr) return false;
    std::lock_guard<std::mutex> guard(token->_mutex);
    token->_waiting_on = this;
    return true;
}

void Event::_unregister(CancelToken *token) {
    if (token == nullptr) return;
    std::lock_guard<std::mutex> guard(token->_mutex);
    token->_waiting_on = nullptr;
}

template <typename WaitFn> Event::WaitResult Event::_wait(CancelToken *token, WaitFn &&wait_fn) {
    _register(token);
    WaitResult result;
    {
        std::unique_lock<std::mutex> lock(_mutex);
        auto ready = [&] { return _signalled || (token != nullptr && token->is_cancelled()); };
        if (!wait_fn(lock, ready)) {
            result = WaitResult::timed_out;
        } else if (token != nullptr && token->is_cancelled()) {
            result = WaitResult::cancelled;
        } else {
            if (!_manual) _signalled = false;
            result = WaitResult::signalled;
        }
    }
    // An auto-reset signal that a cancelled waiter did not take may be meant for another waiter.
    if (result == WaitResult::cancelled && !_manual) _cv.notify_one();
    _unregister(token);
    return result;
}

Event::WaitResult Event::wait(CancelToken *token) {
    return _wait(token, [this](std::unique_lock<std::mutex> &lock, auto &ready) {
        _cv.wait(lock, ready);
        return true;
    });
}

Event::WaitResult Event::wait_for(std::chrono::nanoseconds timeout, CancelToken *token) {
    return _wait(token, [this, timeout](std::unique_lock<std::mutex> &lock, auto &ready) {
        return _cv.wait_for(lock, timeout, ready);
    });
}

void RecursiveMutex::lock() {
    const auto self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(_mutex);
    if (_depth > 0 && _owner == self) {
        ++_depth;
        return;
    }
    _cv.wait(lock, [this] { return _depth == 0; });
    _owner = self;
    _depth = 1;
    _note_owned(true);
}

bool RecursiveMutex::try_lock() {
    const auto self = std::this_thread::get_id();
    std::lock_guard<std::mutex> guard(_mutex);
    if (_depth > 0 && _owner != self) return false;
    _owner = self;
    if (++_depth == 1) _note_owned(true);
    return true;
}

bool RecursiveMutex::unlock() {
    std::unique_lock<std::mutex> lock(_mutex);
    if (_depth == 0 || _owner != std::this_thread::get_id()) return false;
    if (--_depth == 0) {
        _owner = std::thread::id();
        _note_owned(false);
        lock.unlock();
        _cv.notify_one();
    }
    return true;
}

bool RecursiveMutex::owned_by_caller() const {
    std::lock_guard<std::mutex> guard(_mutex);
    return _depth > 0 && _owner == std::this_thread::get_id();
}

int RecursiveMutex::unlock_all() {
    std::unique_lock<std::mutex> lock(_mutex);
    if (_depth == 0 || _owner != std::this_thread::get_id()) return 0;
    const int levels = _depth;
    _depth = 0;
    _owner = std::thread::id();
    _note_owned(false);
    lock.unlock();
    _cv.notify_one();
    return levels;
}

void RecursiveMutex::relock(int levels) {
    if (levels <= 0) return;
    lock();
    std::lock_guard<std::mutex> guard(_mutex);
    _depth += levels - 1;
}

void RecursiveMutex::_note_owned(bool owned) {
    if (owned) {
        t_owned_mutexes.push_back(this);
    } else {
        auto it = std::find(t_owned_mutexes.begin(), t_owned_mutexes.end(), this);
        if (it != t_owned_mutexes.end()) t_owned_mutexes.erase(it);
    }
}

void RecursiveMutex::abandon_owned_by_caller() {
    while (!t_owned_mutexes.empty()) t_owned_mutexes.back()->unlock_all();
}

} // namespace Vantrel::Platform
