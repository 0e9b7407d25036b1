// The scheduler family's generated types (day, time, moment, client info, user info, job state
// and every array) and the negotiation of client info versions 1 and 2.
#include "engine/protocol/generated_codec.hpp"
#include "engine/protocol/scheduler_database.hpp"
#include "engine/protocol/scheduler_records.hpp"
#include "engine/rpc/rpcdl_versioning.hpp"
#include "family_harness.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace Vantrel::Protocol::Testing {
namespace {

Wire &day_bytes(Wire &w, std::int16_t year, std::int16_t month, std::int16_t day, std::int16_t weekday) {
    w.i16(4);
    for (std::int16_t v : {year, month, day, weekday}) w.id(0x1001).i16(v);
    return w;
}

TEST(Scheduler, MomentIsTwoTaggedRecordsOfFourTaggedShorts) {
    Wire bytes;
    bytes.i16(2).id(0x4000);
    day_bytes(bytes, 2026, 11, 16, 4).id(0x4001);
    day_bytes(bytes, 19, 5, 7, 42); // the time has the same shape
    Decoded<sched_moment> moment(SCHEDULER_MOMENT);
    Base::ErrorObject err;
    ASSERT_EQ(decode_all(Peer{}, SCHEDULER_MOMENT, moment.slot(), bytes, err), 0) << err.text();
    EXPECT_EQ(moment->day.year, 2026);
    EXPECT_EQ(moment->day.month, 11);
    EXPECT_EQ(moment->day.day, 16);
    EXPECT_EQ(moment->day.weekday, 4);
    EXPECT_EQ(moment->time.hour, 19);
    EXPECT_EQ(moment->time.millisecond, 42);
    EXPECT_EQ(encode_ok(Peer{}, SCHEDULER_MOMENT, moment.get()), Bytes(bytes));
}

TEST(Scheduler, MomentRefusesAnotherFieldCountOrAMissingPart) {
    struct Case {
        const char *what;
        Bytes bytes;
    };
    Wire no_day;
    no_day.i16(2).absent();
    const Case cases[] = {{"three fields", Wire().i16(3)}, {"day absent", no_day}, {"day under the time's tag", Wire().i16(2).id(0x4001)}};
    for (const Case &c : cases) {
        Base::ErrorObject err;
        Decoded<sched_moment> moment(SCHEDULER_MOMENT);
        EXPECT_EQ(decode(Peer{}, SCHEDULER_MOMENT, 0, nullptr, moment.slot(), c.bytes, err), 100056) << c.what;
        EXPECT_STREQ(err->routine, "scheduler_auto_types") << c.what;
    }
}

sched_client_info full_client_info() {
    sched_client_info info{};
    char **slots[] = {&info.text1, &info.text2, &info.text3, &info.text4, &info.text5, &info.text6, &info.text7};
    for (int i = 0; i < 7; ++i) *slots[i] = const_cast<char *>("abcdefg" + i);
    return info;
}

TEST(Scheduler, ClientInfoCarriesFourTextsInVersionOneAndSevenInVersionTwo) {
    const sched_client_info info = full_client_info();
    const Bytes v1 = encode_ok(Peer{}, SCHEDULER_CLIENT_INFO, &info);
    EXPECT_EQ(to_hex(v1), to_hex(Wire().i16(4).field_text("abcdefg").field_text("bcdefg").field_text("cdefg").field_text("defg")));
    const Bytes v2 = encode_ok(Peer({{SCHEDULER_CLIENT_INFO, 2}}), SCHEDULER_CLIENT_INFO, &info);
    EXPECT_EQ(to_hex(Bytes(v2.begin(), v2.begin() + 2)), "00 07");
    Decoded<sched_client_info> back(SCHEDULER_CLIENT_INFO);
    Base::ErrorObject err;
    ASSERT_EQ(decode_all(Peer({{SCHEDULER_CLIENT_INFO, 2}}), SCHEDULER_CLIENT_INFO, back.slot(), v2, err), 0);
    EXPECT_STREQ(back->text7, "g");
    // Version 1 leaves the last three slots of a new record empty.
    Decoded<sched_client_info> old(SCHEDULER_CLIENT_INFO);
    ASSERT_EQ(decode_all(Peer{}, SCHEDULER_CLIENT_INFO, old.slot(), v1, err), 0);
    EXPECT_STREQ(old->text4, "defg");
    EXPECT_EQ(old->text5, nullptr);
    EXPECT_EQ(old->text7, nullptr);
    // Each version refuses the other's field count (the partly filled record is the caller's).
    Decoded<sched_client_info> refused(SCHEDULER_CLIENT_INFO);
    EXPECT_EQ(decode(Peer{}, SCHEDULER_CLIENT_INFO, 0, nullptr, refused.slot(), v2, err), 100056);
}

// A channel of the protocol copy whose peer shook hands at `reference` offering `offers`.
class PeerChannel {
public:
    PeerChannel(std::uintptr_t id, std::int32_t reference, std::vector<Offer> offers) : _id(id) {
        std::vector<Rpc::rpc_type_offer> records;
        for (Offer &o : offers) {
            records.push_back({static_cast<std::int16_t>(o.type), static_cast<std::int32_t>(o.versions.size()),
                               o.versions.data()});
        }
        std::vector<Rpc::rpc_type_offer *> pointers;
        for (auto &r : records) pointers.push_back(&r);
        Rpc::rpc_negotiated_list list;
        Base::ErrorObject err;
        _rc = Rpc::negotiate_type_encodings(protocol(), reference, static_cast<std::int32_t>(pointers.size()),
                                            pointers.data(), &list, err);
        if (_rc == 0) {
            _rc = Rpc::rpcdl_store_peer_encodings(protocol(), id, list, reference, err);
        }
    }
    ~PeerChannel() { Rpc::rpcdl_forget_peer_encodings(protocol(), _id); }
    int result() const { return _rc; }
    Rpc::rpc_peer_encodings encodings() const { return Rpc::rpcdl_peer_encodings(protocol(), _id); }
    // Binds the calling thread to this channel: releases follow its encodings.
    void bind() const { Rpc::rpcdl_set_thread_channel(protocol(), _id); }

private:
    std::uintptr_t _id;
    int _rc = 0;
};

Bytes encode_for(const Rpc::rpc_peer_encodings &peer, std::uint16_t type, const void *value) {
    Base::memory_stream m;
    Base::memory_stream_init(&m, nullptr, 0);
    Base::ErrorObject err;
    EXPECT_EQ(Rpc::rpcdl_call_type_codec(protocol(), &peer, type, &m.stream, 0, 0, value, err), 0) << err.text();
    Bytes out(m.out, m.out + m.out_size);
    Base::memory_stream_free(&m);
    return out;
}

TEST(Scheduler, HandshakeGivesClientInfoVersionTwoOnlyToPeersThatOfferIt) {
    const sched_client_info info = full_client_info();
    const struct Case {
        std::int32_t reference;
        std::vector<Offer> offers;
        std::int16_t fields;
    } cases[] = {
        {0, {{SCHEDULER_CLIENT_INFO, {2, 1}}}, 7},
        {1, {{SCHEDULER_CLIENT_INFO, {2}}}, 7},
        {1, {{SCHEDULER_CLIENT_INFO, {1}}}, 4},
        {0, {}, 4},
        {1, {{SCHEDULER_CLIENT_INFO, {3}}}, 4}, // a version this side does not know
    };
    std::uintptr_t id = 100;
    for (const Case &c : cases) {
        const PeerChannel channel(++id, c.reference, c.offers);
        ASSERT_EQ(channel.result(), 0);
        const Bytes bytes = encode_for(channel.encodings(), SCHEDULER_CLIENT_INFO, &info);
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(bytes[1], c.fields) << "reference " << c.reference << ", channel " << id;
    }
    // A peer at a reference level the family has no versions for is refused.
    std::map<std::uint16_t, std::uint64_t> agreed;
    EXPECT_EQ(negotiate(2, {{SCHEDULER_CLIENT_INFO, {2}}}, &agreed), 100148);
}

TEST(Scheduler, ReleaseFreesEveryTextWhateverVersionTheReleasingThreadAgreed) {
    const PeerChannel v2(201, 0, {{SCHEDULER_CLIENT_INFO, {2}}});
    const PeerChannel v1(202, 0, {});
    const sched_client_info info = full_client_info();
    const Bytes bytes = encode_for(v2.encodings(), SCHEDULER_CLIENT_INFO, &info);
    Base::memory_stream m;
    Base::memory_stream_init(&m, bytes.data(), bytes.size());
    sched_client_info *decoded = nullptr;
    Base::ErrorObject err;
    const Rpc::rpc_peer_encodings peer = v2.encodings();
    ASSERT_EQ(Rpc::rpcdl_decode_value(protocol(), &peer, SCHEDULER_CLIENT_INFO, 0, nullptr, &decoded, &m.stream, err), 0);
    Base::memory_stream_free(&m);
    ASSERT_STREQ(decoded->text7, "g");
    // Released on a thread bound to a version-1 peer: all seven texts still go (the leak checker
    // of the sanitizer build sees none left).
    v1.bind();
    Rpc::rpcdl_free_value(protocol(), SCHEDULER_CLIENT_INFO, 0, 0, decoded);
    Rpc::rpcdl_set_thread_channel(protocol(), 0);
}

TEST(Scheduler, UserInfoWithoutTextAndWithAnAbsentFlag) {
    sched_user_info user{nullptr, 1};
    const Bytes bytes = encode_ok(Peer{}, SCHEDULER_USER_INFO, &user);
    EXPECT_EQ(to_hex(bytes), "00 02 00 00 10 0b 01");
    Decoded<sched_user_info> back(SCHEDULER_USER_INFO);
    Base::ErrorObject err;
    ASSERT_EQ(decode_all(Peer{}, SCHEDULER_USER_INFO, back.slot(), bytes, err), 0);
    EXPECT_EQ(back->text, nullptr);
    EXPECT_EQ(back->flag, 1);
    Decoded<sched_user_info> refused(SCHEDULER_USER_INFO);
    EXPECT_EQ(decode(Peer{}, SCHEDULER_USER_INFO, 0, nullptr, refused.slot(), hex("00 02 00 00 00 00"), err), 100056);
}

TEST(Scheduler, JobStateWithNeitherPartIsTwoZeroTags) {
    sched_job_state empty{};
    const Bytes bytes = encode_ok(Peer{}, SCHEDULER_JOB_STATE, &empty);
    EXPECT_EQ(to_hex(bytes), "00 02 00 00 00 00");
    Decoded<sched_job_state> back(SCHEDULER_JOB_STATE);
    Base::ErrorObject err;
    ASSERT_EQ(decode_all(Peer{}, SCHEDULER_JOB_STATE, back.slot(), bytes, err), 0);
    EXPECT_EQ(back->job, nullptr);
    EXPECT_EQ(back->client_info, nullptr);
}

TEST(Scheduler, JobStateCarriesItsJobAndClientInfo) {
    sched_schedule schedule{};
    schedule.kind = 21;
    sched_job job{};
    job.id = 5;
    job.schedule = &schedule;
    sched_client_info info = full_client_info();
    sched_job_state state{&job, &info};
    const Bytes bytes = encode_ok(Peer{}, SCHEDULER_JOB_STATE, &state);
    Decoded<sched_job_state> back(SCHEDULER_JOB_STATE);
    Base::ErrorObject err;
    ASSERT_EQ(decode_all(Peer{}, SCHEDULER_JOB_STATE, back.slot(), bytes, err), 0) << err.text();
    ASSERT_NE(back->job, nullptr);
    EXPECT_EQ(back->job->id, 5);
    EXPECT_EQ(back->job->schedule->kind, 21);
    EXPECT_STREQ(back->client_info->text1, "abcdefg");
    EXPECT_EQ(encode_ok(Peer{}, SCHEDULER_JOB_STATE, back.get()), bytes);
}

TEST(Scheduler, EmptyArrayIsACountOfZeroAndDecodesWithoutABlock) {
    for (std::uint16_t element : {SCHEDULER_DAY, SCHEDULER_MOMENT, SCHEDULER_JOB, SCHEDULER_ENV_VAR_LIST}) {
        const std::uint16_t type = element | 0x800;
        EXPECT_EQ(to_hex(encode_ok(Peer{}, type, nullptr, 0, 0)), "00 00 00 00") << element;
        void *block = reinterpret_cast<void *>(0x10);
        std::int32_t count = 3;
        Base::ErrorObject err;
        ASSERT_EQ(decode_all(Peer{}, type, &block, hex("00 00 00 00"), err, &count), 0) << element;
        EXPECT_EQ(block, nullptr) << element;
        EXPECT_EQ(count, 0) << element;
    }
}

TEST(Scheduler, ArraysOfGeneratedRecordsAlsoHoldThemInline) {
    sched_day days[2] = {{2026, 0, 0, 4}, {-1, 11, 30, 0}};
    const Bytes bytes = encode_ok(Peer{}, SCHEDULER_DAY | 0x800, days, 2, 2);
    sched_day *back = nullptr;
    std::int32_t count = 0;
    Base::ErrorObject err;
    ASSERT_EQ(decode_all(Peer{}, SCHEDULER_DAY | 0x800, &back, bytes, err, &count, 2), 0) << err.text();
    ASSERT_EQ(count, 2);
    EXPECT_EQ(back[1].year, -1);
    EXPECT_EQ(back[1].day, 30);
    release_value(protocol(), SCHEDULER_DAY | 0x800, 2, count, &back);
    EXPECT_EQ(back, nullptr);
}

TEST(Scheduler, EveryGeneratedTypeAndVersionRoundTrips) {
    EXPECT_EQ(scheduler_family_tables().versions.size(), 7u); // client info has two
    EXPECT_EQ(scheduler_family_tables().arrays.size(), 15u);
    round_trip_family(scheduler_family_tables());
}

TEST(Scheduler, RegistryHoldsThirtyTypesEachWithItsCodecs) {
    const Rpc::rpc_protocol *family = Rpc::rpcdl_protocol_of_family(protocol(), 4);
    ASSERT_NE(family, nullptr);
    EXPECT_STREQ(family->name, "scheduler");
    EXPECT_STREQ(family->date, "29 November 2004");
    ASSERT_EQ(family->type_count, 30u);
    for (std::uint32_t i = 0; i < family->type_count; ++i) {
        const Rpc::rpc_type_entry &t = family->types[i];
        EXPECT_EQ(t.flags, 1u) << t.name;
        EXPECT_EQ(t.version_count, t.id == SCHEDULER_CLIENT_INFO ? 2u : 1u) << t.name;
        for (std::uint32_t v = 0; v < t.version_count; ++v) {
            EXPECT_TRUE(t.versions[v].encode != nullptr && t.versions[v].decode != nullptr &&
                        t.versions[v].release != nullptr)
                << t.name << " version " << t.versions[v].version;
        }
    }
}

} // namespace
} // namespace Vantrel::Protocol::Testing
