// Every generated type at every registered version: encode -> decode -> encode gives the same
// bytes, an older version decodes into the newest record leaving the members it does not carry
// zero, wrong field counts and scalar fields sent as absent are refused, and what a decode
// allocates is released whatever version the releasing thread's peer agreed on.
#include "codec_harness.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace Vantrel::Protocol::Testing {
namespace {

std::string name_of(const testing::TestParamInfo<const RecordVersion *> &info) {
    std::string name = std::string(info.param->type->name) + "_v" + std::to_string(info.param->version);
    for (char &c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

std::vector<const RecordVersion *> engine_versions() {
    std::vector<const RecordVersion *> out;
    for (const RecordVersion *v : kxvp_record_versions()) {
        if (!v->client_only) {
            out.push_back(v);
        }
    }
    return out;
}

class EveryVersion : public testing::TestWithParam<const RecordVersion *> {
protected:
    const RecordVersion &version() const { return *GetParam(); }
    std::uint16_t type() const { return version().type->type_id; }
    Peer peer() const { return Peer::newest_except(type(), version().version); }
};

// A record and its release.
struct Owned {
    void *record = nullptr;
    std::uint16_t type = 0;
    ~Owned() { release_value(kxvp(), type, 0, 0, record); }
};

TEST_P(EveryVersion, EncodeDecodeEncodeGivesTheSameBytes) {
    const Peer p = peer();
    RecordFiller filler(p);
    Owned source{filler.make(type()), type()};
    ASSERT_NE(source.record, nullptr);
    const Bytes first = encode_ok(p, type(), source.record);
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ((first[0] << 8) | first[1], version().field_count);

    Owned decoded{nullptr, type()};
    Base::ErrorObject err;
    std::size_t consumed = 0;
    ASSERT_EQ(decode(p, type(), 0, nullptr, &decoded.record, first, err, &consumed), 0) << err.text();
    EXPECT_EQ(consumed, first.size());
    EXPECT_EQ(to_hex(encode_ok(p, type(), decoded.record)), to_hex(first));
}

TEST_P(EveryVersion, ArrayOfTheTypeRoundTripsWithAnAbsentElement) {
    const Peer p = peer();
    RecordFiller filler(p);
    const std::uint16_t array_type = type() | 0x800;
    void **elements = static_cast<void **>(std::calloc(3, sizeof(void *)));
    elements[0] = filler.make(type());
    elements[2] = filler.make(type());
    const Bytes first = encode_ok(p, array_type, elements, 0, 3);
    EXPECT_EQ(to_hex(Bytes(first.begin(), first.begin() + 4)), "00 00 00 03");

    void **decoded = nullptr;
    std::int32_t count = -1;
    Base::ErrorObject err;
    ASSERT_EQ(decode(p, array_type, 0, &count, &decoded, first, err), 0) << err.text();
    ASSERT_EQ(count, 3);
    EXPECT_NE(decoded[0], nullptr);
    EXPECT_EQ(decoded[1], nullptr);
    EXPECT_NE(decoded[2], nullptr);
    EXPECT_EQ(to_hex(encode_ok(p, array_type, decoded, 0, count)), to_hex(first));
    release_value(kxvp(), array_type, 0, 3, elements);
    release_value(kxvp(), array_type, 0, count, decoded);
}

TEST_P(EveryVersion, InlineArrayOfTheTypeRoundTrips) {
    const Peer p = peer();
    RecordFiller filler(p);
    const std::uint16_t array_type = type() | 0x800;
    const std::size_t size = version().type->size;
    auto *block = static_cast<unsigned char *>(std::calloc(2, size));
    filler.fill(version(), block);
    filler.fill(version(), block + size);
    const Bytes first = encode_ok(p, array_type, block, 2, 2);
    // Every element of an inline block is present.
    Bytes pointer_form;
    {
        void *pointers[2] = {block, block + size};
        pointer_form = encode_ok(p, array_type, pointers, 0, 2);
    }
    EXPECT_EQ(to_hex(first), to_hex(pointer_form));

    unsigned char *decoded = nullptr;
    std::int32_t count = 0;
    Base::ErrorObject err;
    ASSERT_EQ(decode(p, array_type, 2, &count, &decoded, first, err), 0) << err.text();
    ASSERT_EQ(count, 2);
    EXPECT_EQ(to_hex(encode_ok(p, array_type, decoded, 2, count)), to_hex(first));
    release_value(kxvp(), array_type, 2, 2, &block);
    EXPECT_EQ(block, nullptr);
    release_value(kxvp(), array_type, 2, count, &decoded);
}

TEST_P(EveryVersion, DecodingLeavesTheMembersOfOtherVersionsZero) {
    const Peer p = peer();
    RecordFiller filler(p);
    Owned source{filler.make(type()), type()};
    const Bytes bytes = encode_ok(p, type(), source.record);
    Owned decoded{nullptr, type()};
    Base::ErrorObject err;
    ASSERT_EQ(decode(p, type(), 0, nullptr, &decoded.record, bytes, err), 0) << err.text();

    std::vector<bool> carried(version().type->size, false);
    for (const auto &[from, to] : carried_ranges(version())) {
        for (std::uint32_t i = from; i < to; ++i) {
            carried[i] = true;
        }
    }
    const auto *record = static_cast<const unsigned char *>(decoded.record);
    for (std::uint32_t i = 0; i < version().type->size; ++i) {
        if (!carried[i]) {
            EXPECT_EQ(record[i], 0) << "byte " << i << " of a record decoded in version " << version().version;
        }
    }
}

TEST_P(EveryVersion, CallerStorageDecodeFillsTheGivenRecordOnly) {
    const Peer p = peer();
    RecordFiller filler(p);
    Owned source{filler.make(type()), type()};
    const Bytes bytes = encode_ok(p, type(), source.record);
    std::vector<unsigned char> storage(version().type->size, 0);
    Base::ErrorObject err;
    ASSERT_EQ(decode(p, type(), 1, nullptr, storage.data(), bytes, err), 0) << err.text();
    EXPECT_EQ(to_hex(encode_ok(p, type(), storage.data())), to_hex(bytes));
    release_value(kxvp(), type(), 1, 0, storage.data());
    // What the record owned is gone and its pointers cleared; the storage itself stays ours.
    for (const auto &f : std::span(version().fields, version().field_count)) {
        if (f.kind == FieldKind::Pointer || f.kind == FieldKind::Array || f.kind == FieldKind::InlineArray) {
            void *p_member = nullptr;
            std::memcpy(&p_member, storage.data() + f.offset, sizeof p_member);
            EXPECT_EQ(p_member, nullptr) << f.member;
        }
    }
}

TEST_P(EveryVersion, FieldCountOffByOneIsRefused) {
    const Peer p = peer();
    RecordFiller filler(p);
    Owned source{filler.make(type()), type()};
    const Bytes bytes = encode_ok(p, type(), source.record);
    for (const int delta : {-1, +1}) {
        Bytes changed = bytes;
        const int n = version().field_count + delta;
        changed[0] = static_cast<std::uint8_t>(n >> 8);
        changed[1] = static_cast<std::uint8_t>(n);
        Owned decoded{nullptr, type()};
        Base::ErrorObject err;
        std::size_t consumed = 0;
        EXPECT_EQ(decode(p, type(), 0, nullptr, &decoded.record, changed, err, &consumed), 100056);
        EXPECT_EQ(err.number(), 100056);
        EXPECT_EQ(consumed, 2u) << "nothing after the field count is read";
    }
}

TEST_P(EveryVersion, ScalarAndEmbeddedFieldsSentAsAbsentAreRefused) {
    const Peer p = peer();
    RecordFiller filler(p);
    Owned source{filler.make(type()), type()};
    const Bytes bytes = encode_ok(p, type(), source.record);
    const std::vector<std::size_t> positions = field_positions(p, version(), source.record, bytes);
    ASSERT_EQ(positions.size(), version().field_count);
    for (std::uint16_t i = 0; i < version().field_count; ++i) {
        const FieldDesc &f = version().fields[i];
        if (f.kind != FieldKind::Scalar && f.kind != FieldKind::Count && f.kind != FieldKind::Embedded) {
            continue;
        }
        Bytes changed = bytes;
        changed[positions[i]] = 0;
        changed[positions[i] + 1] = 0;
        Owned decoded{nullptr, type()};
        Base::ErrorObject err;
        EXPECT_EQ(decode(p, type(), 0, nullptr, &decoded.record, changed, err), 100056) << f.member;
        EXPECT_EQ(err.number(), 100056) << f.member << ": refused directly, not wrapped";
    }
}

TEST_P(EveryVersion, ReleaseFreesEverythingWhateverVersionTheThreadAgreed) {
    const Peer p = peer();
    RecordFiller filler(p);
    Owned source{filler.make(type()), type()};
    const Bytes bytes = encode_ok(p, type(), source.record);
    // Released through the registry while the thread is bound to a peer that agreed on each
    // version of the type in turn: the leak checker sees whether anything was left behind.
    std::uintptr_t channel = 0x7000;
    for (const RecordVersion *other : kxvp_record_versions()) {
        if (other->type != version().type || other->client_only) {
            continue;
        }
        void *decoded = nullptr;
        Base::ErrorObject err;
        EXPECT_EQ(decode(p, type(), 0, nullptr, &decoded, bytes, err), 0) << err.text();
        const Peer releasing = Peer::newest_except(type(), other->version);
        EXPECT_EQ(Rpc::rpcdl_store_peer_encodings(kxvp(), ++channel, releasing.get()->list, 0, err.get()), 0);
        Rpc::rpcdl_set_thread_channel(kxvp(), channel);
        Rpc::rpcdl_free_value(kxvp(), type(), 0, 0, decoded);
        Rpc::rpcdl_set_thread_channel(kxvp(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Kxvp, EveryVersion, testing::ValuesIn(engine_versions()), name_of);

} // namespace
} // namespace Vantrel::Protocol::Testing
