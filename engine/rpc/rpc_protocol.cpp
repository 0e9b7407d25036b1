#include "engine/rpc/rpc_protocol.hpp"

#include "engine/base/err_obj.hpp"
#include "engine/rpc/rpc_args.hpp"
#include "engine/rpc/rpc_internal.hpp"
#include "engine/rpc/rpcdl.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace Vantrel::Rpc {

using namespace Base;

namespace detail {

int set_error(err_obj *err, const char *routine, int line, int severity, int number) {
    if (err != nullptr) errobj_set(err, routine, line, severity, number);
    return number;
}

int wrap_error(err_obj *err, const char *routine, int line, int severity, int number) {
    if (err != nullptr) errobj_wrap(err, routine, line, severity, number, err);
    return number;
}

namespace {
template <typename T> int put_be(message_stream *s, T v, err_obj *err) {
    unsigned char bytes[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<unsigned char>(v >> (8 * (sizeof(T) - 1 - i)));
    return stream_write(s, bytes, sizeof bytes, err);
}
template <typename T> int get_be(message_stream *s, T *v, err_obj *err) {
    unsigned char bytes[sizeof(T)];
    if (stream_read(s, bytes, sizeof bytes, err) != 0) return -1;
    T r = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) r = static_cast<T>((r << 8) | bytes[i]);
    *v = r;
    return 0;
}
} // namespace

int put_u8(message_stream *s, std::uint8_t v, err_obj *err) { return stream_write(s, &v, 1, err); }
int put_u16(message_stream *s, std::uint16_t v, err_obj *err) { return put_be(s, v, err); }
int put_u32(message_stream *s, std::uint32_t v, err_obj *err) { return put_be(s, v, err); }
int put_u64(message_stream *s, std::uint64_t v, err_obj *err) { return put_be(s, v, err); }
int get_u8(message_stream *s, std::uint8_t *v, err_obj *err) { return stream_read(s, v, 1, err); }
int get_u16(message_stream *s, std::uint16_t *v, err_obj *err) { return get_be(s, v, err); }
int get_u32(message_stream *s, std::uint32_t *v, err_obj *err) { return get_be(s, v, err); }
int get_u64(message_stream *s, std::uint64_t *v, err_obj *err) { return get_be(s, v, err); }

bool fits_remaining(message_stream *s, std::int64_t count, std::int64_t min_bytes) {
    if (count < 0) return false;
    const std::int64_t left = stream_remaining(s);
    if (left < 0 || min_bytes <= 0) return true;
    return count <= left / min_bytes;
}

std::int64_t first_batch(message_stream *s, std::int64_t count, std::int64_t min_bytes) {
    constexpr std::int64_t batch = 4096;
    if (count <= batch) return count;
    const std::int64_t left = stream_remaining(s);
    if (left >= 0 && min_bytes > 0 && count <= left / min_bytes) return count;
    return batch;
}

std::size_t scalar_width(std::uint32_t type_id) {
    switch (type_id) {
    case RPC_TYPE_BYTE: return 1;
    case RPC_TYPE_INT16: return 2;
    case RPC_TYPE_INT32: return 4;
    case RPC_TYPE_INT64: return 8;
    case RPC_TYPE_FLOAT: return 4;
    case RPC_TYPE_DOUBLE: return 8;
    case RPC_TYPE_BOOLEAN: return 4;
    default: return 0;
    }
}

} // namespace detail

namespace {

constexpr const char *routine = "rpcdl";

// A type table holds only ids of its own family (the common family also holds the family-0 ids
// 0x1, 0x4 and their arrays), sorted by id.
bool may_hold(const rpc_protocol *p, std::uint32_t type_id) {
    const std::uint32_t family = (type_id >> 12) & 0xf;
    return family == p->family || (family == 0 && p->family == 1);
}

const rpc_type_entry *own_type(const rpc_protocol *p, std::uint32_t type_id) {
    if (p->type_count == 0 || !may_hold(p, type_id)) return nullptr;
    const rpc_type_entry *begin = p->types;
    const rpc_type_entry *end = p->types + p->type_count;
    const rpc_type_entry *it =
        std::lower_bound(begin, end, type_id, [](const rpc_type_entry &e, std::uint32_t id) { return e.id < id; });
    return it != end && it->id == type_id ? it : nullptr;
}

const rpc_type_version *version_of(const rpc_type_entry *e, std::uint64_t version) {
    for (std::uint32_t i = 0; i < e->version_count; ++i)
        if (e->versions[i].version == version) return &e->versions[i];
    return nullptr;
}

const rpc_message_entry *own_message(const rpc_protocol *p, std::uint32_t number, std::uint32_t version) {
    const rpc_message_entry *begin = p->messages;
    const rpc_message_entry *end = p->messages + p->message_count;
    const rpc_message_entry *it = std::lower_bound(begin, end, std::make_pair(number, version),
                                                   [](const rpc_message_entry &e, std::pair<std::uint32_t, std::uint32_t> k) {
                                                       return e.number != k.first ? e.number < k.first : e.version < k.second;
                                                   });
    return it != end && it->number == number && it->version == version ? it : nullptr;
}

std::atomic<std::uint64_t> next_serial{1};

// The encodings each thread is bound to, per live copy (by the copy's serial).
struct ThreadSlot {
    std::uint64_t serial;
    rpc_peer_encodings encodings;
};
thread_local std::vector<ThreadSlot> thread_slots;
thread_local int decode_depth = 0;

const rpc_type_version *codec_rule(const rpc_protocol *p, std::uint32_t t, const rpc_peer_encodings *peer,
                                   std::uint32_t *flags) {
    const std::int32_t reference = peer != nullptr ? peer->reference : 0;
    for (const rpc_protocol *q = p; q != nullptr; q = q->parent) {
        const rpc_type_entry *e = own_type(q, t);
        if (e == nullptr) continue;
        *flags = e->flags;
        if (peer != nullptr && peer->list != nullptr)
            for (const rpc_negotiated_type &n : *peer->list)
                if (n.type_id == t && n.entry != nullptr) return n.entry;
        bool baseline_seen = false;
        for (const rpc_protocol *r = q; r != nullptr && !baseline_seen; r = r->parent) {
            for (std::uint32_t i = 0; i < r->reference_count && !baseline_seen; ++i) {
                const rpc_encoding_reference &ref = r->references[i];
                if (static_cast<std::int32_t>(ref.reference) != reference) continue;
                for (std::uint32_t j = 0; j < ref.baseline_count; ++j) {
                    if (ref.baseline[j].type_id != t) continue;
                    baseline_seen = true;
                    if (const rpc_type_version *v = rpcdl_find_type_version(r, t, ref.baseline[j].version)) return v;
                    break; // a baseline naming a version the type lacks selects nothing
                }
            }
        }
        if (const rpc_type_version *v = version_of(e, 1)) return v;
    }
    return nullptr;
}

} // namespace

// ---- static definitions and live copies --------------------------------------------------------

const rpc_protocol *rpcdl_static_protocol(const char *name) {
    if (name == nullptr) return nullptr;
    const auto &d = detail::static_definitions();
    for (const rpc_protocol *p : {d.kxvp, d.atelion, d.production, d.scheduler, d.rpccommon})
        if (strcasecmp(p->name, name) == 0) return p;
    return nullptr;
}

rpc_protocol *rpcdl_lookup_protocol(const char *name) {
    if (name == nullptr) return nullptr;
    const auto &d = detail::static_definitions();
    if (strcasecmp(d.kxvp->name, name) != 0) return nullptr; // only the top family is registered
    auto *copy = new (std::nothrow) rpc_protocol(*d.kxvp);
    if (copy == nullptr) return nullptr;
    auto *live = new (std::nothrow) ProtocolLive;
    if (live == nullptr) {
        delete copy;
        return nullptr;
    }
    live->serial = next_serial.fetch_add(1);
    live->messages.assign(d.kxvp->messages, d.kxvp->messages + d.kxvp->message_count);
    copy->messages = live->messages.data();
    copy->live = live;
    return copy;
}

void rpcdl_free_protocol(rpc_protocol *copy) {
    if (copy == nullptr || copy->live == nullptr) return;
    delete copy->live;
    delete copy;
}

void rpcdl_set_string_charset(rpc_protocol *copy, const char *charset) {
    if (copy != nullptr) copy->string_charset = charset;
}

int rpcdl_set_handler(rpc_protocol *copy, std::uint32_t number, std::uint32_t version, rpc_handler_fn handler,
                      err_obj *err) {
    if (copy == nullptr || copy->live == nullptr)
        return detail::set_error(err, "rpcdl_set_handler", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT);
    auto *entry = const_cast<rpc_message_entry *>(own_message(copy, number, version));
    if (entry == nullptr) return detail::set_error(err, "rpcdl_set_handler", __LINE__, ERR_SEVERITY_ERROR, 100045);
    entry->handler = handler;
    return 0;
}

void rpcdl_set_admission_hook(rpc_protocol *copy, rpc_admission_fn hook) {
    if (copy != nullptr && copy->live != nullptr) copy->admission_hook = hook;
}

// ---- lookups ----------------------------------------------------------------------------------

const rpc_message_entry *rpcdl_find_message(const rpc_protocol *protocol, std::uint32_t number,
                                            std::uint32_t version) {
    for (const rpc_protocol *p = protocol; p != nullptr; p = p->parent)
        if (const rpc_message_entry *e = own_message(p, number, version)) return e;
    return nullptr;
}

const rpc_type_entry *rpcdl_find_type(const rpc_protocol *protocol, std::uint32_t type_id) {
    for (const rpc_protocol *p = protocol; p != nullptr; p = p->parent)
        if (const rpc_type_entry *e = own_type(p, type_id)) return e;
    return nullptr;
}

std::uint32_t rpcdl_type_flags(const rpc_protocol *protocol, std::uint32_t type_id) {
    for (const rpc_protocol *p = protocol; p != nullptr; p = p->parent) {
        const rpc_type_entry *e = own_type(p, type_id);
        if (e != nullptr && version_of(e, 1) != nullptr) return e->flags;
    }
    return 0;
}

const rpc_type_version *rpcdl_find_type_version(const rpc_protocol *protocol, std::uint32_t type_id,
                                                std::uint64_t version) {
    for (const rpc_protocol *p = protocol; p != nullptr; p = p->parent) {
        const rpc_type_entry *e = own_type(p, type_id);
        if (e == nullptr) continue;
        if (const rpc_type_version *v = version_of(e, version)) return v;
    }
    return nullptr;
}

int rpcdl_find_codec(const rpc_protocol *protocol, std::uint32_t type_id, const rpc_peer_encodings *peer,
                     const rpc_type_version **out_version, std::uint32_t *out_flags, err_obj *err) {
    std::uint32_t flags = 0;
    const rpc_type_version *v = codec_rule(protocol, type_id, peer, &flags);
    if (out_version != nullptr) *out_version = v;
    if (out_flags != nullptr) *out_flags = flags;
    if (v == nullptr) {
        detail::set_error(err, routine, __LINE__, ERR_SEVERITY_ERROR, 100069);
        if (err != nullptr) {
            char text[64];
            std::snprintf(text, sizeof text, "type id 0x%x", static_cast<unsigned>(type_id));
            errobj_set_details(err, text);
        }
        return 100069;
    }
    return 0;
}

std::uint32_t rpcdl_own_thread(const rpc_protocol *protocol, std::uint32_t number, std::uint32_t version) {
    const rpc_message_entry *e = rpcdl_find_message(protocol, number, version);
    return e != nullptr ? e->own_thread : 0;
}

const rpc_protocol *rpcdl_protocol_of_family(const rpc_protocol *protocol, std::uint32_t family) {
    for (const rpc_protocol *p = protocol; p != nullptr; p = p->parent)
        if (p->family == family) return p;
    return nullptr;
}

int rpcdl_decode_value(const rpc_protocol *protocol, const rpc_peer_encodings *peer, std::uint32_t type_id,
                       std::uint32_t flags, std::int32_t *count, void *destination, message_stream *stream,
                       err_obj *err) {
    const rpc_type_version *v = nullptr;
    if (int rc = rpcdl_find_codec(protocol, type_id, peer, &v, nullptr, err); rc != 0) return rc;
    if (v->decode == nullptr) {
        detail::set_error(err, routine, __LINE__, ERR_SEVERITY_ERROR, 100069);
        errobj_set_details(err, "no decoder registered for the type");
        return 100069;
    }
    // Values nest only as deep as the types do; the bound keeps a malformed or hostile message
    // from recursing without end through any type that can contain itself.
    if (decode_depth >= rpc_max_decode_depth) {
        detail::set_error(err, routine, __LINE__, ERR_SEVERITY_ERROR, ERR_DECODE);
        errobj_set_details(err, "values nested too deeply");
        return ERR_DECODE;
    }
    ++decode_depth;
    const int rc = v->decode(protocol, peer, flags, count, destination, stream, err);
    --decode_depth;
    return rc;
}

int rpcdl_call_type_codec(const rpc_protocol *protocol, const rpc_peer_encodings *peer, std::uint32_t type_id,
                          message_stream *stream, std::uint32_t flags, std::int32_t count, const void *value,
                          err_obj *err) {
    const rpc_type_version *v = nullptr;
    if (int rc = rpcdl_find_codec(protocol, type_id, peer, &v, nullptr, err); rc != 0) return rc;
    if (v->encode == nullptr) {
        detail::set_error(err, routine, __LINE__, ERR_SEVERITY_ERROR, 100069);
        errobj_set_details(err, "no encoder registered for the type");
        return 100069;
    }
    return v->encode(protocol, peer, stream, flags, count, value, err);
}

void rpcdl_free_value(const rpc_protocol *protocol, std::uint32_t type_id, std::uint32_t flags, std::int32_t count,
                      void *value) {
    const rpc_peer_encodings peer = rpcdl_thread_encodings(protocol);
    std::uint32_t type_flags = 0;
    const rpc_type_version *v = codec_rule(protocol, type_id, &peer, &type_flags);
    if (v == nullptr || v->release == nullptr) {
        // The thread's peer reads no version of the type that can release (a view held on a
        // thread bound to another peer, or to none): every release of a type frees whatever the
        // value holds, so the first registered one frees it.
        v = nullptr;
        if (const rpc_type_entry *e = rpcdl_find_type(protocol, type_id)) {
            for (std::uint32_t i = 0; i < e->version_count && v == nullptr; ++i) {
                if (e->versions[i].release != nullptr) v = &e->versions[i];
            }
        }
    }
    if (v == nullptr) {
        // Diagnostics never go to standard output, which may carry protocol bytes.
        std::fprintf(stderr, "oops - No destructor for type %x (flags %d, array len %d)\n", type_id,
                     static_cast<int>(flags), static_cast<int>(count));
        return;
    }
    v->release(protocol, flags, count, value);
}

void rpcdl_free_value_with(const rpc_protocol *protocol, const rpc_type_version *entry, std::uint32_t type_id,
                           std::uint32_t flags, std::int32_t count, void *value) {
    if (entry != nullptr && entry->release != nullptr) {
        entry->release(protocol, flags, count, value);
        return;
    }
    rpcdl_free_value(protocol, type_id, flags, count, value);
}

// ---- peer table and thread slot ---------------------------------------------------------------

int rpcdl_store_peer_encodings(rpc_protocol *copy, std::uintptr_t channel,
                               std::shared_ptr<const std::vector<rpc_negotiated_type>> list, std::int32_t reference,
                               err_obj *err) {
    if (copy == nullptr || copy->live == nullptr)
        return detail::set_error(err, "rpcdl_store_peer_encodings", __LINE__, ERR_SEVERITY_CRITICAL, 100041);
    try {
        std::lock_guard lock(copy->live->lock);
        for (rpc_peer_encodings &p : copy->live->peers) {
            if (p.channel != channel) continue;
            p.list = std::move(list);
            p.reference = reference;
            return 0;
        }
        copy->live->peers.push_back(rpc_peer_encodings{channel, reference, std::move(list)});
        return 0;
    } catch (const std::bad_alloc &) {
        return detail::set_error(err, "rpcdl_store_peer_encodings", __LINE__, ERR_SEVERITY_CRITICAL,
                                 ERR_OUT_OF_MEMORY);
    }
}

rpc_peer_encodings rpcdl_peer_encodings(const rpc_protocol *copy, std::uintptr_t channel) {
    rpc_peer_encodings result;
    result.channel = channel;
    if (copy == nullptr || copy->live == nullptr) return result;
    std::lock_guard lock(copy->live->lock);
    for (const rpc_peer_encodings &p : copy->live->peers)
        if (p.channel == channel) return p;
    return result;
}

void rpcdl_forget_peer_encodings(rpc_protocol *copy, std::uintptr_t channel) {
    rpcdl_store_peer_encodings(copy, channel, nullptr, 0, nullptr);
}

void rpcdl_set_thread_channel(const rpc_protocol *copy, std::uintptr_t channel) {
    if (copy == nullptr || copy->live == nullptr) return;
    rpc_peer_encodings encodings = rpcdl_peer_encodings(copy, channel);
    const std::uint64_t serial = copy->live->serial;
    for (ThreadSlot &slot : thread_slots) {
        if (slot.serial == serial) {
            slot.encodings = std::move(encodings);
            return;
        }
    }
    thread_slots.push_back(ThreadSlot{serial, std::move(encodings)});
}

rpc_peer_encodings rpcdl_thread_encodings(const rpc_protocol *copy) {
    if (copy == nullptr || copy->live == nullptr) return {};
    for (const ThreadSlot &slot : thread_slots)
        if (slot.serial == copy->live->serial) return slot.encodings;
    return {};
}

// ---- registration -----------------------------------------------------------------------------

int rpcdl_register_type_codec(std::uint32_t type_id, std::uint64_t version, rpc_encode_fn encode,
                              rpc_decode_fn decode, rpc_release_fn release) {
    const auto &d = detail::static_definitions();
    for (const rpc_protocol *p : {d.kxvp, d.atelion, d.production, d.scheduler, d.rpccommon}) {
        const rpc_type_entry *e = own_type(p, type_id);
        if (e == nullptr) continue;
        auto *v = const_cast<rpc_type_version *>(version_of(e, version));
        if (v == nullptr) return 100069;
        v->encode = encode;
        v->decode = decode;
        v->release = release;
        return 0;
    }
    return 100069;
}

int rpcdl_register_type_printer(std::uint32_t type_id, rpc_printer_fn printer) {
    const auto &d = detail::static_definitions();
    for (const rpc_protocol *p : {d.kxvp, d.atelion, d.production, d.scheduler, d.rpccommon}) {
        if (const rpc_type_entry *e = own_type(p, type_id)) {
            const_cast<rpc_type_entry *>(e)->printer = printer;
            return 0;
        }
    }
    return 100069;
}

int rpcdl_register_message_arguments(std::uint32_t number, std::uint32_t version, const rpc_arg_decl_list &in,
                                     const rpc_arg_decl_list &out, std::int32_t intermediate_count,
                                     const rpc_arg_decl_list *intermediates) {
    const auto &d = detail::static_definitions();
    // Neither the top family (its live copies take their own message table when they are made)
    // nor the common one, whose lists the runtime declares itself.
    for (const rpc_protocol *p : {d.atelion, d.production, d.scheduler}) {
        for (std::uint32_t i = 0; i < p->message_count; ++i) {
            auto &e = const_cast<rpc_message_entry &>(p->messages[i]);
            if (e.number != number || e.version != version) continue;
            e.in_list = in;
            e.out_list = out;
            e.intermediate_count = intermediate_count;
            e.intermediates = intermediates;
            return 0;
        }
    }
    return 100045;
}

} // namespace Vantrel::Rpc
