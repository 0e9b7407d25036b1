// Helpers of the whole-program tests: scratch directories, running a program and reading its
// output, the engine's query log.
#pragma once

#include "tools/kxvp_peer/kxvp_peer.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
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
    std::string output;
};

// Runs a program with its standard output on a pipe; standard input is /dev/null.
inline ProgramRun run_program(std::vector<std::string> argv) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<char *> args;
    for (std::string &a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ProgramRun run;
    if (rc != 0) {
        ::close(out[0]);
        return run;
    }
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        run.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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
