// Transport kinds 1 (a pair of descriptors), 2 (a socket) and 3 (any byte stream): messages framed
// as chunks on one byte stream, all on channel 0.
//
// The reader thread blocks in poll on the read descriptor and an event descriptor of its own, so
// that a disconnect asked by another thread wakes it at once without closing a descriptor under
// its feet; the reader then closes the stream itself. Over a byte stream whose descriptor is not
// known (kind 3) the reader waits in short slices and looks for such a request between them.
#include "engine/base/bytestream.hpp"
#include "engine/base/err_obj.hpp"
#include "engine/rpc/chunk_framer.hpp"
#include "engine/rpc/rpc_internal.hpp"
#include "engine/rpc/rpc_transport.hpp"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace Vantrel::Rpc {

using namespace Base;

namespace {

constexpr int slice_us = 100000; // wait slice over streams whose descriptor is unknown

struct ByteState final : detail::ChunkSource, detail::ChunkSink {
    bytestream *stream = nullptr;
    int read_fd = -1;
    int socket_fd = -1;
    int wake_fd = -1;
    std::atomic<bool> woken{false};
    bool stream_closed = false;
    detail::ChunkReader reader;
    detail::ChunkWriter writer;
    // For the socket text.
    std::string host;
    std::uint32_t port = 0;
    std::string proxy_host;
    std::uint32_t proxy_port = 0;

    ~ByteState() override {
        if (wake_fd >= 0) ::close(wake_fd);
    }

    long read(void *buffer, std::size_t capacity, err_obj *err) override {
        for (;;) {
            if (woken.load(std::memory_order_acquire)) {
                detail::set_error(err, "bt recv", __LINE__, ERR_SEVERITY_CRITICAL, ERR_TRANSPORT_CLOSED);
                errobj_set_details(err, "the connection was closed by this side");
                return -1;
            }
            if (read_fd >= 0) {
                pollfd fds[2] = {{read_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
                const int r = ::poll(fds, wake_fd >= 0 ? 2 : 1, -1);
                if (r < 0) {
                    if (errno == EINTR) continue;
                    errobj_set_system_error(err, "bt recv", __LINE__);
                    return -1;
                }
                if (wake_fd >= 0 && fds[1].revents != 0) {
                    woken.store(true, std::memory_order_release);
                    continue;
                }
            } else {
                const int r = bytestream_wait(stream, slice_us);
                if (r == 0) continue;
            }
            const int cap = capacity > INT_MAX ? INT_MAX : static_cast<int>(capacity);
            return bytestream_read(stream, buffer, cap, err);
        }
    }

    int write(const void *data, std::size_t length, err_obj *err) override {
        return bytestream_write(stream, data, length, err) < 0 ? -1 : 0;
    }

    void wake() {
        woken.store(true, std::memory_order_release);
        if (wake_fd >= 0) {
            const std::uint64_t one = 1;
            [[maybe_unused]] ssize_t n = ::write(wake_fd, &one, sizeof one);
        }
    }
};

ByteState *state(rpc_transport *t) { return static_cast<ByteState *>(t->kind_data); }

int oom(err_obj *err, int line) {
    return detail::set_error(err, "bytetransport_data_init", line, ERR_SEVERITY_CRITICAL, ERR_OUT_OF_MEMORY);
}

// Sets up the byte transport over the stream. On failure the stream stays with the caller.
int data_init(rpc_transport *t, bytestream *stream, int read_fd, ByteState **out, err_obj *err) {
    auto *s = new (std::nothrow) ByteState;
    if (s == nullptr) return oom(err, __LINE__);
    s->stream = stream;
    s->read_fd = read_fd;
    if (read_fd >= 0) s->wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    t->kind_data = s;
    t->stream = detail::new_transport_stream(t);
    if (t->stream == nullptr) {
        t->kind_data = nullptr;
        delete s;
        return oom(err, __LINE__);
    }
    *out = s;
    return 0;
}

void release_state(rpc_transport *t) {
    ByteState *s = state(t);
    if (s == nullptr) return;
    if (!s->stream_closed) bytestream_close(s->stream);
    bytestream_free(s->stream);
    delete s;
    t->kind_data = nullptr;
    detail::free_transport_stream(t->stream);
    t->stream = nullptr;
}

// ---- operations common to the three kinds ---------------------------------------------------

int begin_send(rpc_transport *t, std::uintptr_t, err_obj *err) {
    ByteState *s = state(t);
    if (s == nullptr) return detail::set_error(err, "bt send", __LINE__, ERR_SEVERITY_ERROR, 100078);
    s->writer.begin();
    return 0;
}

int end_send(rpc_transport *t, err_obj *err) {
    ByteState *s = state(t);
    if (s == nullptr) return detail::set_error(err, "bt send", __LINE__, ERR_SEVERITY_ERROR, 100078);
    return s->writer.end(*s, err) == 0 ? 0 : -1;
}

int abort_send(rpc_transport *t, err_obj *err) {
    ByteState *s = state(t);
    if (s == nullptr) return 0;
    return s->writer.abort(*s, err) == 0 ? 0 : -1;
}

int end_receive(rpc_transport *t, std::uintptr_t *channel, err_obj *err) {
    if (channel != nullptr) *channel = 0;
    ByteState *s = state(t);
    if (s == nullptr) return 0;
    return s->reader.skip_rest(*s, err) == 0 ? 0 : -1;
}

int shutdown_stream(rpc_transport *t, int how, err_obj *err) {
    ByteState *s = state(t);
    if (s == nullptr) return 0;
    return bytestream_shutdown(s->stream, how, err) == 0 ? 0 : -1;
}

void disconnect(rpc_transport *t, std::uintptr_t) {
    ByteState *s = state(t);
    if (s == nullptr) return;
    if (detail::on_reader_or_none(t)) {
        release_state(t);
        detail::finish_pending_disconnect(t);
        return;
    }
    // The reader is blocked on the connection: wake it; it finishes the disconnect itself.
    t->disconnect_pending = 1;
    s->wake();
    if (s->socket_fd >= 0) ::shutdown(s->socket_fd, SHUT_RDWR);
}

void free_kind(rpc_transport *t) { release_state(t); }

int read_exact(rpc_transport *t, void *buffer, std::size_t n, err_obj *err) {
    ByteState *s = state(t);
    if (s == nullptr) return detail::set_error(err, "bt recv", __LINE__, ERR_SEVERITY_ERROR, 100078);
    return s->reader.read_exact(*s, buffer, n, err);
}

int write_bytes(rpc_transport *t, const void *data, std::size_t n, err_obj *err) {
    ByteState *s = state(t);
    if (s == nullptr) return detail::set_error(err, "bt send", __LINE__, ERR_SEVERITY_ERROR, 100078);
    return s->writer.write(*s, data, n, err);
}

std::int64_t remaining(rpc_transport *t) {
    ByteState *s = state(t);
    return s != nullptr ? s->reader.remaining() : -1;
}

int read_rest(rpc_transport *t, std::vector<unsigned char> &out, std::size_t limit, err_obj *err) {
    ByteState *s = state(t);
    if (s == nullptr) return detail::set_error(err, "bt recv", __LINE__, ERR_SEVERITY_ERROR, 100078);
    return s->reader.read_rest(*s, out, limit, "bt recv", err);
}

int read_some(rpc_transport *t, void *buffer, std::size_t capacity, std::size_t *got, err_obj *err) {
    ByteState *s = state(t);
    if (s == nullptr) return detail::set_error(err, "bt recv", __LINE__, ERR_SEVERITY_ERROR, 100078);
    return s->reader.read_some(*s, buffer, capacity, got, err);
}

void wake(rpc_transport *t) {
    if (ByteState *s = state(t)) s->wake();
}

// ---- connects -------------------------------------------------------------------------------

int handles_connect(rpc_transport *t, const void *params, std::uintptr_t *channel, err_obj *err) {
    const auto *p = static_cast<const rpc_handles_params *>(params);
    if (p == nullptr) return detail::set_error(err, "handles_connect", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT);
    bytestream *stream = bytestream_new_handles(p->read_fd, p->write_fd, err);
    if (stream == nullptr) return ERR_OUT_OF_MEMORY;
    ByteState *s = nullptr;
    if (int rc = data_init(t, stream, p->read_fd, &s, err); rc != 0) {
        bytestream_free(stream);
        return rc;
    }
    if (channel != nullptr) *channel = 0;
    return 0;
}

int bytestream_connect(rpc_transport *t, const void *params, std::uintptr_t *channel, err_obj *err) {
    const auto *p = static_cast<const rpc_bytestream_params *>(params);
    if (p == nullptr || p->stream == nullptr)
        return detail::set_error(err, "bytestream_connect", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT);
    ByteState *s = nullptr;
    if (int rc = data_init(t, p->stream, -1, &s, err); rc != 0) return rc;
    if (channel != nullptr) *channel = 0;
    return 0;
}

int system_error(err_obj *err, const char *text) {
    errobj_set(err, "socket_connect", __LINE__, ERR_SEVERITY_ERROR, ERR_SYSTEM, text);
    return ERR_SYSTEM;
}

int connect_to(const sockaddr *address, socklen_t length, int family, int *out, err_obj *err) {
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return errobj_set_system_error(err, "socket_connect", __LINE__), ERR_SYSTEM;
    while (::connect(fd, address, length) != 0) {
        if (errno == EINTR) continue;
        const int e = errno;
        ::close(fd);
        errobj_set_errno(err, "socket_connect", __LINE__, ERR_SEVERITY_ERROR, e);
        return ERR_SYSTEM;
    }
    *out = fd;
    return 0;
}

int socket_connect(rpc_transport *t, const void *params, std::uintptr_t *channel, err_obj *err) {
    const auto *p = static_cast<const rpc_socket_params *>(params);
    if (p == nullptr) return detail::set_error(err, "socket_connect", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT);
    const char *target = p->proxy_host != nullptr ? p->proxy_host : p->host;
    const std::uint32_t port = p->proxy_host != nullptr ? p->proxy_port : p->port;
    int fd = -1;
    if (target == nullptr) {
        fd = p->socket;
        if (fd < 0) return detail::set_error(err, "socket_connect", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT);
    } else if (p->use_name_service != 0) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_protocol = IPPROTO_TCP;
        hints.ai_flags = AI_ADDRCONFIG | AI_NUMERICSERV;
        addrinfo *list = nullptr;
        const std::string service = std::to_string(port);
        const int rc = ::getaddrinfo(target, service.c_str(), &hints, &list);
        if (rc != 0) return system_error(err, gai_strerror(rc));
        // IPv6 addresses first, then IPv4; an address that refuses the connection gives way to
        // the next, so a name with both kinds of address reaches a server that listens on one.
        std::vector<const addrinfo *> candidates;
        for (int family : {AF_INET6, AF_INET})
            for (const addrinfo *a = list; a != nullptr; a = a->ai_next)
                if (a->ai_family == family) candidates.push_back(a);
        if (candidates.empty()) {
            ::freeaddrinfo(list);
            return system_error(err, "Host not found");
        }
        int crc = ERR_SYSTEM;
        ErrorObject attempt;
        for (const addrinfo *a : candidates) {
            errobj_clear_fields(attempt);
            crc = connect_to(a->ai_addr, a->ai_addrlen, a->ai_family, &fd, attempt);
            if (crc == 0) break;
        }
        ::freeaddrinfo(list);
        if (crc != 0) {
            errobj_copy(err, attempt);
            return crc;
        }
    } else {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        if (!(target[0] >= '0' && target[0] <= '9' && ::inet_aton(target, &address.sin_addr) != 0)) {
            addrinfo hints{};
            hints.ai_family = AF_INET;
            hints.ai_socktype = SOCK_STREAM;
            addrinfo *list = nullptr;
            if (::getaddrinfo(target, nullptr, &hints, &list) != 0 || list == nullptr) {
                if (list != nullptr) ::freeaddrinfo(list);
                return detail::set_error(err, "socket_connect", __LINE__, ERR_SEVERITY_ERROR, 1146);
            }
            address.sin_addr = reinterpret_cast<const sockaddr_in *>(list->ai_addr)->sin_addr;
            ::freeaddrinfo(list);
        }
        if (int rc = connect_to(reinterpret_cast<const sockaddr *>(&address), sizeof address, AF_INET, &fd, err); rc != 0)
            return rc;
    }
    bytestream *stream = bytestream_new_socket(fd, err);
    if (stream == nullptr) {
        ::close(fd);
        return ERR_OUT_OF_MEMORY;
    }
    if (p->post_connect != nullptr) {
        if (int rc = p->post_connect(p->post_connect_user, p, stream, err); rc != 0) {
            bytestream_close(stream);
            bytestream_free(stream);
            return rc;
        }
    }
    ByteState *s = nullptr;
    if (int rc = data_init(t, stream, fd, &s, err); rc != 0) {
        bytestream_close(stream);
        bytestream_free(stream);
        return rc;
    }
    s->socket_fd = fd;
    if (p->host != nullptr) s->host = p->host;
    s->port = p->port;
    if (p->proxy_host != nullptr) s->proxy_host = p->proxy_host;
    s->proxy_port = p->proxy_port;
    if (channel != nullptr) *channel = 0;
    return 0;
}

int socket_describe(rpc_transport *t, const void *params, char *buffer, std::size_t size) {
    if (buffer == nullptr || size == 0) return 0;
    rpc_socket_params p;
    ByteState *s = state(t);
    if (params != nullptr) {
        p = *static_cast<const rpc_socket_params *>(params);
    } else if (s != nullptr) {
        p.host = s->host.empty() ? nullptr : s->host.c_str();
        p.port = s->port;
        p.proxy_host = s->proxy_host.empty() ? nullptr : s->proxy_host.c_str();
        p.proxy_port = s->proxy_port;
        p.socket = s->socket_fd;
    }
    return socket_describe_params(&p, buffer, size);
}

} // namespace

int socket_describe_params(const rpc_socket_params *p, char *buffer, std::size_t size) {
    if (buffer == nullptr || size == 0) return 0;
    std::string text;
    if (p->host != nullptr) {
        text = p->port == 2130 ? std::string(p->host) : std::string(p->host) + ":" + std::to_string(p->port);
        if (p->proxy_host != nullptr) text += std::string(" via ") + p->proxy_host + ":" + std::to_string(p->proxy_port);
    } else {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        if (p->socket >= 0 && ::getpeername(p->socket, reinterpret_cast<sockaddr *>(&peer), &length) == 0 &&
            peer.sin_family == AF_INET) {
            char address[INET_ADDRSTRLEN] = "";
            ::inet_ntop(AF_INET, &peer.sin_addr, address, sizeof address);
            const unsigned short port = ntohs(peer.sin_port);
            text = port == 2130 ? std::string(address) : std::string(address) + ":" + std::to_string(port);
        } else {
            text = "[socket]";
        }
    }
    std::snprintf(buffer, size, "%s", text.c_str());
    return 0;
}

namespace detail {

const rpc_transport_ops handles_ops = {
    nullptr,   handles_connect, begin_send, end_send, abort_send, end_receive, shutdown_stream, disconnect, free_kind,
    nullptr,   nullptr,         read_exact, write_bytes, remaining, read_rest,  read_some,       wake,
};

const rpc_transport_ops socket_ops = {
    nullptr,         socket_connect, begin_send, end_send,    abort_send, end_receive, shutdown_stream, disconnect,
    free_kind,       nullptr,        socket_describe, read_exact, write_bytes, remaining, read_rest, read_some,
    wake,
};

const rpc_transport_ops bytestream_ops = {
    nullptr,   bytestream_connect, begin_send, end_send,    abort_send, end_receive, shutdown_stream, disconnect,
    free_kind, nullptr,            nullptr,    read_exact,  write_bytes, remaining,  read_rest,       read_some,
    wake,
};

} // namespace detail

} // namespace Vantrel::Rpc
