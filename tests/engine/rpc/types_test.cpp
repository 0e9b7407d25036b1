// Codecs of the basic types and the arrays of the common family: exact bytes, round trips, nulls,
// printers and the refusal of counts and lengths that the message cannot hold.
#include "engine/base/column_vector.hpp"
#include "engine/base/err_obj.hpp"
#include "engine/base/object.hpp"
#include "engine/rpc/rpc_args.hpp"
#include "engine/rpc/rpccommon_types.hpp"
#include "rpc_test_util.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace Vantrel::Rpc::Testing {
namespace {

using namespace Base;

class TypesTest : public ::testing::Test {
protected:
    ProtocolCopy protocol;

    Bytes encode_value(std::uint32_t type, std::int32_t count, const void *value, const rpc_peer_encodings *peer = nullptr) {
        Writer w;
        ErrorObject err;
        EXPECT_EQ(rpcdl_call_type_codec(protocol, peer, type, w.stream(), 0, count, value, err), 0) << err.text();
        return w.bytes();
    }

    // Decodes in the default mode (pointer types) into *value; returns the codec's result.
    int decode_value(std::uint32_t type, const Bytes &bytes, void *destination, std::int32_t *count, ErrorObject &err,
                     std::uint32_t flags = 0, const rpc_peer_encodings *peer = nullptr, std::size_t *left = nullptr) {
        Reader r(bytes);
        const int rc = rpcdl_decode_value(protocol, peer, type, flags, count, destination, r.stream(), err);
        if (left != nullptr) *left = r.left();
        return rc;
    }

    void release(std::uint32_t type, std::int32_t count, void *value) { rpcdl_free_value(protocol, type, 0, count, value); }
};

TEST_F(TypesTest, ScalarsAreBigEndian) {
    const std::int16_t i16 = -2;
    const std::int32_t i32 = 0x01020304;
    const std::int64_t i64 = -1;
    const double d = 1.5;
    const float f = 1.5f;
    const std::int32_t yes = 7;
    const std::uint8_t byte = 0x41;
    EXPECT_EQ(to_hex(encode_value(RPC_TYPE_INT16, 0, &i16)), "ff fe");
    EXPECT_EQ(to_hex(encode_value(RPC_TYPE_INT32, 0, &i32)), "01 02 03 04");
    EXPECT_EQ(to_hex(encode_value(RPC_TYPE_INT64, 0, &i64)), "ff ff ff ff ff ff ff ff");
    EXPECT_EQ(to_hex(encode_value(RPC_TYPE_DOUBLE, 0, &d)), "3f f8 00 00 00 00 00 00");
    EXPECT_EQ(to_hex(encode_value(RPC_TYPE_FLOAT, 0, &f)), "3f c0 00 00");
    EXPECT_EQ(to_hex(encode_value(RPC_TYPE_BOOLEAN, 0, &yes)), "01");
    EXPECT_EQ(to_hex(encode_value(RPC_TYPE_BYTE, 0, &byte)), "41");

    std::int32_t decoded = 0;
    ErrorObject err;
    ASSERT_EQ(decode_value(RPC_TYPE_BOOLEAN, hex("09"), &decoded, nullptr, err, RPC_CALLER_STORAGE), 0);
    EXPECT_EQ(decoded, 1) << "any nonzero byte is true";
    std::int16_t short_value = 0;
    ASSERT_EQ(decode_value(RPC_TYPE_INT16, hex("ff fe"), &short_value, nullptr, err, RPC_CALLER_STORAGE), 0);
    EXPECT_EQ(short_value, -2);
}

TEST_F(TypesTest, NullTextIsSentAsLengthZeroAndReceivedEmpty) {
    EXPECT_EQ(to_hex(encode_value(RPC_TYPE_STRING, 0, nullptr)), "00 00 00 00");
    char *text = nullptr;
    ErrorObject err;
    ASSERT_EQ(decode_value(RPC_TYPE_UTF8STRING, hex("00 00 00 00"), &text, nullptr, err), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    release(RPC_TYPE_UTF8STRING, 0, text);
    ASSERT_EQ(decode_value(RPC_TYPE_PASSWORD, concat({hex("00000003"), text_bytes("abc")}), &text, nullptr, err), 0);
    EXPECT_STREQ(text, "abc");
    release(RPC_TYPE_PASSWORD, 0, text);
}

TEST_F(TypesTest, LengthsAndCountsBeyondTheMessageAreRefusedBeforeAllocating) {
    struct Case {
        const char *what;
        std::uint32_t type;
        Bytes bytes;
    } cases[] = {
        {"text of 2 GB in 3 bytes", RPC_TYPE_STRING, hex("7ffffffe 41 42 43")},
        {"negative text length", RPC_TYPE_STRING, hex("ffffffff")},
        {"2^31-1 texts in 4 bytes", RPC_TYPE_STR_ARR, hex("7fffffff 00000000")},
        {"huge table", RPC_TYPE_UTF8STRINGTABLE, hex("00100000 00100000 00000000")},
        {"negative table size", RPC_TYPE_UTF8STRINGTABLE, hex("ffffffff 00000001")},
        {"huge byte array", RPC_TYPE_BYTE_ARRAY, hex("7fffffff 01")},
        {"negative byte count", RPC_TYPE_BYTE_ARRAY, hex("80000000")},
        {"huge array of strings", RPC_TYPE_STRING_ARRAY, hex("7fffffff 00")},
        {"array count -1", RPC_TYPE_STRING_ARRAY, hex("ffffffff")},
        {"huge int32 array", RPC_TYPE_INT32_ARRAY, hex("7fffffff 00000001")},
        {"huge int arr zero", RPC_TYPE_INT_ARR_ZERO, hex("40000000 00000001")},
        {"huge bit set", RPC_TYPE_BCOL, hex("00000000 7fffffff 00")},
    };
    for (Case &c : cases) {
        void *value = nullptr;
        std::int32_t count = 0;
        ErrorObject err;
        EXPECT_NE(decode_value(c.type, c.bytes, &value, &count, err), 0) << c.what;
        EXPECT_EQ(value, nullptr) << c.what;
        EXPECT_NE(err.number(), ERR_OUT_OF_MEMORY) << c.what << ": refused, not attempted";
    }
}

TEST_F(TypesTest, StringArraysAndTables) {
    char a[] = "a", bc[] = "bc";
    char *list[] = {a, bc, nullptr};
    const Bytes bytes = encode_value(RPC_TYPE_STR_ARR, 0, list);
    EXPECT_EQ(to_hex(bytes), "00 00 00 02 00 00 00 01 61 00 00 00 02 62 63");
    char **decoded = nullptr;
    ErrorObject err;
    ASSERT_EQ(decode_value(RPC_TYPE_STR_ARR, bytes, &decoded, nullptr, err), 0);
    EXPECT_STREQ(decoded[0], "a");
    EXPECT_STREQ(decoded[1], "bc");
    EXPECT_EQ(decoded[2], nullptr);
    release(RPC_TYPE_STR_ARR, 0, decoded);

    strtable *t = strtable_new(2, 1);
    t->cells[0][0] = strdup("x");
    t->cells[1][0] = strdup("yz");
    const Bytes table_bytes = encode_value(RPC_TYPE_UTF8STRINGTABLE, 0, t);
    strtable_free(t);
    strtable *back = nullptr;
    ASSERT_EQ(decode_value(RPC_TYPE_UTF8STRINGTABLE, table_bytes, &back, nullptr, err), 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->rows, 2);
    EXPECT_EQ(back->columns, 1);
    EXPECT_STREQ(back->cells[1][0], "yz");
    rpc_arg printed{};
    printed.value = back;
    char *text = rpcdl_find_type(protocol, RPC_TYPE_UTF8STRINGTABLE)->printer(protocol, &printed);
    EXPECT_STREQ(text, "2 x 1 table");
    std::free(text);
    release(RPC_TYPE_UTF8STRINGTABLE, 0, back);

    for (const char *empty : {"00000000 00000003", "00000002 00000000"}) {
        strtable *none = reinterpret_cast<strtable *>(1);
        ASSERT_EQ(decode_value(RPC_TYPE_UTF8STRINGTABLE, hex(empty), &none, nullptr, err), 0);
        EXPECT_EQ(none, nullptr) << "a table with 0 rows or 0 columns is received as null";
    }
    // A cell that fails half-way releases what was built (the sanitizer build checks the leak).
    EXPECT_NE(decode_value(RPC_TYPE_UTF8STRINGTABLE, hex("00000002 00000001 00000001 41 00000005 42"), &back, nullptr, err), 0);
}

TEST_F(TypesTest, IntArrZeroCarriesItsTerminatorAndAlwaysArrivesTerminated) {
    std::int32_t values[] = {5, 7, 0};
    EXPECT_EQ(to_hex(encode_value(RPC_TYPE_INT_ARR_ZERO, 0, values)),
              "00 00 00 03 00 00 00 05 00 00 00 07 00 00 00 00");
    EXPECT_EQ(to_hex(encode_value(RPC_TYPE_INT_ARR_ZERO, 0, nullptr)), "00 00 00 00");
    std::int32_t *decoded = nullptr;
    ErrorObject err;
    // The peer's last value is not zero: the array is still terminated in memory.
    ASSERT_EQ(decode_value(RPC_TYPE_INT_ARR_ZERO, hex("00000002 00000005 00000007"), &decoded, nullptr, err), 0);
    EXPECT_EQ(decoded[0], 5);
    EXPECT_EQ(decoded[1], 7);
    EXPECT_EQ(decoded[2], 0);
    release(RPC_TYPE_INT_ARR_ZERO, 0, decoded);
}

TEST_F(TypesTest, ByteArraysAndBitSets) {
    const unsigned char data[] = {1, 2, 3};
    EXPECT_EQ(to_hex(encode_value(RPC_TYPE_BYTE_ARRAY, 3, data)), "00 00 00 03 01 02 03");
    unsigned char storage[3] = {};
    std::int32_t count = 3;
    ErrorObject err;
    ASSERT_EQ(decode_value(RPC_TYPE_BYTE_ARRAY, hex("00000003 090807"), storage, &count, err, RPC_CALLER_STORAGE), 0);
    EXPECT_EQ(storage[2], 7);
    std::int32_t wrong = 2;
    ErrorObject mismatch;
    EXPECT_EQ(decode_value(RPC_TYPE_BYTE_ARRAY, hex("00000003 090807"), storage, &wrong, mismatch, RPC_CALLER_STORAGE), 100055);
    EXPECT_EQ(error_chain(mismatch.get()), (std::vector<int>{100055, 100240}));

    bitset *bits = bitset_new(8);
    bitset_set(bits, 0);
    bitset_set(bits, 7);
    EXPECT_EQ(to_hex(encode_value(RPC_TYPE_BCOL, 0, bits)), "00 00 00 02 00 00 00 08 81 00") << "8 bits take 2 bytes";
    bitset_free(bits);
}

TEST_F(TypesTest, ArraysOfScalarsAndPointers) {
    // Array of boolean: true, false arrive as 1 and 0 in 32 bits.
    std::int32_t *flags = nullptr;
    std::int32_t count = 0;
    ErrorObject err;
    ASSERT_EQ(decode_value(0x180b, hex("00000002 05 00"), &flags, &count, err), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[1], 0);
    EXPECT_EQ(to_hex(encode_value(0x180b, count, flags)), "00 00 00 02 01 00");
    release(0x180b, count, flags);

    // Array of string with an absent second element.
    char **texts = nullptr;
    const Bytes bytes = hex("00000003 01 00000001 61 00 01 00000000");
    ASSERT_EQ(decode_value(RPC_TYPE_STRING_ARRAY, bytes, &texts, &count, err), 0);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(texts[0], "a");
    EXPECT_EQ(texts[1], nullptr);
    EXPECT_STREQ(texts[2], "");
    EXPECT_EQ(to_hex(encode_value(RPC_TYPE_STRING_ARRAY, count, texts)), to_hex(bytes));
    release(RPC_TYPE_STRING_ARRAY, count, texts);

    // Count 0 decodes to a null storage; -1 is refused.
    void *none = reinterpret_cast<void *>(1);
    ASSERT_EQ(decode_value(RPC_TYPE_INT32_ARRAY, hex("00000000"), &none, &count, err), 0);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(count, 0);
    ErrorObject negative;
    EXPECT_EQ(decode_value(RPC_TYPE_UTF8STRING_ARRAY, hex("ffffffff"), &none, &count, negative), 100055);

    // Into a caller buffer of 3 elements a wire count of 4 is refused.
    std::int32_t buffer[3];
    std::int32_t three = 3;
    ErrorObject small;
    EXPECT_EQ(decode_value(RPC_TYPE_INT32_ARRAY, hex("00000004 00000001 00000002 00000003 00000004"), buffer, &three,
                           small, RPC_CALLER_STORAGE),
              100055);
    EXPECT_EQ(error_chain(small.get()), (std::vector<int>{100055, 100240}));

    // An element that fails releases what was decoded before it.
    ErrorObject broken;
    EXPECT_EQ(decode_value(RPC_TYPE_UTF8STRING_ARRAY, hex("00000002 01 00000001 61 01 00000009 41"), &texts, &count, broken),
              100055);
}

TEST_F(TypesTest, TypeEncodingDataRecords) {
    // {colset, [6 5 4 3 2]} as in the handshake.
    const Bytes record = hex("0002 1001 200a 1800 00000005 0605040302");
    rpc_type_offer *offer = nullptr;
    ErrorObject err;
    ASSERT_EQ(decode_value(RPC_TYPE_ENCODING_DATA, record, &offer, nullptr, err), 0) << err.text();
    EXPECT_EQ(offer->type_id, 0x200a);
    ASSERT_EQ(offer->count, 5);
    EXPECT_EQ(offer->versions[0], 6);
    EXPECT_EQ(to_hex(encode_value(RPC_TYPE_ENCODING_DATA, 0, offer)), to_hex(record));
    release(RPC_TYPE_ENCODING_DATA, 0, offer);

    // The versions sent as type id 0: absent.
    ASSERT_EQ(decode_value(RPC_TYPE_ENCODING_DATA, hex("0002 1001 200a 0000"), &offer, nullptr, err), 0);
    EXPECT_EQ(offer->versions, nullptr);
    EXPECT_EQ(offer->count, 0);
    EXPECT_EQ(to_hex(encode_value(RPC_TYPE_ENCODING_DATA, 0, offer)), "00 02 10 01 20 0a 00 00");
    release(RPC_TYPE_ENCODING_DATA, 0, offer);

    for (const char *bad : {"0002 0000 200a 0000", "0003 1001 200a 0000", "0001 1001 200a", "0002 1002 0000200a 0000"}) {
        ErrorObject refused;
        offer = nullptr;
        EXPECT_EQ(decode_value(RPC_TYPE_ENCODING_DATA, hex(bad), &offer, nullptr, refused), 100056) << bad;
        release(RPC_TYPE_ENCODING_DATA, 0, offer); // the partly filled record is the caller's
    }
}

TEST_F(TypesTest, PrintersOfTraces) {
    struct Case {
        std::uint32_t type;
        rpc_inline_word word;
        void *value;
        const char *text;
    } cases[] = {
        {RPC_TYPE_BYTE, {.byte = 0x41}, nullptr, "0x41"},
        {RPC_TYPE_INT16, {.i16 = -3}, nullptr, "-3"},
        {RPC_TYPE_INT32, {.i32 = 42}, nullptr, "42"},
        {RPC_TYPE_INT64, {.i64 = 1234567890123LL}, nullptr, "1234567890123"},
        {RPC_TYPE_DOUBLE, {.d = 2.5}, nullptr, "2.5"},
        {RPC_TYPE_BOOLEAN, {.i32 = 1}, nullptr, "#t"},
        {RPC_TYPE_BOOLEAN, {.i32 = 0}, nullptr, "#f"},
        {RPC_TYPE_STRING, {}, const_cast<char *>("hello"), "hello"},
        {RPC_TYPE_UTF8STRING, {}, nullptr, "(null)"},
        {RPC_TYPE_PASSWORD, {}, const_cast<char *>("secret"), "[string]"},
    };
    for (const Case &c : cases) {
        rpc_arg a{};
        a.type_id = static_cast<std::uint16_t>(c.type);
        a.inline_word = c.word;
        a.value = c.value;
        char *text = rpcdl_find_type(protocol, c.type)->printer(protocol, &a);
        EXPECT_STREQ(text, c.text) << std::hex << c.type;
        std::free(text);
    }
}

TEST_F(TypesTest, ObjVersionOneStopsAtTheObjectsEnd) {
    obj_context *c = obj_context_new();
    obj *o = obj_context_get_object(c, 0x54595045, "n");
    const std::int32_t five = 5;
    obj_set_attribute(o, "a", ATTR_INT32, &five);
    obj_set_attribute(o, "s", ATTR_STRING, "x\"y");
    const Bytes written = encode_value(RPC_TYPE_OBJ, 0, o);
    obj_context_free(c);
    EXPECT_EQ(std::string(written.begin(), written.end()), "object 'TYPE' \"n\" {\n\ta=5,\n\ts=\"x\\\"y\"\n};");

    // Followed by an int32: the object's decoder leaves it in the stream.
    const Bytes stream = concat({written, hex("0000002a")});
    Reader r(stream);
    obj *back = nullptr;
    ErrorObject err;
    ASSERT_EQ(rpcdl_decode_value(protocol, nullptr, RPC_TYPE_OBJ, 0, nullptr, &back, r.stream(), err), 0) << err.text();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->number, 0x54595045);
    std::int32_t a = 0;
    EXPECT_EQ(obj_get_int32(back, "a", &a), 0);
    EXPECT_EQ(a, 5);
    EXPECT_STREQ(obj_get_string(back, "s"), "x\"y");
    EXPECT_EQ(r.left(), 4u);
    std::int32_t next = 0;
    ASSERT_EQ(rpcdl_decode_value(protocol, nullptr, RPC_TYPE_INT32, RPC_CALLER_STORAGE, nullptr, &next, r.stream(), err), 0);
    EXPECT_EQ(next, 42);
    release(RPC_TYPE_OBJ, 0, back);
}

TEST_F(TypesTest, ObjAndOfileVersionsTwoAndThree) {
    obj_context *c = obj_context_new();
    obj_context_set_utf8(c, 1);
    obj *first = obj_context_get_object(c, 0x41424344, "one");
    obj *second = obj_context_get_object(c, 0x41424344, "two");
    const std::int32_t v = 9;
    obj_set_attribute(first, "v", ATTR_INT32, &v);
    obj_set_attribute(second, "w", ATTR_STRING, "text");
    for (std::uint64_t version : {2u, 3u}) {
        rpc_peer_encodings peer;
        peer.reference = 0;
        peer.list = std::make_shared<std::vector<rpc_negotiated_type>>(std::vector<rpc_negotiated_type>{
            {RPC_TYPE_OBJ, rpcdl_find_type_version(protocol, RPC_TYPE_OBJ, version)},
            {RPC_TYPE_OFILE, rpcdl_find_type_version(protocol, RPC_TYPE_OFILE, version)}});
        const Bytes obj_bytes = encode_value(RPC_TYPE_OBJ, 0, first, &peer);
        EXPECT_EQ(to_hex(Bytes(obj_bytes.begin(), obj_bytes.begin() + 4)), "00 00 04 b8") << "charset 1208 first";
        obj *o = nullptr;
        ErrorObject err;
        ASSERT_EQ(decode_value(RPC_TYPE_OBJ, obj_bytes, &o, nullptr, err, 0, &peer), 0) << version << err.text();
        EXPECT_EQ(o->context->charset, 1208);
        std::int32_t got = 0;
        EXPECT_EQ(obj_get_int32(o, "v", &got), 0);
        EXPECT_EQ(got, 9);
        release(RPC_TYPE_OBJ, 0, o);

        const Bytes file = encode_value(RPC_TYPE_OFILE, 0, c, &peer);
        obj_context *back = nullptr;
        ASSERT_EQ(decode_value(RPC_TYPE_OFILE, file, &back, nullptr, err, 0, &peer), 0) << version << err.text();
        ASSERT_EQ(back->object_count, 2);
        EXPECT_STREQ(obj_get_string(back->object_table[1].object, "w"), "text");
        release(RPC_TYPE_OFILE, 0, back);
    }
    obj_context_free(c);
}

TEST_F(TypesTest, ErrorObjectsKeepTheirChainAndAnEmptyErrorArrivesAsMinusOne) {
    ErrorObject e;
    errobj_set(e, "inner", 10, ERR_SEVERITY_ERROR, 100045);
    errobj_wrap(e, "outer", 20, ERR_SEVERITY_CRITICAL, 100053, e);
    const Bytes bytes = encode_value(RPC_TYPE_ERROBJ, 0, e.get());
    err_obj *back = nullptr;
    ErrorObject err;
    ASSERT_EQ(decode_value(RPC_TYPE_ERROBJ, bytes, &back, nullptr, err), 0) << err.text();
    EXPECT_EQ(error_chain(back), (std::vector<int>{100053, 100045}));
    EXPECT_EQ(back->severity, ERR_SEVERITY_CRITICAL);
    release(RPC_TYPE_ERROBJ, 0, back);

    ErrorObject empty;
    const Bytes empty_bytes = encode_value(RPC_TYPE_ERROBJ, 0, empty.get());
    ASSERT_EQ(decode_value(RPC_TYPE_ERROBJ, empty_bytes, &back, nullptr, err), 0) << err.text();
    EXPECT_EQ(back->number, -1);
    release(RPC_TYPE_ERROBJ, 0, back);

    rpc_error_block *block = rpc_error_block_new(e.get());
    const Bytes block_bytes = encode_value(RPC_TYPE_ERROR, 0, block);
    rpc_release_error_value(protocol, block);
    rpc_error_block *decoded = nullptr;
    ASSERT_EQ(decode_value(RPC_TYPE_ERROR, block_bytes, &decoded, nullptr, err), 0);
    EXPECT_EQ(decoded->word, 1u) << "the decoder marks the block";
    EXPECT_EQ(decoded->error.number, 100053);
    release(RPC_TYPE_ERROR, 0, decoded);
}

} // namespace
} // namespace Vantrel::Rpc::Testing
