#include "common/parallelism.hpp"

#include "common/system_services.hpp"
#include "common/timer.hpp"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <algorithm>
#include <exception>
#include <mutex>

namespace Vantrel {

namespace {
constexpr std::uint32_t MAX_CORES = 16;
constexpr std::uint32_t SPLIT_THRESHOLD_ROWS = 1'000'000;
} // namespace

namespace {
std::mutex override_mutex;
bool override_set = false;
std::optional<std::uint32_t> override_cores;
} // namespace

void detail::override_core_count(std::optional<std::uint32_t> cores) {
    std::lock_guard lock(override_mutex);
    override_set = true;
    override_cores = cores;
}

void detail::clear_core_count_override() {
    std::lock_guard lock(override_mutex);
    override_set = false;
}

std::optional<std::uint32_t> count_physical_cores() {
    static std::once_flag once;
    static std::optional<std::uint32_t> cores;
    std::call_once(once, [] { cores = count_physical_cores_in("/sys/devices/system/cpu", affinity_cpus()); });
    std::lock_guard lock(override_mutex);
    return override_set ? override_cores : cores;
}

std::uint32_t cap_core_count(std::optional<std::uint32_t> cores) {
    if (!cores || *cores == 0) return 1;
    return std::min(*cores, MAX_CORES);
}

std::uint32_t capped_core_count() { return cap_core_count(count_physical_cores()); }

std::uint64_t max_thread_count(const Env &env) {
    std::uint64_t count = capped_core_count();
    if (env.max_threads && *env.max_threads < count) count = *env.max_threads;
    // A thread limit of 0 would leave no thread at all (and divide by zero below): one thread.
    return std::max<std::uint64_t>(count, 1);
}

std::uint64_t rows_per_thread(std::uint64_t n, const Env &env) {
    const std::uint64_t threads = max_thread_count(env);
    const std::uint64_t rows = n / threads + 1;
    if (env.logger.debug_enabled())
        env.logger.debug("Spreading " + std::to_string(n) + " rows out over " + std::to_string(threads) +
                             " threads, for " + std::to_string(rows) + " rows per thread",
                         {});
    return rows;
}

void run_in_parallel(TaskList &tasks, const Env &env) {
    if (tasks.empty()) return;
    if (tasks.size() == 1) {
        tasks.front()();
        return;
    }
    if (env.max_threads && *env.max_threads == 1) {
        for (Task &task : tasks) task();
        return;
    }

    const TimerContext context = capture_timer_context();
    std::mutex exception_mutex;
    std::exception_ptr stored;
    auto loop = [&] {
        oneapi::tbb::task_group_context group;
        oneapi::tbb::parallel_for(
            oneapi::tbb::blocked_range<std::size_t>(0, tasks.size(), 1),
            [&](const oneapi::tbb::blocked_range<std::size_t> &range) {
                for (std::size_t i = range.begin(); i != range.end(); ++i) {
                    TimerContextScope scope(context);
                    try {
                        tasks[i]();
                    } catch (...) {
                        std::lock_guard lock(exception_mutex);
                        stored = std::current_exception();
                    }
                }
            },
            oneapi::tbb::auto_partitioner(), group);
    };
    const std::uint64_t threads = max_thread_count(env);
    if (env.max_threads && threads < capped_core_count()) {
        // The request's thread limit holds for this loop too: it runs in an arena of that size.
        oneapi::tbb::task_arena arena(static_cast<int>(threads));
        arena.execute(loop);
    } else {
        loop();
    }

    // The calling thread took part in the loop and may have run other work while it waited;
    // its timer state is the captured one again.
    if (context.active_timer != NO_TIMER) set_timer_context(context);
    if (stored) std::rethrow_exception(stored);
    tasks.clear();
}

void parallel_for_rows(std::uint32_t n, const Env &env, const RowBody &body) {
    if (n < SPLIT_THRESHOLD_ROWS || (env.max_threads && *env.max_threads == 1)) {
        body(0, 0, n);
        return;
    }
    // 64-bit arithmetic: with one thread the chunk size n + 1 does not fit 32 bits.
    const std::uint64_t chunk_rows = rows_per_thread(n, env);
    TaskList tasks;
    for (std::uint64_t k = 0; k * chunk_rows < n; ++k) {
        const std::uint64_t first = k * chunk_rows;
        const std::uint64_t count = std::min<std::uint64_t>(chunk_rows, n - first);
        tasks.push_back([body, k, first, count] {
            body(k, static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(count));
        });
    }
    run_in_parallel(tasks, env);
}

struct ParallelismControl::Impl {
    explicit Impl(std::size_t threads)
        : limit(oneapi::tbb::global_control::max_allowed_parallelism, threads),
          handle(oneapi::tbb::attach{}) {}

    oneapi::tbb::global_control limit;
    oneapi::tbb::task_scheduler_handle handle;
};

ParallelismControl::ParallelismControl() {
    Env env{Logger()};
    _impl = std::make_unique<Impl>(static_cast<std::size_t>(max_thread_count(env)));
}

ParallelismControl::~ParallelismControl() {
    if (_impl) {
        // Waits for the workers; a failure to wait is not an error worth ending the process for.
        (void)oneapi::tbb::finalize(_impl->handle, std::nothrow);
    }
}

} // namespace Vantrel
