#include "common/parallelism.hpp"

#include "common/timer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <oneapi/tbb/global_control.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <tuple>

using namespace Vantrel;

namespace {

// Pretends the machine has the given cores for the test's lifetime.
class CoreCount {
public:
    explicit CoreCount(std::optional<std::uint32_t> cores) { detail::override_core_count(cores); }
    ~CoreCount() { detail::clear_core_count_override(); }
};

struct Chunk {
    std::uint64_t number;
    std::uint32_t first;
    std::uint32_t count;
    friend bool operator<(const Chunk &a, const Chunk &b) { return a.number < b.number; }
};

std::vector<Chunk> chunks_of(std::uint32_t n, const Env &env) {
    std::mutex mutex;
    std::vector<Chunk> chunks;
    parallel_for_rows(n, env, [&](std::uint64_t chunk, std::uint32_t first, std::uint32_t count) {
        std::lock_guard lock(mutex);
        chunks.push_back({chunk, first, count});
    });
    std::sort(chunks.begin(), chunks.end());
    return chunks;
}

Env quiet_env() { return Env(Logger(Logger::Sink{})); }

} // namespace

TEST(Parallelism, CoreCapAndFallback) {
    struct Case { std::optional<std::uint32_t> cores; std::uint32_t capped; };
    const Case cases[] = {{std::nullopt, 1}, {0, 1}, {1, 1}, {8, 8}, {16, 16}, {17, 16}, {32, 16}};
    for (const Case &c : cases) EXPECT_EQ(cap_core_count(c.cores), c.capped);
    // The machine's own count is the cap of the census.
    EXPECT_EQ(capped_core_count(), cap_core_count(count_physical_cores()));
}

TEST(Parallelism, MaxThreadCountIsLoweredByTheEnvironment) {
    CoreCount cores(32);
    Env env = quiet_env();
    EXPECT_EQ(max_thread_count(env), 16u);
    env.max_threads = 4;
    EXPECT_EQ(max_thread_count(env), 4u);
    env.max_threads = 64;
    EXPECT_EQ(max_thread_count(env), 16u);
    env.max_threads = 0; // no thread at all makes no sense: one
    EXPECT_EQ(max_thread_count(env), 1u);
    CoreCount none(std::nullopt);
    env.max_threads.reset();
    EXPECT_EQ(max_thread_count(env), 1u);
}

TEST(Parallelism, RowsPerThreadAndItsDebugLine) {
    CoreCount cores(16);
    Logger logger(Logger::Sink{});
    Env env(logger);
    EXPECT_EQ(rows_per_thread(2'000'000, env), 125'001u);
    EXPECT_TRUE(logger.entries().empty());
    logger.set_level(LogLevel::DEBUG);
    EXPECT_EQ(rows_per_thread(15, env), 1u);
    ASSERT_EQ(logger.entries().size(), 1u);
    EXPECT_EQ(logger.entries()[0].message, "Spreading 15 rows out over 16 threads, for 1 rows per thread");
}

TEST(Parallelism, TwoMillionRowsOnSixteenThreads) {
    CoreCount cores(16);
    const std::vector<Chunk> chunks = chunks_of(2'000'000, quiet_env());
    ASSERT_EQ(chunks.size(), 16u);
    for (std::uint64_t k = 0; k < 16; ++k) {
        EXPECT_EQ(chunks[k].number, k);
        EXPECT_EQ(chunks[k].first, k * 125'001);
        EXPECT_EQ(chunks[k].count, k == 15 ? 124'985u : 125'001u);
    }
}

TEST(Parallelism, SmallRangesAndSingleThreadRunInlineAsOneChunk) {
    CoreCount cores(16);
    Env env = quiet_env();
    struct Case { std::uint32_t n; std::optional<std::uint64_t> max_threads; };
    const Case cases[] = {{0, {}}, {1, {}}, {999'999, {}}, {2'000'000, 1}};
    for (const Case &c : cases) {
        env.max_threads = c.max_threads;
        const std::thread::id caller = std::this_thread::get_id();
        std::vector<std::tuple<std::uint64_t, std::uint32_t, std::uint32_t, bool>> calls;
        parallel_for_rows(c.n, env, [&](std::uint64_t chunk, std::uint32_t first, std::uint32_t count) {
            calls.emplace_back(chunk, first, count, std::this_thread::get_id() == caller);
        });
        ASSERT_EQ(calls.size(), 1u) << c.n;
        EXPECT_EQ(calls[0], std::make_tuple(std::uint64_t(0), 0u, c.n, true)) << c.n;
    }
}

TEST(Parallelism, ChunksCoverEveryRowOnceForManyShapes) {
    struct Case { std::optional<std::uint32_t> cores; std::uint32_t n; std::optional<std::uint64_t> max_threads; };
    const Case cases[] = {
        {16, 1'000'000, {}}, {16, 1'000'015, {}}, {3, 1'000'001, {}}, {16, 4'000'000, 5}, {std::nullopt, 1'500'000, {}},
    };
    for (const Case &c : cases) {
        CoreCount cores(c.cores);
        Env env = quiet_env();
        env.max_threads = c.max_threads;
        const std::vector<Chunk> chunks = chunks_of(c.n, env);
        const std::uint64_t threads = max_thread_count(env);
        EXPECT_LE(chunks.size(), threads);
        std::uint64_t next = 0;
        for (std::size_t k = 0; k < chunks.size(); ++k) {
            EXPECT_EQ(chunks[k].number, k);
            EXPECT_EQ(chunks[k].first, next);
            next += chunks[k].count;
        }
        EXPECT_EQ(next, c.n);
    }
}

TEST(Parallelism, OneThreadWithTheLargestRowCountDoesNotOverflow) {
    // With one thread a chunk would be n + 1 rows, which does not fit 32 bits at n = 2^32 - 1.
    CoreCount cores(1);
    Env env = quiet_env();
    EXPECT_EQ(rows_per_thread(4'294'967'295u, env), 4'294'967'296u);
    std::vector<Chunk> chunks;
    parallel_for_rows(4'294'967'295u, env, [&](std::uint64_t chunk, std::uint32_t first, std::uint32_t count) {
        chunks.push_back({chunk, first, count});
    });
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].count, 4'294'967'295u);
}

TEST(RunInParallel, RunsEveryTaskAndClearsTheList) {
    Env env = quiet_env();
    TaskList empty;
    run_in_parallel(empty, env);
    std::vector<std::atomic<int>> ran(50);
    TaskList tasks;
    for (int i = 0; i < 50; ++i) tasks.push_back([&ran, i] { ++ran[i]; });
    run_in_parallel(tasks, env);
    for (auto &r : ran) EXPECT_EQ(r.load(), 1);
    EXPECT_TRUE(tasks.empty());
}

TEST(RunInParallel, OneTaskRunsOnTheCallerAndItsErrorPassesStraight) {
    Env env = quiet_env();
    std::thread::id where;
    TaskList tasks{[&] { where = std::this_thread::get_id(); }};
    run_in_parallel(tasks, env);
    EXPECT_EQ(where, std::this_thread::get_id());
    TaskList failing{[] { throw QueryTimeoutError(); }};
    EXPECT_THROW(run_in_parallel(failing, env), QueryTimeoutError);
}

TEST(RunInParallel, WithOneThreadTasksRunInOrderAndTheFirstFailureStopsTheRest) {
    Env env = quiet_env();
    env.max_threads = 1;
    std::vector<int> order;
    TaskList tasks;
    for (int i = 0; i < 5; ++i)
        tasks.push_back([&order, i] {
            order.push_back(i);
            if (i == 2) throw std::runtime_error("task 2");
        });
    try {
        run_in_parallel(tasks, env);
        FAIL() << "no error";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "task 2");
    }
    EXPECT_THAT(order, ::testing::ElementsAre(0, 1, 2));
}

TEST(RunInParallel, WhenSeveralTasksFailExactlyOneErrorArrivesAndAllTasksRan) {
    CoreCount cores(4);
    Env env = quiet_env();
    std::atomic<int> ran{0};
    TaskList tasks;
    for (int i = 0; i < 20; ++i)
        tasks.push_back([&ran, i] {
            ++ran;
            if (i == 3) throw VantrelError(Origin("a.sdl", 1, 1), "three");
            if (i == 11) throw QueryMemoryLimitReachedError();
        });
    try {
        run_in_parallel(tasks, env);
        FAIL() << "no error";
    } catch (const QueryMemoryLimitReachedError &e) {
        EXPECT_EQ(e.full_message(), "Query memory limit reached");
    } catch (const VantrelError &e) {
        // The type and origin of the error survive the trip.
        EXPECT_EQ(e.full_message(), "a.sdl:1:1: three");
    }
    EXPECT_EQ(ran.load(), 20);
    EXPECT_EQ(tasks.size(), 20u); // a failed run leaves the list alone
}

TEST(RunInParallel, TheRequestsThreadLimitBoundsConcurrency) {
    CoreCount cores(16);
    for (std::uint64_t limit : {0u, 2u, 3u}) {
        Env env = quiet_env();
        env.max_threads = limit;
        std::atomic<int> active{0}, most{0}, ran{0};
        TaskList tasks;
        for (int i = 0; i < 32; ++i)
            tasks.push_back([&] {
                const int now = ++active;
                int seen = most.load();
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                for (int k = 0; k < 2000; ++k) std::this_thread::yield();
                --active;
                ++ran;
            });
        run_in_parallel(tasks, env);
        EXPECT_EQ(ran.load(), 32);
        EXPECT_LE(most.load(), static_cast<int>(std::max<std::uint64_t>(limit, 1))) << limit;
    }
}

TEST(RunInParallel, TimersOfTasksJoinTheCallersTree) {
    std::thread([] {
        Env env = quiet_env();
        TimerGuard request;
        TimerGuard step;
        const TimerContext before = capture_timer_context();
        TaskList tasks;
        for (int i = 0; i < 8; ++i)
            tasks.push_back([i] {
                TimerGuard task;
                task.stop("task " + std::to_string(i));
            });
        run_in_parallel(tasks, env);
        const TimerContext after = capture_timer_context();
        EXPECT_EQ(after.container, before.container);
        EXPECT_EQ(after.active_timer, step.id());
        ASSERT_EQ(before.container->size(), 10u);
        std::set<std::string> names;
        for (std::uint64_t id = 2; id < 10; ++id) {
            const TimerInfo info = before.container->info(id);
            EXPECT_EQ(info.parent, step.id());
            names.insert(info.name);
        }
        EXPECT_EQ(names.size(), 8u);
    }).join();
}

TEST(ParallelismControl, CapsOneTbbForItsLifetime) {
    CoreCount cores(3);
    {
        ParallelismControl control;
        EXPECT_EQ(oneapi::tbb::global_control::active_value(oneapi::tbb::global_control::max_allowed_parallelism),
                  3u);
        Env env = quiet_env();
        std::atomic<int> ran{0};
        TaskList tasks(10, [&] { ++ran; });
        run_in_parallel(tasks, env);
        EXPECT_EQ(ran.load(), 10);
    }
    EXPECT_GT(oneapi::tbb::global_control::active_value(oneapi::tbb::global_control::max_allowed_parallelism), 0u);
}
