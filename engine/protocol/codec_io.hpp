// Small pieces shared by the hand-written codecs: one value of a basic type through the registry
// dispatch, presence bytes, error reports, and the check of a peer's count against the bytes
// that remain in the message.
#pragma once

#include "engine/base/err_obj.hpp"
#include "engine/base/marshal.hpp"
#include "engine/rpc/rpc_protocol.hpp"

#include <cstdint>

namespace Vantrel::Protocol::detail {

using Base::err_obj;
using Base::message_stream;
using Rpc::rpc_peer_encodings;
using Rpc::rpc_protocol;

// Where a codec call sends and receives: the protocol, the peer's encodings, the stream and the
// caller's error object (may be null).
struct Channel {
    const rpc_protocol *protocol;
    const rpc_peer_encodings *peer;
    message_stream *stream;
    err_obj *err;

    int read_i32(std::int32_t *value) const {
        return Rpc::rpcdl_decode_value(protocol, peer, Rpc::RPC_TYPE_INT32, 0, nullptr, value, stream, err);
    }
    int write_i32(std::int32_t value) const {
        return Rpc::rpcdl_call_type_codec(protocol, peer, Rpc::RPC_TYPE_INT32, stream, 0, 0, &value, err);
    }
    int read_i16(std::int16_t *value) const {
        return Rpc::rpcdl_decode_value(protocol, peer, Rpc::RPC_TYPE_INT16, 0, nullptr, value, stream, err);
    }
    int write_i16(std::int16_t value) const {
        return Rpc::rpcdl_call_type_codec(protocol, peer, Rpc::RPC_TYPE_INT16, stream, 0, 0, &value, err);
    }
    // One byte straight on the stream (presence bytes, kind bytes): 0 or -1.
    int read_byte(std::uint8_t *value) const { return Base::stream_read(stream, value, 1, err); }
    int write_byte(std::uint8_t value) const { return Base::stream_write(stream, &value, 1, err); }
    // A new text from a "string" value, or null when it is sent as absent.
    int read_text(char **text) const {
        return Rpc::rpcdl_decode_value(protocol, peer, Rpc::RPC_TYPE_STRING, 0, nullptr, text, stream, err);
    }
    // A null text travels as the empty one.
    int write_text(const char *text) const {
        return Rpc::rpcdl_call_type_codec(protocol, peer, Rpc::RPC_TYPE_STRING, stream, 0, 0, text, err);
    }
    int decode(std::uint32_t type, std::uint32_t flags, std::int32_t *count, void *destination) const {
        return Rpc::rpcdl_decode_value(protocol, peer, type, flags, count, destination, stream, err);
    }
    int encode(std::uint32_t type, std::uint32_t flags, std::int32_t count, const void *value) const {
        return Rpc::rpcdl_call_type_codec(protocol, peer, type, stream, flags, count, value, err);
    }

    // Whether `count` items of at least `min_bytes` each can still follow. A stream that cannot
    // tell what remains passes (the runtime reads every message body whole, so its streams
    // always can).
    bool fits(std::int64_t count, std::int64_t min_bytes) const {
        if (count < 0) {
            return false;
        }
        const std::int64_t left = Base::stream_remaining(stream);
        if (left < 0 || min_bytes <= 0) {
            return true;
        }
        return count <= left / min_bytes;
    }
};

// Records an error with no parameters and returns its number.
inline int set_error(err_obj *err, const char *routine, int line, int number) {
    Base::errobj_set(err, routine, line,
                     number == Base::ERR_OUT_OF_MEMORY ? Base::ERR_SEVERITY_CRITICAL : Base::ERR_SEVERITY_ERROR,
                     number);
    return number;
}

// Raises `number` over the error already in the object and returns it.
inline int wrap_error(err_obj *err, const char *routine, int line, int number) {
    Base::errobj_wrap(err, routine, line, Base::ERR_SEVERITY_ERROR, number, err);
    return number;
}

// The number a failed step left in the error object, -1 when there is none.
inline int failed(const err_obj *err) { return err != nullptr && err->number != 0 ? err->number : -1; }

} // namespace Vantrel::Protocol::detail
