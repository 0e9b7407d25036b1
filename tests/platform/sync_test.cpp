#include "platform/sync.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace Vantrel::Platform;
using namespace std::chrono_literals;

TEST(Event, AutoResetKeepsOneSignalAndWakesOneWaiter) {
    Event e;
    e.set();
    e.set(); // signals do not add up
    EXPECT_TRUE(e.is_set());
    EXPECT_EQ(e.wait(), Event::WaitResult::signalled);
    EXPECT_FALSE(e.is_set());
    EXPECT_EQ(e.wait_for(1ms), Event::WaitResult::timed_out);
}

TEST(Event, ManualResetReleasesEveryWaiterUntilReset) {
    Event e(Event::Reset::manual);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            EXPECT_EQ(e.wait(), Event::WaitResult::signalled);
            ++woken;
        });
    e.set();
    for (auto &t : waiters) t.join();
    EXPECT_EQ(woken, 4);
    EXPECT_TRUE(e.is_set());
    e.reset();
    EXPECT_FALSE(e.is_set());
}

TEST(Event, EachSignalWakesAWaiterWithoutLoss) {
    // Ping-pong: every set is consumed by exactly one wait, across many rounds.
    Event ping, pong;
    constexpr int rounds = 20000;
    std::thread other([&] {
        for (int i = 0; i < rounds; ++i) {
            ping.wait();
            pong.set();
        }
    });
    for (int i = 0; i < rounds; ++i) {
        ping.set();
        ASSERT_EQ(pong.wait(), Event::WaitResult::signalled);
    }
    other.join();
}

TEST(CancelToken, CancellationEndsAWaitAndKeepsThePendingSignal) {
    Event e;
    CancelToken token;
    std::atomic<bool> started{false};
    Event::WaitResult result = Event::WaitResult::signalled;
    std::thread waiter([&] {
        set_current_cancel_token(&token);
        EXPECT_EQ(current_cancel_token(), &token);
        started = true;
        result = e.wait(current_cancel_token());
        set_current_cancel_token(nullptr);
    });
    while (!started) std::this_thread::yield();
    token.cancel();
    waiter.join();
    EXPECT_EQ(result, Event::WaitResult::cancelled);
    EXPECT_TRUE(token.is_cancelled());
    // A cancelled token ends waits at once, even with a signal pending, which stays.
    e.set();
    EXPECT_EQ(e.wait(&token), Event::WaitResult::cancelled);
    EXPECT_EQ(e.wait(), Event::WaitResult::signalled);
    EXPECT_EQ(current_cancel_token(), nullptr);
}

TEST(RecursiveMutex, OwnerLocksAgainOthersWaitForTheLastUnlock) {
    RecursiveMutex m;
    m.lock();
    EXPECT_TRUE(m.try_lock());
    EXPECT_TRUE(m.owned_by_caller());
    auto other_can_lock = [&m] {
        bool got = false;
        std::thread t([&] {
            got = m.try_lock();
            if (got) m.unlock();
        });
        t.join();
        return got;
    };
    EXPECT_FALSE(other_can_lock());
    EXPECT_TRUE(m.unlock());
    EXPECT_FALSE(other_can_lock());
    EXPECT_TRUE(m.unlock());
    EXPECT_TRUE(other_can_lock());
    EXPECT_FALSE(m.unlock()); // not owned: refused
}

TEST(RecursiveMutex, UnlockAllRelockAndAbandon) {
    RecursiveMutex m;
    m.lock();
    m.lock();
    m.lock();
    EXPECT_EQ(m.unlock_all(), 3);
    EXPECT_FALSE(m.owned_by_caller());
    m.relock(3);
    EXPECT_TRUE(m.unlock());
    EXPECT_TRUE(m.unlock());
    EXPECT_TRUE(m.owned_by_caller());
    EXPECT_TRUE(m.unlock());
    EXPECT_EQ(m.unlock_all(), 0);

    std::thread holder([&] {
        m.lock();
        m.lock();
        RecursiveMutex::abandon_owned_by_caller(); // as a thread that ends holding it
    });
    holder.join();
    EXPECT_TRUE(m.try_lock());
    m.unlock();
}
