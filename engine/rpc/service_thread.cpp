// The service workers and dispatch: a reply goes to the pending call that awaits it, a request to
// its handler, whose replies send_reply sends; and the operations handlers use on their request.
#include "engine/base/err_obj.hpp"
#include "engine/rpc/rpc_internal.hpp"
#include "engine/rpc/rpccommon_types.hpp"
#include "engine/rpc/session_internal.hpp"

#include <cstdio>
#include <cstring>
#include <exception>
#include <strings.h>

namespace Vantrel::Rpc {

using namespace Base;

namespace {

// The request the calling thread serves (the abort point of rpc_abort_current_request).
struct AbortPoint {
    rpc_session *session = nullptr;
    rpc_request *request = nullptr;
};
thread_local AbortPoint abort_point;

// Whether the request has been cancelled while a worker serves it; asked by any thread that
// replies to it (a handler may reply from threads of its own).
bool request_aborted(rpc_session *session, const rpc_message *request) {
    for (rpc_worker &w : session->workers) {
        std::lock_guard lock(w.lock);
        if (w.current != nullptr && w.current->message == request) return w.abort != 0;
    }
    return false;
}

bool keep_alive(std::uint32_t number) { return number == RPC_MSG_CLIENT_KEEP_ALIVE || number == RPC_MSG_PING; }

// A message stream that drops what is written: the raw data of a cancelled request.
std::int64_t discard_write(void *, const void *, std::int64_t length, err_obj *) { return length; }
std::int64_t discard_read(void *, void *, std::int64_t, err_obj *err) {
    detail::set_error(err, "rpc_begin_raw_reply", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT);
    return -1;
}
message_stream discard_stream{nullptr, discard_write, discard_read, nullptr};

int set_reply_values(rpc_request *request, err_obj *err, rpc_arg *const *arguments, bool kept) {
    if (request == nullptr) return detail::set_error(err, "rpc_returns", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT);
    rpc_args *list = rpc_args_from_array(kept, arguments, nullptr);
    if (list == nullptr) return detail::set_error(err, "rpc_returns", __LINE__, ERR_SEVERITY_CRITICAL, ERR_OUT_OF_MEMORY);
    rpc_args_free(request->session->protocol, request->reply_values);
    request->reply_values = list;
    return 0;
}

// Sends one reply for the request and frees the result.
int send_reply(rpc_session *session, const rpc_message *request, rpc_result *result, err_obj *err) {
    const rpc_protocol *protocol = session->protocol;
    if (request_aborted(session, request)) { // the request was cancelled while it was served
        rpc_result_free(protocol, result);
        return 0;
    }
    const bool is_error = result->kind == RPC_RESULT_ERROR;
    rpc_message *m = nullptr;
    if (is_error) {
        auto *block = static_cast<rpc_error_block *>(result->payload);
        rpc_arg *a = arg_new_error("error", block);
        rpc_arg *const all[] = {a, nullptr};
        rpc_args *list = a != nullptr ? rpc_args_from_array(false, all, err) : nullptr;
        if (list != nullptr) {
            result->payload = nullptr; // the list owns the block now
            m = validate_and_package_message(protocol, request->message_number, request->version, list, true,
                                             result->final != 0, true, false, -1, err);
            if (m == nullptr) rpc_args_set_borrowed(list, false);
            rpc_args_free(protocol, list);
        } else {
            rpc_arg_free_record(a);
            detail::set_error(err, "send_reply", __LINE__, ERR_SEVERITY_CRITICAL, ERR_OUT_OF_MEMORY);
        }
    } else {
        auto *values = static_cast<rpc_args *>(result->payload);
        m = validate_and_package_message(protocol, request->message_number, request->version, values, true,
                                         result->final != 0, false, result->progress != 0,
                                         static_cast<std::int8_t>(result->reply_kind), err);
        if (m != nullptr) {
            rpc_args_free(protocol, values); // borrowed now: frees only its array
            result->payload = nullptr;
        }
    }
    if (m == nullptr) {
        const bool final_values = !is_error && result->final != 0;
        rpc_result_free(protocol, result);
        if (is_error) {
            errobj_wrap(err, "send_reply", __LINE__, ERR_SEVERITY_ERROR, 100065, err);
            return 100065;
        }
        if (final_values) {
            errobj_wrap(err, "send_reply", __LINE__, ERR_SEVERITY_ERROR, 100064, err);
            ErrorObject copy;
            errobj_copy(copy, err);
            ErrorObject own;
            detail::send_error_reply(session, request, copy, own);
            return 100064;
        }
        return err != nullptr && err->number != 0 ? err->number : ERR_ENCODE;
    }
    m->request_number = request->request_number;
    m->channel = request->channel;
    if (m->unlogged != 0) {
        const std::uint32_t n = session->unlogged.fetch_add(1) + 1;
        if (n % 1000 == 0 && session->trace != nullptr) {
            char text[64];
            std::snprintf(text, sizeof text, "%u unlogged messages", n);
            session->trace(session->trace_data, session, text, 2, 0, m->request_number, m->channel);
        }
    } else {
        detail::trace_message(session, m, 2, false);
    }
    int rc = 0;
    if (transport_send_msg(session->transport, protocol, m, err) != 0) {
        rc = err != nullptr && err->number != 0 ? err->number : 100043;
        if (!is_error && err != nullptr && errobj_has_number(err, ERR_ENCODE)) {
            ErrorObject copy;
            errobj_copy(copy, err);
            ErrorObject own;
            if (detail::send_error_reply(session, request, copy, own) != 0) errobj_set_secondary(err, own);
        }
    }
    rpc_message_free(protocol, m);
    rpc_result_free(protocol, result);
    return rc;
}

void service_one_item(rpc_worker *w, rpc_queue_item *item) {
    rpc_session *session = w->session;
    ErrorObject err;
    if (item->kind == RPC_ITEM_MESSAGE && item->message != nullptr) {
        rpc_message *m = item->message;
        detail::trace_message(session, m, 1, false);
        rpcdl_set_thread_channel(session->protocol, m->channel);
        if (rpc_message_flag(m, RPC_BIT_REPLY))
            detail::dispatch_reply(session, m, err);
        else
            detail::dispatch_request(session, m, err);
        if (m->raw_stream != nullptr) {
            m->raw_stream = nullptr;
            transport_end_raw_recv(session->transport);
        }
    } else if (item->kind == RPC_ITEM_EVENT) {
        detail::dispatch_queued_event(session, item, err);
    } else {
        const std::string kind = std::to_string(item->kind);
        errobj_set(err, "service_one_item", __LINE__, ERR_SEVERITY_ERROR, 100124, kind);
    }
    {
        std::lock_guard lock(w->lock);
        w->current = nullptr;
    }
    detail::free_item(session, item);
}

} // namespace

namespace detail {

void trace_message(rpc_session *session, const rpc_message *m, int direction, bool full) {
    if (session->trace == nullptr || m == nullptr) return;
    const std::string text = rpcdl_describe(session->protocol, m, full);
    const bool reply = rpc_message_flag(m, RPC_BIT_REPLY);
    session->trace(session->trace_data, session, text.c_str(), direction, !reply && keep_alive(m->message_number) ? 1 : 0,
                   m->request_number, m->channel);
}

void free_item(rpc_session *session, rpc_queue_item *item) {
    if (item == nullptr) return;
    if (item->message != nullptr) {
        if (item->message->raw_stream != nullptr) {
            item->message->raw_stream = nullptr;
            transport_end_raw_recv(session->transport);
        }
        rpc_message_free(session->protocol, item->message);
    }
    delete item;
}

void service_worker(rpc_worker *w) {
    rpc_session *session = w->session;
    rpc_queue &q = w->queue == 0 ? session->request_queue : session->reply_queue;
    for (;;) {
        rpc_queue_item *item = nullptr;
        {
            std::unique_lock lock(q.lock);
            q.event.wait(lock, [&] { return !q.items.empty() || session->stopping.load(); });
            if (session->stopping.load()) break;
            item = q.items.front();
            q.items.pop_front();
            std::lock_guard worker_lock(w->lock);
            w->current = item;
            w->abort = 0;
        }
        service_one_item(w, item);
    }
}

int dispatch_reply(rpc_session *session, rpc_message *m, err_obj *err) {
    const rpc_protocol *protocol = session->protocol;
    std::unique_lock lock(session->pending_lock);
    rpc_pending_call *call = nullptr;
    rpc_pending_call **link = &session->pending;
    for (; *link != nullptr; link = &(*link)->next) {
        if ((*link)->request_number == m->request_number && (*link)->channel == m->channel) {
            call = *link;
            break;
        }
    }
    if (call == nullptr) return 0; // nobody waits for it: dropped
    auto unlink = [&] {
        *link = call->next;
        call->next = nullptr;
    };
    m->message_number = static_cast<std::uint16_t>(call->message_number);
    m->version = static_cast<std::uint8_t>(call->version);
    const bool progress = rpc_message_flag(m, RPC_BIT_REPLY) && rpc_message_flag(m, RPC_BIT_PROGRESS);
    const bool final = !progress && rpc_message_flag(m, RPC_BIT_REPLY) && rpc_message_flag(m, RPC_BIT_FINAL);
    rpc_result *result = nullptr;
    const int rc = rpcdl_validate_received_reply(protocol, m, &result, err);
    if (final) {
        unlink();
        lock.unlock(); // no callback runs under the lock for a final reply
    }
    if (rc == 0) {
        result->progress = progress ? 1 : 0;
        if (progress) {
            if (call->progress != nullptr)
                call->progress(session, m->request_number, result, call->progress_data, 0);
            else
                rpc_result_free(protocol, result);
        } else if (call->reply != nullptr) {
            const int callback_rc = call->reply(session, m->request_number, result, call->reply_data, &m->raw_stream);
            if (callback_rc != 0 && !final) {
                unlink();
                lock.unlock();
                ErrorObject abort_error;
                send_abort_for(session, call, abort_error);
                return 0;
            }
        } else {
            rpc_result_free(protocol, result);
        }
    } else if (final && call->reply != nullptr) {
        if (err != nullptr && err->number != 100050) errobj_wrap(err, "dispatch_reply", __LINE__, ERR_SEVERITY_ERROR, 100050, err);
        rpc_result *failure = rpc_result_new();
        if (failure != nullptr && rpc_result_init_error(failure, err, true) == 0) {
            message_stream *none = nullptr;
            call->reply(session, m->request_number, failure, call->reply_data, &none);
        } else {
            std::free(failure);
        }
    }
    // An invalid intermediate reply is not delivered; its call stays pending.
    if (final) delete call;
    return rc;
}

int dispatch_request(rpc_session *session, rpc_message *m, err_obj *err) {
    const rpc_protocol *protocol = session->protocol;
    rpc_args *ordered = nullptr;
    rpc_handler_fn handler = nullptr;
    int result = validate_and_unpackage_message(protocol, m, &ordered, &handler, err);
    if (result == 0 && rpc_message_is_error(m)) {
        // The returned form of a request that could not be received whole.
        rpc_error_block *block = nullptr;
        if (arg_get_error(ordered, "error", &block) != 0 || block == nullptr || errobj_copy(err, &block->error) != 0)
            detail::set_error(err, "dispatch_request", __LINE__, ERR_SEVERITY_ERROR, 100053);
        if (block != nullptr) rpc_release_error_value(protocol, block);
        if (err->number != 100053)
            rpcdl_message_error(err, true, "dispatch_reply", __LINE__, ERR_SEVERITY_ERROR, 100053, protocol, m, nullptr,
                                nullptr);
        result = 100053;
    } else if (result == 0 && handler == nullptr) {
        result = rpcdl_message_error(err, false, "dispatch_request", __LINE__, ERR_SEVERITY_ERROR, 100047, protocol, m,
                                     nullptr, nullptr);
    } else if (result == 0) {
        rpc_request request;
        request_context_init(&request, session, m);
        const AbortPoint saved = abort_point;
        abort_point = AbortPoint{session, &request};
        try {
            result = handler(session->owner, m->message_number, m->version, ordered, &request, err);
        } catch (const rpc_request_abandoned &abandoned) {
            result = 100099;
            errobj_set(err, "dispatch_request", __LINE__, ERR_SEVERITY_CRITICAL, 100099, abandoned.text);
        } catch (const std::exception &e) {
            // A handler must not let an exception escape; should one do so the request still
            // gets its answer.
            result = 100099;
            errobj_set(err, "dispatch_request", __LINE__, ERR_SEVERITY_CRITICAL, 100099, e.what());
        }
        abort_point = saved;
        if (request.raw_open != 0) {
            request.raw_open = 0;
            if (!request.raw_discarding) {
                ErrorObject raw_error;
                if (transport_end_raw_send(session->transport, raw_error) != 0 && result == 0) {
                    errobj_copy(err, raw_error);
                    result = raw_error.number();
                }
            }
        }
        if (result == 0) {
            rpc_args *values = request.reply_values;
            request.reply_values = nullptr;
            const int rc = send_values_reply(session, m, values, true, -1, err);
            rpc_args_free(protocol, ordered);
            return rc;
        }
        rpc_args_free(protocol, request.reply_values);
        request.reply_values = nullptr;
        if (err->number == 0) errobj_set(err, "unknown (dispatch_request)", __LINE__, ERR_SEVERITY_ERROR, result);
    }
    rpc_args_free(protocol, ordered);
    // A one-way request gets no answer, not even an error.
    if (!rpc_message_flag(m, RPC_BIT_FINAL)) {
        ErrorObject send_error;
        if (send_error_reply(session, m, err, send_error) != 0) errobj_set_secondary(err, send_error);
    }
    return result;
}

int send_values_reply(rpc_session *session, const rpc_message *request, rpc_args *values, bool final,
                      std::int32_t reply_kind, err_obj *err) {
    rpc_result *result = rpc_result_new();
    if (result == nullptr) {
        rpc_args_free(session->protocol, values);
        return set_error(err, "send_values_reply", __LINE__, ERR_SEVERITY_CRITICAL, ERR_OUT_OF_MEMORY);
    }
    rpc_result_init_values(result, final, static_cast<std::uint32_t>(reply_kind), values);
    return send_reply(session, request, result, err);
}

int send_error_reply(rpc_session *session, const rpc_message *request, const err_obj *error, err_obj *err) {
    rpc_result *result = rpc_result_new();
    if (result == nullptr || rpc_result_init_error(result, error, true) != 0) {
        std::free(result);
        return set_error(err, "send_error_reply", __LINE__, ERR_SEVERITY_CRITICAL, ERR_OUT_OF_MEMORY);
    }
    return send_reply(session, request, result, err);
}

} // namespace detail

// ---- handler operations ---------------------------------------------------------------------

void request_context_init(rpc_request *request, rpc_session *session, rpc_message *message) {
    if (request == nullptr) return;
    request->session = session;
    request->message = message;
    request->reply_values = nullptr;
    request->raw_open = 0;
    request->raw_discarding = false;
}

int rpc_returns_kept_array(rpc_request *request, err_obj *err, rpc_arg *const *arguments) {
    return set_reply_values(request, err, arguments, true);
}

int rpc_returns_owned_array(rpc_request *request, err_obj *err, rpc_arg *const *arguments) {
    return set_reply_values(request, err, arguments, false);
}

int rpc_returns_release(rpc_request *request, const char *name) {
    if (request == nullptr || request->reply_values == nullptr) return -1;
    rpc_args *list = request->reply_values;
    int result = 1;
    for (std::uint32_t i = 0; i < list->count; ++i) {
        const rpc_arg *a = list->args[i];
        if (a == nullptr || a->name == nullptr || name == nullptr || strcasecmp(a->name, name) != 0) continue;
        rpc_args_set_taken(list, i, false);
        result = 0;
    }
    return result;
}

int rpc_send_intermediate(rpc_request *request, std::int32_t reply_kind, err_obj *err) {
    if (request == nullptr)
        return detail::set_error(err, "rpc_send_intermediate", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT);
    rpc_args *values = request->reply_values;
    request->reply_values = nullptr;
    return detail::send_values_reply(request->session, request->message, values, false, reply_kind, err);
}

int rpc_send_intermediate_values(rpc_request *request, std::int32_t reply_kind, rpc_arg *const *arguments, bool kept,
                                 err_obj *err) {
    if (request == nullptr)
        return detail::set_error(err, "rpc_send_intermediate", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT);
    rpc_args *values = rpc_args_from_array(kept, arguments, nullptr);
    if (values == nullptr && arguments != nullptr && arguments[0] != nullptr)
        return detail::set_error(err, "rpc_send_intermediate", __LINE__, ERR_SEVERITY_CRITICAL, ERR_OUT_OF_MEMORY);
    return detail::send_values_reply(request->session, request->message, values, false, reply_kind, err);
}

int rpc_begin_raw_reply(rpc_request *request, std::int32_t reply_kind, message_stream **stream, err_obj *err) {
    if (request == nullptr || stream == nullptr)
        return detail::set_error(err, "rpc_begin_raw_reply", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT);
    *stream = nullptr;
    rpc_session *session = request->session;
    if (request_aborted(session, request->message)) {
        // The request was cancelled: the handler may write, but nothing reaches the wire.
        request->raw_open = 1;
        request->raw_discarding = true;
        *stream = &discard_stream;
        return 0;
    }
    if (int rc = detail::send_values_reply(session, request->message, nullptr, false, reply_kind, err); rc != 0) return rc;
    ErrorObject raw_error;
    message_stream *raw = transport_raw_stream(session->transport, raw_error);
    if (raw == nullptr && request_aborted(session, request->message)) { // cancelled just now: the header was not sent
        request->raw_open = 1;
        request->raw_discarding = true;
        *stream = &discard_stream;
        return 0;
    }
    if (raw == nullptr) {
        errobj_copy(err, raw_error);
        return 1;
    }
    request->raw_open = 1;
    request->raw_discarding = false;
    *stream = raw;
    return 0;
}

int rpc_end_raw_reply(rpc_request *request, err_obj *err) {
    if (request == nullptr || request->raw_open == 0)
        return detail::set_error(err, "rpc_end_raw_reply", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT);
    request->raw_open = 0;
    if (request->raw_discarding) {
        request->raw_discarding = false;
        return 0;
    }
    return transport_end_raw_send(request->session->transport, err);
}

std::uintptr_t rpc_request_channel(const rpc_request *request) {
    return request != nullptr && request->message != nullptr ? request->message->channel : 0;
}

rpc_session *rpc_request_session(const rpc_request *request) { return request != nullptr ? request->session : nullptr; }

void rpc_abort_current_request(rpc_session *session, const char *text) {
    if (session == nullptr || abort_point.session != session) return;
    throw rpc_request_abandoned{text != nullptr ? text : ""};
}

} // namespace Vantrel::Rpc
