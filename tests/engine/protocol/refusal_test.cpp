// What the generated codecs refuse: arrays that share a count but disagree, length fields that
// contradict their array, caller buffers of another length, counts beyond the bytes left,
// negative counts, failures deep inside nested values; and that a refused or failed decode
// leaves nothing behind but the partly filled record the caller releases.
#include "codec_harness.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace Vantrel::Protocol::Testing {
namespace {

struct Case {
    const char *name;
    std::uint16_t type;
    std::uint32_t version;
    Bytes bytes;
    int expected;
};

Wire int_array(std::int32_t n) {
    Wire w;
    w.id(0x1802).i32(n);
    for (std::int32_t i = 0; i < n; ++i) {
        w.i32(i + 1);
    }
    return w;
}

Wire text_array(std::int32_t n) {
    Wire w;
    w.id(0x1808).i32(n);
    for (std::int32_t i = 0; i < n; ++i) {
        w.u8(1).text("t");
    }
    return w;
}

// An array of `n` absent elements of a record type.
Wire empty_records(std::uint16_t array_type, std::int32_t n) {
    Wire w;
    w.id(array_type).i32(n);
    for (std::int32_t i = 0; i < n; ++i) {
        w.u8(0);
    }
    return w;
}

std::vector<Case> shared_count_cases() {
    return {
        {"colgroup_equal", 0x2020, 1, Wire().i16(3).absent().bytes(int_array(3)).bytes(text_array(3)), 0},
        {"colgroup_mismatch", 0x2020, 1, Wire().i16(3).absent().bytes(int_array(3)).bytes(text_array(2)), 100056},
        {"colgroup_one_absent", 0x2020, 1, Wire().i16(3).absent().bytes(int_array(3)).absent(), 0},
        {"dbset_mismatch", 0x2001, 1, Wire().i16(4).field_i32(1).bytes(int_array(2)).bytes(int_array(3)).field_i32(0),
         100056},
        {"column_definition_mismatch", 0x2009, 1,
         Wire().i16(5).field_i32(1).field_i32(2).field_i32(3).bytes(int_array(1)).bytes(int_array(2)), 100056},
        {"rollup_mismatch", 0x2030, 1,
         Wire().i16(9).absent().field_i32(1).field_i32(2).absent().bytes(int_array(3)).bytes(text_array(2))
             .field_i32(3).absent().absent(),
         100056},
        {"wcdef_mismatch", 0x200f, 2,
         Wire().i16(4).field_i32(1).bytes(int_array(2)).bytes(int_array(2)).id(0x180f).i32(3).u8(0).u8(0).u8(0),
         100056},
        {"wcdef_all_absent", 0x200f, 2, Wire().i16(4).field_i32(1).absent().absent().absent(), 0},
        {"graph_map_db_length_agrees", 0x205d, 1,
         Wire().i16(5).field_i32(1).absent().absent().bytes(empty_records(0x285c, 2)).field_i32(2), 0},
        {"graph_map_db_length_contradicts", 0x205d, 1,
         Wire().i16(5).field_i32(1).absent().absent().bytes(empty_records(0x285c, 2)).field_i32(3), 100056},
        {"graph_map_db_without_layers", 0x205d, 1, Wire().i16(5).field_i32(1).absent().absent().absent().field_i32(0),
         0},
        {"map_env_length_contradicts", 0x205e, 1,
         Wire().i16(3).bytes(empty_records(0x285d, 1)).field_i32(9).field_i32(4), 100056},
        {"mapgeocode_length_contradicts", 0x2059, 1,
         Wire().i16(7).field_i32(1).absent().absent().field_i32(4).bytes(empty_records(0x2858, 2)).field_i32(1)
             .field_i32(7),
         100056},
    };
}

std::vector<Case> colset_cases() {
    // Fields 7 and 17 share one count up to version 4; version 5 gives field 17 its own.
    auto colset = [](std::uint32_t version, std::int32_t first, std::int32_t second) {
        Wire w;
        w.i16(29); // versions 4 and 5 have one wire form
        for (int i = 0; i < 5; ++i) {
            w.field_i32(i);
        }
        w.bytes(int_array(first)).absent().absent().field_i32(12);
        w.field_i32(13);
        w.field_i32(14).absent().field_i32(16).bytes(int_array(second));
        w.absent().id(0x100b).u8(0).absent().absent().id(0x100b).u8(1).absent().absent();
        w.field_i32(26).field_i32(27).absent().absent().absent().absent().absent().absent();
        return w;
    };
    return {
        {"colset_v4_equal", 0x200a, 4, colset(4, 3, 3), 0},
        {"colset_v4_mismatch", 0x200a, 4, colset(4, 3, 2), 100056},
        {"colset_v5_own_counts", 0x200a, 5, colset(5, 3, 2), 0},
    };
}

class SharedCountDecode : public testing::TestWithParam<Case> {};

TEST_P(SharedCountDecode, DecodeResult) {
    const Case &c = GetParam();
    const Peer peer = c.version == 1 ? Peer() : Peer({{c.type, c.version}});
    void *record = nullptr;
    Base::ErrorObject err;
    std::size_t consumed = 0;
    const int rc = decode(peer, c.type, 0, nullptr, &record, c.bytes, err, &consumed);
    EXPECT_EQ(rc, c.expected) << err.text();
    if (rc == 0) {
        EXPECT_EQ(consumed, c.bytes.size());
    } else {
        EXPECT_EQ(err.number(), c.expected) << "refused directly";
    }
    // Refused or not, the record is the caller's and its release frees what it holds.
    release_value(kxvp(), c.type, 0, 0, record);
}

INSTANTIATE_TEST_SUITE_P(SharedCounts, SharedCountDecode, testing::ValuesIn(shared_count_cases()),
                         [](const auto &info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(ColumnSets, SharedCountDecode, testing::ValuesIn(colset_cases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Refusals, SharedCountHoldsTheCommonLength) {
    colgroup *group = nullptr;
    Base::ErrorObject err;
    ASSERT_EQ(decode(Peer(), KXVP_COLGROUP, 0, nullptr, &group,
                     Wire().i16(3).absent().bytes(int_array(3)).bytes(text_array(3)), err),
              0)
        << err.text();
    EXPECT_EQ(group->column_count, 3);
    EXPECT_EQ(group->column_ids[2], 3);
    EXPECT_STREQ(group->column_names[2], "t");
    release_value(kxvp(), KXVP_COLGROUP, 0, 0, group);
}

TEST(Refusals, CallerBufferOfAnotherLength) {
    corrow_topic *slots[3] = {};
    std::int32_t count = 3;
    Base::ErrorObject err;
    const Bytes four = Wire().i32(4).u8(0).u8(0).u8(0).u8(0);
    EXPECT_EQ(decode(Peer(), KXVP_CORROW_TOPIC | 0x800, 1, &count, slots, four, err), 100055);
    EXPECT_EQ(err.number(), 100055);
    EXPECT_TRUE(Base::errobj_has_number(err.get(), 100240)) << err.text();
    EXPECT_EQ(count, 3);
    // Without a count there is no buffer length to compare with.
    EXPECT_EQ(decode(Peer(), KXVP_CORROW_TOPIC | 0x800, 1, nullptr, slots, four, err), 100055);
    EXPECT_TRUE(Base::errobj_has_number(err.get(), 100240));
    // The right length fills the caller's slots.
    count = 3;
    const Bytes three = Wire().i32(3).u8(0).u8(1).bytes(Wire().i16(2).absent().field_i32(9)).u8(0);
    ASSERT_EQ(decode(Peer(), KXVP_CORROW_TOPIC | 0x800, 1, &count, slots, three, err), 0) << err.text();
    EXPECT_EQ(slots[0], nullptr);
    ASSERT_NE(slots[1], nullptr);
    EXPECT_EQ(slots[1]->number, 9);
    release_value(kxvp(), KXVP_CORROW_TOPIC | 0x800, 1, 3, slots);
    EXPECT_EQ(slots[1], nullptr);
}

TEST(Refusals, NegativeCount) {
    void *storage = nullptr;
    std::int32_t count = 7;
    Base::ErrorObject err;
    EXPECT_EQ(decode(Peer(), KXVP_CORROW_TOPIC | 0x800, 0, &count, &storage, Wire().i32(-1), err), 100055);
    EXPECT_EQ(storage, nullptr);
    EXPECT_EQ(count, 7);
}

TEST(Refusals, CountBeyondTheBytesLeftIsRefusedBeforeAllocating) {
    // Two billion announced elements, three bytes of them: refused as a decode failure, not as a
    // failed allocation of 16 gigabytes.
    void *storage = nullptr;
    std::int32_t count = 0;
    Base::ErrorObject err;
    EXPECT_EQ(decode(Peer(), KXVP_CORROW_TOPIC | 0x800, 0, &count, &storage, Wire().i32(0x7fffffff).u8(0).u8(0).u8(0),
                     err),
              100055);
    EXPECT_EQ(storage, nullptr);
    // Inline storage is refused the same way.
    EXPECT_EQ(decode(Peer(), KXVP_CALENDAR | 0x800, 2, &count, &storage, Wire().i32(0x7fffffff).u8(0), err), 100055);
    EXPECT_EQ(storage, nullptr);
}

TEST(Refusals, UnknownLengthStreamGrowsWithTheElementsThatArrive) {
    // A stream that cannot tell its length: storage follows the elements received, so the
    // announced count allocates nothing large and the truncated array fails cleanly.
    void *storage = nullptr;
    std::int32_t count = 0;
    Base::ErrorObject err;
    const Bytes truncated = Wire().i32(0x7fffffff).u8(1).bytes(Wire().i16(2).absent().field_i32(1)).u8(0);
    EXPECT_EQ(decode(Peer(), KXVP_CORROW_TOPIC | 0x800, 0, &count, &storage, truncated, err, nullptr, false), 100055);
    EXPECT_EQ(storage, nullptr);
    const Bytes inline_truncated = Wire().i32(0x7fffffff).u8(1).bytes(Wire().i16(6).absent().field_i32(1)
                                                                          .field_i32(2).field_i32(3).field_i32(4)
                                                                          .field_i32(5));
    EXPECT_EQ(decode(Peer(), KXVP_CALENDAR | 0x800, 2, &count, &storage, inline_truncated, err, nullptr, false), 100055);
    EXPECT_EQ(storage, nullptr);

    // Complete arrays decode the same with or without a known length.
    const Bytes many = [] {
        Wire w;
        w.i32(300);
        for (int i = 0; i < 300; ++i) {
            w.u8(1).bytes(Wire().i16(2).absent().field_i32(i));
        }
        return w.get();
    }();
    corrow_topic **topics = nullptr;
    ASSERT_EQ(decode(Peer(), KXVP_CORROW_TOPIC | 0x800, 0, &count, &topics, many, err, nullptr, false), 0)
        << err.text();
    ASSERT_EQ(count, 300);
    EXPECT_EQ(topics[299]->number, 299);
    release_value(kxvp(), KXVP_CORROW_TOPIC | 0x800, 0, count, topics);
}

TEST(Refusals, FailingElementLeavesTheArrayUntouchedAndNothingAllocated) {
    // The third topic carries an int32 field as absent: the array fails, the first two topics
    // and the storage go back, the caller's slot and count stay as they were.
    const Bytes bytes = Wire().i32(3).u8(1).bytes(Wire().i16(2).field_text("one").field_i32(1)).u8(1)
                            .bytes(Wire().i16(2).field_text("two").field_i32(2)).u8(1)
                            .bytes(Wire().i16(2).field_text("three").absent());
    void *storage = reinterpret_cast<void *>(0x1);
    std::int32_t count = 42;
    Base::ErrorObject err;
    EXPECT_EQ(decode(Peer(), KXVP_CORROW_TOPIC | 0x800, 0, &count, &storage, bytes, err), 100055);
    EXPECT_TRUE(Base::errobj_has_number(err.get(), 100056));
    EXPECT_EQ(storage, reinterpret_cast<void *>(0x1));
    EXPECT_EQ(count, 42);
}

TEST(Refusals, DeepFailureIsWrappedAtEveryLevel) {
    // corrow -> its areas -> an area -> its topics -> a topic whose int32 is absent.
    const Bytes topic = Wire().i16(2).field_text("t").absent();
    const Bytes area = Wire().i16(2).field_text("area").id(0x2828).i32(1).u8(1).bytes(topic);
    const Bytes corrow_bytes = Wire().i16(5).field_text("doc").field_i32(1).id(0x2827).i32(1).u8(1).bytes(area)
                                   .id(0x100b).u8(0).field_i32(2);
    corrow *record = nullptr;
    Base::ErrorObject err;
    EXPECT_EQ(decode(Peer(), KXVP_CORROW, 0, nullptr, &record, corrow_bytes, err), 100055);
    EXPECT_TRUE(Base::errobj_has_number(err.get(), 100056));
    // The partly filled record is the caller's: its text is there, the failed array is not.
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->name, "doc");
    EXPECT_EQ(record->int2, 1);
    EXPECT_EQ(record->areas, nullptr);
    EXPECT_EQ(record->area_count, 0);
    release_value(kxvp(), KXVP_CORROW, 0, 0, record);
}

TEST(Refusals, NegativeCountIsRefusedWhenEncoding) {
    void *elements[1] = {nullptr};
    Bytes out;
    Base::ErrorObject err;
    EXPECT_EQ(encode(Peer(), KXVP_CORROW_TOPIC | 0x800, elements, out, err, 0, -1), 1053);
    EXPECT_TRUE(out.empty());

    attrlist list{};
    list.attribute_count = -1;
    list.attributes = reinterpret_cast<attrinfo **>(elements);
    EXPECT_EQ(encode(Peer(), KXVP_ATTRLIST, &list, out, err), 100054);
    EXPECT_TRUE(Base::errobj_has_number(err.get(), 1053));
    EXPECT_EQ(to_hex(out), "00 01 28 17") << "what was written before the failure stays written";
}

TEST(Refusals, HandWrittenElementsOnlyInThePointerForm) {
    Bytes out;
    Base::ErrorObject err;
    unsigned char block[64] = {};
    EXPECT_EQ(encode(Peer(), KXVP_COLUMN | 0x800, block, out, err, 2, 1), 1053);
    void *storage = nullptr;
    std::int32_t count = 0;
    EXPECT_EQ(decode(Peer(), KXVP_COLUMN | 0x800, 2, &count, &storage, Wire().i32(1).u8(0), err), 100055);
    EXPECT_EQ(storage, nullptr);
    // An array of absent hand-written elements needs none of their codecs.
    void **columns = nullptr;
    ASSERT_EQ(decode(Peer(), KXVP_COLUMN | 0x800, 0, &count, &columns, Wire().i32(2).u8(0).u8(0), err), 0)
        << err.text();
    EXPECT_EQ(count, 2);
    release_value(kxvp(), KXVP_COLUMN | 0x800, 0, count, columns);
}

TEST(Refusals, ReleaseOfNullAndEmptyValues) {
    release_value(kxvp(), KXVP_CORROW, 0, 0, nullptr);
    release_value(kxvp(), KXVP_CORROW | 0x800, 0, 3, nullptr);
    void *no_block = nullptr;
    release_value(kxvp(), KXVP_CALENDAR | 0x800, 2, 4, &no_block);
    // An array released with count 0 still frees its storage (the leak checker would see it).
    release_value(kxvp(), KXVP_CORROW | 0x800, 0, 0, std::calloc(4, sizeof(void *)));
    // A flat record released in caller storage is left alone.
    fpoint point{1.0f, 2.0f};
    release_value(kxvp(), KXVP_FPOINT, 1, 0, &point);
    EXPECT_EQ(point.y, 2.0f);
}

TEST(Refusals, ReleaseClearsPointersAndCountsOfTheCallersRecord) {
    wcdef def{};
    def.value_count = 2;
    def.first_values = static_cast<std::int32_t *>(std::calloc(2, 4));
    def.texts = static_cast<char **>(std::calloc(2, sizeof(char *)));
    def.texts[1] = static_cast<char *>(std::malloc(3));
    std::strcpy(def.texts[1], "ab");
    release_value(kxvp(), KXVP_WCDEF, 1, 0, &def);
    EXPECT_EQ(def.first_values, nullptr);
    EXPECT_EQ(def.texts, nullptr);
    EXPECT_EQ(def.value_count, 0) << "arrays sharing a count are all released with it first";
}

} // namespace
} // namespace Vantrel::Protocol::Testing
