#include "common/system_services.hpp"

#include <boost/filesystem.hpp>

#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <utility>

namespace Vantrel {

std::string format_memory_size(std::uint64_t n) {
    constexpr std::uint64_t KB = 1024, MB = KB * 1024, GB = MB * 1024;
    if (n >= GB) return std::to_string(n / GB) + "GB";
    if (n >= MB) return std::to_string(n / MB) + "MB";
    if (n < KB) return std::to_string(n) + " bytes";
    return std::to_string(n / KB) + "KB";
}

std::optional<ProcessMemory> parse_process_memory(const std::string &status_text) {
    std::optional<std::uint64_t> rss, hwm;
    std::istringstream in(status_text);
    std::string line;
    while (std::getline(in, line)) {
        std::optional<std::uint64_t> *target = nullptr;
        if (line.rfind("VmRSS:", 0) == 0)
            target = &rss;
        else if (line.rfind("VmHWM:", 0) == 0)
            target = &hwm;
        else
            continue;
        std::istringstream fields(line.substr(6));
        std::uint64_t value;
        std::string unit;
        if (!(fields >> value >> unit) || unit != "kB") return std::nullopt;
        *target = value * 1024;
    }
    if (!rss || !hwm) return std::nullopt;
    return ProcessMemory{*rss, *hwm};
}

std::optional<ProcessMemory> read_process_memory() {
    std::ifstream in("/proc/self/status");
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return parse_process_memory(text.str());
}

std::optional<std::uint64_t> total_physical_memory() {
    struct sysinfo info;
    if (sysinfo(&info) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(info.totalram) * info.mem_unit;
}

void check_data_size_against_memory(std::uint64_t size, const Logger &logger) {
    std::optional<std::uint64_t> total = total_physical_memory();
    if (total && *total < size) {
        logger.warning("The Ledra is " + format_memory_size(size) + ", but this machine only has " +
                           format_memory_size(*total) +
                           " of memory. Runtime performance will likely be bad because of this.",
                       {});
    } else {
        // Without a memory figure there is nothing to warn about; the size is still worth logging.
        logger.info("Total Ledra size: " + format_memory_size(size), {});
    }
}

void log_build_memory_use(const Logger &logger) {
    std::optional<ProcessMemory> memory = read_process_memory();
    if (!memory) return;
    std::string message = "This build used " + format_memory_size(memory->peak_bytes) + " of memory";
    std::optional<std::uint64_t> total = total_physical_memory();
    if (total && *total < memory->peak_bytes)
        message += ", but the machine only has " + format_memory_size(*total) +
                   " of physical memory. This has likely made it slow.";
    else
        message += ".";
    logger.info(std::move(message), {});
}

std::string last_error_text() { return errno_message(errno); }

void init_path_locale_once() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Narrow paths are UTF-8 bytes and need no conversion; building one path here makes
        // Boost.Filesystem's lazily created state exist before threads race for it.
        boost::filesystem::path dummy("dummy");
        (void)dummy.native();
    });
}

std::int64_t last_write_seconds(const std::string &path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_mtim.tv_sec);
}

namespace {
inline std::uint64_t rotl64(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

inline std::uint64_t fmix64(std::uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ULL;
    k ^= k >> 33;
    return k;
}

inline std::uint64_t load_le64(const std::uint8_t *p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}
} // namespace

void murmur_hash3_x64_128(const void *data, std::int32_t length, std::uint64_t out[2]) {
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    const std::size_t len = length > 0 ? static_cast<std::size_t>(length) : 0;
    const std::size_t nblocks = len / 16;
    std::uint64_t h1 = 0, h2 = 0;
    const std::uint64_t c1 = 0x87c37b91114253d5ULL;
    const std::uint64_t c2 = 0x4cf5ad432745937fULL;

    for (std::size_t i = 0; i < nblocks; ++i) {
        std::uint64_t k1 = load_le64(bytes + i * 16);
        std::uint64_t k2 = load_le64(bytes + i * 16 + 8);
        k1 *= c1;
        k1 = rotl64(k1, 31);
        k1 *= c2;
        h1 ^= k1;
        h1 = rotl64(h1, 27);
        h1 += h2;
        h1 = h1 * 5 + 0x52dce729;
        k2 *= c2;
        k2 = rotl64(k2, 33);
        k2 *= c1;
        h2 ^= k2;
        h2 = rotl64(h2, 31);
        h2 += h1;
        h2 = h2 * 5 + 0x38495ab5;
    }

    const std::uint8_t *tail = bytes + nblocks * 16;
    std::uint64_t k1 = 0, k2 = 0;
    switch (len & 15) {
    case 15: k2 ^= std::uint64_t(tail[14]) << 48; [[fallthrough]];
    case 14: k2 ^= std::uint64_t(tail[13]) << 40; [[fallthrough]];
    case 13: k2 ^= std::uint64_t(tail[12]) << 32; [[fallthrough]];
    case 12: k2 ^= std::uint64_t(tail[11]) << 24; [[fallthrough]];
    case 11: k2 ^= std::uint64_t(tail[10]) << 16; [[fallthrough]];
    case 10: k2 ^= std::uint64_t(tail[9]) << 8; [[fallthrough]];
    case 9:
        k2 ^= std::uint64_t(tail[8]);
        k2 *= c2;
        k2 = rotl64(k2, 33);
        k2 *= c1;
        h2 ^= k2;
        [[fallthrough]];
    case 8: k1 ^= std::uint64_t(tail[7]) << 56; [[fallthrough]];
    case 7: k1 ^= std::uint64_t(tail[6]) << 48; [[fallthrough]];
    case 6: k1 ^= std::uint64_t(tail[5]) << 40; [[fallthrough]];
    case 5: k1 ^= std::uint64_t(tail[4]) << 32; [[fallthrough]];
    case 4: k1 ^= std::uint64_t(tail[3]) << 24; [[fallthrough]];
    case 3: k1 ^= std::uint64_t(tail[2]) << 16; [[fallthrough]];
    case 2: k1 ^= std::uint64_t(tail[1]) << 8; [[fallthrough]];
    case 1:
        k1 ^= std::uint64_t(tail[0]);
        k1 *= c1;
        k1 = rotl64(k1, 31);
        k1 *= c2;
        h1 ^= k1;
        break;
    default: break;
    }

    h1 ^= len;
    h2 ^= len;
    h1 += h2;
    h2 += h1;
    h1 = fmix64(h1);
    h2 = fmix64(h2);
    h1 += h2;
    h2 += h1;
    out[0] = h1;
    out[1] = h2;
}

namespace {
std::optional<long> read_number_file(const std::string &path) {
    std::ifstream in(path);
    long value;
    if (!(in >> value)) return std::nullopt;
    return value;
}
} // namespace

std::optional<std::uint32_t> count_physical_cores_in(const std::string &cpu_root, const std::vector<int> &cpus) {
    std::set<std::pair<long, long>> cores;
    for (int cpu : cpus) {
        const std::string topology = cpu_root + "/cpu" + std::to_string(cpu) + "/topology/";
        std::optional<long> package = read_number_file(topology + "physical_package_id");
        std::optional<long> core = read_number_file(topology + "core_id");
        if (!package || !core) return std::nullopt;
        cores.emplace(*package, *core);
    }
    return static_cast<std::uint32_t>(cores.size());
}

std::vector<int> affinity_cpus() {
    std::vector<int> cpus;
    // Sized for machines with many CPUs; the kernel refuses a mask smaller than its own.
    for (int count = 1024; count <= (1 << 16); count *= 2) {
        cpu_set_t *set = CPU_ALLOC(count);
        if (!set) return cpus;
        const std::size_t size = CPU_ALLOC_SIZE(count);
        CPU_ZERO_S(size, set);
        if (sched_getaffinity(0, size, set) == 0) {
            for (int cpu = 0; cpu < count; ++cpu)
                if (CPU_ISSET_S(cpu, size, set)) cpus.push_back(cpu);
            CPU_FREE(set);
            return cpus;
        }
        const int error = errno;
        CPU_FREE(set);
        if (error != EINVAL) return cpus;
    }
    return cpus;
}

void advise_huge_pages(void *memory, std::size_t bytes) {
    constexpr std::uintptr_t huge_page = std::uintptr_t(1) << 21;
    const auto begin = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t first = (begin + huge_page - 1) & ~(huge_page - 1);
    const std::uintptr_t last = (begin + bytes) & ~(huge_page - 1);
    if (last > first) ::madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
}

} // namespace Vantrel
