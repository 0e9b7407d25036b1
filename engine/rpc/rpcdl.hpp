// KXVP messages in memory and on a message stream: encoding and decoding, packaging outgoing
// requests and replies against the declared argument lists, unpackaging received ones into
// declared order, turning a received reply into a result, and the one-line trace text.
#pragma once

#include "engine/rpc/rpc_args.hpp"
#include "engine/rpc/rpc_protocol.hpp"

#include <cstdint>
#include <string>

namespace Vantrel::Rpc {

// Flag bits of a message (bit i has the value 1 << i).
enum rpc_flag_bit : std::int32_t {
    RPC_BIT_REPLY = 0,
    RPC_BIT_FINAL = 1, // on a request: one-way, no reply is sent
    RPC_BIT_ERROR = 2,
    RPC_BIT_PROGRESS = 3,
    RPC_BIT_RAW = 4,
};
constexpr std::int32_t rpc_flag_bits = 5;
constexpr std::uint8_t rpc_final_reply_kind = 0xff;

struct rpc_message {
    std::uint32_t request_number;
    bitset *flags;
    std::uint16_t message_number; // requests only on the wire
    std::uint8_t version;         // requests only on the wire
    rpc_args *positional;
    rpc_args *named;
    std::uintptr_t channel;
    std::uint8_t reply_kind;    // replies: the declared intermediate list; 0xff for final replies
    message_stream *raw_stream; // receive side: the raw data of a raw-data reply still to be read
    std::uint32_t unlogged;
};

bool rpc_message_flag(const rpc_message *message, std::int32_t bit);
// Reply, final and raw: an intermediate reply whose raw bytes follow its header.
bool rpc_message_is_raw_reply(const rpc_message *message);
// An error message: the error bit is set, or the message has no flags at all.
bool rpc_message_is_error(const rpc_message *message);
rpc_message *rpc_message_new(err_obj *err);
// Frees the flags and clears and frees both argument lists (values follow the lists' marks).
void rpc_message_free(const rpc_protocol *protocol, rpc_message *message);

// What decoding a message needs besides the stream: the protocol, the owner handed to the
// admission hook, and the channel the message is read from (for its negotiated encodings).
struct rpc_decode_context {
    rpc_protocol *protocol;
    void *owner;
    std::uintptr_t channel;
};

// Writes one message. 0, or -1 with the error set (100054 for write failures).
int rpcdl_encode_msg(const rpc_protocol *protocol, message_stream *stream, rpc_message *message, err_obj *err);
// Reads one whole message. 0, or an error number; with *header_read set, the partly read message
// is handed back in *out so that the request can still be answered.
int rpcdl_decode_msg(const rpc_decode_context *context, message_stream *stream, rpc_message **out, bool *header_read,
                     err_obj *err);
// The two halves of rpcdl_decode_msg: the header (request number, flags, reply kind or message
// number and version, with the entry checks and the admission hook) and the argument lists.
// decode_header returns 0 with a new message, or an error number (with *out set when the header
// was complete). decode_body reads nothing for a raw-data reply.
int rpcdl_decode_header(const rpc_decode_context *context, message_stream *stream, rpc_message **out, err_obj *err);
int rpcdl_decode_body(const rpc_decode_context *context, message_stream *stream, rpc_message *message, err_obj *err);

// Builds an outgoing message from the arguments (may be null). Returns it, or null with the error.
rpc_message *validate_and_package_message(const rpc_protocol *protocol, std::uint32_t number, std::uint32_t version,
                                          rpc_args *arguments, bool reply, bool final, bool error, bool progress,
                                          std::int32_t reply_kind, err_obj *err);
// Checks a received message against its declared list; a new list of its arguments in declared
// order (null when there are none), and for a request its handler.
int validate_and_unpackage_message(const rpc_protocol *protocol, rpc_message *message, rpc_args **ordered,
                                   rpc_handler_fn *handler, err_obj *err);
// The result for a reply whose message number and version have been filled in.
int rpcdl_validate_received_reply(const rpc_protocol *protocol, rpc_message *reply, rpc_result **out, err_obj *err);

int make_abort_message(const rpc_protocol *protocol, std::uint32_t request_to_cancel, rpc_message **out, err_obj *err);
int make_error_message(const rpc_protocol *protocol, const rpc_message *answered, const err_obj *error,
                       rpc_message **out, err_obj *err);

// The trace text of a message (at most 1023 bytes); free with std::free.
char *rpcdl_describe_message(const rpc_protocol *protocol, const rpc_message *message, bool full);
std::string rpcdl_describe(const rpc_protocol *protocol, const rpc_message *message, bool full);

// Sets (wrap false) or wraps an error number and puts the message's trace text, and where given
// the declared and the received argument, into the error's details.
int rpcdl_message_error(err_obj *err, bool wrap, const char *routine, int line, int severity, int number,
                        const rpc_protocol *protocol, const rpc_message *message, const rpc_arg_decl *declared,
                        const rpc_arg *received);

// Deepest nesting of values that decoding follows.
constexpr int rpc_max_decode_depth = 64;

} // namespace Vantrel::Rpc
