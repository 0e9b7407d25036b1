// The reader thread of a transport: takes each message off the transport and routes it (replies
// to the reply queue, requests to the request queue or a thread of their own); handles abort
// messages and lost channels itself.
#include "engine/base/err_obj.hpp"
#include "engine/rpc/rpc_internal.hpp"
#include "engine/rpc/rpccommon_types.hpp"
#include "engine/rpc/session_internal.hpp"

#include <system_error>

namespace Vantrel::Rpc {

using namespace Base;

namespace detail {

namespace {

int append(rpc_session *session, rpc_queue &q, rpc_queue_item *item) {
    {
        std::lock_guard lock(q.lock);
        try {
            q.items.push_back(item);
        } catch (const std::bad_alloc &) {
            free_item(session, item);
            return ERR_OUT_OF_MEMORY;
        }
    }
    q.event.notify_one();
    return 0;
}

rpc_queue_item *new_message_item(rpc_message *m, err_obj *err) {
    auto *item = new (std::nothrow) rpc_queue_item;
    if (item == nullptr) {
        set_error(err, "read_thread_dispatch", __LINE__, ERR_SEVERITY_CRITICAL, ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    item->kind = RPC_ITEM_MESSAGE;
    item->message = m;
    item->channel = m->channel;
    return item;
}

void request_thread(rpc_session *session, rpc_message *m) {
    trace_message(session, m, 1, false);
    rpcdl_set_thread_channel(session->protocol, m->channel);
    ErrorObject err;
    if (rpc_message_flag(m, RPC_BIT_REPLY))
        dispatch_reply(session, m, err);
    else
        dispatch_request(session, m, err);
    if (m->raw_stream != nullptr) {
        m->raw_stream = nullptr;
        transport_end_raw_recv(session->transport);
    }
    rpc_message_free(session->protocol, m);
    std::lock_guard lock(session->threads_lock);
    --session->request_threads;
    session->threads_done.notify_all();
}

int start_request_thread(rpc_session *session, rpc_message *m, err_obj *err) {
    {
        std::lock_guard lock(session->threads_lock);
        ++session->request_threads;
    }
    try {
        std::thread(request_thread, session, m).detach();
    } catch (const std::system_error &e) {
        {
            std::lock_guard lock(session->threads_lock);
            --session->request_threads;
            session->threads_done.notify_all();
        }
        rpc_message_free(session->protocol, m);
        errobj_set(err, "start_request_thread", __LINE__, ERR_SEVERITY_ERROR, ERR_SYSTEM, e.what());
        errobj_wrap(err, "start_request_thread", __LINE__, ERR_SEVERITY_CRITICAL, ERR_MULTITHREADING, err);
        return ERR_MULTITHREADING;
    }
    return 0;
}

// A one-way abort: drops the queued request with that number, or marks the worker serving it so
// that nothing it sends reaches the wire. Requests on threads of their own run on.
int handle_abort_message(rpc_session *session, rpc_message *m, err_obj *err) {
    trace_message(session, m, 1, false);
    rpc_args *ordered = nullptr;
    int rc = validate_and_unpackage_message(session->protocol, m, &ordered, nullptr, err);
    std::int32_t number = 0;
    if (rc == 0 && arg_get_int32(ordered, "request number", &number) != 0)
        rc = set_error(err, "handle_abort_message", __LINE__, ERR_SEVERITY_ERROR, ERR_MISSING_ARGUMENT);
    rpc_args_free(session->protocol, ordered);
    const std::uintptr_t channel = m->channel;
    rpc_message_free(session->protocol, m);
    if (rc != 0) return rc;
    const auto target = static_cast<std::uint32_t>(number);
    rpc_queue_item *removed = nullptr;
    {
        std::lock_guard lock(session->request_queue.lock);
        auto &items = session->request_queue.items;
        for (auto it = items.begin(); it != items.end(); ++it) {
            rpc_queue_item *item = *it;
            if (item->kind != RPC_ITEM_MESSAGE || item->message == nullptr) continue;
            if (rpc_message_flag(item->message, RPC_BIT_REPLY)) continue;
            if (item->message->request_number != target || item->message->channel != channel) continue;
            removed = item;
            items.erase(it);
            break;
        }
        if (removed == nullptr) {
            for (rpc_worker &w : session->workers) {
                std::lock_guard worker_lock(w.lock);
                const rpc_queue_item *current = w.current;
                if (current == nullptr || current->kind != RPC_ITEM_MESSAGE || current->message == nullptr) continue;
                if (rpc_message_flag(current->message, RPC_BIT_REPLY)) continue;
                if (current->message->request_number == target && current->message->channel == channel) w.abort = 1;
            }
        }
    }
    if (removed != nullptr) free_item(session, removed); // discarded unanswered
    return 0;
}

} // namespace

int route_message(rpc_session *session, rpc_message *m, err_obj *err) {
    const bool reply = rpc_message_flag(m, RPC_BIT_REPLY);
    if (!reply && rpc_message_flag(m, RPC_BIT_FINAL) && m->message_number == RPC_MSG_ABORT)
        return handle_abort_message(session, m, err);
    if (!reply && rpcdl_own_thread(session->protocol, m->message_number, m->version) != 0)
        return start_request_thread(session, m, err);
    rpc_queue_item *item = new_message_item(m, err);
    if (item == nullptr) {
        rpc_message_free(session->protocol, m);
        return ERR_OUT_OF_MEMORY;
    }
    return append(session, reply ? session->reply_queue : session->request_queue, item);
}

int dispatch_queued_event(rpc_session *session, rpc_queue_item *item, err_obj *err) {
    if (item->event_kind == RPC_EVENT_CHANNEL_LOST) {
        rpc_transport *t = session->transport;
        const std::uintptr_t channel = item->channel;
        const int locally = transport_forget_disconnect(t, channel);
        transport_disconnect(t, channel, err);
        if (t != nullptr && t->lost_callback != nullptr) {
            ErrorObject callback_error;
            t->lost_callback(session->owner, t, channel, item->error, locally, callback_error);
        }
        ErrorObject lost;
        errobj_copy(lost, item->error);
        errobj_wrap(lost, "dispatch_event", __LINE__, ERR_SEVERITY_CRITICAL, ERR_CONNECTION_CLOSED, lost);
        fail_pending_calls(session, channel, t == nullptr || t->kind != RPC_TRANSPORT_MULTI_HANDLE, lost);
        rpcdl_forget_peer_encodings(session->protocol, channel);
        return 0;
    }
    if (item->event_kind == RPC_EVENT_BAD_MESSAGE) {
        // The message that could not be received whole comes back as an error message, which
        // dispatch answers (a request) or delivers to its call (a reply).
        rpc_message *m = nullptr;
        if (int rc = make_error_message(session->protocol, item->message, item->error, &m, err); rc != 0) return rc;
        m->channel = item->channel;
        return route_message(session, m, err);
    }
    const std::string kind = std::to_string(item->event_kind);
    errobj_set(err, "dispatch_queued_event", __LINE__, ERR_SEVERITY_ERROR, 100076, kind);
    return 100076;
}

void read_thread(rpc_session *session, rpc_transport *t) {
    for (;;) {
        ErrorObject wait_error;
        if (transport_wait_for_ready(t, wait_error) != 0) break; // the transport is being freed
        for (;;) {
            ErrorObject err;
            rpc_message *m = nullptr;
            bool header_read = false;
            std::uintptr_t channel = 0;
            const rpc_decode_context context{session->protocol, session->owner, 0};
            const int rc = transport_recv_msg(t, &context, &m, &header_read, &channel, err);
            if (rc == 0) {
                m->channel = channel;
                ErrorObject route_error;
                route_message(session, m, route_error);
                continue;
            }
            if (errobj_has_number(err, 100267)) {
                // The channel is lost: handled here, at once.
                rpc_message_free(session->protocol, m);
                rpc_queue_item item;
                item.kind = RPC_ITEM_EVENT;
                item.event_kind = RPC_EVENT_CHANNEL_LOST;
                item.channel = channel;
                errobj_copy(item.error, err);
                ErrorObject event_error;
                dispatch_queued_event(session, &item, event_error);
                break;
            }
            if (header_read && m != nullptr) {
                const bool reply = rpc_message_flag(m, RPC_BIT_REPLY);
                rpcdl_message_error(err, true, reply ? "dispatch_reply" : "dispatch_request", __LINE__,
                                    ERR_SEVERITY_ERROR, reply ? 100050 : 100053, session->protocol, m, nullptr, nullptr);
                auto *item = new (std::nothrow) rpc_queue_item;
                if (item == nullptr) {
                    rpc_message_free(session->protocol, m);
                    break;
                }
                item->kind = RPC_ITEM_EVENT;
                item->event_kind = RPC_EVENT_BAD_MESSAGE;
                item->message = m;
                item->channel = channel;
                m->channel = channel;
                errobj_copy(item->error, err);
                append(session, reply ? session->reply_queue : session->request_queue, item);
                continue;
            }
            rpc_message_free(session->protocol, m);
            if (t->stream == nullptr) {
                transport_set_readiness(t, false, nullptr);
                break;
            }
            // A message lost before its header was complete is dropped; reading goes on.
        }
    }
    std::lock_guard lock(t->state_lock);
    t->reader_running = false;
    t->disconnect_event.notify_all();
}

} // namespace detail

} // namespace Vantrel::Rpc
