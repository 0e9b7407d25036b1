// Test harness of the generated KXVP codecs: the kxvp protocol with the generated codecs
// registered, peers that agreed on chosen versions, byte-level encode and decode through the
// registry dispatch, a builder of wire bytes, and a filler that builds a record of any generated
// type and version from its descriptors.
#pragma once

#include "engine/base/err_obj.hpp"
#include "engine/base/marshal.hpp"
#include "engine/protocol/generated_codec.hpp"
#include "engine/protocol/kxvp_records.hpp"
#include "engine/rpc/rpc_protocol.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Vantrel::Protocol::Testing {

using Bytes = std::vector<std::uint8_t>;

// The live kxvp protocol with the generated codecs registered (once per process).
rpc_protocol *kxvp();

// The encodings of a peer of handshake reference 0 that agreed on the given versions.
class Peer {
public:
    explicit Peer(std::map<std::uint16_t, std::uint32_t> agreed = {});
    // Every generated type with more than one version (and "view sub", "vcat info") at its
    // newest version, except `type`, which is agreed at `version`.
    static Peer newest_except(std::uint16_t type, std::uint32_t version);

    const rpc_peer_encodings *get() const { return &_encodings; }
    // The version the codec rule gives this peer for a generated type: the agreed one, else 1.
    std::uint32_t version_of(std::uint16_t type) const;
    const std::map<std::uint16_t, std::uint32_t> &agreed() const { return _agreed; }

private:
    std::map<std::uint16_t, std::uint32_t> _agreed;
    rpc_peer_encodings _encodings;
};

// Encodes a value through the dispatch by type id. Returns the codec's result.
int encode(const Peer &peer, std::uint16_t type, const void *value, Bytes &out, Base::ErrorObject &err,
           std::uint32_t flags = 0, std::int32_t count = 0);
Bytes encode_ok(const Peer &peer, std::uint16_t type, const void *value, std::uint32_t flags = 0,
                std::int32_t count = 0);

// Decodes through the dispatch from `in`. `consumed` receives the bytes read. With
// `known_length` false the stream cannot tell how many bytes remain.
int decode(const Peer &peer, std::uint16_t type, std::uint32_t flags, std::int32_t *count, void *destination,
           const Bytes &in, Base::ErrorObject &err, std::size_t *consumed = nullptr, bool known_length = true);

// "00 02 10 0f" -> bytes; bytes -> "00 02 10 0f".
Bytes hex(const std::string &text);
std::string to_hex(const Bytes &bytes);

// Builds wire bytes by hand.
class Wire {
public:
    Wire &u8(std::uint8_t v);
    Wire &i16(std::int16_t v);
    Wire &i32(std::int32_t v);
    Wire &i64(std::int64_t v);
    Wire &id(std::uint16_t type) { return i16(static_cast<std::int16_t>(type)); }
    Wire &text(const std::string &s); // int32 length, then the bytes
    Wire &field_i32(std::int32_t v) { return id(0x1002).i32(v); }
    Wire &field_text(const std::string &s) { return id(0x1008).text(s); }
    Wire &absent() { return id(0); }
    Wire &bytes(const Bytes &b);
    const Bytes &get() const { return _bytes; }
    operator const Bytes &() const { return _bytes; }

private:
    Bytes _bytes;
};

// Builds records from their descriptors: every member that a version carries gets a value
// (texts, nested records, arrays with a present and an absent element, ...), nested generated
// values in the version the peer reads. Everything is allocated as a decoder would, so the
// type's release frees it.
class RecordFiller {
public:
    explicit RecordFiller(const Peer &peer, int max_depth = 2) : _peer(peer), _max_depth(max_depth) {}
    // A new record of `type` in the version the peer reads; null when the peer reads none.
    void *make(std::uint16_t type, int depth = 0);
    void fill(const RecordVersion &version, unsigned char *record, int depth = 0);
    // The element count given to every array.
    static constexpr std::int32_t array_count = 2;

private:
    void fill_field(const FieldDesc &f, unsigned char *record, int depth);
    void *make_array(std::uint16_t array_type, std::int32_t count, int depth);
    const Peer &_peer;
    int _max_depth;
    int _seed = 1;
};

// The byte ranges of a record that one version's fields (and their count members) cover.
std::vector<std::pair<std::uint32_t, std::uint32_t>> carried_ranges(const RecordVersion &version);

// The position in `bytes` (an encoding of a record of `version`) where each field's type id
// stands, found by encoding each field's value on its own.
std::vector<std::size_t> field_positions(const Peer &peer, const RecordVersion &version, const void *record,
                                         const Bytes &bytes);

} // namespace Vantrel::Protocol::Testing
