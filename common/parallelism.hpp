// The process-wide parallelism cap and the ways work is handed to threads.
#pragma once

#include "common/env.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Vantrel {

// Physical processor cores available to the process, counted once per process; nothing when
// they cannot be counted.
std::optional<std::uint32_t> count_physical_cores();

namespace detail {
// Makes count_physical_cores report the given result (a failed census when empty) until
// clear_core_count_override; for tests of the thread arithmetic on any machine.
void override_core_count(std::optional<std::uint32_t> cores);
void clear_core_count_override();
} // namespace detail

// A core count capped at 16; 1 when there is no count or it is 0.
std::uint32_t cap_core_count(std::optional<std::uint32_t> cores);
// cap_core_count of this machine's physical cores.
std::uint32_t capped_core_count();

// The capped core count, lowered to the environment's thread limit.
std::uint64_t max_thread_count(const Env &env);
// n / max_thread_count + 1 (logged at DEBUG).
std::uint64_t rows_per_thread(std::uint64_t n, const Env &env);

using Task = std::function<void()>;
using TaskList = std::vector<Task>;
// Called with the chunk number, the chunk's first row and its number of rows.
using RowBody = std::function<void(std::uint64_t chunk, std::uint32_t first_row, std::uint32_t row_count)>;

// Runs the tasks, in parallel unless the environment allows one thread. Timers started in the
// tasks join the caller's timer tree. Every task runs even when some fail; the exception caught
// last is rethrown. After a parallel run that succeeded the list is cleared.
void run_in_parallel(TaskList &tasks, const Env &env);

// Calls the body once for all rows below 1,000,000 rows (or with a thread limit of 1), else once
// per chunk of rows_per_thread rows, in parallel.
void parallel_for_rows(std::uint32_t n, const Env &env, const RowBody &body);

// Caps oneTBB's parallelism at capped_core_count for its lifetime; the engine makes one at
// start-up. The destructor waits for oneTBB's workers to finish and never throws.
class ParallelismControl {
public:
    ParallelismControl();
    ~ParallelismControl();
    ParallelismControl(const ParallelismControl &) = delete;
    ParallelismControl &operator=(const ParallelismControl &) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace Vantrel
