#include "platform/fd_io.hpp"
#include "platform/process.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>
#include <unistd.h>

using namespace Vantrel::Platform;

TEST(Pipes, WriteAllReadSomeAndWaitReadable) {
    int r = -1, w = -1;
    ASSERT_EQ(make_pipe(r, w), 0);
    EXPECT_EQ(wait_readable(r, 0), 0);
    std::size_t written = 0;
    ASSERT_EQ(write_all(w, "hello", 5, &written), 0);
    EXPECT_EQ(written, 5u);
    EXPECT_EQ(wait_readable(r, -1), 1);
    char buffer[16];
    EXPECT_EQ(read_some(r, buffer, sizeof buffer), 5);
    close_fd(r);
    // The reader has gone: EPIPE, and the process lives on.
    EXPECT_EQ(write_all(w, "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close_fd(w);
    EXPECT_EQ(wait_readable(w, 0), -1); // a closed descriptor
}

TEST(Pipes, SystemErrorTexts) {
    EXPECT_EQ(system_error_text(ENOENT), "No such file or directory");
    EXPECT_FALSE(system_error_text(987654).empty());
}

TEST(Process, SpawnWithArgvAndPipes) {
    int in_r, in_w, out_r, out_w;
    ASSERT_EQ(make_pipe(in_r, in_w), 0);
    ASSERT_EQ(make_pipe(out_r, out_w), 0);
    SpawnOptions options;
    options.program = "cat";
    options.search_path = true;
    options.stdin_fd = in_r;
    options.stdout_fd = out_w;
    pid_t pid = 0;
    ASSERT_EQ(spawn_process(options, pid), 0);
    close_fd(in_r);
    close_fd(out_w);
    // The text is passed as data, never interpreted by a shell.
    const std::string text = "$(echo not run); `true` 'x'\n";
    ASSERT_EQ(write_all(in_w, text.data(), text.size()), 0);
    close_fd(in_w);
    std::string received;
    char buffer[256];
    for (ssize_t n; (n = read_some(out_r, buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<std::size_t>(n));
    close_fd(out_r);
    int code = -1;
    ASSERT_EQ(wait_process(pid, code), 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(received, text);
}

TEST(Process, ExitCodesWorkingDirectoryAndMissingPrograms) {
    SpawnOptions options;
    options.program = "/bin/sh";
    options.argv = {"sh", "-c", "exit 7"};
    pid_t pid = 0;
    ASSERT_EQ(spawn_process(options, pid), 0);
    int code = 0;
    ASSERT_EQ(wait_process(pid, code), 0);
    EXPECT_EQ(code, 7);

    int r, w;
    ASSERT_EQ(make_pipe(r, w), 0);
    SpawnOptions pwd;
    pwd.program = "/bin/pwd";
    pwd.working_directory = "/tmp";
    pwd.stdout_fd = w;
    ASSERT_EQ(spawn_process(pwd, pid), 0);
    close_fd(w);
    char buffer[64] = {};
    const ssize_t n = read_some(r, buffer, sizeof buffer - 1);
    close_fd(r);
    ASSERT_EQ(wait_process(pid, code), 0);
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), "/tmp\n");

    SpawnOptions missing;
    missing.program = "/nonexistent/program";
    EXPECT_EQ(spawn_process(missing, pid), ENOENT);
    SpawnOptions empty;
    EXPECT_EQ(spawn_process(empty, pid), EINVAL);
}
