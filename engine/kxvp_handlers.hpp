// The KXVP handlers of the four messages the engine serves, as the message table calls them:
// (session owner = kx_env, message number, version, ordered arguments, request context, error
// object) -> 0 or an error number. Each reads its arguments by name and type and hands them, with
// the request's reply operations, to the handler logic of its message.
#pragma once

#include "engine/request_replies.hpp"
#include "engine/rpc/rpc_protocol.hpp"
#include "engine/rpc/rpc_session.hpp"

#include <memory>

namespace Vantrel::Engine {

int kxvp_handler_quit(void *owner, std::uint32_t number, std::uint32_t version, Rpc::rpc_args *ordered,
                      Rpc::rpc_request *request, Base::err_obj *err);
int kxvp_handler_vantrel_plov_request(void *owner, std::uint32_t number, std::uint32_t version,
                                      Rpc::rpc_args *ordered, Rpc::rpc_request *request, Base::err_obj *err);
int kxvp_handler_vantrel_plov_request_batch(void *owner, std::uint32_t number, std::uint32_t version,
                                            Rpc::rpc_args *ordered, Rpc::rpc_request *request, Base::err_obj *err);
int kxvp_handler_vantrel_quickview_set_request(void *owner, std::uint32_t number, std::uint32_t version,
                                               Rpc::rpc_args *ordered, Rpc::rpc_request *request,
                                               Base::err_obj *err);

// Installs the four handlers in a live protocol copy: quit v1, vantrel_plov_request v6,
// vantrel_plov_request_batch v3, vantrel_quickview_set_request v4. The other versions of these
// messages have no handler and are refused with 100047. 0 or an error number.
int install_engine_handlers(Rpc::rpc_protocol *protocol, Base::err_obj *err);

// The reply operations of one KXVP request. Replies may come from several threads (the batch's
// results and failures): each intermediate reply is sent with its values in one step.
class KxvpReplies final : public RequestReplies {
public:
    explicit KxvpReplies(Rpc::rpc_request *request) : _request(request) {}

    int send_intermediate(std::int32_t reply_kind, const std::vector<ReplyValue> &values, Base::err_obj *err) override;
    int begin_raw(std::int32_t reply_kind, IO::Sink **sink, Base::err_obj *err) override;
    int end_raw(Base::err_obj *err) override;
    int set_final(const std::vector<ReplyValue> &values, Base::err_obj *err) override;

private:
    Rpc::rpc_request *_request;
    std::unique_ptr<IO::Sink> _raw_sink;
};

} // namespace Vantrel::Engine
