// A KXVP session: one conversation over one transport. It owns the protocol copy, the transport,
// the reader thread, the two service workers (worker 0 serves queued requests one at a time,
// worker 1 delivers replies to waiting calls), the queues between them and the calls it awaits
// replies for. A program both serves requests (through the handlers of its message table) and
// makes calls of its own, synchronous or asynchronous.
#pragma once

#include "engine/rpc/rpc_args.hpp"
#include "engine/rpc/rpc_protocol.hpp"
#include "engine/rpc/rpc_transport.hpp"
#include "engine/rpc/rpcdl.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Rpc {

struct rpc_session;
struct rpc_request;

// Reply callback: (session, request number, result, callback data, address of the message's raw
// stream) -> int. The callback owns the result and frees it (rpc_result_free). A non-zero return
// for a non-final reply cancels the request. A raw-data reply's stream that the callback does
// not take into the result (rpc_result_take_stream) is finished by the dispatcher on return, so
// such a callback reads the raw data before returning.
using rpc_reply_fn = int (*)(rpc_session *session, std::uint32_t request_number, rpc_result *result, void *data,
                             message_stream **raw_stream);
// Progress callback: (session, request number, result, callback data, 0).
using rpc_progress_fn = int (*)(rpc_session *session, std::uint32_t request_number, rpc_result *result, void *data,
                                int unused);
// Message trace: (trace data, session, text, direction 1 received / 2 sent, keep-alive, request
// number, channel).
using rpc_trace_fn = void (*)(void *data, rpc_session *session, const char *text, int direction, int keep_alive,
                              std::uint32_t request_number, std::uintptr_t channel);

// ---- session ----------------------------------------------------------------------------------

// A new session over the live protocol copy (which the session then owns). Null on failure.
rpc_session *rpc_new_session(void *owner, rpc_protocol *protocol, err_obj *err);
// Attaches the transport (freeing a previous one) and starts its reader thread.
int rpc_set_transport(rpc_session *session, rpc_transport *transport, err_obj *err);
// Attaches `transport` when given; connects it with `params` when given; reads the options
// (boolean "responder": odd request numbers). 0 or an error number.
int rpc_open(rpc_session *session, const void *params, rpc_args *options, rpc_transport *transport, err_obj *err);
void rpc_set_trace(rpc_session *session, rpc_trace_fn callback, void *data);
// Shuts the transport down for sending and disconnects channel 0.
int rpc_shutdown(rpc_session *session, err_obj *err);
// Ends the session: frees the transport (ending its reader), fails calls still waiting with
// 100077, stops the workers, waits for request threads and frees everything. Not to be called
// from a thread of the session itself.
void rpc_free_session(rpc_session *session);

void *rpc_session_owner(const rpc_session *session);
rpc_protocol *rpc_session_protocol(const rpc_session *session);
rpc_transport *rpc_session_transport(const rpc_session *session);

// ---- calls ------------------------------------------------------------------------------------

int rpc_remote_call_async(rpc_session *session, std::uintptr_t channel, std::uint32_t number, std::uint32_t version,
                          rpc_args *arguments, rpc_reply_fn reply, void *reply_data, rpc_progress_fn progress,
                          void *progress_data, std::uint32_t *request_number, err_obj *err);
// Sends a request and waits for its final reply, which is handed over in *final_result (free it
// with rpc_result_free); 0 also when that result is an error result. The reply callback, when
// given, sees every result on the calling thread and borrows it (the call frees or hands it
// over); it reads a raw-data reply's bytes itself, and its non-zero return for a non-final
// result cancels the request and becomes the call's result. A call of this session from a thread
// already waiting in one is refused with 100382 (messages that run on their own thread aside).
int rpc_remote_call(rpc_session *session, std::uint32_t number, std::uint32_t version, rpc_args *arguments,
                    rpc_reply_fn reply, void *reply_data, rpc_result **final_result, err_obj *err);
// The same with a bound on the wait: when no final reply arrives in time the request is
// cancelled and the call fails with 1066 "Operation timed out". A channel other than 0 is for
// the multi-handle kind.
int rpc_remote_call_timed(rpc_session *session, std::uintptr_t channel, std::uint32_t number, std::uint32_t version,
                          rpc_args *arguments, rpc_reply_fn reply, void *reply_data,
                          std::optional<std::chrono::milliseconds> timeout, rpc_result **final_result, err_obj *err);
int rpc_call(rpc_session *session, std::uint32_t number, std::uint32_t version, rpc_args *arguments,
             rpc_result **final_result, err_obj *err);
// Cancels a pending call: unregisters it and sends the abort message. 0 also when none pends.
int rpc_abort(rpc_session *session, std::uint32_t request_number, err_obj *err);

// A request made ready ahead of time, so that it can go out later from where nothing may be
// allocated or locked (a fault handler): packaged, numbered and framed for channel 0 of a
// chunk-framed connection.
struct rpc_prepared_call {
    std::vector<unsigned char> framed; // the bytes exactly as they go on the connection
    std::string trace;                 // the message's trace text (full form)
    std::uint32_t request_number = 0;
};
// Prepares the request with a request number of its own; no reply is awaited for it. Whoever
// sends the bytes seizes the connection first (transport_seize_wire). 0 or an error number.
int rpc_prepare_call(rpc_session *session, std::uint32_t number, std::uint32_t version, rpc_args *arguments,
                     rpc_prepared_call *out, err_obj *err);

// ---- what handlers use --------------------------------------------------------------------------

// Replies of the current request: the values of the next reply, kept by the handler (taken) or
// owned by the reply (released after sending). Each call replaces the pending values.
int rpc_returns_kept_array(rpc_request *request, err_obj *err, rpc_arg *const *arguments);
int rpc_returns_owned_array(rpc_request *request, err_obj *err, rpc_arg *const *arguments);
template <typename... A> int rpc_returns_kept(rpc_request *request, err_obj *err, A *...arguments) {
    rpc_arg *const list[] = {arguments..., nullptr};
    return rpc_returns_kept_array(request, err, list);
}
template <typename... A> int rpc_returns_owned(rpc_request *request, err_obj *err, A *...arguments) {
    rpc_arg *const list[] = {arguments..., nullptr};
    return rpc_returns_owned_array(request, err, list);
}
int rpc_returns_release(rpc_request *request, const char *name);
// Sends the pending values as an intermediate reply of that kind and forgets them.
int rpc_send_intermediate(rpc_request *request, std::int32_t reply_kind, err_obj *err);
// Sends the arguments as an intermediate reply of that kind in one step, leaving the pending
// values alone: safe from several threads of one handler at once (each reply goes out whole).
// With `kept` the handler keeps the values; otherwise the reply releases them after sending.
int rpc_send_intermediate_values(rpc_request *request, std::int32_t reply_kind, rpc_arg *const *arguments, bool kept,
                                 err_obj *err);
// Sends an intermediate reply of a raw kind and opens its data: *stream receives the bytes the
// handler writes until rpc_end_raw_reply. Nothing else is sent on the connection meanwhile.
int rpc_begin_raw_reply(rpc_request *request, std::int32_t reply_kind, message_stream **stream, err_obj *err);
int rpc_end_raw_reply(rpc_request *request, err_obj *err);
std::uintptr_t rpc_request_channel(const rpc_request *request);
rpc_session *rpc_request_session(const rpc_request *request);
// Abandons the handler the calling thread runs for this session: unwinds it by exception (so its
// destructors run and its locks are released) and answers the request with 100099 carrying the
// text. Does nothing when the thread serves no request of the session. Handlers that catch every
// exception must let rpc_request_abandoned pass.
void rpc_abort_current_request(rpc_session *session, const char *text);

// The exception that carries an abandoned request out of its handler.
struct rpc_request_abandoned {
    std::string text;
};

// Sets the session and message of a request context and clears its reply values and state.
void request_context_init(rpc_request *request, rpc_session *session, rpc_message *message);

} // namespace Vantrel::Rpc
