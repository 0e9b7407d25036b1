// Small services between the engine and the operating system: memory figures and reports,
// error texts, file times, the processor census and the 128-bit hash.
#pragma once

#include "common/logger.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel {

// "<n>GB", "<n>MB", "<n>KB" (truncated) or "<n> bytes".
std::string format_memory_size(std::uint64_t n);

// Memory of the calling process: the current resident set and its peak.
struct ProcessMemory {
    std::uint64_t current_bytes = 0;
    std::uint64_t peak_bytes = 0;
};

// Reads VmRSS and VmHWM from /proc/self/status; nothing when they cannot be read.
std::optional<ProcessMemory> read_process_memory();
// The same from the text of a status file ("VmRSS:  1234 kB" lines).
std::optional<ProcessMemory> parse_process_memory(const std::string &status_text);

// Total physical memory of the machine in bytes; nothing when it cannot be read.
std::optional<std::uint64_t> total_physical_memory();

// Warns when the machine has less memory than a table of the given size, else logs the size.
void check_data_size_against_memory(std::uint64_t size, const Logger &logger);
// Logs the process's peak memory use, with a warning text when it exceeds physical memory.
void log_build_memory_use(const Logger &logger);

// The system's message for the calling thread's last error number (errno).
std::string last_error_text();

// One-time set-up of path conversion; paths are UTF-8 bytes here, so this only primes
// Boost.Filesystem once before threads use it.
void init_path_locale_once();

// Last-write time of a file in whole seconds since 1970-01-01 UTC; -1 when it cannot be read.
std::int64_t last_write_seconds(const std::string &path);

// MurmurHash3 x64 128-bit with seed 0; out[0] = h1, out[1] = h2.
void murmur_hash3_x64_128(const void *data, std::int32_t length, std::uint64_t out[2]);

// Physical processor cores among the CPUs this process may run on: distinct (package, core)
// pairs of <cpu_root>/cpu<N>/topology. Nothing when the topology cannot be read.
std::optional<std::uint32_t> count_physical_cores_in(const std::string &cpu_root, const std::vector<int> &cpus);
// The CPUs of the calling process's affinity mask.
std::vector<int> affinity_cpus();

// Asks the system to back the whole 2 MiB pages inside the block with huge pages: for large fresh
// arrays about to be written in full, whose first touch then costs one fault per 2 MiB instead
// of one per 4 KiB (and whose release is as much cheaper). A hint only: nothing fails.
void advise_huge_pages(void *memory, std::size_t bytes);

} // namespace Vantrel
