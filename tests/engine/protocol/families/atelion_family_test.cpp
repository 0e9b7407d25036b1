// The atelion family's generated types: exact bytes of its records and arrays, the refusals of
// malformed input, round trips of every type and version, and version negotiation.
#include "engine/protocol/atelion_records.hpp"
#include "engine/protocol/generated_codec.hpp"
#include "engine/rpc/rpcdl_versioning.hpp"
#include "family_harness.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace Vantrel::Protocol::Testing {
namespace {

const Peer &file_info_peer(std::uint32_t version) {
    static const Peer peers[] = {Peer{}, Peer({{ATELION_PROJECTFILEINFOTRANSFER, 2}}),
                                 Peer({{ATELION_PROJECTFILEINFOTRANSFER, 3}}), Peer({{ATELION_PROJECTFILEINFOTRANSFER, 4}})};
    return peers[version - 1];
}

TEST(Atelion, FileInfoVersionOneWithoutItsFirstTextHasTheStatedBytes) {
    project_file_info info{};
    info.flag2 = 1;
    info.number3 = -2;
    info.text4 = const_cast<char *>("readme.md");
    info.text6 = const_cast<char *>("not in version 1");
    const Bytes bytes = encode_ok(file_info_peer(1), ATELION_PROJECTFILEINFOTRANSFER, &info);
    EXPECT_EQ(to_hex(bytes),
              to_hex(Wire().i16(4).absent().id(0x100b).u8(1).id(0x1003).i64(-2).field_text("readme.md")));
}

TEST(Atelion, FileInfoWritesTheFieldCountOfEachVersion) {
    project_file_info info{};
    info.text1 = const_cast<char *>("a");
    info.text11 = const_cast<char *>("k");
    const std::pair<std::uint32_t, std::int16_t> counts[] = {{1, 4}, {2, 5}, {3, 6}, {4, 11}};
    for (const auto &[version, fields] : counts) {
        const Bytes bytes = encode_ok(file_info_peer(version), ATELION_PROJECTFILEINFOTRANSFER, &info);
        EXPECT_EQ(to_hex(Bytes(bytes.begin(), bytes.begin() + 2)), to_hex(Wire().i16(fields))) << version;
    }
    // Version 4: eleven fields, the six texts after the boolean each with its tag or a 0 tag.
    const Bytes v4 = encode_ok(file_info_peer(4), ATELION_PROJECTFILEINFOTRANSFER, &info);
    EXPECT_EQ(to_hex(v4), to_hex(Wire()
                                     .i16(11)
                                     .field_text("a")
                                     .id(0x100b)
                                     .u8(0)
                                     .id(0x1003)
                                     .i64(0)
                                     .absent()
                                     .id(0x100b)
                                     .u8(0)
                                     .absent()
                                     .absent()
                                     .absent()
                                     .absent()
                                     .absent()
                                     .field_text("k")));
}

TEST(Atelion, RecordsRefuseAForeignFieldCountAndWrongTags) {
    struct Case {
        const char *what;
        std::uint32_t version;
        Bytes bytes;
        int expected;
    };
    const Case cases[] = {
        {"version 2 arriving with eleven fields", 2, Wire().i16(11), 100056},
        {"a boolean with tag 0", 1, Wire().i16(4).absent().absent(), 100056},
        {"a text with the tag of an int32", 1, Wire().i16(4).field_i32(1), 100056},
        {"cut short inside a field", 1, Wire().i16(4).absent().id(0x100b), 100055},
    };
    for (const Case &c : cases) {
        Base::ErrorObject err;
        Decoded<project_file_info> slot(ATELION_PROJECTFILEINFOTRANSFER);
        EXPECT_EQ(decode(file_info_peer(c.version), ATELION_PROJECTFILEINFOTRANSFER, 0, nullptr, slot.slot(), c.bytes, err),
                  c.expected)
            << c.what;
        EXPECT_STREQ(err->routine, "atelion_auto_types") << c.what;
    }
}

TEST(Atelion, TextWithTagZeroDecodesAsAbsent) {
    const Bytes bytes = Wire().i16(4).absent().id(0x100b).u8(7).id(0x1003).i64(9).absent();
    Decoded<project_file_info> info(ATELION_PROJECTFILEINFOTRANSFER);
    Base::ErrorObject err;
    ASSERT_EQ(decode_all(file_info_peer(1), ATELION_PROJECTFILEINFOTRANSFER, info.slot(), bytes, err), 0) << err.text();
    EXPECT_EQ(info->text1, nullptr);
    EXPECT_EQ(info->flag2, 1) << "any non-zero byte is true";
    EXPECT_EQ(info->number3, 9);
    EXPECT_EQ(info->text4, nullptr);
}

file_change_info *change(const char *kind, const char *path) {
    auto *c = static_cast<file_change_info *>(std::calloc(1, sizeof(file_change_info)));
    c->change_type = new_text(kind);
    c->path = new_text(path);
    return c;
}

TEST(Atelion, ArrayWithANullElementCarriesAZeroPresenceByte) {
    file_change_info *changes[3] = {change("added", "a.txt"), nullptr, change("moved", "c.txt")};
    changes[2]->old_path = new_text("b.txt");
    const Bytes bytes = encode_ok(Peer{}, ATELION_FILECHANGEINFO | 0x800, changes, 0, 3);
    EXPECT_EQ(to_hex(bytes), to_hex(Wire()
                                        .i32(3)
                                        .u8(1)
                                        .i16(3)
                                        .field_text("added")
                                        .field_text("a.txt")
                                        .absent()
                                        .u8(0)
                                        .u8(1)
                                        .i16(3)
                                        .field_text("moved")
                                        .field_text("c.txt")
                                        .field_text("b.txt")));
    for (file_change_info *c : changes) release_value(protocol(), ATELION_FILECHANGEINFO, 0, 0, c);

    Decoded<file_change_info *> back(ATELION_FILECHANGEINFO | 0x800);
    Base::ErrorObject err;
    ASSERT_EQ(decode_all(Peer{}, ATELION_FILECHANGEINFO | 0x800, back.slot(), bytes, err, back.count()), 0) << err.text();
    ASSERT_EQ(*back.count(), 3);
    EXPECT_STREQ(back.get()[0]->path, "a.txt");
    EXPECT_EQ(back.get()[1], nullptr);
    EXPECT_STREQ(back.get()[2]->old_path, "b.txt");
}

TEST(Atelion, ArraysIntoCallerStorageMustMatchItsLength) {
    const Bytes five = Wire().i32(5).u8(0).u8(0).u8(0).u8(0).u8(0);
    file_change_info *storage[5] = {};
    std::int32_t count = 4;
    Base::ErrorObject err;
    EXPECT_EQ(decode(Peer{}, ATELION_FILECHANGEINFO | 0x800, 1, &count, storage, five, err), 100055);
    EXPECT_EQ(error_chain(err), (std::vector<int>{100055, 100240}));
    count = 5;
    Base::ErrorObject fine;
    EXPECT_EQ(decode(Peer{}, ATELION_FILECHANGEINFO | 0x800, 4, &count, storage, five, fine), 0) << fine.text();
}

TEST(Atelion, EmptyArrayDecodesToNoStorageAndCountZero) {
    Decoded<project_desc *> back(ATELION_PROJECTDESC | 0x800);
    *back.count() = 9;
    Base::ErrorObject err;
    ASSERT_EQ(decode_all(Peer{}, ATELION_PROJECTDESC | 0x800, back.slot(), Wire().i32(0), err, back.count()), 0);
    EXPECT_EQ(back.get(), nullptr);
    EXPECT_EQ(*back.count(), 0);
    // A negative count is refused (and never encoded).
    EXPECT_EQ(decode(Peer{}, ATELION_PROJECTDESC | 0x800, 0, back.count(), back.slot(), Wire().i32(-1), err), 100055);
    Bytes out;
    EXPECT_EQ(encode(Peer{}, ATELION_PROJECTDESC | 0x800, nullptr, out, err, 0, -1), 1053);
}

TEST(Atelion, TableRowWithoutTextsSendsATagZero) {
    table_row_data row{};
    row.number = 77;
    EXPECT_EQ(to_hex(encode_ok(Peer{}, ATELION_TABLEROWDATA, &row)), to_hex(Wire().i16(2).field_i32(77).absent()));

    char *texts[] = {const_cast<char *>("x"), nullptr};
    row.texts = texts;
    row.text_count = 2;
    const Bytes bytes = encode_ok(Peer{}, ATELION_TABLEROWDATA, &row);
    EXPECT_EQ(to_hex(bytes), to_hex(Wire().i16(2).field_i32(77).id(0x1808).i32(2).u8(1).text("x").u8(0)));
    Decoded<table_row_data> back(ATELION_TABLEROWDATA);
    Base::ErrorObject err;
    ASSERT_EQ(decode_all(Peer{}, ATELION_TABLEROWDATA, back.slot(), bytes, err), 0) << err.text();
    ASSERT_EQ(back->text_count, 2);
    EXPECT_STREQ(back->texts[0], "x");
    EXPECT_EQ(back->texts[1], nullptr);
}

TEST(Atelion, OlderVersionLeavesTheNewerMembersZeroAndItsReleaseFreesTheRest) {
    file_url_change_info full{};
    char *texts[8] = {};
    for (int i = 0; i < 8; ++i) texts[i] = new_text("t" + std::to_string(i + 1));
    full.text1 = texts[0];
    full.text2 = texts[1];
    full.text3 = texts[2];
    full.text4 = texts[3];
    full.text5 = texts[4];
    full.text6 = texts[5];
    full.number7 = 123;
    full.text8 = texts[7];
    const Bytes v1 = encode_ok(Peer{}, ATELION_FILEURLCHANGEINFO, &full);
    release_value(protocol(), ATELION_FILEURLCHANGEINFO, 1, 0, &full);
    std::free(texts[6]);

    Decoded<file_url_change_info> back(ATELION_FILEURLCHANGEINFO);
    Base::ErrorObject err;
    ASSERT_EQ(decode_all(Peer{}, ATELION_FILEURLCHANGEINFO, back.slot(), v1, err), 0) << err.text();
    EXPECT_STREQ(back->text4, "t4");
    EXPECT_EQ(back->text5, nullptr);
    EXPECT_EQ(back->text6, nullptr);
    EXPECT_EQ(back->number7, 0);
    EXPECT_EQ(back->text8, nullptr);
}

TEST(Atelion, EveryTypeAndVersionRoundTrips) {
    EXPECT_EQ(atelion_family_tables().versions.size(), 12u); // 2 + 4 + 1 + 1 + 1 + 3
    EXPECT_EQ(atelion_family_tables().arrays.size(), 6u);
    round_trip_family(atelion_family_tables());
}

TEST(Atelion, RegistryHoldsTheFamilysTypesWithTheirVersions) {
    const std::pair<std::uint16_t, std::uint64_t> types[] = {
        {ATELION_PROJECTDESC, 2}, {ATELION_PROJECTFILEINFOTRANSFER, 4}, {ATELION_TABLEROWDATA, 1},
        {ATELION_FILECHANGEINFO, 1}, {ATELION_PROCESSOUTPUTMESSAGE, 1}, {ATELION_FILEURLCHANGEINFO, 3}};
    for (const auto &[type, versions] : types) {
        const Rpc::rpc_type_entry *entry = Rpc::rpcdl_find_type(protocol(), type);
        ASSERT_NE(entry, nullptr) << type;
        EXPECT_EQ(entry->flags, 1u);
        EXPECT_EQ(entry->version_count, versions);
        for (std::uint32_t v = 0; v < entry->version_count; ++v) {
            EXPECT_NE(entry->versions[v].decode, nullptr) << type << " v" << entry->versions[v].version;
        }
        const Rpc::rpc_type_entry *array = Rpc::rpcdl_find_type(protocol(), type | 0x800);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(std::string(array->name), "Array of: " + std::string(entry->name));
        EXPECT_NE(array->versions[0].encode, nullptr);
    }
}

TEST(Atelion, NegotiationTakesTheBestVersionThisSideAccepts) {
    for (std::int32_t reference : {0, 1}) {
        std::map<std::uint16_t, std::uint64_t> agreed;
        ASSERT_EQ(negotiate(reference,
                            {{ATELION_PROJECTDESC, {2, 1}},
                             {ATELION_PROJECTFILEINFOTRANSFER, {3, 2, 1}},
                             {ATELION_FILEURLCHANGEINFO, {3, 2}},
                             {ATELION_TABLEROWDATA, {2, 1}}},
                            &agreed),
                  0);
        EXPECT_EQ(agreed, (std::map<std::uint16_t, std::uint64_t>{
                              {ATELION_PROJECTDESC, 2}, {ATELION_PROJECTFILEINFOTRANSFER, 3}, {ATELION_FILEURLCHANGEINFO, 3}}))
            << "reference " << reference;
    }
    std::map<std::uint16_t, std::uint64_t> agreed;
    EXPECT_EQ(negotiate(2, {{ATELION_PROJECTDESC, {2}}}, &agreed), 100148);
}

} // namespace
} // namespace Vantrel::Protocol::Testing
