#include "platform/process.hpp"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace Vantrel::Platform {

int spawn_process(const SpawnOptions &options, pid_t &pid) {
    if (options.program.empty()) return EINVAL;
    std::vector<std::string> args = options.argv;
    if (args.empty()) args.push_back(options.program);
    std::vector<char *> argv;
    argv.reserve(args.size() + 1);
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    int rc = posix_spawn_file_actions_init(&actions);
    if (rc != 0) return rc;
    const int targets[3] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
    const int sources[3] = {options.stdin_fd, options.stdout_fd, options.stderr_fd};
    for (int i = 0; i < 3 && rc == 0; ++i)
        if (sources[i] >= 0 && sources[i] != targets[i])
            rc = posix_spawn_file_actions_adddup2(&actions, sources[i], targets[i]);
    if (rc == 0 && !options.working_directory.empty())
        rc = posix_spawn_file_actions_addchdir_np(&actions, options.working_directory.c_str());
    if (rc == 0) {
        rc = options.search_path
                 ? posix_spawnp(&pid, options.program.c_str(), &actions, nullptr, argv.data(), environ)
                 : posix_spawn(&pid, options.program.c_str(), &actions, nullptr, argv.data(), environ);
    }
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

int wait_process(pid_t pid, int &exit_code) {
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, 0);
        if (r == pid) break;
        if (r < 0 && errno == EINTR) continue;
        return errno;
    }
    if (WIFEXITED(status))
        exit_code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        exit_code = 128 + WTERMSIG(status);
    else
        exit_code = -1;
    return 0;
}

} // namespace Vantrel::Platform
