// Transport kind 4: many connections served through one session, each a channel of its own whose
// id is its read descriptor. Messages are framed as on the byte transport. The reader waits in
// poll over every channel that has no message in progress, plus an event descriptor that wakes it
// when channels are added or dropped; it then reads that channel's message to its end.
//
// Only the reader closes descriptors: a disconnect from another thread marks the channel, shuts
// a socket down and wakes the reader, which drops the channel before it waits again.
#include "engine/base/bytestream.hpp"
#include "engine/base/err_obj.hpp"
#include "engine/rpc/chunk_framer.hpp"
#include "engine/rpc/rpc_internal.hpp"
#include "engine/rpc/rpc_transport.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace Vantrel::Rpc {

using namespace Base;

namespace {

struct Entry final : detail::ChunkSource, detail::ChunkSink {
    int read_fd = -1;
    int write_fd = -1;
    bytestream *stream = nullptr;
    bool dropping = false;      // disconnected; the reader drops it
    bool lost_reported = false; // the reader has reported the channel lost (or is doing so)
    bool failed = false;        // a read from it failed; its message cannot be skipped

    ~Entry() override {
        if (stream != nullptr) {
            bytestream_close(stream);
            bytestream_free(stream);
        }
    }

    long read(void *buffer, std::size_t capacity, err_obj *err) override {
        const int cap = capacity > INT_MAX ? INT_MAX : static_cast<int>(capacity);
        const int n = bytestream_read(stream, buffer, cap, err);
        if (n <= 0) failed = true;
        if (n == 0) detail::set_error(err, "mfd recv_fully", __LINE__, ERR_SEVERITY_CRITICAL, ERR_TRANSPORT_CLOSED);
        return n;
    }

    int write(const void *data, std::size_t length, err_obj *err) override {
        return bytestream_write(stream, data, length, err) < 0 ? -1 : 0;
    }
};

struct MultiState {
    std::mutex lock; // guards the entries
    std::vector<std::unique_ptr<Entry>> entries;
    Entry *send_entry = nullptr;
    Entry *receive_entry = nullptr;
    int wake_fd = -1;
    std::atomic<bool> closing{false};
    detail::ChunkReader reader;
    detail::ChunkWriter writer;

    ~MultiState() {
        if (wake_fd >= 0) ::close(wake_fd);
    }

    Entry *find(std::uintptr_t channel) {
        for (auto &e : entries)
            if (static_cast<std::uintptr_t>(e->read_fd) == channel && !e->dropping) return e.get();
        return nullptr;
    }

    void wake() {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wake_fd, &one, sizeof one);
    }

    void drain_wake() {
        std::uint64_t value = 0;
        [[maybe_unused]] ssize_t n = ::read(wake_fd, &value, sizeof value);
    }

    // Closes and forgets the entries marked for dropping (reader only).
    void reap() {
        std::lock_guard guard(lock);
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [this](const std::unique_ptr<Entry> &e) {
                                         if (!e->dropping || !e->lost_reported || e.get() == receive_entry)
                                             return false;
                                         if (send_entry == e.get()) send_entry = nullptr;
                                         return true;
                                     }),
                      entries.end());
    }
};

MultiState *state(rpc_transport *t) { return static_cast<MultiState *>(t->kind_data); }

int init(rpc_transport *t, err_obj *err) {
    auto *s = new (std::nothrow) MultiState;
    if (s == nullptr) return detail::set_error(err, "multi_fd_data_init", __LINE__, ERR_SEVERITY_CRITICAL, ERR_OUT_OF_MEMORY);
    s->wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (s->wake_fd < 0) {
        delete s;
        return errobj_set_system_error(err, "multi_fd_data_init", __LINE__), ERR_SYSTEM;
    }
    t->kind_data = s;
    t->stream = detail::new_transport_stream(t);
    if (t->stream == nullptr) {
        delete s;
        t->kind_data = nullptr;
        return detail::set_error(err, "multi_fd_data_init", __LINE__, ERR_SEVERITY_CRITICAL, ERR_OUT_OF_MEMORY);
    }
    return 0;
}

int connect(rpc_transport *t, const void *params, std::uintptr_t *channel, err_obj *err) {
    MultiState *s = state(t);
    const auto *p = static_cast<const rpc_multi_handle_params *>(params);
    if (s == nullptr || p == nullptr || p->read_fd < 0 || p->write_fd < 0)
        return detail::set_error(err, "multi_fd_connect", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT);
    {
        std::lock_guard guard(s->lock);
        if (s->find(static_cast<std::uintptr_t>(p->read_fd)) != nullptr)
            return detail::set_error(err, "multi_fd_connect", __LINE__, ERR_SEVERITY_ERROR, 100128);
        auto entry = std::make_unique<Entry>();
        entry->read_fd = p->read_fd;
        entry->write_fd = p->write_fd;
        entry->stream = bytestream_new_handles(p->read_fd, p->write_fd, err);
        if (entry->stream == nullptr) return ERR_OUT_OF_MEMORY;
        try {
            s->entries.push_back(std::move(entry));
        } catch (const std::bad_alloc &) {
            entry->stream = nullptr; // the caller keeps its descriptors
            return detail::set_error(err, "multi_fd_connect", __LINE__, ERR_SEVERITY_CRITICAL, ERR_OUT_OF_MEMORY);
        }
    }
    s->wake(); // the reader waits on the new channel too
    if (channel != nullptr) *channel = static_cast<std::uintptr_t>(p->read_fd);
    return 0;
}

int begin_send(rpc_transport *t, std::uintptr_t channel, err_obj *err) {
    MultiState *s = state(t);
    std::lock_guard guard(s->lock);
    Entry *e = s->find(channel);
    if (e == nullptr) return detail::set_error(err, "multi_fd_send", __LINE__, ERR_SEVERITY_ERROR, 100129);
    s->send_entry = e;
    s->writer.begin();
    return 0;
}

int end_send(rpc_transport *t, err_obj *err) {
    MultiState *s = state(t);
    if (s->send_entry == nullptr) return detail::set_error(err, "multi_fd_send", __LINE__, ERR_SEVERITY_ERROR, 100129);
    return s->writer.end(*s->send_entry, err) == 0 ? 0 : -1;
}

int abort_send(rpc_transport *t, err_obj *err) {
    MultiState *s = state(t);
    if (s->send_entry == nullptr) return 0;
    return s->writer.abort(*s->send_entry, err) == 0 ? 0 : -1;
}

int write_bytes(rpc_transport *t, const void *data, std::size_t n, err_obj *err) {
    MultiState *s = state(t);
    if (s->send_entry == nullptr) return detail::set_error(err, "multi_fd_send", __LINE__, ERR_SEVERITY_ERROR, 100129);
    return s->writer.write(*s->send_entry, data, n, err);
}

// Waits until some channel has a message header ready and makes it the current receive entry.
int select_channel(MultiState *s, err_obj *err) {
    for (;;) {
        if (s->closing.load()) {
            detail::set_error(err, "multi_fd_recv", __LINE__, ERR_SEVERITY_CRITICAL, ERR_TRANSPORT_CLOSED);
            return detail::wrap_error(err, "multi_fd_recv", __LINE__, ERR_SEVERITY_CRITICAL, 100267);
        }
        s->reap();
        {
            // A channel that another thread disconnected is reported lost like a broken one.
            std::lock_guard guard(s->lock);
            for (auto &e : s->entries) {
                if (!e->dropping || e->lost_reported) continue;
                e->lost_reported = true;
                e->failed = true;
                s->receive_entry = e.get();
                detail::set_error(err, "multi_fd_recv", __LINE__, ERR_SEVERITY_CRITICAL, ERR_TRANSPORT_CLOSED);
                errobj_set_details(err, "the channel was closed by this side");
                return detail::wrap_error(err, "multi_fd_recv", __LINE__, ERR_SEVERITY_CRITICAL, 100267);
            }
        }
        std::vector<pollfd> fds;
        std::vector<Entry *> owners;
        {
            std::lock_guard guard(s->lock);
            fds.push_back(pollfd{s->wake_fd, POLLIN, 0});
            owners.push_back(nullptr);
            for (auto &e : s->entries) {
                if (e->dropping) continue;
                fds.push_back(pollfd{e->read_fd, POLLIN, 0});
                owners.push_back(e.get());
            }
        }
        const int r = ::poll(fds.data(), fds.size(), -1);
        if (r < 0) {
            if (errno == EINTR) continue;
            errobj_set_system_error(err, "multi_fd_recv", __LINE__);
            return detail::wrap_error(err, "multi_fd_recv", __LINE__, ERR_SEVERITY_CRITICAL, 100267);
        }
        if (fds[0].revents != 0) s->drain_wake();
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (fds[i].revents == 0) continue;
            Entry *e = owners[i];
            {
                std::lock_guard guard(s->lock);
                if (e->dropping) continue;
                s->receive_entry = e;
            }
            unsigned char h[4];
            std::size_t have = 0;
            while (have < 4) {
                const long n = e->read(h + have, 4 - have, err);
                if (n <= 0) return detail::wrap_error(err, "multi_fd_recv", __LINE__, ERR_SEVERITY_CRITICAL, 100267);
                have += static_cast<std::size_t>(n);
            }
            s->reader.begin_with_header((std::uint32_t{h[0]} << 24) | (std::uint32_t{h[1]} << 16) |
                                        (std::uint32_t{h[2]} << 8) | h[3]);
            return 0;
        }
    }
}

int read_exact(rpc_transport *t, void *buffer, std::size_t n, err_obj *err) {
    MultiState *s = state(t);
    if (!s->reader.in_message() && select_channel(s, err) != 0) return -1;
    return s->reader.read_exact(*s->receive_entry, buffer, n, err);
}

std::int64_t remaining(rpc_transport *t) { return state(t)->reader.remaining(); }

int read_some(rpc_transport *t, void *buffer, std::size_t capacity, std::size_t *got, err_obj *err) {
    MultiState *s = state(t);
    *got = 0;
    if (s->receive_entry == nullptr) return 0;
    return s->reader.read_some(*s->receive_entry, buffer, capacity, got, err);
}

int read_rest(rpc_transport *t, std::vector<unsigned char> &out, std::size_t limit, err_obj *err) {
    MultiState *s = state(t);
    if (s->receive_entry == nullptr) return 0;
    return s->reader.read_rest(*s->receive_entry, out, limit, "multi_fd_recv", err);
}

int end_receive(rpc_transport *t, std::uintptr_t *channel, err_obj *err) {
    MultiState *s = state(t);
    Entry *e = s->receive_entry;
    int rc = 0;
    if (e != nullptr && !e->failed && s->reader.in_message()) rc = s->reader.skip_rest(*e, err) == 0 ? 0 : -1;
    s->reader.reset();
    if (channel != nullptr) *channel = e != nullptr ? static_cast<std::uintptr_t>(e->read_fd) : 0;
    std::lock_guard guard(s->lock);
    s->receive_entry = nullptr;
    return rc;
}

int current_channel(rpc_transport *t, std::uintptr_t *channel) {
    MultiState *s = state(t);
    *channel = s != nullptr && s->receive_entry != nullptr ? static_cast<std::uintptr_t>(s->receive_entry->read_fd) : 0;
    return 0;
}

int shutdown_kind(rpc_transport *, int, err_obj *) { return 0; }

void disconnect(rpc_transport *t, std::uintptr_t channel) {
    MultiState *s = state(t);
    if (s == nullptr || channel == 0) return;
    bool on_reader = detail::on_reader_or_none(t);
    {
        std::lock_guard guard(s->lock);
        Entry *e = s->find(channel);
        if (e == nullptr) return;
        e->dropping = true;
        e->lost_reported = on_reader; // from another thread the reader reports the loss
        if (!on_reader) ::shutdown(e->read_fd, SHUT_RDWR); // wakes a read blocked on a socket
        if (on_reader && e == s->receive_entry) {
            s->reader.reset();
            s->receive_entry = nullptr;
        }
    }
    if (on_reader)
        s->reap();
    else
        s->wake();
}

void free_kind(rpc_transport *t) {
    MultiState *s = state(t);
    if (s == nullptr) return;
    s->closing.store(true);
    s->wake();
    if (!detail::on_reader_or_none(t)) return; // the reader is still running: freed when it ends
    delete s;
    t->kind_data = nullptr;
    detail::free_transport_stream(t->stream);
    t->stream = nullptr;
}

void wake(rpc_transport *t) {
    if (MultiState *s = state(t)) s->wake();
}

} // namespace

namespace detail {

const rpc_transport_ops multi_handle_ops = {
    init,       connect,    begin_send,  end_send,  abort_send, end_receive, shutdown_kind, disconnect, free_kind,
    current_channel, nullptr, read_exact, write_bytes, remaining, read_rest,  read_some,     wake,
};

} // namespace detail

} // namespace Vantrel::Rpc
