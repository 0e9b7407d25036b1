// Protocol definitions, listings and the type registry's lookup rules.
#include "engine/base/err_obj.hpp"
#include "engine/rpc/rpc_args.hpp"
#include "engine/rpc/rpc_protocol.hpp"
#include "rpc_test_util.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace Vantrel::Rpc::Testing {
namespace {

using namespace Base;

TEST(ProtocolListings, FamiliesHoldTheListedTypesAndMessages) {
    struct Family {
        const char *name;
        std::uint32_t family;
        const char *date;
        std::uint32_t base_types;
        std::uint32_t array_types;
        std::uint32_t entries;
        std::size_t numbers;
    } families[] = {
        {"kxvp", 2, "22 February 2004", 80, 80, 362, 286},
        {"atelion", 7, "09 September 2013", 6, 6, 130, 115},
        {"production", 5, "22 February 2004", 0, 0, 77, 31},
        {"scheduler", 4, "29 November 2004", 15, 15, 26, 26},
        {"rpccommon", 1, "22 February 2004", 19, 18, 6, 4},
    };
    const rpc_protocol *expected_parent = nullptr;
    for (auto it = std::rbegin(families); it != std::rend(families); ++it) {
        const Family &f = *it;
        const rpc_protocol *p = rpcdl_static_protocol(f.name);
        ASSERT_NE(p, nullptr) << f.name;
        EXPECT_EQ(p->family, f.family) << f.name;
        EXPECT_STREQ(p->date, f.date) << f.name;
        EXPECT_EQ(p->parent, expected_parent) << f.name << " chains to the next more general family";
        expected_parent = p;
        std::uint32_t arrays = 0;
        for (std::uint32_t i = 0; i < p->type_count; ++i) arrays += (p->types[i].id & RPC_ARRAY_BIT) != 0 ? 1 : 0;
        EXPECT_EQ(p->type_count - arrays, f.base_types) << f.name;
        EXPECT_EQ(arrays, f.array_types) << f.name;
        EXPECT_EQ(p->message_count, f.entries) << f.name;
        std::set<std::uint32_t> numbers;
        for (std::uint32_t i = 0; i < p->message_count; ++i) numbers.insert(p->messages[i].number);
        EXPECT_EQ(numbers.size(), f.numbers) << f.name;
    }
}

TEST(ProtocolListings, ServedEntriesAndTheirFlags) {
    const rpc_protocol *kxvp = rpcdl_static_protocol("kxvp");
    std::set<std::pair<std::uint32_t, std::uint32_t>> served;
    for (const rpc_protocol *p = kxvp; p != nullptr; p = p->parent)
        for (std::uint32_t i = 0; i < p->message_count; ++i)
            if (p->messages[i].served) served.insert({p->messages[i].number, p->messages[i].version});
    EXPECT_EQ(served, (std::set<std::pair<std::uint32_t, std::uint32_t>>{
                          {0x4, 2}, {0x20a9, 1}, {0x211f, 6}, {0x212c, 4}, {0x2133, 3}}));
    EXPECT_EQ(rpcdl_find_message(kxvp, RPC_MSG_QUIT, 1)->admission_class, 5u);
    EXPECT_EQ(rpcdl_own_thread(kxvp, RPC_MSG_PLOV_REQUEST, 6), 1u);
    EXPECT_EQ(rpcdl_own_thread(kxvp, RPC_MSG_PLOV_REQUEST_BATCH, 3), 0u);
    EXPECT_EQ(rpcdl_find_message(kxvp, 0x2118, 2)->admission_class, 100u) << "development_run_script";
    EXPECT_STREQ(rpcdl_find_message(kxvp, 0x4, 2)->name, "handshake") << "the common handshake through the chain";
    EXPECT_NE(rpcdl_find_message(kxvp, 0x4, 2)->handler, nullptr) << "the runtime serves the handshake itself";
}

TEST(ProtocolLookup, ByNameFindsOnlyTheTopFamilyInAnyCase) {
    for (const char *name : {"kxvp", "KXVP", "KxVp"}) {
        rpc_protocol *p = rpcdl_lookup_protocol(name);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_STREQ(p->name, "kxvp");
        EXPECT_NE(p->live, nullptr);
        rpcdl_free_protocol(p);
    }
    EXPECT_EQ(rpcdl_lookup_protocol("rpccommon"), nullptr);
    EXPECT_EQ(rpcdl_lookup_protocol("nothing"), nullptr);
}

TEST(ProtocolLookup, MessagesAreFoundByNumberAndVersionOnly) {
    ProtocolCopy p;
    EXPECT_NE(rpcdl_find_message(p, RPC_MSG_QUIT, 1), nullptr);
    EXPECT_EQ(rpcdl_find_message(p, RPC_MSG_QUIT, 2), nullptr);
    const rpc_message_entry *plov = rpcdl_find_message(p, RPC_MSG_PLOV_REQUEST, 6);
    ASSERT_NE(plov, nullptr);
    EXPECT_EQ(plov->in_list.count, 4u);
    EXPECT_EQ(plov->in_list.required_count, 3u);
    EXPECT_EQ(rpcdl_find_message(p, RPC_MSG_PLOV_REQUEST, 7), nullptr);
}

TEST(ProtocolLookup, HandlersInstalledInOneCopyDoNotReachAnother) {
    ProtocolCopy a;
    ProtocolCopy b;
    auto handler = [](void *, std::uint32_t, std::uint32_t, rpc_args *, rpc_request *, err_obj *) { return 0; };
    ASSERT_EQ(rpcdl_set_handler(a, RPC_MSG_QUIT, 1, handler, nullptr), 0);
    EXPECT_NE(rpcdl_find_message(a, RPC_MSG_QUIT, 1)->handler, nullptr);
    EXPECT_EQ(rpcdl_find_message(b, RPC_MSG_QUIT, 1)->handler, nullptr);
    ErrorObject err;
    EXPECT_EQ(rpcdl_set_handler(a, RPC_MSG_QUIT, 2, handler, err), 100045);
}

TEST(TypeRegistry, FlagsAndFamilyZeroIds) {
    ProtocolCopy p;
    EXPECT_EQ(rpcdl_type_flags(p, RPC_TYPE_INT32), 0u);
    EXPECT_EQ(rpcdl_type_flags(p, RPC_TYPE_INT32_ARRAY), 1u);
    EXPECT_EQ(rpcdl_type_flags(p, RPC_TYPE_BOOLEAN), 0u);
    EXPECT_EQ(rpcdl_type_flags(p, RPC_TYPE_STRING), 1u);
    const rpc_type_entry *error = rpcdl_find_type(p, RPC_TYPE_ERROR);
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error->name, "error");
    ASSERT_NE(rpcdl_find_type(p, RPC_TYPE_ENCODING_DATA_ARRAY), nullptr);
    EXPECT_STREQ(rpcdl_find_type(p, RPC_TYPE_ENCODING_DATA_ARRAY)->name, "Array of: librpc type encoding data");
    EXPECT_EQ(rpcdl_find_type(p, 0x180e), nullptr) << "\"int arr zero\" has no array type";
}

TEST(TypeRegistry, CodecRuleFollowsNegotiationThenBaselineThenVersionOne) {
    ProtocolCopy p;
    const rpc_type_version *v = nullptr;
    ErrorObject err;
    // Without a handshake every type uses version 1.
    ASSERT_EQ(rpcdl_find_codec(p, RPC_TYPE_OBJ, nullptr, &v, nullptr, err), 0);
    EXPECT_EQ(v->version, 1u);
    ASSERT_EQ(rpcdl_find_codec(p, 0x200a, nullptr, &v, nullptr, err), 0);
    EXPECT_EQ(v->version, 1u);
    // A reference-1 peer starts from its baseline: obj 2, colset 2.
    rpc_peer_encodings ref1;
    ref1.reference = 1;
    ASSERT_EQ(rpcdl_find_codec(p, RPC_TYPE_OBJ, &ref1, &v, nullptr, err), 0);
    EXPECT_EQ(v->version, 2u);
    ASSERT_EQ(rpcdl_find_codec(p, 0x200a, &ref1, &v, nullptr, err), 0);
    EXPECT_EQ(v->version, 2u);
    // A negotiated version wins.
    rpc_peer_encodings negotiated = ref1;
    negotiated.list = std::make_shared<std::vector<rpc_negotiated_type>>(
        std::vector<rpc_negotiated_type>{{0x200a, rpcdl_find_type_version(p, 0x200a, 6)}});
    ASSERT_EQ(rpcdl_find_codec(p, 0x200a, &negotiated, &v, nullptr, err), 0);
    EXPECT_EQ(v->version, 6u);
}

TEST(TypeRegistry, TypesWithoutVersionOneNeedANegotiatedVersion) {
    ProtocolCopy p;
    const rpc_type_version *v = nullptr;
    for (rpc_peer_encodings *peer : {static_cast<rpc_peer_encodings *>(nullptr)}) {
        ErrorObject err;
        EXPECT_EQ(rpcdl_find_codec(p, 0x201f, peer, &v, nullptr, err), 100069) << "vcat info has only version 5";
        ErrorObject err2;
        EXPECT_EQ(rpcdl_find_codec(p, 0x2005, peer, &v, nullptr, err2), 100069) << "view sub: versions 5 to 10";
    }
    rpc_peer_encodings ref1;
    ref1.reference = 1;
    ErrorObject baseline_err;
    EXPECT_EQ(rpcdl_find_codec(p, 0x2005, &ref1, &v, nullptr, baseline_err), 100069)
        << "a baseline naming a version the type lacks selects nothing";
    rpc_peer_encodings negotiated = ref1;
    negotiated.list = std::make_shared<std::vector<rpc_negotiated_type>>(
        std::vector<rpc_negotiated_type>{{0x2005, rpcdl_find_type_version(p, 0x2005, 8)}});
    ErrorObject ok;
    ASSERT_EQ(rpcdl_find_codec(p, 0x2005, &negotiated, &v, nullptr, ok), 0);
    EXPECT_EQ(v->version, 8u);
    ErrorObject unknown;
    EXPECT_EQ(rpcdl_find_codec(p, 0x7777, nullptr, &v, nullptr, unknown), 100069);
}

TEST(TypeRegistry, ReleasingATypeWithoutReleaseFunctionReportsOnStandardError) {
    ProtocolCopy p;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    std::int32_t value = 5;
    rpcdl_free_value(p, RPC_TYPE_INT32, 0, 0, &value);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "") << "standard output may carry protocol bytes";
    EXPECT_EQ(diagnostics, "oops - No destructor for type 1002 (flags 0, array len 0)\n");
    EXPECT_EQ(value, 5);
}

TEST(TypeRegistry, RegisteringCodecsOfListedVersionsOnly) {
    auto decode = [](const rpc_protocol *, const rpc_peer_encodings *, std::uint32_t, std::int32_t *, void *,
                     message_stream *, err_obj *) { return 0; };
    EXPECT_EQ(rpcdl_register_type_codec(0x2063, 1, nullptr, decode, nullptr), 0) << "auth state version 1";
    EXPECT_EQ(rpcdl_find_type_version(rpcdl_static_protocol("kxvp"), 0x2063, 1)->decode, +decode);
    EXPECT_EQ(rpcdl_register_type_codec(0x2063, 2, nullptr, decode, nullptr), 100069);
    EXPECT_EQ(rpcdl_register_type_codec(0x7777, 1, nullptr, decode, nullptr), 100069);
    rpcdl_register_type_codec(0x2063, 1, nullptr, nullptr, nullptr);
}

} // namespace
} // namespace Vantrel::Rpc::Testing

namespace Vantrel::Rpc::Testing {
namespace {

// A type whose decoder decodes another value of its own type from every byte it reads: the
// nesting a hostile message could ask for. The registry stops it at a fixed depth.
int self_nesting_decode(const rpc_protocol *protocol, const rpc_peer_encodings *peer, std::uint32_t, std::int32_t *,
                        void *, message_stream *stream, err_obj *err) {
    unsigned char byte = 0;
    if (stream_read(stream, &byte, 1, err) != 0) return -1;
    void *inner = nullptr;
    return rpcdl_decode_value(protocol, peer, 0x2063, 0, nullptr, &inner, stream, err);
}

TEST(TypeRegistry, NestingOfDecodedValuesIsBounded) {
    ASSERT_EQ(rpcdl_register_type_codec(0x2063, 1, nullptr, self_nesting_decode, nullptr), 0);
    ProtocolCopy p;
    Reader r(Bytes(100000, 0x2a));
    void *value = nullptr;
    ErrorObject err;
    EXPECT_EQ(rpcdl_decode_value(p, nullptr, 0x2063, 0, nullptr, &value, r.stream(), err), ERR_DECODE);
    EXPECT_EQ(r.left(), 100000u - rpc_max_decode_depth) << "the descent stopped at the bound";
    rpcdl_register_type_codec(0x2063, 1, nullptr, nullptr, nullptr);
}

} // namespace
} // namespace Vantrel::Rpc::Testing
