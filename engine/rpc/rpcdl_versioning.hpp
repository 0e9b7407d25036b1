// Version negotiation: the two sides of a channel agree, once per channel, on the encoding of each
// type that exists in several versions. The initiator sends the common handshake message with its
// reference number and its versions per type; the responder takes for each type the highest
// version both know, remembers the choice for the channel and answers with its choices and its
// string charset.
#pragma once

#include "engine/rpc/rpc_protocol.hpp"
#include "engine/rpc/rpc_session.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Vantrel::Rpc {

using rpc_negotiated_list = std::shared_ptr<const std::vector<rpc_negotiated_type>>;

// Builds the negotiated list for an offer (front first: the reverse of the offer's order). 0, or
// 100148 when a family on the chain has no such reference (nothing is returned then).
int negotiate_type_encodings(const rpc_protocol *protocol, std::int32_t reference, std::int32_t count,
                             rpc_type_offer *const *offers, rpc_negotiated_list *out, err_obj *err);

// One type and the versions of it a side can code, highest first.
struct rpc_version_offer {
    std::uint16_t type_id;
    std::vector<std::uint8_t> versions;
};

// What this side can agree to under a reference: the selectable versions of every family.
std::vector<rpc_version_offer> rpc_default_offers(const rpc_protocol *protocol, std::int32_t reference);

// The initiating side of the handshake (version 2): sends the offer on the channel, records the
// encodings the responder agreed to for that channel and returns the responder's charset. 0, or
// an error number (an error reply's number, with its error copied into err).
int rpc_handshake(rpc_session *session, std::uintptr_t channel, std::int32_t reference,
                  const std::vector<rpc_version_offer> &offers, std::string *charset, err_obj *err);

} // namespace Vantrel::Rpc
