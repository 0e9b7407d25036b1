#include "common/timer.hpp"

#include "common/vantrel_error.hpp"
#include "fake_clock.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

using namespace Vantrel;
using Vantrel::Testing::FakeClock;
using Vantrel::Testing::MS;
using Vantrel::Testing::SECOND;

namespace {

// Runs the body on a fresh thread, which starts without any timer state.
template <typename F>
void on_fresh_thread(F body) {
    std::exception_ptr error;
    std::thread thread([&] {
        try {
            body();
        } catch (...) {
            error = std::current_exception();
        }
    });
    thread.join();
    if (error) std::rethrow_exception(error);
}

} // namespace

TEST(Timers, NestedStretchesWithGapsAndTrailingUnknown) {
    on_fresh_thread([] {
        FakeClock clock;
        const std::int64_t base = clock.now();
        {
            TimerGuard root;
            clock.advance(2 * MS);
            {
                TimerGuard load;
                clock.advance(100 * MS);
                load.stop("Loaded string table for \"Region\"");
            }
            {
                TimerGuard sort; // follows directly: no gap line
                clock.advance(50 * MS);
                sort.stop("Sorted", "first detail\nsecond detail");
            }
            clock.advance(3 * MS);
            root.stop("Request");
            EXPECT_EQ(clock.now() - base, 155 * MS);
        }
        EXPECT_EQ(timing_report(), "0.000000-0.155000 (0.155000): Request\n"
                                   "  0.000000-0.002000 (0.002000): (unknown)\n"
                                   "  0.002000-0.102000 (0.100000): Loaded string table for \"Region\"\n"
                                   "  0.102000-0.152000 (0.050000): Sorted\n"
                                   "      first detail\n"
                                   "      second detail\n"
                                   "  0.152000-0.155000 (0.003000): (unknown)\n");
    });
}

TEST(Timers, ReportWhileTheRootStillRuns) {
    on_fresh_thread([] {
        FakeClock clock;
        TimerGuard root;
        clock.advance(5 * MS);
        {
            TimerGuard a;
            clock.advance(10 * MS);
            a.stop("first");
        }
        clock.advance(2 * MS);
        {
            TimerGuard b;
            clock.advance(10 * MS);
            b.stop("second");
        }
        clock.advance(4 * MS);
        EXPECT_EQ(timing_report(), "0.000000-0.005000 (0.005000): (unknown)\n"
                                   "0.005000-0.015000 (0.010000): first\n"
                                   "0.015000-0.017000 (0.002000): (unknown)\n"
                                   "0.017000-0.027000 (0.010000): second\n"
                                   "0.027000-0.031000 (0.004000): (unknown)\n");
        EXPECT_DOUBLE_EQ(overall_elapsed_seconds(), 0.031);
    });
}

TEST(Timers, RunningChildrenOfTheActiveChainAppearAtTopLevel) {
    on_fresh_thread([] {
        FakeClock clock;
        TimerGuard root;
        TimerGuard outer;
        clock.advance(1 * MS);
        {
            TimerGuard inner;
            clock.advance(3 * MS);
            inner.stop("inner step");
        }
        clock.advance(1 * MS);
        // outer still runs: its stopped child is shown at depth 0; the gap up to now is exactly
        // 1 ms and not shown until now moves on.
        EXPECT_EQ(timing_report(), "0.001000-0.004000 (0.003000): inner step\n");
        clock.advance(1);
        EXPECT_EQ(timing_report(), "0.001000-0.004000 (0.003000): inner step\n"
                                   "0.004000-0.005000 (0.001000): (unknown)\n");
    });
}

TEST(Timers, GapsOfExactlyOneMillisecondAreNotShown) {
    on_fresh_thread([] {
        FakeClock clock;
        {
            TimerGuard root;
            clock.advance(1 * MS); // exactly 1 ms: no line
            {
                TimerGuard a;
                clock.advance(1 * MS);
                a.stop("a");
            }
            clock.advance(1 * MS + 1); // just over: a line
            {
                TimerGuard b;
                clock.advance(1 * MS);
                b.stop("b");
            }
            clock.advance(1 * MS);
            root.stop("root");
        }
        EXPECT_EQ(timing_report(), "0.000000-0.005000 (0.005000): root\n"
                                   "  0.001000-0.002000 (0.001000): a\n"
                                   "  0.002000-0.003000 (0.001000): (unknown)\n"
                                   "  0.003000-0.004000 (0.001000): b\n");
    });
}

TEST(Timers, OverlappingSiblingIsMarkedAndCursorKeepsTheLaterEnd) {
    on_fresh_thread([] {
        FakeClock clock;
        {
            TimerGuard root;
            const TimerContext loop_context = capture_timer_context();
            TimerGuard first; // a worker's stretch, child of root
            clock.advance(2 * MS);
            {
                // A second worker adopts the loop's context: its timer is a sibling of `first`.
                TimerContextScope scope(loop_context);
                TimerGuard second;
                clock.advance(3 * MS);
                second.stop("second task");
            }
            clock.advance(5 * MS);
            first.stop("first task");
            clock.advance(4 * MS);
            root.stop("loop");
        }
        EXPECT_EQ(timing_report(), "0.000000-0.014000 (0.014000): loop\n"
                                   "  0.000000-0.010000 (0.010000): first task\n"
                                   "  0.002000-0.005000 (0.003000): second task (overlaps previous)\n"
                                   "  0.010000-0.014000 (0.004000): (unknown)\n");
    });
}

TEST(Timers, FinishedWithoutStopIsNotReported) {
    on_fresh_thread([] {
        FakeClock clock;
        {
            TimerGuard root;
            {
                TimerGuard silent;
                clock.advance(5 * MS);
                silent.finish();
            }
            clock.advance(1 * MS);
            root.stop("root");
        }
        // The silent stretch shows as a gap.
        EXPECT_EQ(timing_report(), "0.000000-0.006000 (0.006000): root\n"
                                   "  0.000000-0.006000 (0.006000): (unknown)\n");
    });
}

TEST(Timers, StopAfterFinishIsAnAssertionAndDestructorAfterStopDoesNothing) {
    on_fresh_thread([] {
        FakeClock clock;
        TimerGuard root;
        {
            TimerGuard guard;
            guard.stop("done");
        } // destroying a stopped guard is fine
        TimerGuard guard;
        guard.finish();
        try {
            guard.stop("again");
            FAIL() << "no error";
        } catch (const AssertionFailureError &e) {
            EXPECT_STREQ(e.what(), "[internal error] Assertion failed: !finished(t)");
        }
    });
}

TEST(Timers, FinishingATimerThatIsNotActiveIsAnAssertion) {
    on_fresh_thread([] {
        auto container = get_or_create_active_container();
        const std::uint64_t outer = container->start_timer();
        container->start_timer();
        try {
            container->finish_timer(outer);
            FAIL() << "no error";
        } catch (const AssertionFailureError &e) {
            EXPECT_STREQ(e.what(), "[internal error] Assertion failed: active_timer == id");
        }
    });
}

TEST(Timers, ReportWithoutAnyTimerIsAnAssertion) {
    on_fresh_thread([] {
        try {
            timing_report();
            FAIL() << "no error";
        } catch (const AssertionFailureError &e) {
            EXPECT_STREQ(e.what(), "[internal error] Assertion failed: active_container");
        }
        EXPECT_THROW(overall_elapsed_seconds(), AssertionFailureError);
    });
}

TEST(Timers, ATimerStartedWithNothingRunningBeginsANewTree) {
    on_fresh_thread([] {
        FakeClock clock;
        {
            TimerGuard a;
            clock.advance(1 * MS);
            a.stop("old tree");
        }
        auto old_container = capture_timer_context().container;
        {
            TimerGuard b;
            clock.advance(2 * MS);
            b.stop("new tree");
        }
        EXPECT_NE(capture_timer_context().container, old_container);
        EXPECT_EQ(timing_report(), "0.000000-0.002000 (0.002000): new tree\n");
    });
}

TEST(Timers, ParentsFinishAndTheActiveTimerReturnsToTheNearestRunningAncestor) {
    on_fresh_thread([] {
        auto container = get_or_create_active_container();
        const auto a = container->start_timer();
        const auto b = container->start_timer();
        EXPECT_EQ(container->info(b).parent, a);
        EXPECT_EQ(capture_timer_context().active_timer, b);
        container->stop_timer(b, "b", "");
        EXPECT_EQ(capture_timer_context().active_timer, a);
        EXPECT_EQ(container->info(b).end_index, 2u);
        const auto c = container->start_timer();
        EXPECT_EQ(container->info(c).parent, a);
        container->finish_timer(c);
        container->finish_timer(a);
        EXPECT_EQ(capture_timer_context().active_timer, NO_TIMER);
        EXPECT_EQ(container->info(a).end_index, 3u);
        // A finished timer is finished only once.
        container->finish_timer(a);
        EXPECT_EQ(container->info(a).end_index, 3u);
    });
}

TEST(Timers, ElapsedSecondsRunFromTheTimersStart) {
    on_fresh_thread([] {
        FakeClock clock;
        TimerGuard root;
        clock.advance(SECOND / 2);
        TimerGuard child;
        clock.advance(SECOND);
        EXPECT_DOUBLE_EQ(child.elapsed_seconds(), 1.0);
        EXPECT_DOUBLE_EQ(overall_elapsed_seconds(), 1.5);
    });
}

TEST(Timers, ContextScopeWithoutActiveTimerChangesNothing) {
    on_fresh_thread([] {
        TimerGuard root;
        const TimerContext own = capture_timer_context();
        {
            TimerContextScope scope(TimerContext{});
            EXPECT_EQ(capture_timer_context().active_timer, own.active_timer);
            EXPECT_EQ(capture_timer_context().container, own.container);
        }
        EXPECT_EQ(capture_timer_context().active_timer, own.active_timer);
    });
}
