// The kind-independent life of a transport: creation, connection and readiness, sending and
// receiving whole messages, raw-data replies, shutdown, disconnects and freeing.
#include "engine/rpc/rpc_transport.hpp"

#include "engine/base/err_obj.hpp"
#include "engine/rpc/rpc_internal.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

namespace Vantrel::Rpc {

using namespace Base;

namespace {

constexpr const char *unparsed = "--[Unparsed transport here]--\n";

std::int64_t stream_read_fn(void *user, void *buffer, std::int64_t length, err_obj *err) {
    auto *t = static_cast<rpc_transport *>(user);
    if (length < 0) return -1;
    return t->ops->read(t, buffer, static_cast<std::size_t>(length), err) == 0 ? length : -1;
}

std::int64_t stream_write_fn(void *user, const void *data, std::int64_t length, err_obj *err) {
    auto *t = static_cast<rpc_transport *>(user);
    if (length < 0) return -1;
    return t->ops->write(t, data, static_cast<std::size_t>(length), err) == 0 ? length : -1;
}

std::int64_t stream_remaining_fn(void *user) {
    auto *t = static_cast<rpc_transport *>(user);
    return t->ops->remaining != nullptr ? t->ops->remaining(t) : -1;
}

// A message stream over bytes already received; reading past the end is a message boundary.
struct BodyStream {
    message_stream stream;
    const unsigned char *data;
    std::size_t size;
    std::size_t position;
};

std::int64_t body_read(void *user, void *buffer, std::int64_t length, err_obj *err) {
    auto *b = static_cast<BodyStream *>(user);
    if (length < 0 || static_cast<std::uint64_t>(length) > b->size - b->position) {
        detail::set_error(err, "bt recv", __LINE__, ERR_SEVERITY_CRITICAL, 100058);
        return -1;
    }
    if (length > 0) std::memcpy(buffer, b->data + b->position, static_cast<std::size_t>(length));
    b->position += static_cast<std::size_t>(length);
    return length;
}

std::int64_t body_write(void *, const void *, std::int64_t, err_obj *err) {
    detail::set_error(err, "bt recv", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT);
    return -1;
}

std::int64_t body_remaining(void *user) {
    auto *b = static_cast<BodyStream *>(user);
    return static_cast<std::int64_t>(b->size - b->position);
}

bool is_reader(const rpc_transport *t) { return t->reader_running && std::this_thread::get_id() == t->reader_id; }

void disconnect_locked(rpc_transport *t, std::unique_lock<std::mutex> &lock, std::uintptr_t channel) {
    if (t->stream == nullptr) return;
    if (!is_reader(t)) {
        if (std::find(t->locally_disconnected.begin(), t->locally_disconnected.end(), channel) ==
            t->locally_disconnected.end())
            t->locally_disconnected.push_back(channel);
    }
    if (t->ops->disconnect != nullptr) t->ops->disconnect(t, channel);
    // A disconnect asked from another thread is finished by the reader, which wakes from its read.
    // Should the reader end meanwhile, this thread finishes the work itself.
    while (t->disconnect_pending != 0) {
        if (!t->reader_running) {
            if (t->ops->disconnect != nullptr) t->ops->disconnect(t, channel);
            t->disconnect_pending = 0;
            break;
        }
        t->disconnect_event.wait_for(lock, std::chrono::milliseconds(100));
    }
}

constexpr int wire_seized = -1;

// The sending thread marks the connection as its own while its message goes out (under the state
// lock, so only a seize can compete). False when the connection has been seized.
bool claim_wire(rpc_transport *t) {
    int expected = 0;
    return t->wire_holder.compare_exchange_strong(expected, static_cast<int>(::gettid()));
}

void release_wire(rpc_transport *t) {
    int expected = static_cast<int>(::gettid());
    t->wire_holder.compare_exchange_strong(expected, 0); // a seized connection stays seized
}

} // namespace

namespace detail {

message_stream *new_transport_stream(rpc_transport *t) {
    auto *s = static_cast<message_stream *>(std::malloc(sizeof(message_stream)));
    if (s != nullptr) *s = message_stream{t, stream_write_fn, stream_read_fn, stream_remaining_fn};
    return s;
}

void free_transport_stream(message_stream *stream) { std::free(stream); }

rpc_transport *framed_transport_of(message_stream *stream) {
    if (stream == nullptr || stream->read != stream_read_fn) return nullptr;
    return static_cast<rpc_transport *>(stream->user);
}

bool on_reader_or_none(const rpc_transport *t) { return !t->reader_running || std::this_thread::get_id() == t->reader_id; }

void finish_pending_disconnect(rpc_transport *t) {
    t->disconnect_pending = 0;
    t->disconnect_event.notify_all();
}

} // namespace detail

int rpc_init_transport(int kind, rpc_transport **out, err_obj *err) {
    *out = nullptr;
    const rpc_transport_ops *ops = nullptr;
    switch (kind) {
    case RPC_TRANSPORT_HANDLES: ops = &detail::handles_ops; break;
    case RPC_TRANSPORT_SOCKET: ops = &detail::socket_ops; break;
    case RPC_TRANSPORT_BYTESTREAM: ops = &detail::bytestream_ops; break;
    case RPC_TRANSPORT_MULTI_HANDLE: ops = &detail::multi_handle_ops; break;
    default: {
        const std::string text = std::to_string(kind);
        errobj_set(err, "rpc_init_transport", __LINE__, ERR_SEVERITY_CRITICAL, 100127, text);
        return -1;
    }
    }
    auto *t = new (std::nothrow) rpc_transport;
    if (t == nullptr) {
        detail::set_error(err, "rpc_init_transport", __LINE__, ERR_SEVERITY_CRITICAL, ERR_OUT_OF_MEMORY);
        return -1;
    }
    t->ops = ops;
    t->kind = kind;
    if (ops->init != nullptr) {
        if (int rc = ops->init(t, err); rc != 0) {
            delete t;
            return rc;
        }
    }
    *out = t;
    return 0;
}

int transport_connect(rpc_transport *t, const void *params, std::uintptr_t *channel, err_obj *err) {
    if (t == nullptr) return detail::set_error(err, "transport_connect", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT);
    std::uintptr_t connected = 0;
    {
        std::lock_guard lock(t->state_lock);
        if (t->ops->connect == nullptr)
            return detail::set_error(err, "transport_connect", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT);
        if (int rc = t->ops->connect(t, params, &connected, err); rc != 0) return rc;
    }
    if (channel != nullptr) *channel = connected;
    return transport_set_readiness(t, true, err);
}

int transport_set_readiness(rpc_transport *t, bool ready, err_obj *) {
    std::lock_guard lock(t->state_lock);
    const bool was = t->ready != 0;
    t->ready = ready ? 1 : 0;
    if (!was && ready) t->ready_event.notify_all();
    return 0;
}

int transport_wait_for_ready(rpc_transport *t, err_obj *err) {
    std::unique_lock lock(t->state_lock);
    t->ready_event.wait(lock, [t] { return t->ready != 0 || t->closed != 0; });
    if (t->closed != 0) return detail::set_error(err, "transport_wait_for_ready", __LINE__, ERR_SEVERITY_INFO, 100267);
    return 0;
}

int transport_send_msg(rpc_transport *t, const rpc_protocol *protocol, rpc_message *m, err_obj *err) {
    if (t == nullptr) return detail::set_error(err, "transport_send_msg", __LINE__, ERR_SEVERITY_ERROR, 100078), -1;
    // A thread writing a raw-data reply holds the state lock; no other message may go in between.
    if (t->raw_send_open != 0 && t->raw_send_owner == std::this_thread::get_id()) {
        detail::set_error(err, "transport_send_msg", __LINE__, ERR_SEVERITY_ERROR, 100043);
        errobj_set_details(err, "a raw-data reply of this thread is still open");
        return -1;
    }
    t->state_lock.lock();
    t->raw_send_open = 0;
    if (t->stream == nullptr) {
        t->state_lock.unlock();
        detail::set_error(err, "transport_send_msg", __LINE__, ERR_SEVERITY_ERROR, 100078);
        return -1;
    }
    if (!claim_wire(t)) {
        t->state_lock.unlock();
        detail::set_error(err, "transport_send_msg", __LINE__, ERR_SEVERITY_ERROR, 100043);
        errobj_set_details(err, "the connection is taken for a last message");
        return -1;
    }
    if (t->ops->begin_send(t, m->channel, err) != 0) {
        release_wire(t);
        t->state_lock.unlock();
        detail::wrap_error(err, "transport_send_msg", __LINE__, ERR_SEVERITY_ERROR, 100043);
        errobj_set_details(err, unparsed);
        return -1;
    }
    if (rpcdl_encode_msg(protocol, t->stream, m, err) != 0) {
        ErrorObject secondary;
        if (t->ops->abort_send(t, secondary) != 0) errobj_set_secondary(err, secondary);
        release_wire(t);
        t->state_lock.unlock();
        return -1;
    }
    if (rpc_message_is_raw_reply(m)) {
        t->raw_send_open = 1;
        t->raw_send_owner = std::this_thread::get_id();
        return 0; // the state lock and the connection stay held until transport_end_raw_send
    }
    const int rc = t->ops->end_send(t, err);
    release_wire(t);
    t->state_lock.unlock();
    if (rc != 0) {
        detail::wrap_error(err, "transport_send_msg", __LINE__, ERR_SEVERITY_ERROR, 100043);
        errobj_set_details(err, unparsed);
        return -1;
    }
    return 0;
}

message_stream *transport_raw_stream(rpc_transport *t, err_obj *err) {
    if (t == nullptr || t->raw_send_open == 0 || t->raw_send_owner != std::this_thread::get_id()) {
        detail::set_error(err, "transport_raw_stream", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT);
        return nullptr;
    }
    return t->stream;
}

int transport_end_raw_send(rpc_transport *t, err_obj *err) {
    if (t == nullptr || t->raw_send_open == 0 || t->raw_send_owner != std::this_thread::get_id())
        return detail::set_error(err, "transport_end_raw_send", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT);
    int rc = 0;
    if (t->stream != nullptr && t->ops->end_send(t, err) != 0) {
        detail::wrap_error(err, "transport_end_raw_send", __LINE__, ERR_SEVERITY_ERROR, 100043);
        rc = 100043;
    }
    t->raw_send_open = 0;
    t->raw_send_owner = std::thread::id();
    release_wire(t);
    t->state_lock.unlock();
    return rc;
}

bool transport_seize_wire(rpc_transport *t, int wait_ms) {
    if (t == nullptr) return false;
    const int self = static_cast<int>(::gettid());
    for (int waited = 0;; ++waited) {
        int expected = 0;
        if (t->wire_holder.compare_exchange_strong(expected, wire_seized)) return true;
        // Seized already, or this very thread was interrupted inside a message that it can
        // never finish now: nothing may go in between.
        if (expected == wire_seized || expected == self || waited >= wait_ms) return false;
        const timespec one_ms{0, 1000000};
        ::nanosleep(&one_ms, nullptr);
    }
}

int transport_recv_msg(rpc_transport *t, const rpc_decode_context *context, rpc_message **out, bool *header_read,
                       std::uintptr_t *channel, err_obj *err) {
    *out = nullptr;
    if (header_read != nullptr) *header_read = false;
    if (channel != nullptr) *channel = 0;
    if (t->stream == nullptr) return detail::set_error(err, "transport_recv_msg", __LINE__, ERR_SEVERITY_ERROR, 100078);
    {
        // The previous raw-data reply must have been read to its end.
        std::unique_lock lock(t->receive_lock);
        t->receive_event.wait(lock, [t] { return t->raw_receive_open == 0 || t->closed != 0 || t->disconnect_pending != 0; });
        if (t->raw_receive_open != 0) {
            detail::set_error(err, "transport_recv_msg", __LINE__, ERR_SEVERITY_CRITICAL, ERR_TRANSPORT_CLOSED);
            return detail::wrap_error(err, "transport_recv_msg", __LINE__, ERR_SEVERITY_CRITICAL, 100267);
        }
    }
    rpc_decode_context ctx = *context;
    rpc_message *m = nullptr;
    int rc = rpcdl_decode_header(&ctx, t->stream, &m, err);
    std::uintptr_t current = 0;
    if (t->ops->current_channel != nullptr) t->ops->current_channel(t, &current);
    ctx.channel = current;
    if (m != nullptr && header_read != nullptr) *header_read = true;
    if (rc == 0 && rpc_message_is_raw_reply(m)) {
        m->raw_stream = t->stream;
        m->channel = current;
        {
            std::lock_guard lock(t->receive_lock);
            t->raw_receive_open = 1;
        }
        if (channel != nullptr) *channel = current;
        *out = m;
        return 0;
    }
    if (rc == 0) {
        // The rest of the message is read whole, so that every count in it can be checked
        // against the bytes that really follow.
        std::vector<unsigned char> body;
        if (t->ops->read_rest(t, body, t->max_message, err) != 0) {
            rc = detail::wrap_error(err, "rpcdl", __LINE__, ERR_SEVERITY_ERROR, ERR_DECODE);
        } else {
            BodyStream b{{nullptr, body_write, body_read, body_remaining}, body.data(), body.size(), 0};
            b.stream.user = &b;
            rc = rpcdl_decode_body(&ctx, &b.stream, m, err);
        }
    }
    const bool transport_failed = rc != 0 && err != nullptr && errobj_has_number(err, 100267);
    std::uintptr_t ended = current;
    if (transport_failed) {
        // The connection itself failed: nothing more can be read from it.
        if (t->ops->end_receive != nullptr && t->kind == RPC_TRANSPORT_MULTI_HANDLE) t->ops->end_receive(t, &ended, nullptr);
        transport_set_readiness(t, t->kind == RPC_TRANSPORT_MULTI_HANDLE, nullptr);
    } else if (t->ops->end_receive != nullptr) {
        ErrorObject secondary;
        if (t->ops->end_receive(t, &ended, rc != 0 ? secondary.get() : err) != 0) {
            if (rc != 0) {
                errobj_set_secondary(err, secondary);
            } else {
                detail::wrap_error(err, "transport_recv_msg", __LINE__, ERR_SEVERITY_ERROR, 100044);
                errobj_set_details(err, unparsed);
                rc = 100044;
            }
        }
    }
    if (channel != nullptr) *channel = ended;
    if (m != nullptr) m->channel = ended;
    if (rc != 0) {
        if (m != nullptr && header_read != nullptr)
            *out = m;
        else
            rpc_message_free(context->protocol, m);
        return rc;
    }
    *out = m;
    return 0;
}

void transport_end_raw_recv(rpc_transport *t) {
    if (t == nullptr) return;
    if (t->ops->end_receive != nullptr && t->stream != nullptr) t->ops->end_receive(t, nullptr, nullptr);
    std::lock_guard lock(t->receive_lock);
    t->raw_receive_open = 0;
    t->receive_event.notify_all();
}

int transport_shutdown(rpc_transport *t, int how, err_obj *err) {
    if (t == nullptr) return 0;
    std::lock_guard lock(t->state_lock);
    if (t->ops->shutdown == nullptr || t->stream == nullptr) return 0;
    return t->ops->shutdown(t, how, err);
}

int transport_disconnect(rpc_transport *t, std::uintptr_t channel, err_obj *) {
    if (t == nullptr) return 0;
    std::unique_lock lock(t->state_lock);
    disconnect_locked(t, lock, channel);
    {
        std::lock_guard receive(t->receive_lock);
        t->receive_event.notify_all();
    }
    return 0;
}

void transport_note_local_disconnect(rpc_transport *t, std::uintptr_t channel) {
    if (t == nullptr) return;
    std::lock_guard lock(t->state_lock);
    if (std::find(t->locally_disconnected.begin(), t->locally_disconnected.end(), channel) ==
        t->locally_disconnected.end())
        t->locally_disconnected.push_back(channel);
}

int transport_forget_disconnect(rpc_transport *t, std::uintptr_t channel) {
    if (t == nullptr) return 0;
    std::lock_guard lock(t->state_lock);
    auto it = std::find(t->locally_disconnected.begin(), t->locally_disconnected.end(), channel);
    if (it == t->locally_disconnected.end()) return 0;
    t->locally_disconnected.erase(it);
    return 1;
}

void transport_free(rpc_transport *t) {
    if (t == nullptr) return;
    if (t->reader.joinable() && t->reader.get_id() == std::this_thread::get_id()) {
        // Freed from its own reader (a channel-lost callback, say): the reader still runs on it.
        // It is closed and left to end; the record stays allocated rather than be used freed.
        std::lock_guard lock(t->state_lock);
        t->closed = 1;
        t->ready_event.notify_all();
        t->reader.detach();
        return;
    }
    {
        std::unique_lock lock(t->state_lock);
        disconnect_locked(t, lock, 0);
        if (t->ops->free != nullptr) t->ops->free(t);
        t->closed = 1;
        t->ready_event.notify_all();
    }
    {
        std::lock_guard receive(t->receive_lock);
        t->receive_event.notify_all();
    }
    if (t->reader.joinable()) t->reader.join();
    // A kind whose state the running reader still used frees it now.
    if (t->kind_data != nullptr && t->ops->free != nullptr) {
        std::lock_guard lock(t->state_lock);
        t->reader_running = false;
        t->ops->free(t);
    }
    delete t;
}

int transport_describe(rpc_transport *t, const void *params, char *buffer, std::size_t size) {
    if (buffer == nullptr || size == 0) return 0;
    if (t != nullptr && t->ops->describe != nullptr) return t->ops->describe(t, params, buffer, size);
    std::snprintf(buffer, size, "%s", "[unknown]");
    return 0;
}

void transport_set_lost_callback(rpc_transport *t, rpc_channel_lost_fn callback) {
    if (t != nullptr) t->lost_callback = callback;
}

int transport_current_channel(rpc_transport *t, std::uintptr_t *channel) {
    *channel = 0;
    if (t != nullptr && t->ops->current_channel != nullptr) return t->ops->current_channel(t, channel);
    return 0;
}

void transport_set_max_message(rpc_transport *t, std::size_t bytes) {
    if (t != nullptr) t->max_message = bytes;
}

std::int64_t rpc_raw_read_some(message_stream *stream, void *buffer, std::size_t capacity, err_obj *err) {
    if (rpc_transport *t = detail::framed_transport_of(stream)) {
        std::size_t got = 0;
        if (t->ops->read_some == nullptr || t->ops->read_some(t, buffer, capacity, &got, err) != 0) return -1;
        return static_cast<std::int64_t>(got);
    }
    const std::int64_t left = stream_remaining(stream);
    if (left < 0) {
        detail::set_error(err, "rpc_raw_read_some", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT);
        return -1;
    }
    const std::int64_t n = std::min<std::int64_t>(left, static_cast<std::int64_t>(capacity));
    if (n > 0 && stream_read(stream, buffer, n, err) != 0) return -1;
    return n;
}

} // namespace Vantrel::Rpc
