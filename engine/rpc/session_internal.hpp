// The session's own records, shared by the sources of the session, the reader and the workers.
#pragma once

#include "engine/rpc/rpc_session.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace Vantrel::Rpc {

enum rpc_item_kind : std::uint32_t { RPC_ITEM_MESSAGE = 0, RPC_ITEM_EVENT = 1 };
enum rpc_event_kind : std::uint32_t { RPC_EVENT_CHANNEL_LOST = 1, RPC_EVENT_BAD_MESSAGE = 2 };

struct rpc_queue_item {
    std::uint32_t kind = RPC_ITEM_MESSAGE;
    std::uint32_t event_kind = 0;
    rpc_message *message = nullptr;
    Base::ErrorObject error; // events: a copy of the error
    std::uintptr_t channel = 0;
};

struct rpc_queue {
    std::mutex lock;
    std::condition_variable event;
    std::deque<rpc_queue_item *> items;
};

struct rpc_worker {
    rpc_session *session = nullptr;
    std::thread thread;
    std::mutex lock; // guards current and abort; taken while the queue lock is held, never the reverse
    rpc_queue_item *current = nullptr;
    std::uint32_t abort = 0;
    int queue = 0; // 0 the request queue, 1 the reply queue
};

struct rpc_pending_call {
    std::uint32_t request_number = 0;
    std::uint32_t message_number = 0;
    std::uint32_t version = 0;
    rpc_reply_fn reply = nullptr;
    void *reply_data = nullptr;
    rpc_progress_fn progress = nullptr;
    void *progress_data = nullptr;
    std::uintptr_t channel = 0;
    // Called when the call is cancelled locally (rpc_abort), so that whoever waits on the call's
    // data can let go of it; no reply is delivered afterwards.
    void (*forget)(rpc_session *session, rpc_pending_call *call) = nullptr;
    rpc_pending_call *next = nullptr;
};

struct rpc_request {
    rpc_session *session = nullptr;
    rpc_message *message = nullptr;
    rpc_args *reply_values = nullptr;
    std::uint32_t raw_open = 0;
    bool raw_discarding = false; // the request was cancelled: raw bytes go nowhere
};

struct rpc_session {
    void *owner = nullptr;
    rpc_protocol *protocol = nullptr;
    rpc_transport *transport = nullptr;
    rpc_worker workers[2];
    rpc_queue request_queue;
    rpc_queue reply_queue;
    std::recursive_mutex pending_lock; // held while intermediate replies are delivered
    rpc_pending_call *pending = nullptr;
    std::mutex number_lock;
    std::uint32_t next_number = 0;
    rpc_trace_fn trace = nullptr;
    void *trace_data = nullptr;
    std::atomic<std::uint32_t> unlogged{0};
    std::atomic<bool> stopping{false};
    // Threads started for single requests.
    std::mutex threads_lock;
    std::condition_variable threads_done;
    int request_threads = 0;
};

namespace detail {

// Reader, workers and dispatch (read_thread.cpp, service_thread.cpp).
void read_thread(rpc_session *session, rpc_transport *transport);
void service_worker(rpc_worker *worker);
int dispatch_reply(rpc_session *session, rpc_message *message, err_obj *err);
int dispatch_request(rpc_session *session, rpc_message *message, err_obj *err);
int dispatch_queued_event(rpc_session *session, rpc_queue_item *item, err_obj *err);
int route_message(rpc_session *session, rpc_message *message, err_obj *err);
int send_values_reply(rpc_session *session, const rpc_message *request, rpc_args *values, bool final,
                      std::int32_t reply_kind, err_obj *err);
int send_error_reply(rpc_session *session, const rpc_message *request, const err_obj *error, err_obj *err);
void free_item(rpc_session *session, rpc_queue_item *item);
void trace_message(rpc_session *session, const rpc_message *message, int direction, bool full);
// Fails every pending call on the channel (every call when all_channels) with a final error.
void fail_pending_calls(rpc_session *session, std::uintptr_t channel, bool all_channels, const err_obj *error);
// rpc_remote_call_async with the call's forget function.
int remote_call_async(rpc_session *session, std::uintptr_t channel, std::uint32_t number, std::uint32_t version,
                      rpc_args *arguments, rpc_reply_fn reply, void *reply_data, rpc_progress_fn progress,
                      void *progress_data, void (*forget)(rpc_session *, rpc_pending_call *),
                      std::uint32_t *request_number, err_obj *err);
// Takes a request number (under its lock).
std::uint32_t next_request_number(rpc_session *session);
// Unlinks the pending call with that request number; null when none.
rpc_pending_call *unlink_pending(rpc_session *session, std::uint32_t request_number);
// Sends the abort message for a call already unlinked and frees its record.
int send_abort_for(rpc_session *session, rpc_pending_call *call, err_obj *err);

} // namespace detail

} // namespace Vantrel::Rpc
