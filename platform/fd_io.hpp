// Blocking reads and writes on file descriptors, pipes, readiness tests and system error texts.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace Vantrel::Platform {

// The C library's text for an error number (strerror_r); "Unknown error <n>" when it has none.
std::string system_error_text(int error_number);

// One read of at most `size` bytes, retried on EINTR. The count, 0 at the end, or -1 with errno set.
ssize_t read_some(int fd, void *buffer, std::size_t size);

// Writes all `size` bytes, retrying short writes and EINTR. A write of 0 bytes issues one system
// write of 0 bytes. Writing to a pipe whose reader has gone fails with EPIPE instead of raising
// SIGPIPE in the process. Returns 0, or -1 with errno set; `written` receives the bytes written.
int write_all(int fd, const void *data, std::size_t size, std::size_t *written = nullptr);

// Waits up to `timeout_us` microseconds (negative: without limit) for `fd` to become readable.
// 1 readable (also at the end of input), 0 time-out, -1 error (errno set).
int wait_readable(int fd, long long timeout_us);

// Closes a descriptor, not retrying on EINTR (the descriptor is gone either way). 0 or -1.
int close_fd(int fd);

// A pipe whose two ends are closed on exec. 0, or the errno of the failure.
int make_pipe(int &read_fd, int &write_fd);

} // namespace Vantrel::Platform
