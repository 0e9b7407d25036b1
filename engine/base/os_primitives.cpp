#include "engine/base/os_primitives.hpp"

#include "platform/sync.hpp"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <new>
#include <pthread.h>
#include <set>
#include <system_error>
#include <thread>

namespace Vantrel::Base {

struct os_handle_object {
    enum class Kind { mutex, event } kind;
    Platform::RecursiveMutex mutex;
    Platform::Event event{Platform::Event::Reset::automatic};
    explicit os_handle_object(Kind k) : kind(k) {}
};

struct os_thread {
    std::thread thread;
    bool has_handle = false;
    std::uint32_t thread_id = 0;
    Platform::CancelToken cancel;
    Platform::Event done{Platform::Event::Reset::manual};
    std::atomic<bool> detached{false};
    int exit_code = 0;
    std::atomic<int> references{2}; // the thread's and the creator's
};

namespace {

thread_local os_thread *t_self = nullptr;
std::atomic<std::uint32_t> g_next_thread_id{1};

void release(os_thread *record) {
    if (record->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete record;
}

os_handle_object *handle_of(os_handle *holder, os_handle_object::Kind kind) {
    if (holder == nullptr || *holder == nullptr || (*holder)->kind != kind) return nullptr;
    return *holder;
}

int create(os_handle *holder, os_handle_object::Kind kind) {
    if (holder == nullptr) return -1;
    auto *h = new (std::nothrow) os_handle_object(kind);
    if (h == nullptr) return ENOMEM;
    *holder = h;
    return 0;
}

void thread_main(os_thread *record, os_thread_fn start, void *argument) {
    t_self = record;
    Platform::set_current_cancel_token(&record->cancel);
    int code = 0;
    try {
        code = start(argument);
    } catch (const os_thread_exit_signal &exit) {
        code = exit.code;
    }
    record->exit_code = code;
    // Mutexes the thread still holds are abandoned: the next locker acquires them.
    Platform::RecursiveMutex::abandon_owned_by_caller();
    Platform::set_current_cancel_token(nullptr);
    t_self = nullptr;
    record->done.set();
    release(record);
}

// Words whose one-time function is running, so that callers who lose the race can wait.
std::mutex g_once_mutex;
std::condition_variable g_once_cv;
std::set<std::int32_t *> g_once_running;

} // namespace

int os_mutex_create(os_handle *holder) { return create(holder, os_handle_object::Kind::mutex); }

int os_mutex_lock(os_handle *holder) {
    os_handle_object *h = handle_of(holder, os_handle_object::Kind::mutex);
    if (h == nullptr) return -1;
    h->mutex.lock();
    return 0;
}

int os_mutex_unlock(os_handle *holder) {
    os_handle_object *h = handle_of(holder, os_handle_object::Kind::mutex);
    if (h == nullptr) return -1;
    h->mutex.unlock(); // a release by a thread that does not own it changes nothing
    return 0;
}

int os_event_create(os_handle *holder) { return create(holder, os_handle_object::Kind::event); }

int os_event_set(os_handle *holder) {
    os_handle_object *h = handle_of(holder, os_handle_object::Kind::event);
    if (h == nullptr) return -1;
    h->event.set();
    return 0;
}

int os_handle_close(os_handle *holder) {
    if (holder == nullptr || *holder == nullptr) return -1;
    delete *holder;
    *holder = nullptr;
    return 0;
}

int os_cond_wait(os_handle *event_holder, os_handle *mutex_holder) {
    os_handle_object *event = handle_of(event_holder, os_handle_object::Kind::event);
    os_handle_object *mutex = handle_of(mutex_holder, os_handle_object::Kind::mutex);
    if (event == nullptr || mutex == nullptr) return -1;
    const int levels = mutex->mutex.unlock_all();
    if (levels == 0) return EPERM; // the caller does not hold the mutex
    os_thread *self = t_self;
    const auto result = event->event.wait(self != nullptr ? &self->cancel : nullptr);
    mutex->mutex.relock(levels);
    if (result == Platform::Event::WaitResult::cancelled) os_thread_exit(-1);
    return 0;
}

int os_thread_create(os_thread **holder, const void *, os_thread_fn start, void *argument) {
    if (holder == nullptr || start == nullptr) return -1;
    auto *record = new (std::nothrow) os_thread();
    if (record == nullptr) return -1;
    record->thread_id = g_next_thread_id.fetch_add(1);
    try {
        record->thread = std::thread(thread_main, record, start, argument);
    } catch (const std::system_error &e) {
        delete record;
        return e.code().value() != 0 ? e.code().value() : -1;
    } catch (const std::bad_alloc &) {
        delete record;
        return -1;
    }
    record->has_handle = true;
    *holder = record;
    return 0;
}

int os_thread_detach(os_thread *record) {
    if (record == nullptr) return -1;
    if (record->detached.exchange(true)) return 0;
    if (record->has_handle) {
        record->thread.detach();
        record->has_handle = false;
    }
    release(record);
    return 0;
}

bool os_thread_equal(const os_thread *a, const os_thread *b) { return a == b; }

void os_thread_exit(int code) {
    if (t_self == nullptr) return;
    throw os_thread_exit_signal{code};
}

int os_thread_join(os_thread *record, int *exit_code) {
    if (record == nullptr || record->detached.load() || !record->has_handle || record == t_self) return -1;
    os_thread *self = t_self;
    if (record->done.wait(self != nullptr ? &self->cancel : nullptr) == Platform::Event::WaitResult::cancelled)
        os_thread_exit(-1);
    record->thread.join();
    record->has_handle = false;
    if (exit_code != nullptr) *exit_code = record->exit_code;
    release(record);
    return 0;
}

os_thread *os_thread_self() { return t_self; }

void os_thread_testcancel() {
    if (t_self != nullptr && t_self->cancel.is_cancelled()) os_thread_exit(-1);
}

int os_thread_cancel(os_thread *record) {
    if (record == nullptr) return -1;
    record->cancel.cancel();
    return 0;
}

std::uint32_t os_thread_id(const os_thread *record) { return record != nullptr ? record->thread_id : 0; }

int os_thread_attr_init(const void *, int *place) {
    if (place != nullptr) *place = 0;
    return 0;
}

int os_tls_alloc(os_tls_key *place) {
    if (place == nullptr) return -1;
    pthread_key_t key;
    const int rc = pthread_key_create(&key, nullptr);
    if (rc != 0) return rc;
    *place = key;
    return 0;
}

void *os_tls_get(os_tls_key index) { return pthread_getspecific(index); }

int os_tls_set(os_tls_key index, void *value) { return pthread_setspecific(index, value); }

int os_tls_free(os_tls_key index) { return pthread_key_delete(index); }

int os_once(std::int32_t *flag_word, void (*function)(std::int32_t *)) {
    if (flag_word == nullptr || function == nullptr) return 22;
    std::atomic_ref<std::int32_t> word(*flag_word);
    std::unique_lock<std::mutex> lock(g_once_mutex);
    std::int32_t expected = 0;
    if (word.load() == 0 && word.compare_exchange_strong(expected, 1)) {
        g_once_running.insert(flag_word);
        lock.unlock();
        struct Finish {
            std::int32_t *word;
            ~Finish() {
                std::lock_guard<std::mutex> guard(g_once_mutex);
                g_once_running.erase(word);
                g_once_cv.notify_all();
            }
        } finish{flag_word};
        function(flag_word);
        return 0;
    }
    g_once_cv.wait(lock, [&] { return g_once_running.count(flag_word) == 0; });
    return 0;
}

} // namespace Vantrel::Base
