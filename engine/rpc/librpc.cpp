// Sessions: creation, transports, request numbers, calls (asynchronous, synchronous, bounded),
// cancellation, shutdown and the end of a session.
#include "engine/base/err_obj.hpp"
#include "engine/base/marshal.hpp"
#include "engine/rpc/chunk_framer.hpp"
#include "engine/rpc/rpc_internal.hpp"
#include "engine/rpc/rpccommon_types.hpp"
#include "engine/rpc/session_internal.hpp"

#include <algorithm>
#include <memory>
#include <system_error>
#include <vector>

namespace Vantrel::Rpc {

using namespace Base;

namespace {

thread_local std::vector<const rpc_session *> sessions_in_call;

int thread_failure(err_obj *err, const std::system_error &e, int line) {
    errobj_set(err, "rpc_new_session", line, ERR_SEVERITY_ERROR, ERR_SYSTEM, e.what());
    errobj_wrap(err, "rpc_new_session", line, ERR_SEVERITY_CRITICAL, 100062, err);
    return 100062;
}

// ---- synchronous calls ----------------------------------------------------------------------

struct Waiter {
    rpc_session *session = nullptr;
    std::mutex lock;
    std::condition_variable result_ready;
    std::condition_variable slot_free;
    rpc_result *slot = nullptr;
    bool abandoned = false;
};

// The pending call's data: a share of the waiter, freed with the call's last delivery.
struct WaiterBox {
    std::shared_ptr<Waiter> waiter;
};

int async_to_sync_callback(rpc_session *session, std::uint32_t, rpc_result *result, void *data,
                           message_stream **raw_stream) {
    auto *box = static_cast<WaiterBox *>(data);
    const std::shared_ptr<Waiter> w = box->waiter;
    const bool final = result->final != 0;
    int rc = 0;
    {
        std::unique_lock lock(w->lock);
        w->slot_free.wait(lock, [&] { return w->slot == nullptr || w->abandoned; });
        if (w->abandoned) {
            // The caller gave up: drop the result; the dispatcher finishes any raw data.
            lock.unlock();
            rpc_result_free(session->protocol, result);
            rc = final ? 0 : 1;
        } else {
            rpc_result_take_stream(result, raw_stream);
            w->slot = result;
            w->result_ready.notify_all();
        }
    }
    if (final || rc != 0) delete box;
    return rc;
}

// A thread waits for this call: when the call is cancelled from elsewhere it ends with the
// cancellation instead of waiting forever.
void forget_sync(rpc_session *session, rpc_pending_call *call) {
    rpc_result *result = rpc_result_new();
    ErrorObject cancelled;
    errobj_set(cancelled, "rpc_abort", __LINE__, ERR_SEVERITY_ERROR, ERR_USER_ABORT);
    if (result != nullptr && rpc_result_init_error(result, cancelled, true) == 0) {
        message_stream *none = nullptr;
        async_to_sync_callback(session, call->request_number, result, call->reply_data, &none);
    } else {
        std::free(result);
    }
}

void drop_result(rpc_session *session, rpc_result *result) {
    if (result == nullptr) return;
    if (result->raw_stream != nullptr) {
        result->raw_stream = nullptr;
        transport_end_raw_recv(session->transport);
    }
    rpc_result_free(session->protocol, result);
}

// The caller stops waiting: later deliveries are dropped, and the request is cancelled when it
// still pends.
void abandon(rpc_session *session, const std::shared_ptr<Waiter> &w, WaiterBox *box, std::uint32_t request_number) {
    {
        std::lock_guard lock(w->lock);
        w->abandoned = true;
        drop_result(session, w->slot);
        w->slot = nullptr;
        w->slot_free.notify_all();
    }
    if (rpc_pending_call *call = detail::unlink_pending(session, request_number)) {
        delete box; // no delivery can follow any more
        ErrorObject ignored;
        detail::send_abort_for(session, call, ignored);
    }
}

struct InCall {
    const rpc_session *session;
    bool active;
    InCall(const rpc_session *s, bool mark) : session(s), active(mark) {
        if (active) sessions_in_call.push_back(s);
    }
    ~InCall() {
        if (!active) return;
        auto it = std::find(sessions_in_call.begin(), sessions_in_call.end(), session);
        if (it != sessions_in_call.end()) sessions_in_call.erase(it);
    }
};

} // namespace

namespace detail {

std::uint32_t next_request_number(rpc_session *session) {
    std::lock_guard lock(session->number_lock);
    const std::uint32_t n = session->next_number;
    session->next_number += 2; // wraps around as u32
    return n;
}

rpc_pending_call *unlink_pending(rpc_session *session, std::uint32_t request_number) {
    std::lock_guard lock(session->pending_lock);
    for (rpc_pending_call **p = &session->pending; *p != nullptr; p = &(*p)->next) {
        if ((*p)->request_number != request_number) continue;
        rpc_pending_call *call = *p;
        *p = call->next;
        call->next = nullptr;
        return call;
    }
    return nullptr;
}

int send_abort_for(rpc_session *session, rpc_pending_call *call, err_obj *err) {
    rpc_message *m = nullptr;
    int rc = make_abort_message(session->protocol, call->request_number, &m, err);
    if (rc == 0) {
        m->request_number = next_request_number(session);
        m->channel = call->channel;
        trace_message(session, m, 2, false);
        rc = transport_send_msg(session->transport, session->protocol, m, err) == 0 ? 0 : 100043;
        rpc_message_free(session->protocol, m);
    }
    delete call;
    return rc;
}

void fail_pending_calls(rpc_session *session, std::uintptr_t channel, bool all_channels, const err_obj *error) {
    std::vector<rpc_pending_call *> failed;
    {
        std::lock_guard lock(session->pending_lock);
        for (rpc_pending_call **p = &session->pending; *p != nullptr;) {
            if (all_channels || (*p)->channel == channel) {
                rpc_pending_call *call = *p;
                *p = call->next;
                failed.push_back(call);
            } else {
                p = &(*p)->next;
            }
        }
    }
    for (rpc_pending_call *call : failed) {
        if (call->reply != nullptr) {
            rpc_result *result = rpc_result_new();
            if (result != nullptr && rpc_result_init_error(result, error, true) == 0) {
                message_stream *none = nullptr;
                call->reply(session, call->request_number, result, call->reply_data, &none);
            } else {
                std::free(result);
            }
        }
        delete call;
    }
}

} // namespace detail

// ---- session ----------------------------------------------------------------------------------

rpc_session *rpc_new_session(void *owner, rpc_protocol *protocol, err_obj *err) {
    auto *s = new (std::nothrow) rpc_session;
    if (s == nullptr) {
        detail::set_error(err, "rpc_new_session", __LINE__, ERR_SEVERITY_CRITICAL, ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    s->owner = owner;
    s->protocol = protocol;
    for (int i = 0; i < 2; ++i) {
        s->workers[i].session = s;
        s->workers[i].queue = i;
        try {
            s->workers[i].thread = std::thread(detail::service_worker, &s->workers[i]);
        } catch (const std::system_error &e) {
            thread_failure(err, e, __LINE__);
            s->protocol = nullptr; // stays with the caller
            rpc_free_session(s);
            return nullptr;
        }
    }
    return s;
}

int rpc_set_transport(rpc_session *session, rpc_transport *transport, err_obj *err) {
    if (session == nullptr || transport == nullptr)
        return detail::set_error(err, "rpc_set_transport", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT);
    if (session->transport != nullptr && session->transport != transport) transport_free(session->transport);
    session->transport = transport;
    std::lock_guard lock(transport->state_lock);
    try {
        transport->reader = std::thread(detail::read_thread, session, transport);
    } catch (const std::system_error &e) {
        errobj_set(err, "rpc_set_transport", __LINE__, ERR_SEVERITY_CRITICAL, 100062);
        return 100062;
    }
    transport->disconnect_pending = 0;
    transport->reader_id = transport->reader.get_id();
    transport->reader_running = true;
    return 0;
}

int rpc_open(rpc_session *session, const void *params, rpc_args *options, rpc_transport *transport, err_obj *err) {
    if (session == nullptr) return detail::set_error(err, "rpc_open", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT);
    if (transport != nullptr) {
        if (int rc = rpc_set_transport(session, transport, err); rc != 0) return rc;
    }
    rpc_arg *responder = rpc_args_find(options, "responder", RPC_TYPE_BOOLEAN);
    {
        std::lock_guard lock(session->number_lock);
        session->next_number = responder != nullptr && responder->inline_word.i32 != 0 ? 1 : 0;
    }
    if (params != nullptr) {
        for (;;) {
            const int rc = transport_connect(session->transport, params, nullptr, err);
            if (rc == 0) break;
            if (rc == 100389) continue; // the proxy's authentication asks for a new connection
            char endpoint[512];
            transport_describe(session->transport, params, endpoint, sizeof endpoint);
            errobj_wrap(err, "rpc_open", __LINE__, ERR_SEVERITY_ERROR, 100063, err, endpoint);
            return rc;
        }
    }
    return 0;
}

void rpc_set_trace(rpc_session *session, rpc_trace_fn callback, void *data) {
    if (session == nullptr) return;
    session->trace = callback;
    session->trace_data = data;
}

int rpc_shutdown(rpc_session *session, err_obj *err) {
    if (session == nullptr || session->transport == nullptr) return 0;
    // Noted first: the reader may see the connection end before the disconnect below records it.
    transport_note_local_disconnect(session->transport, 0);
    transport_shutdown(session->transport, 1, err);
    return transport_disconnect(session->transport, 0, err);
}

void rpc_free_session(rpc_session *session) {
    if (session == nullptr) return;
    session->stopping = true;
    // The connection is cut first, so a worker still sending a reply fails cleanly; the transport
    // is freed only once no worker or request thread can reach it any more.
    if (session->transport != nullptr) transport_disconnect(session->transport, 0, nullptr);
    {
        ErrorObject closed;
        errobj_set(closed, "rpc_free_session", __LINE__, ERR_SEVERITY_CRITICAL, ERR_CONNECTION_CLOSED);
        detail::fail_pending_calls(session, 0, true, closed);
    }
    for (rpc_queue *q : {&session->request_queue, &session->reply_queue}) {
        std::lock_guard lock(q->lock);
        q->event.notify_all();
    }
    for (rpc_worker &w : session->workers)
        if (w.thread.joinable()) w.thread.join();
    {
        std::unique_lock lock(session->threads_lock);
        session->threads_done.wait(lock, [session] { return session->request_threads == 0; });
    }
    if (session->transport != nullptr) {
        transport_free(session->transport);
        session->transport = nullptr;
    }
    for (rpc_queue *q : {&session->request_queue, &session->reply_queue}) {
        for (rpc_queue_item *item : q->items) detail::free_item(session, item);
        q->items.clear();
    }
    rpcdl_free_protocol(session->protocol);
    delete session;
}

void *rpc_session_owner(const rpc_session *session) { return session != nullptr ? session->owner : nullptr; }
rpc_protocol *rpc_session_protocol(const rpc_session *session) { return session != nullptr ? session->protocol : nullptr; }
rpc_transport *rpc_session_transport(const rpc_session *session) {
    return session != nullptr ? session->transport : nullptr;
}

// ---- calls ------------------------------------------------------------------------------------

int rpc_remote_call_async(rpc_session *session, std::uintptr_t channel, std::uint32_t number, std::uint32_t version,
                          rpc_args *arguments, rpc_reply_fn reply, void *reply_data, rpc_progress_fn progress,
                          void *progress_data, std::uint32_t *request_number, err_obj *err) {
    return detail::remote_call_async(session, channel, number, version, arguments, reply, reply_data, progress,
                                     progress_data, nullptr, request_number, err);
}

namespace {

// A request of the session packaged from the arguments and given its request number; null with
// 100042 wrapped around the cause when the arguments do not fit the message's declaration.
rpc_message *package_request(rpc_session *session, std::uintptr_t channel, std::uint32_t number,
                             std::uint32_t version, rpc_args *arguments, const char *routine, err_obj *err) {
    rpc_message *m = validate_and_package_message(session->protocol, number, version, arguments, false, false, false,
                                                  false, -1, err);
    if (m == nullptr) {
        errobj_wrap(err, routine, __LINE__, ERR_SEVERITY_ERROR, 100042, err);
        return nullptr;
    }
    m->request_number = detail::next_request_number(session);
    m->channel = channel;
    return m;
}

} // namespace

int detail::remote_call_async(rpc_session *session, std::uintptr_t channel, std::uint32_t number,
                              std::uint32_t version, rpc_args *arguments, rpc_reply_fn reply, void *reply_data,
                              rpc_progress_fn progress, void *progress_data,
                              void (*forget)(rpc_session *, rpc_pending_call *), std::uint32_t *request_number,
                              err_obj *err) {
    if (session == nullptr)
        return detail::set_error(err, "rpc_remote_call_async", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT);
    rpc_message *m = package_request(session, channel, number, version, arguments, "rpc_remote_call_async", err);
    if (m == nullptr) return 100042;
    detail::trace_message(session, m, 2, true);
    rpc_pending_call *call = nullptr;
    if (reply != nullptr || request_number != nullptr) {
        call = new (std::nothrow) rpc_pending_call;
        if (call == nullptr) {
            rpc_message_free(session->protocol, m);
            return detail::set_error(err, "rpc_remote_call_async", __LINE__, ERR_SEVERITY_CRITICAL, ERR_OUT_OF_MEMORY);
        }
        call->request_number = m->request_number;
        call->message_number = number;
        call->version = version;
        call->reply = reply;
        call->reply_data = reply_data;
        call->progress = progress;
        call->progress_data = progress_data;
        call->channel = channel;
        call->forget = forget;
    }
    if (progress != nullptr) bitset_set(m->flags, RPC_BIT_PROGRESS);
    int rc = 0;
    {
        // Held across the send, so that no reply can be dispatched before its call is known.
        std::lock_guard lock(session->pending_lock);
        if (transport_send_msg(session->transport, session->protocol, m, err) != 0) {
            rc = err != nullptr && err->number != 0 ? err->number : 100043;
            delete call;
        } else if (call != nullptr) {
            call->next = session->pending;
            session->pending = call;
        }
    }
    if (rc == 0 && request_number != nullptr) *request_number = m->request_number;
    rpc_message_free(session->protocol, m);
    return rc;
}

namespace {

struct VectorSink final : detail::ChunkSink {
    std::vector<unsigned char> *bytes;
    explicit VectorSink(std::vector<unsigned char> *b) : bytes(b) {}
    int write(const void *data, std::size_t length, err_obj *err) override {
        try {
            const auto *p = static_cast<const unsigned char *>(data);
            bytes->insert(bytes->end(), p, p + length);
        } catch (const std::bad_alloc &) {
            return detail::set_error(err, "rpc_prepare_call", __LINE__, ERR_SEVERITY_CRITICAL, ERR_OUT_OF_MEMORY);
        }
        return 0;
    }
};

} // namespace

int rpc_prepare_call(rpc_session *session, std::uint32_t number, std::uint32_t version, rpc_args *arguments,
                     rpc_prepared_call *out, err_obj *err) {
    if (session == nullptr || out == nullptr)
        return detail::set_error(err, "rpc_prepare_call", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT);
    rpc_message *m = package_request(session, 0, number, version, arguments, "rpc_prepare_call", err);
    if (m == nullptr) return 100042;
    memory_stream encoded;
    memory_stream_init(&encoded, nullptr, 0);
    rpc_prepared_call made;
    made.request_number = m->request_number;
    int rc = rpcdl_encode_msg(session->protocol, &encoded.stream, m, err) == 0 ? 0 : ERR_ENCODE;
    if (rc == 0) {
        detail::ChunkWriter writer;
        VectorSink sink(&made.framed);
        writer.begin();
        if (writer.write(sink, encoded.out, encoded.out_size, err) != 0 || writer.end(sink, err) != 0)
            rc = err != nullptr && err->number != 0 ? err->number : ERR_OUT_OF_MEMORY;
    }
    if (rc == 0) {
        made.trace = rpcdl_describe(session->protocol, m, true);
        *out = std::move(made);
    }
    memory_stream_free(&encoded);
    rpc_message_free(session->protocol, m);
    return rc;
}

int rpc_remote_call_timed(rpc_session *session, std::uintptr_t channel, std::uint32_t number, std::uint32_t version,
                          rpc_args *arguments, rpc_reply_fn reply, void *reply_data,
                          std::optional<std::chrono::milliseconds> timeout, rpc_result **final_result, err_obj *err) {
    if (final_result != nullptr) *final_result = nullptr;
    if (session == nullptr)
        return detail::set_error(err, "rpc_remote_call", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT);
    const bool own_thread = rpcdl_own_thread(session->protocol, number, version) != 0;
    if (!own_thread && std::find(sessions_in_call.begin(), sessions_in_call.end(), session) != sessions_in_call.end())
        return detail::set_error(err, "rpc_remote_call", __LINE__, ERR_SEVERITY_ERROR, 100382);
    InCall mark(session, !own_thread);

    auto waiter = std::make_shared<Waiter>();
    waiter->session = session;
    auto *box = new WaiterBox{waiter};
    std::uint32_t request_number = 0;
    if (int rc = detail::remote_call_async(session, channel, number, version, arguments, async_to_sync_callback, box,
                                           nullptr, nullptr, forget_sync, &request_number, err);
        rc != 0) {
        delete box; // nothing was registered
        return rc;
    }
    const auto deadline = timeout ? std::chrono::steady_clock::now() + *timeout : std::chrono::steady_clock::time_point{};
    for (;;) {
        rpc_result *result = nullptr;
        {
            std::unique_lock lock(waiter->lock);
            const auto ready = [&] { return waiter->slot != nullptr; };
            if (timeout) {
                if (!waiter->result_ready.wait_until(lock, deadline, ready)) {
                    lock.unlock();
                    abandon(session, waiter, box, request_number);
                    return detail::set_error(err, "rpc_remote_call", __LINE__, ERR_SEVERITY_ERROR, 1066);
                }
            } else {
                waiter->result_ready.wait(lock, ready);
            }
            result = waiter->slot;
            waiter->slot = nullptr;
            waiter->slot_free.notify_all();
        }
        const bool final = result->final != 0;
        int callback_rc = 0;
        if (reply != nullptr) {
            message_stream *raw = result->raw_stream;
            callback_rc = reply(session, request_number, result, reply_data, &raw);
        }
        if (result->raw_stream != nullptr) {
            result->raw_stream = nullptr;
            transport_end_raw_recv(session->transport);
        }
        if (final) {
            if (final_result != nullptr)
                *final_result = result;
            else
                rpc_result_free(session->protocol, result);
            return 0;
        }
        rpc_result_free(session->protocol, result);
        if (callback_rc != 0) {
            abandon(session, waiter, box, request_number);
            return callback_rc;
        }
    }
}

int rpc_remote_call(rpc_session *session, std::uint32_t number, std::uint32_t version, rpc_args *arguments,
                    rpc_reply_fn reply, void *reply_data, rpc_result **final_result, err_obj *err) {
    return rpc_remote_call_timed(session, 0, number, version, arguments, reply, reply_data, std::nullopt, final_result,
                                 err);
}

int rpc_call(rpc_session *session, std::uint32_t number, std::uint32_t version, rpc_args *arguments,
             rpc_result **final_result, err_obj *err) {
    return rpc_remote_call(session, number, version, arguments, nullptr, nullptr, final_result, err);
}

int rpc_abort(rpc_session *session, std::uint32_t request_number, err_obj *err) {
    if (session == nullptr) return 0;
    rpc_pending_call *call = detail::unlink_pending(session, request_number);
    if (call == nullptr) return 0;
    if (call->forget != nullptr) call->forget(session, call);
    return detail::send_abort_for(session, call, err);
}

} // namespace Vantrel::Rpc
