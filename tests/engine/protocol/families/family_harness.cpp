#include "family_harness.hpp"

#include "engine/base/object.hpp"
#include "engine/rpc/rpcdl_versioning.hpp"
#include "engine/protocol/generated_codec.hpp"
#include "engine/protocol/protocol_registration.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace Vantrel::Protocol::Testing {

rpc_protocol *protocol() {
    static rpc_protocol *copy = [] {
        if (const int rc = register_protocol_codecs(false); rc != 0) {
            throw std::runtime_error("registering the protocol codecs failed: " + std::to_string(rc));
        }
        return kxvp();
    }();
    return copy;
}

namespace {
// Registered before any test runs, whichever helper a test reaches first.
const bool registered = protocol() != nullptr;
} // namespace

char *new_text(const std::string &text) {
    auto *copy = static_cast<char *>(std::malloc(text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

Base::obj *new_object(const char *name, std::int32_t number) {
    Base::obj_context *context = Base::obj_context_new();
    Base::obj *object = Base::obj_context_get_object(context, 0x54455354, name);
    Base::obj_set_attribute(object, "number", Base::ATTR_INT32, &number);
    return object;
}

std::int32_t object_number(Base::obj *object) {
    std::int32_t n = -1;
    return object != nullptr && Base::obj_get_int32(object, "number", &n) == 0 ? n : -1;
}

void release_through_registry(std::uint16_t type, std::uint32_t flags, std::int32_t count, void *value) {
    release_value(protocol(), type, flags, count, value);
}

int decode_all(const Peer &peer, std::uint16_t type, void *slot, const Bytes &bytes, Base::ErrorObject &err,
               std::int32_t *count, std::uint32_t flags) {
    std::size_t consumed = 0;
    const int rc = decode(peer, type, flags, count, slot, bytes, err, &consumed);
    if (rc == 0) {
        EXPECT_EQ(consumed, bytes.size()) << "bytes left after a value of type " << std::hex << type;
    }
    return rc;
}

Bytes inline_array_round_trip(const Peer &peer, std::uint16_t type, void *block, std::int32_t count) {
    const std::uint16_t array = type | 0x800;
    const Bytes bytes = encode_ok(peer, array, block, 2, count);
    void *back = nullptr;
    std::int32_t received = 0;
    Base::ErrorObject err;
    EXPECT_EQ(decode_all(peer, array, &back, bytes, err, &received, 2), 0) << err.text();
    EXPECT_EQ(received, count);
    if (back != nullptr) {
        EXPECT_EQ(encode_ok(peer, array, back, 2, received), bytes);
    }
    release_value(protocol(), array, 2, received, &back);
    EXPECT_EQ(back, nullptr);
    release_value(protocol(), array, 2, count, &block);
    return bytes;
}

std::vector<int> error_chain(const Base::ErrorObject &err) {
    // Each sub-error is kept as an object ("suberror") of the error above it.
    std::vector<int> numbers;
    if (err.number() == 0) {
        return numbers;
    }
    numbers.push_back(err.number());
    Base::obj *sub = err->attrs != nullptr ? Base::obj_get_object(err->attrs, "suberror") : nullptr;
    for (int depth = 0; sub != nullptr && depth < 32; ++depth) {
        std::int32_t n = 0;
        if (Base::obj_get_int32(sub, "error_number", &n) != 0) {
            break;
        }
        numbers.push_back(n);
        sub = Base::obj_get_object(sub, "suberror");
    }
    return numbers;
}

// Every record version and every array of the family: filled, encoded, decoded, encoded again
// to the same bytes, and released without a leak (the sanitizer build checks).
void round_trip_family(const FamilyTables &family) {
    for (const RecordVersion *version : family.versions) {
        const std::uint16_t type = version->type->type_id;
        SCOPED_TRACE(std::string(version->type->name) + " version " + std::to_string(version->version));
        const Peer peer = version->version == 1 ? Peer{} : Peer({{type, version->version}});
        RecordFiller filler(peer);
        void *record = filler.make(type);
        ASSERT_NE(record, nullptr);
        const Bytes bytes = encode_ok(peer, type, record);
        Base::ErrorObject err;
        void *back = nullptr;
        ASSERT_EQ(decode_all(peer, type, &back, bytes, err), 0) << err.text();
        EXPECT_EQ(encode_ok(peer, type, back), bytes);

        // The same value as the second element of an array, after an absent one.
        void *elements[2] = {nullptr, record};
        const Bytes array_bytes = encode_ok(peer, type | 0x800, elements, 0, 2);
        void **array_back = nullptr;
        std::int32_t count = 0;
        ASSERT_EQ(decode_all(peer, type | 0x800, &array_back, array_bytes, err, &count), 0) << err.text();
        ASSERT_EQ(count, 2);
        EXPECT_EQ(array_back[0], nullptr);
        EXPECT_EQ(encode_ok(peer, type, array_back[1]), bytes);

        release_value(protocol(), type | 0x800, 0, count, array_back);
        release_value(protocol(), type, 0, 0, back);
        release_value(protocol(), type, 0, 0, record);
    }
}

int negotiate(std::int32_t reference, std::vector<Offer> offers, std::map<std::uint16_t, std::uint64_t> *agreed) {
    std::vector<Rpc::rpc_type_offer> records;
    for (Offer &o : offers) {
        records.push_back({static_cast<std::int16_t>(o.type), static_cast<std::int32_t>(o.versions.size()), o.versions.data()});
    }
    std::vector<Rpc::rpc_type_offer *> pointers;
    for (auto &r : records) pointers.push_back(&r);
    Rpc::rpc_negotiated_list list;
    Base::ErrorObject err;
    const int rc = Rpc::negotiate_type_encodings(protocol(), reference, static_cast<std::int32_t>(pointers.size()),
                                                 pointers.data(), &list, err);
    if (list) {
        for (const Rpc::rpc_negotiated_type &n : *list) (*agreed)[n.type_id] = n.entry->version;
    }
    return rc;
}

} // namespace Vantrel::Protocol::Testing
