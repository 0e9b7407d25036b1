#include "engine/base/bytestream.hpp"

#include "engine/base/err_obj.hpp"
#include "platform/fd_io.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

namespace Vantrel::Base {

namespace {

int oom(err_obj *err, int line) {
    errobj_set(err, "bytestream", line, ERR_SEVERITY_CRITICAL, ERR_OUT_OF_MEMORY);
    return ERR_OUT_OF_MEMORY;
}

int clamp_length(std::uint64_t length) { return length > INT_MAX ? INT_MAX : static_cast<int>(length); }

int wait_fd(int fd, int timeout_us) {
    const int rc = Platform::wait_readable(fd, timeout_us);
    return rc < 0 ? 2 : rc;
}

// ---- descriptor pair ----
struct FdPair {
    int read_fd;
    int write_fd;
};

int fd_write(void *handle, const void *data, std::uint64_t length, err_obj *err) {
    auto *p = static_cast<FdPair *>(handle);
    if (data == nullptr && length > 0) {
        errobj_set(err, "bytestream", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT);
        return -1;
    }
    if (Platform::write_all(p->write_fd, data, static_cast<std::size_t>(length)) != 0) {
        errobj_set_errno(err, "bytestream", __LINE__, ERR_SEVERITY_ERROR, errno);
        return -1;
    }
    return clamp_length(length);
}

int fd_read(void *handle, void *buffer, int capacity, err_obj *err) {
    auto *p = static_cast<FdPair *>(handle);
    if (buffer == nullptr || capacity < 0) {
        errobj_set(err, "bytestream", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT);
        return -1;
    }
    const ssize_t n = Platform::read_some(p->read_fd, buffer, static_cast<std::size_t>(capacity));
    if (n < 0) {
        errobj_set_errno(err, "bytestream", __LINE__, ERR_SEVERITY_ERROR, errno);
        return -1;
    }
    return static_cast<int>(n);
}

int fd_wait(void *handle, int timeout_us) { return wait_fd(static_cast<FdPair *>(handle)->read_fd, timeout_us); }

int fd_shutdown(void *, int, err_obj *) { return 0; }

int fd_close(void *handle) {
    auto *p = static_cast<FdPair *>(handle);
    int rc = 0;
    if (p->read_fd >= 0) rc = Platform::close_fd(p->read_fd);
    if (p->write_fd >= 0 && p->write_fd != p->read_fd) rc = Platform::close_fd(p->write_fd);
    p->read_fd = p->write_fd = -1;
    return rc;
}

void fd_free(void *handle) { std::free(handle); }

// ---- socket ----
struct SocketHandle {
    int fd;
};

int socket_write(void *handle, const void *data, std::uint64_t length, err_obj *err) {
    const int fd = static_cast<SocketHandle *>(handle)->fd;
    const char *p = static_cast<const char *>(data);
    std::uint64_t done = 0;
    do {
        const ssize_t n = ::send(fd, p + done, static_cast<std::size_t>(length - done), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            errobj_set_socket_error(err, "bytestream", __LINE__, ERR_SEVERITY_CRITICAL, errno);
            return -1;
        }
        done += static_cast<std::uint64_t>(n);
    } while (done < length);
    return clamp_length(length);
}

int socket_read(void *handle, void *buffer, int capacity, err_obj *err) {
    const int fd = static_cast<SocketHandle *>(handle)->fd;
    if (buffer == nullptr || capacity < 0) {
        errobj_set(err, "bytestream", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT);
        return -1;
    }
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, static_cast<std::size_t>(capacity), 0);
        if (n >= 0) return static_cast<int>(n);
        if (errno == EINTR) continue;
        const int e = errno;
        errobj_set_socket_error(err, "bytestream", __LINE__, ERR_SEVERITY_CRITICAL, e);
        if (e == ECONNRESET) errobj_wrap(err, "bytestream", __LINE__, ERR_SEVERITY_CRITICAL, ERR_CONNECTION_CLOSED, err);
        return -1;
    }
}

int socket_wait(void *handle, int timeout_us) { return wait_fd(static_cast<SocketHandle *>(handle)->fd, timeout_us); }

int socket_shutdown(void *handle, int how, err_obj *err) {
    if (::shutdown(static_cast<SocketHandle *>(handle)->fd, how) != 0) {
        errobj_set_socket_error(err, "bytestream", __LINE__, ERR_SEVERITY_CRITICAL, errno);
        return -1;
    }
    return 0;
}

int socket_close(void *handle) {
    auto *s = static_cast<SocketHandle *>(handle);
    const int rc = s->fd >= 0 ? Platform::close_fd(s->fd) : 0;
    s->fd = -1;
    return rc;
}

void socket_free(void *handle) { std::free(handle); }

} // namespace

bytestream *bytestream_new(void *handle, bytestream_write_fn write, bytestream_read_fn read, bytestream_wait_fn wait,
                           bytestream_shutdown_fn shutdown, bytestream_close_fn close, bytestream_free_fn free,
                           err_obj *err) {
    auto *s = static_cast<bytestream *>(std::malloc(sizeof(bytestream)));
    if (s == nullptr) {
        oom(err, __LINE__);
        return nullptr;
    }
    *s = bytestream{handle, write, read, wait, shutdown, close, free};
    return s;
}

bytestream *bytestream_new_handles(int read_fd, int write_fd, err_obj *err) {
    auto *p = static_cast<FdPair *>(std::malloc(sizeof(FdPair)));
    if (p == nullptr) {
        oom(err, __LINE__);
        return nullptr;
    }
    *p = FdPair{read_fd, write_fd};
    bytestream *s = bytestream_new(p, fd_write, fd_read, fd_wait, fd_shutdown, fd_close, fd_free, err);
    if (s == nullptr) std::free(p);
    return s;
}

bytestream *bytestream_new_socket(int socket_fd, err_obj *err) {
    auto *h = static_cast<SocketHandle *>(std::malloc(sizeof(SocketHandle)));
    if (h == nullptr) {
        oom(err, __LINE__);
        return nullptr;
    }
    h->fd = socket_fd;
    bytestream *s = bytestream_new(h, socket_write, socket_read, socket_wait, socket_shutdown, socket_close,
                                   socket_free, err);
    if (s == nullptr) std::free(h);
    return s;
}

void bytestream_free(bytestream *s) {
    if (s == nullptr) return;
    if (s->free != nullptr) s->free(s->handle);
    std::free(s);
}

int bytestream_write(bytestream *s, const void *data, std::uint64_t length, err_obj *err) {
    if (s == nullptr || s->write == nullptr) {
        errobj_set(err, "bytestream", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT);
        return -1;
    }
    return s->write(s->handle, data, length, err);
}

int bytestream_read(bytestream *s, void *buffer, int capacity, err_obj *err) {
    if (s == nullptr || s->read == nullptr) {
        errobj_set(err, "bytestream", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT);
        return -1;
    }
    return s->read(s->handle, buffer, capacity, err);
}

int bytestream_wait(bytestream *s, int timeout_us) {
    if (s == nullptr || s->wait == nullptr) return 2;
    return s->wait(s->handle, timeout_us);
}

int bytestream_shutdown(bytestream *s, int how, err_obj *err) {
    if (s == nullptr || s->shutdown == nullptr) return -1;
    return s->shutdown(s->handle, how, err);
}

int bytestream_close(bytestream *s) {
    if (s == nullptr || s->close == nullptr) return -1;
    return s->close(s->handle);
}

int bytestream_line_source(char *buffer, int capacity, void *stream) {
    if (capacity <= 0 || buffer == nullptr) return 0;
    if (capacity == 1) {
        buffer[0] = '\0';
        return 1;
    }
    const int n = bytestream_read(static_cast<bytestream *>(stream), buffer, 1, nullptr);
    if (n <= 0) return n;
    buffer[1] = '\0';
    return 2;
}

int bytestream_text_sink(const char *data, std::size_t length, void *stream) {
    return bytestream_write(static_cast<bytestream *>(stream), data, length, nullptr);
}

int errobj_set_socket_error(err_obj *err, const char *routine, int line, int severity, int error_number) {
    return errobj_set_errno(err, routine, line, severity, error_number);
}

void register_event_sinks(event_sinks **slot, event_error_sink error_sink, event_formatted_sink formatted_sink) {
    if (slot == nullptr) return;
    if (*slot == nullptr) *slot = static_cast<event_sinks *>(std::calloc(1, sizeof(event_sinks)));
    if (*slot == nullptr) return;
    (*slot)->error_sink = error_sink;
    (*slot)->formatted_sink = formatted_sink;
}

void event_sinks_free(event_sinks **slot) {
    if (slot == nullptr) return;
    std::free(*slot);
    *slot = nullptr;
}

void report_event_formatted(void *session, const event_sinks *sinks, int code, const char *source, const char *name,
                            const char *format, ...) {
    if (session == nullptr || sinks == nullptr || sinks->formatted_sink == nullptr) return;
    va_list args;
    va_start(args, format);
    sinks->formatted_sink(session, code, source, name, format, args);
    va_end(args);
}

void report_event_error(void *session, const event_sinks *sinks, int code, const char *source, const char *name,
                        const char *text, err_obj *err) {
    if (session == nullptr || sinks == nullptr || sinks->error_sink == nullptr) return;
    sinks->error_sink(session, code, source, name, text, err);
}

} // namespace Vantrel::Base
