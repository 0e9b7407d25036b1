#include "common/system_services.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace Vantrel;

namespace {

std::filesystem::path make_temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantrel-sys-XXXXXX").string();
    const char *dir = mkdtemp(pattern.data());
    if (!dir) throw std::runtime_error("mkdtemp failed");
    return dir;
}

void write_file(const std::filesystem::path &path, const std::string &text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// Runs a Python 3 program and returns its standard output.
std::string run_python(const std::string &program) {
    const char *python = std::getenv("PYTHON3");
    const std::filesystem::path dir = make_temp_dir();
    write_file(dir / "oracle.py", program);
    const std::string command = std::string(python ? python : "python3") + " " + (dir / "oracle.py").string();
    FILE *pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    std::filesystem::remove_all(dir);
    return out;
}

} // namespace

TEST(FormatMemorySize, Boundaries) {
    struct Case { std::uint64_t n; const char *text; };
    const Case cases[] = {
        {0, "0 bytes"},
        {1023, "1023 bytes"},
        {1024, "1KB"},
        {1'048'575, "1023KB"},
        {1'048'576, "1MB"},
        {(std::uint64_t(1) << 30) - 1, "1023MB"},
        {std::uint64_t(1) << 30, "1GB"},
        {(std::uint64_t(3) << 29), "1GB"}, // 1.5 GiB truncates
        {std::uint64_t(5000) << 30, "5000GB"},
    };
    for (const Case &c : cases) EXPECT_EQ(format_memory_size(c.n), c.text) << c.n;
}

TEST(ProcessMemory, ParsesCurrentAndPeakFromStatusText) {
    const std::string status = "Name:\tx\nVmPeak:\t  999 kB\nVmHWM:\t    2048 kB\nVmRSS:\t    1024 kB\nThreads:\t1\n";
    std::optional<ProcessMemory> memory = parse_process_memory(status);
    ASSERT_TRUE(memory);
    EXPECT_EQ(memory->current_bytes, 1024u * 1024);
    EXPECT_EQ(memory->peak_bytes, 2048u * 1024);
    EXPECT_FALSE(parse_process_memory("VmRSS:\t1 kB\n"));
    EXPECT_FALSE(parse_process_memory("VmRSS:\tlots\nVmHWM:\t1 kB\n"));
    EXPECT_FALSE(parse_process_memory(""));
}

TEST(ProcessMemory, ReadsThisProcess) {
    std::optional<ProcessMemory> memory = read_process_memory();
    ASSERT_TRUE(memory);
    EXPECT_GT(memory->current_bytes, 0u);
    EXPECT_LE(memory->current_bytes, memory->peak_bytes);
    std::optional<std::uint64_t> total = total_physical_memory();
    ASSERT_TRUE(total);
    EXPECT_GT(*total, memory->peak_bytes);
}

TEST(MemoryReports, DataSizeAgainstMemory) {
    const std::uint64_t total = *total_physical_memory();
    Logger logger(Logger::Sink{});
    check_data_size_against_memory(total, logger);
    check_data_size_against_memory(total + 1, logger);
    std::vector<LogEntry> entries = logger.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].level, LogLevel::INFO);
    EXPECT_EQ(entries[0].message, "Total Ledra size: " + format_memory_size(total));
    EXPECT_EQ(entries[1].level, LogLevel::WARNING);
    EXPECT_EQ(entries[1].message, "The Ledra is " + format_memory_size(total + 1) + ", but this machine only has " +
                                      format_memory_size(total) +
                                      " of memory. Runtime performance will likely be bad because of this.");
}

TEST(MemoryReports, BuildMemoryUse) {
    Logger logger(Logger::Sink{});
    log_build_memory_use(logger);
    std::vector<LogEntry> entries = logger.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, LogLevel::INFO);
    EXPECT_THAT(entries[0].message, ::testing::MatchesRegex("This build used [0-9]+(MB|GB|KB) of memory\\."));
}

TEST(SystemServices, LastErrorText) {
    errno = ENOENT;
    EXPECT_EQ(last_error_text(), "No such file or directory");
}

TEST(SystemServices, LastWriteSeconds) {
    const std::filesystem::path dir = make_temp_dir();
    const std::string file = (dir / "f.txt").string();
    EXPECT_EQ(last_write_seconds(file), -1);
    write_file(file, "x");
    struct timeval times[2] = {{1'000'000'000, 0}, {1'234'567'890, 500'000}};
    ASSERT_EQ(utimes(file.c_str(), times), 0);
    EXPECT_EQ(last_write_seconds(file), 1'234'567'890);
    init_path_locale_once();
    init_path_locale_once();
    std::filesystem::remove_all(dir);
}

TEST(MurmurHash3, KnownValues) {
    struct Case { std::string data; std::uint64_t h1, h2; };
    const Case cases[] = {
        {"", 0, 0},
        {"The quick brown fox jumps over the lazy dog", 0xe34bbc7bbc071b6cULL, 0x7a433ca9c49a9347ULL},
    };
    for (const Case &c : cases) {
        std::uint64_t out[2] = {1, 1};
        murmur_hash3_x64_128(c.data.data(), static_cast<std::int32_t>(c.data.size()), out);
        EXPECT_EQ(out[0], c.h1) << c.data;
        EXPECT_EQ(out[1], c.h2) << c.data;
    }
}

TEST(MurmurHash3, AgreesWithAnIndependentImplementationForEveryTailLength) {
    // Lengths 0..40 cover every tail length twice plus whole blocks.
    std::string data;
    for (int i = 0; i < 40; ++i) data.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
    const std::string program = R"(
M = (1 << 64) - 1
def rotl(x, r): return ((x << r) | (x >> (64 - r))) & M
def fmix(k):
    k ^= k >> 33; k = (k * 0xff51afd7ed558ccd) & M
    k ^= k >> 33; k = (k * 0xc4ceb9fe1a85ec53) & M
    return k ^ (k >> 33)
def murmur(b):
    c1, c2 = 0x87c37b91114253d5, 0x4cf5ad432745937f
    h1 = h2 = 0
    n = len(b) // 16
    for i in range(n):
        k1 = int.from_bytes(b[16*i:16*i+8], 'little'); k2 = int.from_bytes(b[16*i+8:16*i+16], 'little')
        k1 = (rotl((k1 * c1) & M, 31) * c2) & M; h1 ^= k1
        h1 = (((rotl(h1, 27) + h2) & M) * 5 + 0x52dce729) & M
        k2 = (rotl((k2 * c2) & M, 33) * c1) & M; h2 ^= k2
        h2 = (((rotl(h2, 31) + h1) & M) * 5 + 0x38495ab5) & M
    tail = b[16*n:]
    k1 = int.from_bytes(tail[:8], 'little'); k2 = int.from_bytes(tail[8:], 'little')
    if len(tail) > 8: h2 ^= (rotl((k2 * c2) & M, 33) * c1) & M
    if len(tail) > 0: h1 ^= (rotl((k1 * c1) & M, 31) * c2) & M
    h1 ^= len(b); h2 ^= len(b)
    h1 = (h1 + h2) & M; h2 = (h2 + h1) & M
    h1 = fmix(h1); h2 = fmix(h2)
    h1 = (h1 + h2) & M; h2 = (h2 + h1) & M
    return h1, h2
data = bytes(((i * 37 + 11) & 0xFF) for i in range(40))
for n in range(41):
    print('%016x %016x' % murmur(data[:n]))
)";
    const std::string expected = run_python(program);
    std::string got;
    for (int n = 0; n <= 40; ++n) {
        std::uint64_t out[2];
        murmur_hash3_x64_128(data.data(), n, out);
        char line[64];
        std::snprintf(line, sizeof line, "%016llx %016llx\n", static_cast<unsigned long long>(out[0]),
                      static_cast<unsigned long long>(out[1]));
        got += line;
    }
    EXPECT_EQ(got, expected);
}

TEST(PhysicalCores, CountsDistinctPackageCorePairsOfTheAllowedCpus) {
    const std::filesystem::path root = make_temp_dir();
    // cpu0/cpu1 are two threads of one core; cpu2 another core; cpu3 a core of a second package
    // with the same core id as cpu0.
    const std::pair<int, int> topology[] = {{0, 0}, {0, 0}, {0, 1}, {1, 0}};
    for (int cpu = 0; cpu < 4; ++cpu) {
        const auto dir = root / ("cpu" + std::to_string(cpu)) / "topology";
        write_file(dir / "physical_package_id", std::to_string(topology[cpu].first) + "\n");
        write_file(dir / "core_id", std::to_string(topology[cpu].second) + "\n");
    }
    EXPECT_EQ(count_physical_cores_in(root.string(), {0, 1, 2, 3}), 3u);
    EXPECT_EQ(count_physical_cores_in(root.string(), {0, 1}), 1u);
    EXPECT_EQ(count_physical_cores_in(root.string(), {1, 3}), 2u);
    EXPECT_EQ(count_physical_cores_in(root.string(), {}), 0u);
    // A CPU without readable topology makes the census fail.
    EXPECT_EQ(count_physical_cores_in(root.string(), {0, 4}), std::nullopt);
    std::filesystem::remove(root / "cpu2" / "topology" / "core_id");
    EXPECT_EQ(count_physical_cores_in(root.string(), {2}), std::nullopt);
    std::filesystem::remove_all(root);
}

TEST(PhysicalCores, AgreesWithPythonOnThisMachine) {
    const std::string program = R"(
import os
pairs = set()
ok = True
for cpu in sorted(os.sched_getaffinity(0)):
    base = '/sys/devices/system/cpu/cpu%d/topology/' % cpu
    try:
        pairs.add((int(open(base + 'physical_package_id').read()), int(open(base + 'core_id').read())))
    except OSError:
        ok = False
print(len(pairs) if ok else 'none')
)";
    const std::string expected = run_python(program);
    std::optional<std::uint32_t> cores = count_physical_cores_in("/sys/devices/system/cpu", affinity_cpus());
    EXPECT_EQ((cores ? std::to_string(*cores) : std::string("none")) + "\n", expected);
    EXPECT_FALSE(affinity_cpus().empty());
}
