// Pieces shared between the sources of the KXVP runtime; not for its users.
#pragma once

#include "engine/rpc/rpc_protocol.hpp"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace Vantrel::Rpc::detail {

// The codec functions of one (type, version) that this library provides itself.
struct builtin_codec {
    std::uint32_t type_id;
    std::uint64_t version;
    rpc_encode_fn encode;
    rpc_decode_fn decode;
    rpc_release_fn release;
    rpc_printer_fn printer;
};

// The basic types and the arrays of the common family (rpccommon_types.cpp,
// rpccommon_auto_types.cpp).
const builtin_codec *rpccommon_builtin_codecs(std::size_t *count);
const builtin_codec *rpccommon_auto_codecs(std::size_t *count);

// The handshake's handler (rpcdl_versioning.cpp), installed in the common family's table.
int handshake_handler(void *owner, std::uint32_t number, std::uint32_t version, rpc_args *ordered,
                      rpc_request *request, err_obj *err);

// The five static definitions, built on first use (protocol_listings.cpp).
struct StaticDefinitions {
    rpc_protocol *kxvp;
    rpc_protocol *atelion;
    rpc_protocol *production;
    rpc_protocol *scheduler;
    rpc_protocol *rpccommon;
};
const StaticDefinitions &static_definitions();

// Width in bytes of a scalar type's value, 0 for other types.
std::size_t scalar_width(std::uint32_t type_id);

// Sets an error at the routine and line (no parameters).
int set_error(err_obj *err, const char *routine, int line, int severity, int number);
int wrap_error(err_obj *err, const char *routine, int line, int severity, int number);

// Big-endian integers through a message stream: 0, or -1 with the error set by the stream.
int put_u8(message_stream *s, std::uint8_t v, err_obj *err);
int put_u16(message_stream *s, std::uint16_t v, err_obj *err);
int put_u32(message_stream *s, std::uint32_t v, err_obj *err);
int put_u64(message_stream *s, std::uint64_t v, err_obj *err);
int get_u8(message_stream *s, std::uint8_t *v, err_obj *err);
int get_u16(message_stream *s, std::uint16_t *v, err_obj *err);
int get_u32(message_stream *s, std::uint32_t *v, err_obj *err);
int get_u64(message_stream *s, std::uint64_t *v, err_obj *err);

// Whether `count` elements of at least `min_bytes` each can still follow in the stream (always
// true when the stream cannot tell).
bool fits_remaining(message_stream *s, std::int64_t count, std::int64_t min_bytes);
// How many elements to allocate up front for `count` announced elements: all of them when the
// stream says they fit, else a bounded first batch (the storage grows as elements arrive).
std::int64_t first_batch(message_stream *s, std::int64_t count, std::int64_t min_bytes);

} // namespace Vantrel::Rpc::detail

namespace Vantrel::Rpc {

struct ProtocolLive {
    mutable std::mutex lock;
    std::vector<rpc_peer_encodings> peers;
    std::uint64_t serial = 0;
    std::vector<rpc_message_entry> messages; // the copy's own message table
};

} // namespace Vantrel::Rpc
