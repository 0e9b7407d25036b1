// Measures how much resident memory a piece of work needs at its peak, in a child process of
// its own, so that neither the test program's earlier peak nor its later allocations count.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace VantrelTest {

// A "Vm..." line of /proc/self/status in kB, or -1.
inline std::int64_t proc_status_kb(const std::string &field) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1));
    return -1;
}

// Runs `work` in a forked child and returns by how many bytes the child's peak resident set
// (VmHWM) rose above the resident set it had when the work began. The peak is reset first
// (writing 5 to /proc/self/clear_refs). Fails the test when the growth cannot be measured or
// the work throws.
inline std::int64_t peak_growth_of(const std::function<void()> &work) {
    int fds[2];
    if (::pipe(fds) != 0) {
        ADD_FAILURE() << "pipe failed";
        return -1;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::int64_t result = -1;
        const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
        if (fd >= 0 && ::write(fd, "5", 1) == 1) {
            ::close(fd);
            const std::int64_t before = proc_status_kb("VmHWM");
            try {
                work();
                const std::int64_t after = proc_status_kb("VmHWM");
                if (before >= 0 && after >= 0) result = (after - before) * 1024;
            } catch (...) {
                result = -2;
            }
        }
        [[maybe_unused]] const ssize_t written = ::write(fds[1], &result, sizeof result);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::int64_t result = -1;
    if (pid < 0 || ::read(fds[0], &result, sizeof result) != static_cast<ssize_t>(sizeof result)) result = -1;
    ::close(fds[0]);
    if (pid > 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    EXPECT_NE(result, -2) << "the measured work threw";
    EXPECT_GE(result, 0) << "the peak memory could not be measured";
    return result;
}

} // namespace VantrelTest
