// Helpers of the whole-program tests: scratch directories, running a program and reading its
// output, the engine's query log.
#pragma once

#include "tools/kxvp_peer/kxvp_peer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <utility>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace Vantrel::E2E {

inline std::string scratch_dir() {
    std::string pattern = ::testing::TempDir() + "vantrel_e2e_XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
}

inline std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The query log's lines, each without its timestamp and tab.
inline std::vector<std::string> log_texts(const std::string &base) {
    std::vector<std::string> texts;
    std::istringstream in(read_file(base + "/logs/query.log"));
    for (std::string line; std::getline(in, line);) {
        const std::size_t tab = line.find('\t');
        texts.push_back(tab == std::string::npos ? line : line.substr(tab + 1));
    }
    return texts;
}

struct ProgramRun {
    int exit_code = -1;
    std::string output; // standard output
    std::string errors; // standard error
};

// Runs a program with standard input on /dev/null and its standard output and error on pipes;
// each descriptor in `closed` (0, 1 or 2) is closed in the program instead.
inline ProgramRun run_program(std::vector<std::string> argv, const std::vector<int> &closed = {}) {
    auto is_closed = [&](int fd) { return std::find(closed.begin(), closed.end(), fd) != closed.end(); };
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (is_closed(STDIN_FILENO))
        posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    for (const auto &[fd, pipe_fd] : {std::pair{STDOUT_FILENO, out[1]}, std::pair{STDERR_FILENO, err[1]}}) {
        if (is_closed(fd))
            posix_spawn_file_actions_addclose(&actions, fd);
        else
            posix_spawn_file_actions_adddup2(&actions, pipe_fd, fd);
    }
    std::vector<char *> args;
    for (std::string &a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    ProgramRun run;
    if (rc == 0) {
        // Both pipes at once, so that a full one cannot stall the program.
        pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
        std::string *texts[2] = {&run.output, &run.errors};
        int open_pipes = 2;
        while (open_pipes > 0) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                break;
            }
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd < 0 || fds[i].revents == 0) continue;
                char buffer[4096];
                const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    fds[i].fd = -1;
                    --open_pipes;
                    continue;
                }
                texts[i]->append(buffer, static_cast<std::size_t>(n));
            }
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ::close(out[0]);
    ::close(err[0]);
    return run;
}

inline Tools::EnginePeer::Options engine_options(const std::string &base) {
    Tools::EnginePeer::Options options;
    options.engine = ZEPHRA_ENGINE_PATH;
    options.arguments = {"go", base};
    return options;
}

// The token of data that depends on nothing: always fresh.
inline const std::string fresh_token = "token {\n  today -1\n  files\n  local-files\n}\n";

inline std::string plov_request(const std::string &input = "ledra-input \"sales.ledra\"") {
    return "plov-request {\n  reference-path \"/projects/demo/sales.plov\"\n  plov {\n    osprel {\n      " + input +
           "\n    }\n  }\n}\n";
}

} // namespace Vantrel::E2E
