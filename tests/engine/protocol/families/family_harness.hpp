// What the tests of the hand-written codecs and of the atelion and scheduler families share: the
// live kxvp protocol with every codec registered,
// owned values that release themselves through the registry, and small builders.
#pragma once

#include "engine/base/err_obj.hpp"
#include "engine/protocol/generated_codec.hpp"
#include "engine/rpc/rpc_protocol.hpp"
#include "tests/engine/protocol/codec_harness.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Vantrel::Base {
struct obj;
}

namespace Vantrel::Protocol::Testing {

// The protocol copy of the codec harness, after every codec of the families was registered.
rpc_protocol *protocol();

// A new text from the C allocator, as a decoder makes it.
char *new_text(const std::string &text);
// A new object of a tree of its own (released by the "obj" release, which frees the tree).
Base::obj *new_object(const char *name, std::int32_t number);
// The "number" attribute of an object, -1 when it has none.
std::int32_t object_number(Base::obj *object);

// A value decoded into a pointer slot, released through the registry when it goes.
template <typename T> class Decoded {
public:
    explicit Decoded(std::uint16_t type, std::int32_t count = 0) : _type(type), _count(count) {}
    ~Decoded() { reset(); }
    Decoded(const Decoded &) = delete;
    Decoded &operator=(const Decoded &) = delete;
    void reset();
    T *get() const { return _value; }
    T *operator->() const { return _value; }
    T **slot() { return &_value; }
    std::int32_t *count() { return &_count; }

private:
    std::uint16_t _type;
    std::int32_t _count;
    T *_value = nullptr;
};

void release_through_registry(std::uint16_t type, std::uint32_t flags, std::int32_t count, void *value);

template <typename T> void Decoded<T>::reset() {
    if (_value != nullptr) {
        release_through_registry(_type, 0, _count, _value);
        _value = nullptr;
    }
}

// Decodes bytes of `type` into `slot` (flags 0). Fails the test when bytes are left over.
int decode_all(const Peer &peer, std::uint16_t type, void *slot, const Bytes &bytes, Base::ErrorObject &err,
               std::int32_t *count = nullptr, std::uint32_t flags = 0);

// Every record version and every array type of a family: a filled record encodes, decodes and
// encodes again to the same bytes, alone and as an array element after an absent one, and all
// of it is released (the sanitizer build checks for leaks).
void round_trip_family(const FamilyTables &family);

// An array of `count` records of `type` laid end to end in `block` (a block from the C
// allocator, as a decoder makes it): encoded with its records inline, decoded back the same way
// and encoded again to the same bytes; then both blocks are released with the inline form, each
// record in its place (the sanitizer build checks that nothing is freed twice or left behind).
// Returns the bytes.
Bytes inline_array_round_trip(const Peer &peer, std::uint16_t type, void *block, std::int32_t count);

// One type and the versions a peer offers for it in its handshake.
struct Offer {
    std::uint16_t type;
    std::vector<std::uint8_t> versions;
};
// The handshake's negotiation for a peer at `reference`: 0 or its error number, and the agreed
// version of every type that gets one above 1.
int negotiate(std::int32_t reference, std::vector<Offer> offers, std::map<std::uint16_t, std::uint64_t> *agreed);

// The numbers of the error and of its sub-errors, outermost first.
std::vector<int> error_chain(const Base::ErrorObject &err);

} // namespace Vantrel::Protocol::Testing
