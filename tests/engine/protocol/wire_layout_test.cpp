// Exact wire forms of generated records, and where each version's fields land in the record.
#include "codec_harness.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace Vantrel::Protocol::Testing {
namespace {

char *text(const char *s) {
    auto *copy = static_cast<char *>(std::malloc(std::strlen(s) + 1));
    std::strcpy(copy, s);
    return copy;
}

template <typename T> struct Decoded {
    T *record = nullptr;
    std::uint16_t type;
    explicit Decoded(std::uint16_t t) : type(t) {}
    ~Decoded() { release_value(kxvp(), type, 0, 0, record); }
    int from(const Peer &peer, const Bytes &bytes, Base::ErrorObject &err) {
        std::size_t consumed = 0;
        const int rc = decode(peer, type, 0, nullptr, &record, bytes, err, &consumed);
        if (rc == 0) {
            EXPECT_EQ(consumed, bytes.size());
        }
        return rc;
    }
};

Peer agreed(std::uint16_t type, std::uint32_t version) { return version == 1 ? Peer() : Peer({{type, version}}); }

TEST(WireLayout, PropertyWithOneTextAndItsArray) {
    vantrel_property property{};
    property.name = text("ab");
    const Bytes record = encode_ok(Peer(), KXVP_VANTREL_PROPERTY, &property);
    EXPECT_EQ(to_hex(record), "00 02 10 0f 00 00 00 02 61 62 00 00");

    void *elements[2] = {&property, nullptr};
    const Bytes array = encode_ok(Peer(), KXVP_VANTREL_PROPERTY | 0x800, elements, 0, 2);
    EXPECT_EQ(to_hex(array), "00 00 00 02 01 " + to_hex(record) + " 00");

    Decoded<vantrel_property> back(KXVP_VANTREL_PROPERTY);
    Base::ErrorObject err;
    ASSERT_EQ(back.from(Peer(), record, err), 0) << err.text();
    EXPECT_STREQ(back.record->name, "ab");
    EXPECT_EQ(back.record->value, nullptr);
    std::free(property.name);
}

TEST(WireLayout, PresentEmptyTextIsNotAbsent) {
    Decoded<vantrel_property> back(KXVP_VANTREL_PROPERTY);
    Base::ErrorObject err;
    ASSERT_EQ(back.from(Peer(), Wire().i16(2).id(0x100f).text("").absent(), err), 0) << err.text();
    ASSERT_NE(back.record->name, nullptr);
    EXPECT_STREQ(back.record->name, "");
    EXPECT_EQ(back.record->value, nullptr);
}

TEST(WireLayout, FromtoObjectVersionOneWithZerosIs55Bytes) {
    ts_fromto_obj zero{};
    const Bytes bytes = encode_ok(Peer(), KXVP_TS_FROMTO_OBJ, &zero);
    std::string expected = "00 0a 10 02 00 00 00 00 10 02 00 00 00 00 10 0b 00";
    for (int i = 0; i < 6; ++i) {
        expected += " 10 02 00 00 00 00";
    }
    expected += " 00 00";
    EXPECT_EQ(bytes.size(), 55u);
    EXPECT_EQ(to_hex(bytes), expected);
}

TEST(WireLayout, PeriodObjectWithAnEmptyPairIs30Bytes) {
    const Bytes expected = hex("00 05 00 00 10 02 00 00 00 01 10 02 00 00 00 02 10 02 00 00 00 03 28 1d 00 00 00 02 00 00");
    ts_per_obj record{};
    record.int2 = 1;
    record.int3 = 2;
    record.int4 = 3;
    EXPECT_EQ(to_hex(encode_ok(Peer(), KXVP_TS_PER_OBJ, &record)), to_hex(expected));

    Decoded<ts_per_obj> back(KXVP_TS_PER_OBJ);
    Base::ErrorObject err;
    ASSERT_EQ(back.from(Peer(), expected, err), 0) << err.text();
    EXPECT_EQ(back.record->name, nullptr);
    EXPECT_EQ(back.record->int2, 1);
    EXPECT_EQ(back.record->int3, 2);
    EXPECT_EQ(back.record->int4, 3);
    EXPECT_EQ(back.record->fromto_objs[0], nullptr);
    EXPECT_EQ(back.record->fromto_objs[1], nullptr);
}

TEST(WireLayout, PeriodObjectPairMustHoldTwo) {
    for (const std::int32_t count : {1, 3}) {
        Wire wire;
        wire.i16(5).absent().field_i32(1).field_i32(2).field_i32(3).id(0x281d).i32(count);
        for (int i = 0; i < count; ++i) {
            wire.u8(0);
        }
        Decoded<ts_per_obj> back(KXVP_TS_PER_OBJ);
        Base::ErrorObject err;
        EXPECT_EQ(back.from(Peer(), wire, err), 100055);
        EXPECT_TRUE(Base::errobj_has_number(err.get(), 100240)) << err.text();
    }
}

TEST(WireLayout, PeriodObjectPairWithOneRecord) {
    ts_fromto_obj zero{};
    const Bytes pair_record = encode_ok(Peer(), KXVP_TS_FROMTO_OBJ, &zero);
    Decoded<ts_per_obj> back(KXVP_TS_PER_OBJ);
    Base::ErrorObject err;
    ASSERT_EQ(back.from(Peer(), Wire().i16(5).absent().field_i32(1).field_i32(2).field_i32(3).id(0x281d).i32(2).u8(1)
                                    .bytes(pair_record).u8(0),
                        err),
              0)
        << err.text();
    EXPECT_NE(back.record->fromto_objs[0], nullptr);
    EXPECT_EQ(back.record->fromto_objs[1], nullptr);
}

TEST(WireLayout, SmallTimeSeriesRecords) {
    ts_vcol_obj vcol{};
    vcol.column_id = 5;
    EXPECT_EQ(to_hex(encode_ok(Peer(), KXVP_TS_VCOL_OBJ, &vcol)), "00 02 10 02 00 00 00 05 00 00");

    ts_var_obj var{};
    var.int2 = 9; // not carried by versions 1 to 4
    for (std::uint32_t v = 1; v <= 4; ++v) {
        EXPECT_EQ(to_hex(encode_ok(agreed(KXVP_TS_VAR_OBJ, v), KXVP_TS_VAR_OBJ, &var)), "00 01 00 00");
    }
    for (std::uint32_t v = 5; v <= 6; ++v) {
        Decoded<ts_var_obj> back(KXVP_TS_VAR_OBJ);
        Base::ErrorObject err;
        EXPECT_EQ(back.from(agreed(KXVP_TS_VAR_OBJ, v), hex("00 01 00 00"), err), 100056);
    }
}

TEST(WireLayout, WindowColumnPairWithoutData) {
    wcol_num_data_pair pair{};
    pair.num = 7;
    EXPECT_EQ(to_hex(encode_ok(Peer(), KXVP_WCOL_NUM_DATA_PAIR, &pair)), "00 02 10 02 00 00 00 07 00 00");
}

TEST(WireLayout, ViewSubWithOnlyItsNumber) {
    view_sub view{};
    view.view_id = 7;
    const Bytes v10 = encode_ok(agreed(KXVP_VIEW_SUB, 10), KXVP_VIEW_SUB, &view);
    EXPECT_EQ(v10.size(), 122u);
    EXPECT_EQ(to_hex(Bytes(v10.begin(), v10.begin() + 28)),
              "00 28 10 02 00 00 00 07 00 00 10 02 00 00 00 00 00 00 00 00 00 00 00 00 10 01 00 00");
    const Bytes v5 = encode_ok(agreed(KXVP_VIEW_SUB, 5), KXVP_VIEW_SUB, &view);
    EXPECT_EQ(v5.size(), 106u);
    EXPECT_EQ(to_hex(Bytes(v5.begin(), v5.begin() + 2)), "00 22");

    for (const auto &[version, bytes] : {std::pair{10u, v10}, std::pair{5u, v5}}) {
        Decoded<view_sub> back(KXVP_VIEW_SUB);
        Base::ErrorObject err;
        ASSERT_EQ(back.from(agreed(KXVP_VIEW_SUB, version), bytes, err), 0) << err.text();
        EXPECT_EQ(back.record->view_id, 7);
    }
}

TEST(WireLayout, ViewSubNeedsAnAgreedVersion) {
    view_sub view{};
    Bytes out;
    Base::ErrorObject err;
    EXPECT_EQ(encode(Peer(), KXVP_VIEW_SUB, &view, out, err), 100069);
    void *record = nullptr;
    EXPECT_EQ(decode(Peer(), KXVP_VIEW_SUB, 0, nullptr, &record, hex("00 22"), err), 100069);
    EXPECT_EQ(record, nullptr);
}

TEST(WireLayout, ViewSubIsReleasedOnAThreadWhosePeerAgreedOnNoVersion) {
    view_sub view{};
    view.view_id = 7;
    view.text6 = text("only in version 10");
    const Peer peer = agreed(KXVP_VIEW_SUB, 10);
    const Bytes bytes = encode_ok(peer, KXVP_VIEW_SUB, &view);
    std::free(view.text6);
    void *decoded = nullptr;
    Base::ErrorObject err;
    ASSERT_EQ(decode(peer, KXVP_VIEW_SUB, 0, nullptr, &decoded, bytes, err), 0) << err.text();
    // This thread is bound to no peer: no version of the type applies, and the value is freed
    // all the same (the leak checker sees the text and the record).
    Rpc::rpcdl_set_thread_channel(kxvp(), 0);
    testing::internal::CaptureStderr();
    Rpc::rpcdl_free_value(kxvp(), KXVP_VIEW_SUB, 0, 0, decoded);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(WireLayout, ViewSubFieldOfItsOwnIsOverwrittenByTheCalcArrayCount) {
    // Member 11 travels as a field and again as the count of the calc definitions.
    view_sub view{};
    view.calc_defn_count = 2;
    auto **calcs = static_cast<calc_defn **>(std::calloc(2, sizeof(calc_defn *)));
    calcs[0] = static_cast<calc_defn *>(std::calloc(1, sizeof(calc_defn)));
    view.calc_defns = calcs;
    const Peer peer = agreed(KXVP_VIEW_SUB, 10);
    Bytes bytes = encode_ok(peer, KXVP_VIEW_SUB, &view);
    const auto positions = field_positions(peer, *find_record_version(KXVP_VIEW_SUB, 10), &view, bytes);
    const std::size_t own = positions[10]; // the 11th field
    EXPECT_EQ(to_hex(Bytes(bytes.begin() + own, bytes.begin() + own + 6)), "10 02 00 00 00 02");
    bytes[own + 5] = 5; // the field says 5, the array brings 2
    Decoded<view_sub> back(KXVP_VIEW_SUB);
    Base::ErrorObject err;
    ASSERT_EQ(back.from(peer, bytes, err), 0) << err.text();
    EXPECT_EQ(back.record->calc_defn_count, 2);
    release_value(kxvp(), KXVP_VIEW_SUB, 1, 0, &view);
}

TEST(WireLayout, CalcDefinitionWidthPerVersion) {
    calc_defn calc{};
    calc.int4 = 70000;
    const std::string v1 = "00 09 00 00 00 00 10 01 11 70 10 01 00 00 10 01 00 00 10 01 00 00 00 00 10 01 00 00 00 00";
    EXPECT_EQ(to_hex(encode_ok(agreed(KXVP_CALC_DEFN, 1), KXVP_CALC_DEFN, &calc)), v1);
    for (std::uint32_t v = 2; v <= 3; ++v) {
        const Bytes bytes = encode_ok(agreed(KXVP_CALC_DEFN, v), KXVP_CALC_DEFN, &calc);
        EXPECT_EQ(to_hex(Bytes(bytes.begin() + 8, bytes.begin() + 12)), "10 01 11 70") << "version " << v;
    }
    const Bytes v4 = encode_ok(agreed(KXVP_CALC_DEFN, 4), KXVP_CALC_DEFN, &calc);
    EXPECT_EQ(to_hex(Bytes(v4.begin() + 8, v4.begin() + 14)), "10 02 00 01 11 70");
    Decoded<calc_defn> back(KXVP_CALC_DEFN);
    Base::ErrorObject err;
    ASSERT_EQ(back.from(agreed(KXVP_CALC_DEFN, 4), v4, err), 0) << err.text();
    EXPECT_EQ(back.record->int4, 70000);
}

TEST(WireLayout, NegativeValuesInNarrowerFieldsKeepTheirSign) {
    calc_defn calc{};
    calc.int4 = -2;
    const Bytes v1 = encode_ok(agreed(KXVP_CALC_DEFN, 1), KXVP_CALC_DEFN, &calc);
    EXPECT_EQ(to_hex(Bytes(v1.begin() + 6, v1.begin() + 10)), "10 01 ff fe");
    Decoded<calc_defn> back(KXVP_CALC_DEFN);
    Base::ErrorObject err;
    ASSERT_EQ(back.from(agreed(KXVP_CALC_DEFN, 1), v1, err), 0) << err.text();
    EXPECT_EQ(back.record->int4, -2);

    access_token_info token{};
    token.first_value = (std::int64_t{1} << 32) + 5; // travels as its low 32 bits
    token.second_value = -1;
    const Bytes bytes = encode_ok(Peer(), KXVP_ACCESS_TOKEN_INFO, &token);
    EXPECT_EQ(to_hex(bytes), "00 04 00 00 00 00 10 02 00 00 00 05 10 02 ff ff ff ff");
    Decoded<access_token_info> token_back(KXVP_ACCESS_TOKEN_INFO);
    ASSERT_EQ(token_back.from(Peer(), bytes, err), 0) << err.text();
    EXPECT_EQ(token_back.record->first_value, 5);
    EXPECT_EQ(token_back.record->second_value, -1);
}

TEST(WireLayout, ViewColumnWidthPerVersion) {
    viewcol column{};
    column.int5 = 70000;
    for (std::uint32_t v = 1; v <= 4; ++v) {
        const Peer peer = agreed(KXVP_VIEWCOL, v);
        const Bytes bytes = encode_ok(peer, KXVP_VIEWCOL, &column);
        const auto positions = field_positions(peer, *find_record_version(KXVP_VIEWCOL, v), &column, bytes);
        const std::size_t at = positions[v <= 2 ? 4 : 5];
        Decoded<viewcol> back(KXVP_VIEWCOL);
        Base::ErrorObject err;
        ASSERT_EQ(back.from(peer, bytes, err), 0) << err.text();
        if (v < 4) {
            EXPECT_EQ(to_hex(Bytes(bytes.begin() + at, bytes.begin() + at + 4)), "10 01 11 70") << "version " << v;
            EXPECT_EQ(back.record->int5, 4464);
        } else {
            EXPECT_EQ(to_hex(Bytes(bytes.begin() + at, bytes.begin() + at + 6)), "10 02 00 01 11 70");
            EXPECT_EQ(back.record->int5, 70000);
        }
    }
}

TEST(WireLayout, CorrowTopicAndItsArray) {
    corrow_topic topic{};
    topic.name = text("abc");
    topic.number = 7;
    const Bytes record = encode_ok(Peer(), KXVP_CORROW_TOPIC, &topic);
    EXPECT_EQ(to_hex(record), "00 02 10 08 00 00 00 03 61 62 63 10 02 00 00 00 07");
    std::free(topic.name);
    topic.name = nullptr;
    EXPECT_EQ(to_hex(encode_ok(Peer(), KXVP_CORROW_TOPIC, &topic)), "00 02 00 00 10 02 00 00 00 07");

    const Bytes array = Wire().i32(2).u8(1).bytes(record).u8(0);
    corrow_topic **elements = nullptr;
    std::int32_t count = 0;
    Base::ErrorObject err;
    ASSERT_EQ(decode(Peer(), KXVP_CORROW_TOPIC | 0x800, 0, &count, &elements, array, err), 0) << err.text();
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(elements[0]->name, "abc");
    EXPECT_EQ(elements[0]->number, 7);
    EXPECT_EQ(elements[1], nullptr);
    release_value(kxvp(), KXVP_CORROW_TOPIC | 0x800, 0, count, elements);
}

TEST(WireLayout, AuthStateWithoutTexts) {
    auth_state state{};
    state.state = -2;
    state.password_reset_requested = 7;
    const Bytes bytes = encode_ok(Peer(), KXVP_AUTH_STATE, &state);
    EXPECT_EQ(to_hex(bytes), "00 05 10 02 ff ff ff fe 10 0b 01 00 00 00 00 00 00");
    Decoded<auth_state> back(KXVP_AUTH_STATE);
    Base::ErrorObject err;
    ASSERT_EQ(back.from(Peer(), bytes, err), 0) << err.text();
    EXPECT_EQ(back.record->state, -2);
    EXPECT_EQ(back.record->password_reset_requested, 1);
}

TEST(WireLayout, ArrayCountOfZeroDecodesToNoStorage) {
    colgroup group{};
    group.column_count = 0;
    group.column_ids = static_cast<std::int32_t *>(std::malloc(4)); // present, empty
    const Bytes bytes = encode_ok(Peer(), KXVP_COLGROUP, &group);
    EXPECT_EQ(to_hex(bytes), "00 03 00 00 18 02 00 00 00 00 00 00");
    Decoded<colgroup> back(KXVP_COLGROUP);
    Base::ErrorObject err;
    ASSERT_EQ(back.from(Peer(), bytes, err), 0) << err.text();
    EXPECT_EQ(back.record->column_count, 0);
    EXPECT_EQ(back.record->column_ids, nullptr);
    std::free(group.column_ids);
    // A null array is absent whatever its count says.
    group.column_ids = nullptr;
    group.column_count = 5;
    EXPECT_EQ(to_hex(encode_ok(Peer(), KXVP_COLGROUP, &group)), "00 03 00 00 00 00 00 00");
}

TEST(WireLayout, ColumnSetsOfVersionsFourAndFiveDifferOnlyInOneCount) {
    colset set{};
    set.list7_count = 3;
    set.list7 = static_cast<std::int32_t *>(std::calloc(3, 4));
    set.list17_count = 3;
    set.list17 = static_cast<std::int32_t *>(std::calloc(3, 4));
    const Bytes v4 = encode_ok(agreed(KXVP_COLSET, 4), KXVP_COLSET, &set);
    const Bytes v5 = encode_ok(agreed(KXVP_COLSET, 5), KXVP_COLSET, &set);
    EXPECT_EQ(v5, v4) << "the same wire form when the two counts agree";
    Decoded<colset> back4(KXVP_COLSET);
    Decoded<colset> back5(KXVP_COLSET);
    Base::ErrorObject err;
    // Version 4 sends list17 with list7's count; the decoded record gives list17 its own count
    // too, so that re-sending it in version 5 keeps every element.
    ASSERT_EQ(back4.from(agreed(KXVP_COLSET, 4), v4, err), 0) << err.text();
    EXPECT_EQ(back4.record->list7_count, 3);
    EXPECT_EQ(back4.record->list17_count, 3);
    EXPECT_EQ(encode_ok(agreed(KXVP_COLSET, 5), KXVP_COLSET, back4.record), v5);
    ASSERT_EQ(back5.from(agreed(KXVP_COLSET, 5), v5, err), 0) << err.text();
    EXPECT_EQ(back5.record->list7_count, 3);
    EXPECT_EQ(back5.record->list17_count, 3);
    // The same bytes under the other decoder: versions 4 and 5 share their wire form.
    Decoded<colset> cross(KXVP_COLSET);
    ASSERT_EQ(cross.from(agreed(KXVP_COLSET, 5), v4, err), 0) << err.text();
    EXPECT_EQ(cross.record->list7_count, 3);
    EXPECT_EQ(cross.record->list17_count, 3);
    release_value(kxvp(), KXVP_COLSET, 1, 0, &set);
}

TEST(WireLayout, ArraysSentWithAnotherArraysCountMustAgreeWithIt) {
    // In version 4 list17 travels with list7's count: a shorter list17 would be read past its
    // end, a longer one cut short, so the record is refused instead.
    for (const std::int32_t list17_count : {1, 5}) {
        colset set{};
        set.list7_count = 3;
        set.list7 = static_cast<std::int32_t *>(std::calloc(3, 4));
        set.list17_count = list17_count;
        set.list17 = static_cast<std::int32_t *>(std::calloc(static_cast<std::size_t>(list17_count), 4));
        Bytes out;
        Base::ErrorObject err;
        EXPECT_EQ(encode(agreed(KXVP_COLSET, 4), KXVP_COLSET, &set, out, err), 100056) << list17_count;
        EXPECT_TRUE(Base::errobj_has_number(err.get(), 100056)) << err.text();
        // Version 5 sends each array with its own count.
        encode_ok(agreed(KXVP_COLSET, 5), KXVP_COLSET, &set);
        release_value(kxvp(), KXVP_COLSET, 1, 0, &set);
    }
}

// The type ids that each version writes, field by field, for the types whose versions insert,
// drop, move or retype fields.
struct Signature {
    std::uint16_t type;
    std::uint32_t version;
    std::vector<std::uint16_t> ids;
};

class VersionSignatures : public testing::TestWithParam<Signature> {};

TEST_P(VersionSignatures, FieldTypesInWireOrder) {
    const Signature &s = GetParam();
    const RecordVersion *v = find_record_version(s.type, s.version);
    ASSERT_NE(v, nullptr);
    std::vector<std::uint16_t> ids;
    for (std::uint16_t i = 0; i < v->field_count; ++i) {
        ids.push_back(v->fields[i].wire_type);
    }
    EXPECT_EQ(ids, s.ids);
}

constexpr std::uint16_t I16 = 0x1001, I32 = 0x1002, I64 = 0x1003, F32 = 0x1004, F64 = 0x1005, OBJ = 0x1006,
                        OFILE = 0x1007, STR = 0x1008, BCOL = 0x1009, SARR = 0x100a, BOOL = 0x100b,
                        IAZ = 0x100e, UTF = 0x100f, A_BYTE = 0x1800, A_I32 = 0x1802, A_STR = 0x1808,
                        A_UTF = 0x180f, BYTE = 0x1000;

INSTANTIATE_TEST_SUITE_P(
    Kxvp, VersionSignatures,
    testing::Values(
        Signature{0x2008, 1, {STR, STR, I16, I16, I16, I16, STR, I16, 0x2809}},
        Signature{0x2008, 2, {STR, STR, STR, I16, I16, I16, I16, STR, I16, 0x2809}},
        Signature{0x2008, 3, {STR, STR, STR, I16, I16, I16, I16, STR, I16, 0x2809, I32}},
        Signature{0x2008, 4, {STR, STR, STR, I32, I16, I16, I16, STR, I16, 0x2809, I32}},
        Signature{0x200a, 1, {I32, I32, I32, I32, I32, A_I32, A_I32, A_I32, I32, I32, STR, A_I32, 0x2010, BOOL, BCOL,
                              0x2010, BOOL, BCOL, 0x2010, 0x280f, A_I32, A_STR, 0x2010, 0x2010}},
        Signature{0x200a, 6, {I32, I32, I32, I32, I32, A_I32, A_I32, A_I32, I32, I32, I32, STR, I32, A_I32, 0x2010,
                              BOOL, BCOL, 0x2010, BOOL, BCOL, 0x2010, I32, I32, 0x280f, A_I32, A_STR, 0x2010, 0x2010,
                              0x203d, I32}},
        Signature{0x203b, 1, {A_STR, STR, BOOL, A_STR}},
        Signature{0x203b, 2, {A_STR, STR, BOOL, I32, A_STR}},
        Signature{0x2009, 1, {I32, I32, I32, A_I32, A_I32}},
        Signature{0x2009, 2, {I32, I32, I32, IAZ, IAZ, A_I32, A_I32}},
        Signature{0x2009, 3, {I32, I32, I32, IAZ, IAZ, A_I32, A_I32, STR}},
        Signature{0x2009, 4, {I32, I32, I32, IAZ, A_I32, A_I32, A_I32, STR}},
        Signature{0x2003, 1, {I32, I32, I32, I32, I32, 0x280c, A_STR}},
        Signature{0x2003, 3, {I32, I32, I32, I32, I32, 0x280c, A_STR, I32, I32}},
        Signature{0x2001, 1, {I32, A_I32, A_I32, I32}},
        Signature{0x2001, 2, {I32, A_I32, A_I32, I32, I32, BOOL, BOOL, BOOL, BOOL, UTF}},
        Signature{0x2036, 1, {STR, STR, STR, STR}},
        Signature{0x2036, 2, {STR, STR, STR, STR, BOOL, BOOL}},
        Signature{0x2036, 3, {STR, STR, STR, STR, BOOL, BOOL, UTF, UTF, UTF, BOOL, BOOL, SARR, I32}},
        Signature{0x2036, 4, {STR, STR, STR, STR, STR, BOOL, BOOL, UTF, UTF, UTF, BOOL, BOOL, SARR, I32}},
        Signature{0x2038, 1, {STR, BOOL, A_STR, BOOL}},
        Signature{0x2038, 2, {I32, STR, 0x2035, A_STR, STR, BOOL, BOOL, BOOL}},
        Signature{0x203a, 2, {A_STR, A_I32, BOOL, STR}},
        Signature{0x2031, 1, {I32, STR, I32, A_BYTE, I32, I32, I32, I32, STR, STR, STR, STR, A_I32, A_STR, BOOL, I32,
                              I32}},
        Signature{0x2058, 1, {I32, F64, STR, A_STR, I32, I32, 0x2057}},
        Signature{0x205c, 1, {I32, STR, STR, 0x205a, 0x285b, I32}},
        Signature{0x205e, 1, {0x285d, I32, I32}},
        Signature{0x2000, 1, {STR, STR, I32, 0x2001, I32, I32, I32, I32, 0x2802, I32, I32, I32, I32, I32, I32, I32,
                              I32, A_STR, A_I32, A_I32}},
        Signature{0x2000, 2, {STR, STR, I32, 0x2001, I32, I32, I32, I32, 0x2802, I32, BOOL, I32, I32, I32, I32, I32,
                              I32, I32, A_STR, A_I32, A_I32}},
        Signature{0x2037, 2, {I32, STR, I32, A_STR, A_STR, 0x2856}},
        Signature{0x2024, 1, {STR, I32, BOOL, 0x2823}},
        Signature{0x2015, 2, {STR, I32, I32, SARR, OBJ, STR, I32, BOOL}},
        Signature{0x200e, 1, {I32, BOOL, I32, I32, I32}},
        Signature{0x200e, 2, {I32, BOOL, I32, BOOL, I32, I32}},
        Signature{0x2062, 1, {I64, I32}},
        Signature{0x200c, 1, {STR, I32, I32, STR, I32, 0x200e}},
        Signature{0x200d, 1, {F64, STR, I32, I32}},
        Signature{0x2065, 1, {UTF, UTF, UTF, UTF, UTF}},
        Signature{0x2065, 2, {UTF, UTF, UTF, UTF, UTF, UTF}},
        Signature{0x2030, 1, {STR, I32, I32, STR, A_I32, A_STR, I32, STR, STR}},
        Signature{0x2061, 1, {UTF, 0x2860, 0x2860}},
        Signature{0x201a, 1, {STR, BOOL, STR, BOOL, BOOL, I32, I32, BOOL, 0x201b, A_STR, 0x281c, 0x281e, A_STR}},
        Signature{0x201b, 5, {STR, I32, BOOL, I32, I32, I32, I32}},
        Signature{0x201b, 6, {STR, I32, BOOL, I32, I32, I32, I32, STR, STR}},
        Signature{0x201c, 1, {STR, I32, I32, I32, 0x281d}},
        Signature{0x201d, 3, {I32, I32, BOOL, I32, I32, I32, I32, I32, I32, STR, I32, I32, STR, STR}},
        Signature{0x2056, 1, {0x2035, 0x2035, STR, BOOL}},
        Signature{0x2054, 1, {STR, STR, STR, 0x2853, I32}},
        Signature{0x201f, 5, {STR, A_STR}},
        Signature{0x2023, 2, {STR, STR, STR, STR, SARR}},
        Signature{0x200f, 2, {I32, A_I32, A_I32, A_UTF}},
        Signature{0x2005, 5, {I32, STR, I32, STR, STR, STR, I16, I32, I32, I32, I32, 0x2806, A_I32, A_I32, A_I32,
                              0x2807, 0x2808, 0x2815, 0x2018, OFILE, 0x281f, I32, 0x2820, I32, SARR, A_I32, 0x2022,
                              BYTE, BYTE, 0x2823, STR, STR, 0x2825, 0x2854}},
        Signature{0x2005, 10, {I32, STR, I32, STR, STR, STR, STR, I16, I32, I32, I32, I32, 0x2806, A_I32, A_I32,
                               A_I32, 0x2807, 0x2808, 0x2815, 0x2018, OFILE, 0x281f, I32, 0x2820, I32, SARR, A_I32,
                               0x2022, BYTE, BYTE, 0x2823, STR, STR, I32, 0x2825, 0x2854, 0x282f, 0x2825, A_STR,
                               0x2004}},
        Signature{0x2006, 1, {STR, STR, I32, I16, I16, I32, I32, I16, STR, I16, I16, I32, STR, I32, 0x2009, I32, SARR,
                              A_I32, I32, I32}},
        Signature{0x2006, 2, {STR, STR, I32, I16, I16, I32, I32, I16, STR, I16, I16, I32, STR, I32, 0x2009, I32, SARR,
                              A_I32, I32, STR, I32}},
        Signature{0x2006, 4, {STR, STR, STR, I32, I16, I32, I32, I32, I16, STR, I16, I16, I32, STR, I32, 0x2009, I32,
                              SARR, A_I32, I32, STR, I32}},
        Signature{0x2012, 3, {0x200f, 0x2010, 0x2010, F64, F64, F64, I32}},
        Signature{0x2057, 1, {F32, F32}}));

// Where the fields of versions that reorder their record land.
TEST(WireLayout, ReorderedVersionsFillTheRightMembers) {
    Base::ErrorObject err;
    {
        Decoded<pellmark_user_meta_info> back(KXVP_PELLMARK_USER_META_INFO);
        ASSERT_EQ(back.from(Peer(), Wire().i16(4).field_text("a").field_text("b").field_text("c").field_text("d"), err), 0)
            << err.text();
        EXPECT_EQ(back.record->text1, nullptr);
        EXPECT_STREQ(back.record->text3, "a");
        EXPECT_STREQ(back.record->text4, "b");
        EXPECT_STREQ(back.record->text2, "c");
        EXPECT_STREQ(back.record->text5, "d");
    }
    {
        Decoded<vmerge> back(KXVP_VMERGE);
        ASSERT_EQ(back.from(agreed(KXVP_VMERGE, 2),
                            Wire().i16(5).field_text("1").field_text("2").field_text("third").field_text("fourth").absent(),
                            err),
                  0)
            << err.text();
        EXPECT_STREQ(back.record->text5, "third");
        EXPECT_STREQ(back.record->text3, "fourth");
    }
    {
        Decoded<multi_model_request> back(KXVP_MULTI_MODEL_REQUEST);
        ASSERT_EQ(back.from(Peer(), Wire().i16(4).field_text("name").field_i32(3).id(0x100b).u8(1).absent(), err), 0)
            << err.text();
        EXPECT_STREQ(back.record->name, "name");
        EXPECT_EQ(back.record->int1, 3);
        EXPECT_EQ(back.record->flag2, 1);
    }
    {
        Decoded<palette_cell_result> back(KXVP_PALETTE_CELL_RESULT);
        ASSERT_EQ(back.from(Peer(), Wire().i16(4).id(0x1005).i64(0x4004000000000000).field_text("t").field_i32(2)
                                        .field_i32(4),
                            err),
                  0)
            << err.text();
        EXPECT_EQ(back.record->number, 2.5);
        EXPECT_STREQ(back.record->text, "t");
        EXPECT_EQ(back.record->int2, 2);
        EXPECT_EQ(back.record->int4, 4);
    }
    {
        Decoded<filterpar> back(KXVP_FILTERPAR);
        ASSERT_EQ(back.from(Peer(), Wire().i16(4).field_text("x").id(0x100b).u8(1).id(0x1808).i32(2).u8(1).text("s")
                                        .u8(0).id(0x100b).u8(0),
                            err),
                  0)
            << err.text();
        EXPECT_STREQ(back.record->name, "x");
        EXPECT_EQ(back.record->flag7, 1);
        EXPECT_EQ(back.record->flag6, 0);
        ASSERT_EQ(back.record->value_count, 2);
        EXPECT_STREQ(back.record->values[0], "s");
        EXPECT_EQ(back.record->values[1], nullptr);
        EXPECT_EQ(back.record->qv_type, nullptr);
        EXPECT_EQ(back.record->int1, 0);
    }
}

TEST(WireLayout, ClientOnlyVersionOfPublishedTableInfo) {
    // The engine does not register it; the codec itself is the same table-driven one.
    const RecordVersion *v2 = find_record_version(KXVP_PUBLISHED_TABLE_INFO, 2);
    ASSERT_NE(v2, nullptr);
    EXPECT_TRUE(v2->client_only);
    EXPECT_EQ(Rpc::rpcdl_find_type_version(kxvp(), KXVP_PUBLISHED_TABLE_INFO, 2), nullptr);
    published_table_info info{};
    info.application = text("app");
    info.path = text("p");
    Base::memory_stream m;
    Base::memory_stream_init(&m, nullptr, 0);
    Base::ErrorObject err;
    ASSERT_EQ(record_encode(*v2, kxvp(), Peer().get(), &m.stream, &info, err.get()), 0) << err.text();
    const Bytes bytes(m.out, m.out + m.out_size);
    Base::memory_stream_free(&m);
    EXPECT_EQ(to_hex(bytes), "00 06 10 0f 00 00 00 03 61 70 70 00 00 00 00 00 00 00 00 10 0f 00 00 00 01 70");
    release_value(kxvp(), KXVP_PUBLISHED_TABLE_INFO, 1, 0, &info);
    EXPECT_EQ(info.application, nullptr);
}

} // namespace
} // namespace Vantrel::Protocol::Testing
