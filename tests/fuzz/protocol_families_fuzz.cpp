// Fuzz target of the hand-written KXVP codecs and of the atelion and scheduler families. The first
// byte picks a type (and the version its peer agreed), the second how it is decoded (a value the
// decoder allocates, a record in the caller's storage, or an array of the type with pointers to
// its records or with its records inline); the rest is the wire bytes. Any input either decodes or is refused with an error number; whatever was decoded
// is released without a leak; and a decoded value is a fixpoint of encoding: encode, decode and
// encode again gives the same bytes.
#include "engine/base/column_vector.hpp"
#include "engine/base/err_obj.hpp"
#include "engine/base/marshal.hpp"
#include "engine/protocol/generated_codec.hpp"
#include "engine/protocol/handwritten_codecs.hpp"
#include "engine/protocol/protocol_registration.hpp"
#include "engine/protocol/scheduler_database.hpp"
#include "engine/rpc/rpc_protocol.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace Vantrel;
using namespace Vantrel::Protocol;

[[noreturn]] void fail(const char *what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

Rpc::rpc_protocol *protocol() {
    static Rpc::rpc_protocol *copy = [] {
        if (register_protocol_codecs(false) != 0) fail("registering the protocol codecs failed");
        Rpc::rpc_protocol *p = Rpc::rpcdl_lookup_protocol("kxvp");
        if (p == nullptr) fail("no kxvp protocol");
        return p;
    }();
    return copy;
}

struct Target {
    std::uint16_t type;
    std::uint32_t version;   // of the type itself, agreed with the peer when above 1
    std::size_t size;        // of a record in the caller's storage; 0: no such form
    std::uint16_t view_sub;  // the "view sub" version a view travels in, or 0
};

std::vector<Target> targets() {
    std::vector<Target> out = {
        {KXVP_COLUMN, 1, 0, 0},
        {KXVP_TYPED_DATA, 1, sizeof(typed_data), 0},
        {KXVP_PALETTE, 1, sizeof(palette), 0},
        {KXVP_GRAPH_MAP_DBOBJ, 1, sizeof(graph_map_dbobj), 0},
        {KXVP_VIEW, 1, sizeof(view_sub), 5},
        {KXVP_VIEW, 1, sizeof(view_sub), 10},
        {KXVP_TS_LIST, 1, sizeof(ts_list_sub), 0},
        {SCHEDULER_JOB, 1, sizeof(sched_job), 0},
        {SCHEDULER_EVENT, 1, sizeof(sched_event), 0},
        {SCHEDULER_SCHEDULE, 1, sizeof(sched_schedule), 0},
        {SCHEDULER_ACTION, 1, sizeof(sched_action), 0},
        {SCHEDULER_WHYBEGUN, 1, sizeof(sched_whybegun), 0},
        {SCHEDULER_WHYENDED, 1, sizeof(sched_whyended), 0},
        {SCHEDULER_OCCURRENCE, 1, sizeof(sched_occurrence), 0},
        {SCHEDULER_ACTION_RESULT, 1, sizeof(sched_action_result), 0},
        {SCHEDULER_ENV_VAR_LIST, 1, sizeof(sched_env_var_list), 0},
    };
    for (const FamilyTables *family : {&atelion_family_tables(), &scheduler_family_tables()}) {
        for (const RecordVersion *v : family->versions) {
            out.push_back({v->type->type_id, v->version, v->type->size, 0});
        }
    }
    return out;
}

const Rpc::rpc_peer_encodings *peer_for(const Target &t) {
    static std::map<const Target *, std::unique_ptr<Rpc::rpc_peer_encodings>> peers;
    if (auto found = peers.find(&t); found != peers.end()) return found->second.get();
    auto list = std::make_shared<std::vector<Rpc::rpc_negotiated_type>>();
    auto agree = [&](std::uint16_t type, std::uint32_t version) {
        if (version > 1) list->push_back({type, Rpc::rpcdl_find_type_version(protocol(), type, version)});
    };
    agree(t.type, t.version);
    agree(KXVP_VIEW_SUB, t.view_sub != 0 ? t.view_sub : 10);
    agree(Rpc::RPC_TYPE_OBJ, 3); // objects in their counted form
    auto encodings = std::make_unique<Rpc::rpc_peer_encodings>();
    encodings->list = std::move(list);
    return peers.emplace(&t, std::move(encodings)).first->second.get();
}

struct Decoded {
    int rc = 0;
    void *value = nullptr;
    std::int32_t count = 0;
    std::vector<unsigned char> storage;
};

enum Mode { allocated = 0, caller_storage = 1, array = 2, inline_array = 3 };

Decoded decode(const Target &t, const Rpc::rpc_peer_encodings *peer, Mode mode, const std::uint8_t *data, std::size_t size) {
    Base::memory_stream m;
    Base::memory_stream_init(&m, data, size);
    Base::ErrorObject err;
    Decoded d;
    switch (mode) {
    case allocated:
        d.rc = Rpc::rpcdl_decode_value(protocol(), peer, t.type, 0, nullptr, &d.value, &m.stream, err.get());
        break;
    case caller_storage:
        d.storage.assign(t.size, 0);
        d.rc = Rpc::rpcdl_decode_value(protocol(), peer, t.type, 1, nullptr, d.storage.data(), &m.stream, err.get());
        break;
    case array:
    case inline_array:
        d.rc = Rpc::rpcdl_decode_value(protocol(), peer, t.type | 0x800, mode == inline_array ? 2 : 0, &d.count,
                                       &d.value, &m.stream, err.get());
        break;
    }
    if (d.rc != 0 && err.number() == 0) fail("a failed decode left no error");
    Base::memory_stream_free(&m);
    return d;
}

// The bytes of a decoded value; false when it does not encode.
bool encode(const Target &t, const Rpc::rpc_peer_encodings *peer, Mode mode, const Decoded &d,
            std::vector<std::uint8_t> *out) {
    Base::memory_stream m;
    Base::memory_stream_init(&m, nullptr, 0);
    Base::ErrorObject err;
    int rc = 0;
    switch (mode) {
    case allocated:
        rc = Rpc::rpcdl_call_type_codec(protocol(), peer, t.type, &m.stream, 0, 0, d.value, err.get());
        break;
    case caller_storage:
        rc = Rpc::rpcdl_call_type_codec(protocol(), peer, t.type, &m.stream, 0, 0, d.storage.data(), err.get());
        break;
    case array:
    case inline_array:
        rc = Rpc::rpcdl_call_type_codec(protocol(), peer, t.type | 0x800, &m.stream, mode == inline_array ? 2 : 0,
                                        d.count, d.value, err.get());
        break;
    }
    if (rc == 0) out->assign(m.out, m.out + m.out_size);
    Base::memory_stream_free(&m);
    return rc == 0;
}

void release(const Target &t, Mode mode, Decoded &d) {
    switch (mode) {
    case allocated:
        release_value(protocol(), t.type, 0, 0, d.value);
        break;
    case caller_storage:
        release_value(protocol(), t.type, 1, 0, d.storage.data());
        break;
    case array:
        release_value(protocol(), t.type | 0x800, 0, d.count, d.value);
        break;
    case inline_array:
        release_value(protocol(), t.type | 0x800, 2, d.count, &d.value);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 2) return 0;
    static const std::vector<Target> all = targets();
    const Target &t = all[data[0] % all.size()];
    auto mode = static_cast<Mode>(data[1] % 4);
    // A column is always its own allocation: no caller's storage, no inline block.
    if (mode == caller_storage && t.size == 0) mode = allocated;
    if (mode == inline_array && t.size == 0) mode = array;
    const Rpc::rpc_peer_encodings *peer = peer_for(t);

    Decoded first = decode(t, peer, mode, data + 2, size - 2);
    if (first.rc != 0) {
        // A record decoder that allocated hands its partly filled record over; the hand-written
        // ones and the arrays hand over nothing.
        if (mode == allocated || mode == caller_storage) release(t, mode, first);
        return 0;
    }
    std::vector<std::uint8_t> bytes;
    const bool encoded = encode(t, peer, mode, first, &bytes);
    release(t, mode, first);
    if (!encoded) {
        // An absent element of an inline array arrives as a zero record, which a record with
        // required parts (a job's schedule, an occurrence's cause) cannot be sent as.
        if (mode != inline_array) fail("a decoded value does not encode");
        return 0;
    }
    Decoded second = decode(t, peer, mode, bytes.data(), bytes.size());
    if (second.rc != 0) fail("encoded bytes do not decode");
    std::vector<std::uint8_t> again;
    if (!encode(t, peer, mode, second, &again) || again != bytes) fail("encoding is not a fixpoint");
    release(t, mode, second);
    return 0;
}
