// Starting and waiting for child processes: argv only, never through a shell.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace Vantrel::Platform {

struct SpawnOptions {
    std::string program;           // path of the executable; searched in PATH when search_path
    std::vector<std::string> argv; // argv[0] included; empty means { program }
    bool search_path = false;
    std::string working_directory; // empty: the caller's
    // Descriptors the child receives as its standard input, output and error; -1 keeps the
    // caller's. Every other descriptor the caller opened with close-on-exec stays closed.
    int stdin_fd = -1;
    int stdout_fd = -1;
    int stderr_fd = -1;
};

// Starts the child. 0 and its process id, or the errno of the failure.
int spawn_process(const SpawnOptions &options, pid_t &pid);

// Waits for the child to end. 0 with `exit_code` set to its exit status (128 + the signal number
// when a signal ended it), or the errno of the failure.
int wait_process(pid_t pid, int &exit_code);

} // namespace Vantrel::Platform
