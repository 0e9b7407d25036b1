// Protocol definitions and the type registry of the KXVP runtime.
//
// Everything the runtime knows about messages and value types comes from static tables, one
// protocol definition per family, chained from the most specific family (kxvp) to the most
// general one (rpccommon). A definition holds the family's types, each with the encodings
// (versions) this side can read and write, and the family's messages, each version a separate
// entry with its declared arguments, its handler and its flags. A session works on a live copy
// of the top definition, which adds the table of encodings negotiated per channel, the string
// charset and handlers installed by the program.
#pragma once

#include "engine/base/err_obj.hpp"
#include "engine/base/marshal.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace Vantrel::Rpc {

using Base::bitset;
using Base::err_obj;
using Base::message_stream;

struct rpc_protocol;
struct rpc_peer_encodings;
struct rpc_arg;
struct rpc_args;
struct rpc_request;

// ---- type ids, message numbers, flags ------------------------------------------------------

enum rpc_type_id : std::uint16_t {
    RPC_TYPE_ERROR = 0x1,
    RPC_TYPE_ENCODING_DATA = 0x4, // "librpc type encoding data"
    RPC_TYPE_BYTE = 0x1000,
    RPC_TYPE_INT16 = 0x1001,
    RPC_TYPE_INT32 = 0x1002,
    RPC_TYPE_INT64 = 0x1003,
    RPC_TYPE_FLOAT = 0x1004,
    RPC_TYPE_DOUBLE = 0x1005,
    RPC_TYPE_OBJ = 0x1006,
    RPC_TYPE_OFILE = 0x1007,
    RPC_TYPE_STRING = 0x1008,
    RPC_TYPE_BCOL = 0x1009,
    RPC_TYPE_STR_ARR = 0x100a,
    RPC_TYPE_BOOLEAN = 0x100b,
    RPC_TYPE_ERROBJ = 0x100c,
    RPC_TYPE_PASSWORD = 0x100d,
    RPC_TYPE_INT_ARR_ZERO = 0x100e,
    RPC_TYPE_UTF8STRING = 0x100f,
    RPC_TYPE_UTF8STRINGTABLE = 0x1010,
    RPC_ARRAY_BIT = 0x800, // "Array of: " the type
    RPC_TYPE_BYTE_ARRAY = 0x1800,
    RPC_TYPE_INT32_ARRAY = 0x1802,
    RPC_TYPE_STRING_ARRAY = 0x1808,
    RPC_TYPE_UTF8STRING_ARRAY = 0x180f,
    RPC_TYPE_ENCODING_DATA_ARRAY = 0x804,
};

enum rpc_message_number : std::uint32_t {
    RPC_MSG_ERROR_XFER = 0x1,
    RPC_MSG_ABORT = 0x2,
    RPC_MSG_PROGRESS_XFER = 0x3,
    RPC_MSG_HANDSHAKE = 0x4,
    RPC_MSG_CLIENT_TERM_NOTIFY = 0x20a8,
    RPC_MSG_QUIT = 0x20a9,
    RPC_MSG_CLIENT_KEEP_ALIVE = 0x20b4,
    RPC_MSG_PLOV_REQUEST = 0x211f,
    RPC_MSG_QUICKVIEW_SET_REQUEST = 0x212c,
    RPC_MSG_PLOV_REQUEST_BATCH = 0x2133,
    RPC_MSG_PING = 0x500b,
};

// Codec mode flags.
enum rpc_codec_flags : std::uint32_t {
    RPC_CALLER_STORAGE = 1,  // decode into / release inside the caller's storage
    RPC_INLINE_ELEMENTS = 2, // array elements laid end to end
    RPC_FIXED_SIZE = 4,      // embedded fixed-size array (always with RPC_CALLER_STORAGE)
};

// ---- codec calling conventions --------------------------------------------------------------

// encode(protocol, peer encodings, stream, flags, count, value, err) -> 0 or an error number.
// `value` is the value pointer for pointer types and the address of the inline word for scalars.
using rpc_encode_fn = int (*)(const rpc_protocol *protocol, const rpc_peer_encodings *peer, message_stream *stream,
                              std::uint32_t flags, std::int32_t count, const void *value, err_obj *err);
// decode(protocol, peer encodings, flags, count in/out, destination, stream, err) -> 0 or a number.
// Flags 0: allocate and store the pointer at `destination` (a void **); flag 1: decode into the
// storage at `destination` itself.
using rpc_decode_fn = int (*)(const rpc_protocol *protocol, const rpc_peer_encodings *peer, std::uint32_t flags,
                              std::int32_t *count, void *destination, message_stream *stream, err_obj *err);
// release(protocol, flags, count, value): frees what the value owns and, unless flag 1 is set,
// the value itself.
using rpc_release_fn = void (*)(const rpc_protocol *protocol, std::uint32_t flags, std::int32_t count, void *value);
// A newly allocated text (free with std::free) describing an argument's value for traces.
using rpc_printer_fn = char *(*)(const rpc_protocol *protocol, const rpc_arg *argument);

// A handler of a served message: (session owner, message number, version, ordered arguments,
// request context, error object) -> 0 or an error number.
using rpc_handler_fn = int (*)(void *owner, std::uint32_t number, std::uint32_t version, rpc_args *ordered,
                               rpc_request *request, err_obj *err);
// Admission hook: (session owner, admission class, error object) -> 0 to admit, else an error
// number (with the error object set).
using rpc_admission_fn = int (*)(void *owner, std::uint32_t admission_class, err_obj *err);

// ---- registry ---------------------------------------------------------------------------------

struct rpc_type_version {
    std::uint64_t version;
    rpc_encode_fn encode;
    rpc_decode_fn decode;
    rpc_release_fn release;
};

struct rpc_type_entry {
    std::uint64_t id; // 16 bits used
    const char *name;
    std::uint32_t flags; // 0: scalar held inline, no present byte; 1: held by pointer
    std::uint32_t version_count;
    rpc_type_version *versions;
    rpc_printer_fn printer;
};

struct rpc_arg_decl {
    std::uint32_t type_id;
    const char *name;
    std::uint32_t required; // required arguments come first in a list
};

struct rpc_arg_decl_list {
    std::int32_t selector; // -1 for in- and out-lists; the reply kind of an intermediate list
    std::uint32_t count;
    std::uint32_t required_count;
    const rpc_arg_decl *args;
    std::uint32_t raw;      // replies of this kind carry no arguments and are followed by raw data
    std::uint32_t unlogged; // replies of this kind are counted instead of traced
};

struct rpc_message_entry {
    std::uint32_t number;
    std::uint32_t version;
    const char *name;
    rpc_arg_decl_list in_list;
    rpc_arg_decl_list out_list;
    std::int32_t intermediate_count;
    const rpc_arg_decl_list *intermediates;
    rpc_handler_fn handler; // the local implementation, when this program serves the message
    std::uint32_t admission_class;
    std::uint32_t own_thread;
    std::uint32_t served; // 1 when the engine serves this entry (its handler comes from the program)
};

// In-memory form of type 0x4 "librpc type encoding data": a type id and the versions of it.
struct rpc_type_offer {
    std::int16_t type_id;
    std::int32_t count;
    std::uint8_t *versions;
};

struct rpc_version_pair {
    std::uint16_t type_id;
    std::uint16_t version;
};

struct rpc_encoding_reference {
    std::uint32_t reference;
    std::uint32_t baseline_count;
    const rpc_version_pair *baseline;
    std::uint32_t selectable_count;
    const rpc_type_offer *selectable; // versions highest first
};

// One negotiated type of a channel: the encoding agreed with the peer.
struct rpc_negotiated_type {
    std::uint16_t type_id;
    const rpc_type_version *entry;
};

// What a channel agreed with its peer. A channel that never shook hands counts as reference 0
// with nothing negotiated. The list is shared and never changed once built, so copies are cheap
// and stay valid while a new handshake replaces the channel's list.
struct rpc_peer_encodings {
    std::uintptr_t channel = 0;
    std::int32_t reference = 0;
    std::shared_ptr<const std::vector<rpc_negotiated_type>> list; // front first; may be null
};

struct ProtocolLive; // lock, peer table and serial of a live copy

struct rpc_protocol {
    std::uint32_t format[2];
    const char *date;
    const char *name;
    std::uint32_t family;
    std::uint32_t type_count;
    rpc_type_entry *types;
    std::uint32_t message_count;
    rpc_message_entry *messages;
    const rpc_protocol *parent;
    rpc_admission_fn admission_hook;
    std::uint32_t reference_count;
    const rpc_encoding_reference *references;
    const char *string_charset; // not owned; the engine sets "UTF8"
    ProtocolLive *live;         // live copies only
};

// ---- lookups ----------------------------------------------------------------------------------

// A live copy of the definition named `name` (case-insensitive; only "kxvp" is registered for
// lookup). Free with rpcdl_free_protocol. Null when the name is unknown.
rpc_protocol *rpcdl_lookup_protocol(const char *name);
void rpcdl_free_protocol(rpc_protocol *copy);
// The static definition of a family by name (any of the five), for tests and listings.
const rpc_protocol *rpcdl_static_protocol(const char *name);

void rpcdl_set_string_charset(rpc_protocol *copy, const char *charset);
// Installs (or removes, with null) the handler of entry (number, version) of a live copy's own
// message table. 0, or 100045 when the copy has no such entry.
int rpcdl_set_handler(rpc_protocol *copy, std::uint32_t number, std::uint32_t version, rpc_handler_fn handler,
                      err_obj *err);
void rpcdl_set_admission_hook(rpc_protocol *copy, rpc_admission_fn hook);

const rpc_message_entry *rpcdl_find_message(const rpc_protocol *protocol, std::uint32_t number, std::uint32_t version);
const rpc_type_entry *rpcdl_find_type(const rpc_protocol *protocol, std::uint32_t type_id);
std::uint32_t rpcdl_type_flags(const rpc_protocol *protocol, std::uint32_t type_id);
const rpc_type_version *rpcdl_find_type_version(const rpc_protocol *protocol, std::uint32_t type_id,
                                                std::uint64_t version);
// The version entry chosen by the codec rule for the peer (null peer: reference 0, nothing
// negotiated). 0, or 100069 when the chain has none.
int rpcdl_find_codec(const rpc_protocol *protocol, std::uint32_t type_id, const rpc_peer_encodings *peer,
                     const rpc_type_version **out_version, std::uint32_t *out_flags, err_obj *err);
// The own-thread word of entry (number, version), 0 when absent.
std::uint32_t rpcdl_own_thread(const rpc_protocol *protocol, std::uint32_t number, std::uint32_t version);
// The first protocol on the chain whose family number is `family`, or null.
const rpc_protocol *rpcdl_protocol_of_family(const rpc_protocol *protocol, std::uint32_t family);

// Decode, encode or release one value by type id through the codec rule.
int rpcdl_decode_value(const rpc_protocol *protocol, const rpc_peer_encodings *peer, std::uint32_t type_id,
                       std::uint32_t flags, std::int32_t *count, void *destination, message_stream *stream,
                       err_obj *err);
int rpcdl_call_type_codec(const rpc_protocol *protocol, const rpc_peer_encodings *peer, std::uint32_t type_id,
                          message_stream *stream, std::uint32_t flags, std::int32_t count, const void *value,
                          err_obj *err);
// Releases through the encodings of the calling thread's channel (rpcdl_set_thread_channel).
void rpcdl_free_value(const rpc_protocol *protocol, std::uint32_t type_id, std::uint32_t flags, std::int32_t count,
                      void *value);
// Releases with an explicit version entry (the one the value was decoded with), falling back to
// rpcdl_free_value when the entry has no release function.
void rpcdl_free_value_with(const rpc_protocol *protocol, const rpc_type_version *entry, std::uint32_t type_id,
                           std::uint32_t flags, std::int32_t count, void *value);

// ---- negotiated encodings per channel ----------------------------------------------------------

// Records a channel's list and reference in the copy's peer table. 0, 100041 or 1001.
int rpcdl_store_peer_encodings(rpc_protocol *copy, std::uintptr_t channel,
                               std::shared_ptr<const std::vector<rpc_negotiated_type>> list, std::int32_t reference,
                               err_obj *err);
// A copy of the channel's entry; reference 0 and no list when the channel has none.
rpc_peer_encodings rpcdl_peer_encodings(const rpc_protocol *copy, std::uintptr_t channel);
// Stores an empty list with reference 0 for the channel.
void rpcdl_forget_peer_encodings(rpc_protocol *copy, std::uintptr_t channel);
// Binds the calling thread to the channel's encodings (used by releases on this thread).
void rpcdl_set_thread_channel(const rpc_protocol *copy, std::uintptr_t channel);
// The encodings bound to the calling thread for this copy (reference 0, empty, when none).
rpc_peer_encodings rpcdl_thread_encodings(const rpc_protocol *copy);

// ---- codec registration ---------------------------------------------------------------------

// Installs the functions of (type id, version) in the registry. Codec sources call this once at
// start-up, before any session is opened. 0, or 100069 when the listings hold no such version.
int rpcdl_register_type_codec(std::uint32_t type_id, std::uint64_t version, rpc_encode_fn encode,
                              rpc_decode_fn decode, rpc_release_fn release);
int rpcdl_register_type_printer(std::uint32_t type_id, rpc_printer_fn printer);
// Declares the argument, result and intermediate-reply lists of entry (number, version) of a
// family below the top one (the lists must live as long as the process). Called once at
// start-up, like the codec registration. 0, or 100045 when no such family has the entry.
int rpcdl_register_message_arguments(std::uint32_t number, std::uint32_t version, const rpc_arg_decl_list &in,
                                     const rpc_arg_decl_list &out, std::int32_t intermediate_count,
                                     const rpc_arg_decl_list *intermediates);

} // namespace Vantrel::Rpc
