#include "platform/fd_io.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace Vantrel::Platform {

std::string system_error_text(int error_number) {
    char buffer[256];
    buffer[0] = '\0';
    // The GNU form returns a pointer that may or may not be the buffer.
    const char *text = strerror_r(error_number, buffer, sizeof buffer);
    if (text == nullptr || *text == '\0') return "Unknown error " + std::to_string(error_number);
    return text;
}

ssize_t read_some(int fd, void *buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

namespace {

// Blocks SIGPIPE in the calling thread for the lifetime of the guard, and discards a SIGPIPE that
// a failed write raised meanwhile, so that the process is not killed by a vanished reader.
class SigpipeGuard {
public:
    SigpipeGuard() {
        sigset_t pending;
        sigemptyset(&pending);
        sigpending(&pending);
        _was_pending = sigismember(&pending, SIGPIPE) == 1;
        sigset_t block;
        sigemptyset(&block);
        sigaddset(&block, SIGPIPE);
        _blocked = pthread_sigmask(SIG_BLOCK, &block, &_old) == 0;
    }
    ~SigpipeGuard() {
        if (!_blocked) return;
        const int saved = errno;
        if (_raised && !_was_pending) {
            sigset_t pipe_only;
            sigemptyset(&pipe_only);
            sigaddset(&pipe_only, SIGPIPE);
            const timespec zero{0, 0};
            while (sigtimedwait(&pipe_only, nullptr, &zero) == -1 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &_old, nullptr);
        errno = saved;
    }
    void note_epipe() { _raised = true; }

private:
    sigset_t _old{};
    bool _was_pending = false;
    bool _blocked = false;
    bool _raised = false;
};

} // namespace

int write_all(int fd, const void *data, std::size_t size, std::size_t *written) {
    SigpipeGuard guard;
    const char *p = static_cast<const char *>(data);
    std::size_t done = 0;
    if (written != nullptr) *written = 0;
    do {
        const ssize_t n = ::write(fd, p + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EPIPE) guard.note_epipe();
            return -1;
        }
        done += static_cast<std::size_t>(n);
        if (written != nullptr) *written = done;
    } while (done < size);
    return 0;
}

int wait_readable(int fd, long long timeout_us) {
    pollfd p{};
    p.fd = fd;
    p.events = POLLIN;
    int timeout_ms;
    if (timeout_us < 0)
        timeout_ms = -1;
    else if (timeout_us / 1000 > 0x7fffffffLL)
        timeout_ms = 0x7fffffff;
    else
        timeout_ms = static_cast<int>((timeout_us + 999) / 1000);
    for (int attempt = 0;; ++attempt) {
        const int n = ::poll(&p, 1, timeout_ms);
        if (n > 0) {
            if (p.revents & POLLNVAL) {
                errno = EBADF;
                return -1;
            }
            return 1; // data, end of input or an error condition: the next read tells which
        }
        if (n == 0) return 0;
        if (errno != EINTR || attempt >= 9) return -1;
    }
}

int close_fd(int fd) { return ::close(fd); }

int make_pipe(int &read_fd, int &write_fd) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
    read_fd = fds[0];
    write_fd = fds[1];
    return 0;
}

} // namespace Vantrel::Platform
