// Transports: carry KXVP messages over a connection. Every kind has the same life (create,
// connect, send and receive whole messages, raw-data replies, shut down, disconnect a channel,
// free) and one lock discipline; a table of kinds supplies what differs.
//
// Kinds 1 (a pair of descriptors), 2 (a socket) and 3 (any byte stream) frame each message as
// length-prefixed chunks on one connection (channel 0); kind 4 frames the same way over many
// descriptors at once, each its own channel.
#pragma once

#include "engine/base/bytestream.hpp"
#include "engine/rpc/rpcdl.hpp"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace Vantrel::Rpc {

struct rpc_transport;
struct rpc_session;

enum rpc_transport_kind : int {
    RPC_TRANSPORT_HANDLES = 1,
    RPC_TRANSPORT_SOCKET = 2,
    RPC_TRANSPORT_BYTESTREAM = 3,
    RPC_TRANSPORT_MULTI_HANDLE = 4,
};

// Chunk framing: a 4-byte big-endian header whose top bit says that more chunks follow and whose
// low 31 bits give the payload length, at most 65532 bytes.
constexpr std::uint32_t rpc_chunk_more = 0x80000000u;
constexpr std::size_t rpc_chunk_buffer = 65536;
constexpr std::size_t rpc_chunk_payload = rpc_chunk_buffer - 4;

// Connect parameters of kind 1: the descriptors to read from and write to (they may be the same).
struct rpc_handles_params {
    int read_fd;
    int write_fd;
};

// Connect parameters of kind 2.
struct rpc_socket_params {
    int socket = -1;               // used as it is when no host is given
    const char *host = nullptr;
    std::uint32_t port = 2130;
    const char *proxy_host = nullptr;
    std::uint32_t proxy_port = 0;
    // Runs over the new stream before the transport uses it (a proxy or security exchange).
    int (*post_connect)(void *user, const rpc_socket_params *params, Base::bytestream *stream, err_obj *err) = nullptr;
    void *post_connect_user = nullptr;
    std::uint32_t use_name_service = 1; // address lookup by getaddrinfo (set) or the IPv4 host lookup
};

// Connect parameters of kind 3: an open byte stream, which the transport then owns.
struct rpc_bytestream_params {
    Base::bytestream *stream;
};

// Connect parameters of kind 4: one channel's descriptors; the channel id is read_fd.
struct rpc_multi_handle_params {
    int read_fd;
    int write_fd;
};

// Called when a channel is lost: (session owner, transport, channel, the error that lost it,
// whether this side disconnected it, error object for the callback's own failures).
using rpc_channel_lost_fn = int (*)(void *owner, rpc_transport *transport, std::uintptr_t channel, const err_obj *error,
                                    int locally, err_obj *err);

struct rpc_transport_ops {
    int (*init)(rpc_transport *t, err_obj *err);
    int (*connect)(rpc_transport *t, const void *params, std::uintptr_t *channel, err_obj *err);
    int (*begin_send)(rpc_transport *t, std::uintptr_t channel, err_obj *err);
    int (*end_send)(rpc_transport *t, err_obj *err);
    int (*abort_send)(rpc_transport *t, err_obj *err);
    // Skips what is left of the current incoming message and reports its channel.
    int (*end_receive)(rpc_transport *t, std::uintptr_t *channel, err_obj *err);
    int (*shutdown)(rpc_transport *t, int how, err_obj *err);
    void (*disconnect)(rpc_transport *t, std::uintptr_t channel);
    void (*free)(rpc_transport *t);
    int (*current_channel)(rpc_transport *t, std::uintptr_t *channel);
    int (*describe)(rpc_transport *t, const void *params, char *buffer, std::size_t size);
    // The message stream's operations: read exactly n bytes of the current incoming message,
    // write bytes of the current outgoing message, bytes left in the incoming message (-1 when
    // unknown).
    int (*read)(rpc_transport *t, void *buffer, std::size_t n, err_obj *err);
    int (*write)(rpc_transport *t, const void *data, std::size_t n, err_obj *err);
    std::int64_t (*remaining)(rpc_transport *t);
    // Reads the rest of the current incoming message into `out` (at most `limit` bytes).
    int (*read_rest)(rpc_transport *t, std::vector<unsigned char> &out, std::size_t limit, err_obj *err);
    // Reads up to `capacity` bytes of the current incoming message; *got is 0 at its end.
    int (*read_some)(rpc_transport *t, void *buffer, std::size_t capacity, std::size_t *got, err_obj *err);
    // Makes the reader's blocked wait return (used by disconnects from other threads and free).
    void (*wake)(rpc_transport *t);
};

struct rpc_transport {
    message_stream *stream = nullptr; // the stream rpcdl reads and writes; none until connected
    const rpc_transport_ops *ops = nullptr;
    int kind = 0;
    rpc_channel_lost_fn lost_callback = nullptr;
    std::uint8_t ready = 0;
    std::mutex state_lock; // also serialises sending
    std::condition_variable ready_event;
    std::condition_variable disconnect_event;
    void *kind_data = nullptr;
    std::uint32_t disconnect_pending = 0;
    std::uint32_t closed = 0;
    std::thread reader;             // the reader thread of the session attached to this transport
    std::thread::id reader_id;      // its id while it runs
    bool reader_running = false;
    std::vector<std::uintptr_t> locally_disconnected;
    std::uint32_t raw_send_open = 0;
    std::thread::id raw_send_owner; // the thread writing the open raw-data reply
    std::uint32_t raw_receive_open = 0;
    std::mutex receive_lock;
    std::condition_variable receive_event;
    std::size_t max_message = 256u << 20; // longest incoming message (raw data aside)
    // Who writes on the connection: 0 nobody, else the kernel thread id of the thread whose
    // message is on its way out, or -1 once the connection is seized for a last message
    // (transport_seize_wire). Atomic, so that a signal handler can take it without a lock.
    std::atomic<int> wire_holder{0};
};

int rpc_init_transport(int kind, rpc_transport **out, err_obj *err);
int transport_connect(rpc_transport *t, const void *params, std::uintptr_t *channel, err_obj *err);
int transport_set_readiness(rpc_transport *t, bool ready, err_obj *err);
int transport_wait_for_ready(rpc_transport *t, err_obj *err);
int transport_send_msg(rpc_transport *t, const rpc_protocol *protocol, rpc_message *message, err_obj *err);
// Takes the connection for good, so that the calling thread can write one last whole message on
// its descriptor itself: waits up to `wait_ms` milliseconds for a message another thread is
// writing to be complete. False when the calling thread is itself in the middle of a message,
// when the wait runs out or when the connection was seized already. Afterwards every send fails.
// Async-signal-safe (atomics and nanosleep only): made for fault handlers.
bool transport_seize_wire(rpc_transport *t, int wait_ms);
message_stream *transport_raw_stream(rpc_transport *t, err_obj *err);
int transport_end_raw_send(rpc_transport *t, err_obj *err);
int transport_recv_msg(rpc_transport *t, const rpc_decode_context *context, rpc_message **out, bool *header_read,
                       std::uintptr_t *channel, err_obj *err);
void transport_end_raw_recv(rpc_transport *t);
int transport_shutdown(rpc_transport *t, int how, err_obj *err);
int transport_disconnect(rpc_transport *t, std::uintptr_t channel, err_obj *err);
// Records that this side ends the channel, before anything the reader could see as the peer's
// doing (a shutdown of the connection), so that the loss is reported as local.
void transport_note_local_disconnect(rpc_transport *t, std::uintptr_t channel);
int transport_forget_disconnect(rpc_transport *t, std::uintptr_t channel);
// Closes the transport, ends its reader and frees it. Called from the reader thread itself it
// only closes it (the reader ends on its own; the record is not freed).
void transport_free(rpc_transport *t);
int transport_describe(rpc_transport *t, const void *params, char *buffer, std::size_t size);
void transport_set_lost_callback(rpc_transport *t, rpc_channel_lost_fn callback);
int transport_current_channel(rpc_transport *t, std::uintptr_t *channel);
void transport_set_max_message(rpc_transport *t, std::size_t bytes);

// Reads up to `capacity` bytes of a raw-data reply's stream: the count, 0 at the end of the
// data, or -1 with the error set. Works on a transport's message stream and on memory streams.
std::int64_t rpc_raw_read_some(message_stream *stream, void *buffer, std::size_t capacity, err_obj *err);

// The text of an endpoint of the socket kind (for messages), into buffer[size].
int socket_describe_params(const rpc_socket_params *params, char *buffer, std::size_t size);

// The kind tables (byte_transport.cpp, multi_fd_transport.cpp).
namespace detail {
extern const rpc_transport_ops handles_ops;
extern const rpc_transport_ops socket_ops;
extern const rpc_transport_ops bytestream_ops;
extern const rpc_transport_ops multi_handle_ops;
// Whether `stream` is the message stream of a framed transport; its transport.
rpc_transport *framed_transport_of(message_stream *stream);
// A new message stream over the transport's read, write and remaining operations.
message_stream *new_transport_stream(rpc_transport *t);
void free_transport_stream(message_stream *stream);
// Whether the calling thread is the transport's reader, or no reader runs.
bool on_reader_or_none(const rpc_transport *t);
// Finishes a disconnect the reader carried out: clears disconnect pending, signals the event.
void finish_pending_disconnect(rpc_transport *t);
} // namespace detail

} // namespace Vantrel::Rpc
