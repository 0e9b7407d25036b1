#include "engine/base/os_primitives.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <thread>
#include <vector>

using namespace Vantrel::Base;

TEST(OsMutex, RecursiveLockingAndMissingHandles) {
    os_handle m = nullptr;
    ASSERT_EQ(os_mutex_create(&m), 0);
    EXPECT_EQ(os_mutex_lock(&m), 0);
    EXPECT_EQ(os_mutex_lock(&m), 0);
    EXPECT_EQ(os_mutex_unlock(&m), 0);
    EXPECT_EQ(os_mutex_unlock(&m), 0);
    // Once fully released, another thread can take it.
    std::thread other([&] {
        EXPECT_EQ(os_mutex_lock(&m), 0);
        EXPECT_EQ(os_mutex_unlock(&m), 0);
    });
    other.join();
    EXPECT_EQ(os_handle_close(&m), 0);
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(os_mutex_lock(&m), -1);
    EXPECT_EQ(os_mutex_lock(nullptr), -1);
    EXPECT_EQ(os_handle_close(&m), -1);
    os_handle e = nullptr;
    ASSERT_EQ(os_event_create(&e), 0);
    EXPECT_EQ(os_mutex_lock(&e), -1); // an event is not a mutex
    EXPECT_EQ(os_cond_wait(&e, nullptr), -1);
    os_handle_close(&e);
}

TEST(OsEvent, ASignalBeforeTheWaitIsKept) {
    os_handle m = nullptr, e = nullptr;
    ASSERT_EQ(os_mutex_create(&m), 0);
    ASSERT_EQ(os_event_create(&e), 0);
    EXPECT_EQ(os_event_set(&e), 0);
    os_mutex_lock(&m);
    os_mutex_lock(&m); // held twice: the wait releases both levels and takes them back
    EXPECT_EQ(os_cond_wait(&e, &m), 0);
    EXPECT_EQ(os_mutex_unlock(&m), 0);
    EXPECT_EQ(os_mutex_unlock(&m), 0);
    // Waiting without holding the mutex is an error, not a hang.
    EXPECT_NE(os_cond_wait(&e, &m), 0);
    os_handle_close(&m);
    os_handle_close(&e);
}

namespace {
// A queue served under one mutex and one auto-reset event, as the session's workers do.
struct Queue {
    os_handle mutex = nullptr;
    os_handle event = nullptr;
    std::deque<int> items;
    long long sum = 0;
    int taken = 0;
    Queue() {
        os_mutex_create(&mutex);
        os_event_create(&event);
    }
    ~Queue() {
        os_handle_close(&mutex);
        os_handle_close(&event);
    }
};
} // namespace

TEST(OsEvent, ProducersAndConsumersLoseNoWakeUp) {
    constexpr int producers = 4, consumers = 3, per_producer = 5000;
    constexpr int total = producers * per_producer;
    Queue q;
    std::vector<std::thread> threads;
    for (int c = 0; c < consumers; ++c) {
        threads.emplace_back([&q] {
            os_mutex_lock(&q.mutex);
            for (;;) {
                while (q.items.empty() && q.taken < total) os_cond_wait(&q.event, &q.mutex);
                if (q.taken >= total) {
                    os_event_set(&q.event); // wake the next consumer to leave as well
                    break;
                }
                q.sum += q.items.front();
                q.items.pop_front();
                ++q.taken;
                // Pass the signal on while work remains, so that a coalesced signal wakes the
                // other consumers too; at the end wake everyone to leave.
                if (!q.items.empty() || q.taken == total) os_event_set(&q.event);
            }
            os_mutex_unlock(&q.mutex);
        });
    }
    for (int p = 0; p < producers; ++p) {
        threads.emplace_back([&q, p] {
            for (int i = 0; i < per_producer; ++i) {
                os_mutex_lock(&q.mutex);
                q.items.push_back(p * per_producer + i);
                os_mutex_unlock(&q.mutex);
                os_event_set(&q.event);
            }
        });
    }
    for (auto &t : threads) t.join();
    EXPECT_EQ(q.taken, total);
    EXPECT_EQ(q.sum, static_cast<long long>(total) * (total - 1) / 2);
}

namespace {
int return_argument(void *argument) { return *static_cast<int *>(argument); }
int exit_early(void *) {
    os_thread_exit(17);
    return 0;
}
} // namespace

TEST(OsThread, CreateJoinSelfAndExitCodes) {
    EXPECT_EQ(os_thread_self(), nullptr); // the main thread has no record
    os_thread_exit(5);                    // and exiting it does nothing
    os_thread_testcancel();

    int value = 42;
    os_thread *t = nullptr;
    ASSERT_EQ(os_thread_create(&t, nullptr, return_argument, &value), 0);
    EXPECT_NE(os_thread_id(t), 0u);
    int code = 0;
    ASSERT_EQ(os_thread_join(t, &code), 0);
    EXPECT_EQ(code, 42);

    ASSERT_EQ(os_thread_create(&t, nullptr, exit_early, nullptr), 0);
    ASSERT_EQ(os_thread_join(t, &code), 0);
    EXPECT_EQ(code, 17);

    struct Probe {
        os_thread *seen = nullptr;
        int self_join = 0;
    } probe;
    ASSERT_EQ(os_thread_create(
                  &t, nullptr,
                  [](void *p) {
                      auto *probe = static_cast<Probe *>(p);
                      probe->seen = os_thread_self();
                      probe->self_join = os_thread_join(os_thread_self(), nullptr);
                      return 0;
                  },
                  &probe),
              0);
    os_thread *record = t;
    ASSERT_EQ(os_thread_join(t, nullptr), 0);
    EXPECT_TRUE(os_thread_equal(probe.seen, record));
    EXPECT_EQ(probe.self_join, -1);
    EXPECT_EQ(os_thread_join(nullptr, nullptr), -1);
    EXPECT_EQ(os_thread_detach(nullptr), -1);
    int place = 9;
    EXPECT_EQ(os_thread_attr_init(nullptr, &place), 0);
    EXPECT_EQ(place, 0);
}

TEST(OsThread, JoiningADetachedThreadFailsAtOnce) {
    os_handle m = nullptr, e = nullptr;
    os_mutex_create(&m);
    os_event_create(&e);
    struct Shared {
        os_handle *m, *e;
        bool released = false;
        std::atomic<bool> finished{false};
    } shared{&m, &e};
    os_thread *t = nullptr;
    ASSERT_EQ(os_thread_create(
                  &t, nullptr,
                  [](void *p) {
                      auto *s = static_cast<Shared *>(p);
                      os_mutex_lock(s->m);
                      while (!s->released) os_cond_wait(s->e, s->m);
                      os_mutex_unlock(s->m);
                      s->finished = true;
                      return 0;
                  },
                  &shared),
              0);
    ASSERT_EQ(os_thread_detach(t), 0);
    EXPECT_EQ(os_thread_join(t, nullptr), -1); // the thread is still blocked: this must not wait
    os_mutex_lock(&m);
    shared.released = true;
    os_mutex_unlock(&m);
    os_event_set(&e);
    while (!shared.finished) std::this_thread::yield(); // the handles outlive their last use
    os_handle_close(&m);
    os_handle_close(&e);
}

TEST(OsThread, CancellationEndsAWaitAndAbandonsTheMutex) {
    os_handle m = nullptr, e = nullptr;
    os_mutex_create(&m);
    os_event_create(&e);
    struct Shared {
        os_handle *m, *e;
        std::atomic<bool> waiting{false};
        std::atomic<bool> after_wait{false};
    } shared{&m, &e};
    os_thread *t = nullptr;
    ASSERT_EQ(os_thread_create(
                  &t, nullptr,
                  [](void *p) {
                      auto *s = static_cast<Shared *>(p);
                      os_mutex_lock(s->m);
                      s->waiting = true;
                      for (;;) os_cond_wait(s->e, s->m); // never signalled: only cancellation ends it
                      s->after_wait = true;
                      return 0;
                  },
                  &shared),
              0);
    // Once the thread waits, it has released the mutex.
    while (!shared.waiting) std::this_thread::yield();
    os_mutex_lock(&m);
    os_mutex_unlock(&m);
    ASSERT_EQ(os_thread_cancel(t), 0);
    int code = 0;
    ASSERT_EQ(os_thread_join(t, &code), 0);
    EXPECT_EQ(code, -1);
    EXPECT_FALSE(shared.after_wait);
    // The thread ended holding the mutex (it relocked before leaving): the mutex is abandoned
    // and the next locker gets it.
    EXPECT_EQ(os_mutex_lock(&m), 0);
    EXPECT_EQ(os_mutex_unlock(&m), 0);
    os_handle_close(&m);
    os_handle_close(&e);
}

TEST(OsThread, TestCancelEndsACancelledThread) {
    std::atomic<bool> go{false};
    os_thread *t = nullptr;
    ASSERT_EQ(os_thread_create(
                  &t, nullptr,
                  [](void *p) {
                      auto *go = static_cast<std::atomic<bool> *>(p);
                      while (!*go) std::this_thread::yield();
                      os_thread_testcancel();
                      return 3;
                  },
                  &go),
              0);
    os_thread_cancel(t);
    go = true;
    int code = 0;
    ASSERT_EQ(os_thread_join(t, &code), 0);
    EXPECT_EQ(code, -1);
}

TEST(OsTls, ValuesArePerThread) {
    os_tls_key key = 0;
    ASSERT_EQ(os_tls_alloc(&key), 0);
    EXPECT_EQ(os_tls_alloc(nullptr), -1);
    int here = 1, there = 2;
    EXPECT_EQ(os_tls_get(key), nullptr);
    EXPECT_EQ(os_tls_set(key, &here), 0);
    std::thread other([&] {
        EXPECT_EQ(os_tls_get(key), nullptr);
        os_tls_set(key, &there);
        EXPECT_EQ(os_tls_get(key), &there);
    });
    other.join();
    EXPECT_EQ(os_tls_get(key), &here);
    os_tls_free(key);
}

namespace {
std::atomic<int> g_once_calls{0};
std::atomic<bool> g_once_done{false};
void slow_init(std::int32_t *) {
    ++g_once_calls;
    volatile long sink = 0;
    for (long i = 0; i < 2000000; ++i) sink = sink + i;
    g_once_done = true;
}
} // namespace

TEST(OsOnce, OneCallerRunsAndTheOthersSeeItFinished) {
    std::int32_t word = 0;
    std::atomic<int> saw_unfinished{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            EXPECT_EQ(os_once(&word, slow_init), 0);
            if (!g_once_done) ++saw_unfinished;
        });
    for (auto &t : threads) t.join();
    EXPECT_EQ(g_once_calls, 1);
    EXPECT_EQ(saw_unfinished, 0);
    EXPECT_EQ(word, 1);
    EXPECT_EQ(os_once(&word, slow_init), 0);
    EXPECT_EQ(g_once_calls, 1);
    std::int32_t already = 1;
    EXPECT_EQ(os_once(&already, slow_init), 0);
    EXPECT_EQ(g_once_calls, 1);
    EXPECT_EQ(os_once(nullptr, slow_init), 22);
    EXPECT_EQ(os_once(&word, nullptr), 22);
}
