// Fuzz target of the generated KXVP decoders. The first byte picks a generated type and version,
// the second how it is decoded (a record allocated or in the caller's storage, an array of it in
// the pointer or the inline form); the rest is the wire bytes. Any input either decodes or is
// refused with an error number; what was decoded is released without a leak; and a decoded value
// is a fixpoint of encoding: encode, decode and encode again gives the same bytes.
#include "engine/base/err_obj.hpp"
#include "engine/base/marshal.hpp"
#include "engine/protocol/generated_codec.hpp"
#include "engine/rpc/rpc_protocol.hpp"

#include <algorithm>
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
        if (register_kxvp_auto_types(false) != 0) fail("registering the generated codecs failed");
        Rpc::rpc_protocol *p = Rpc::rpcdl_lookup_protocol("kxvp");
        if (p == nullptr) fail("no kxvp protocol");
        return p;
    }();
    return copy;
}

std::vector<const RecordVersion *> engine_versions() {
    std::vector<const RecordVersion *> out;
    for (const RecordVersion *v : kxvp_record_versions())
        if (!v->client_only) out.push_back(v);
    return out;
}

// A peer that agreed on the newest version of every generated type except `version`'s type,
// which it agreed on in `version`.
const Rpc::rpc_peer_encodings *peer_for(const RecordVersion &version) {
    static std::map<const RecordVersion *, Rpc::rpc_peer_encodings> peers;
    auto found = peers.find(&version);
    if (found != peers.end()) return &found->second;
    std::map<std::uint16_t, std::uint32_t> agreed;
    for (const RecordVersion *v : engine_versions()) {
        std::uint32_t &slot = agreed[v->type->type_id];
        slot = std::max(slot, v->version);
    }
    agreed[version.type->type_id] = version.version;
    auto list = std::make_shared<std::vector<Rpc::rpc_negotiated_type>>();
    for (const auto &[type, v] : agreed) {
        if (v == 1) continue;
        list->push_back(Rpc::rpc_negotiated_type{type, Rpc::rpcdl_find_type_version(protocol(), type, v)});
    }
    Rpc::rpc_peer_encodings encodings;
    encodings.list = std::move(list);
    return &peers.emplace(&version, std::move(encodings)).first->second;
}

struct Decoded {
    int rc = 0;
    void *value = nullptr;       // record or array storage
    std::int32_t count = 0;      // array element count
    std::vector<unsigned char> storage; // the caller's record
};

Decoded decode(const RecordVersion &version, int mode, const std::uint8_t *data, std::size_t size) {
    Base::memory_stream m;
    Base::memory_stream_init(&m, data, size);
    Base::ErrorObject err;
    Decoded d;
    const std::uint16_t type = version.type->type_id;
    switch (mode) {
    case 0:
        d.rc = Rpc::rpcdl_decode_value(protocol(), peer_for(version), type, 0, nullptr, &d.value, &m.stream, err.get());
        break;
    case 1:
        d.storage.assign(version.type->size, 0);
        d.rc = Rpc::rpcdl_decode_value(protocol(), peer_for(version), type, 1, nullptr, d.storage.data(), &m.stream,
                                       err.get());
        break;
    default:
        d.rc = Rpc::rpcdl_decode_value(protocol(), peer_for(version), type | 0x800, mode == 3 ? 2 : 0, &d.count,
                                       &d.value, &m.stream, err.get());
        break;
    }
    if (d.rc != 0 && err.number() == 0) fail("a failed decode left no error");
    Base::memory_stream_free(&m);
    return d;
}

std::vector<std::uint8_t> encode(const RecordVersion &version, int mode, const Decoded &d) {
    Base::memory_stream m;
    Base::memory_stream_init(&m, nullptr, 0);
    Base::ErrorObject err;
    const std::uint16_t type = version.type->type_id;
    int rc = 0;
    switch (mode) {
    case 0:
        rc = Rpc::rpcdl_call_type_codec(protocol(), peer_for(version), type, &m.stream, 0, 0, d.value, err.get());
        break;
    case 1:
        rc = Rpc::rpcdl_call_type_codec(protocol(), peer_for(version), type, &m.stream, 0, 0, d.storage.data(),
                                        err.get());
        break;
    default:
        rc = Rpc::rpcdl_call_type_codec(protocol(), peer_for(version), type | 0x800, &m.stream, mode == 3 ? 2 : 0,
                                        d.count, d.value, err.get());
        break;
    }
    if (rc != 0) fail("a decoded value does not encode");
    std::vector<std::uint8_t> out(m.out, m.out + m.out_size);
    Base::memory_stream_free(&m);
    return out;
}

void release(const RecordVersion &version, int mode, Decoded &d) {
    const std::uint16_t type = version.type->type_id;
    switch (mode) {
    case 0:
        release_value(protocol(), type, 0, 0, d.value);
        break;
    case 1:
        release_value(protocol(), type, 1, 0, d.storage.data());
        break;
    case 2:
        release_value(protocol(), type | 0x800, 0, d.count, d.value);
        break;
    default:
        release_value(protocol(), type | 0x800, 2, d.count, &d.value);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 2) return 0;
    static const std::vector<const RecordVersion *> versions = engine_versions();
    const RecordVersion &version = *versions[data[0] % versions.size()];
    const int mode = data[1] % 4;

    Decoded first = decode(version, mode, data + 2, size - 2);
    if (first.rc != 0) {
        // A failed record decode hands its partly filled record over; a failed array decode
        // hands nothing.
        if (mode <= 1) release(version, mode, first);
        return 0;
    }
    const std::vector<std::uint8_t> bytes = encode(version, mode, first);
    release(version, mode, first);
    Decoded second = decode(version, mode, bytes.data(), bytes.size());
    if (second.rc != 0) fail("encoded bytes do not decode");
    if (encode(version, mode, second) != bytes) fail("encoding is not a fixpoint");
    release(version, mode, second);
    return 0;
}
