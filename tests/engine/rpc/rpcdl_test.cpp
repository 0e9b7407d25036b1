// Messages on the wire: exact bytes, packaging and unpackaging rules, decoding refusals, traces.
#include "engine/base/err_obj.hpp"
#include "engine/rpc/rpc_args.hpp"
#include "engine/rpc/rpccommon_types.hpp"
#include "engine/rpc/rpcdl.hpp"
#include "rpc_test_util.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace Vantrel::Rpc::Testing {
namespace {

using namespace Base;

struct MessageDeleter {
    const rpc_protocol *protocol;
    void operator()(rpc_message *m) const { rpc_message_free(protocol, m); }
};
using MessagePtr = std::unique_ptr<rpc_message, MessageDeleter>;

// A handler that is never called: it only marks entries as served.
int unused_handler(void *, std::uint32_t, std::uint32_t, rpc_args *, rpc_request *, err_obj *) { return 0; }

class RpcdlTest : public ::testing::Test {
protected:
    ProtocolCopy protocol;

    MessagePtr package(std::uint32_t number, std::uint32_t version, rpc_args *args, bool reply, bool final,
                       std::int32_t kind, ErrorObject &err) {
        return MessagePtr(validate_and_package_message(protocol, number, version, args, reply, final, false, false,
                                                       kind, err),
                          MessageDeleter{protocol});
    }

    // Decodes bytes as a received message; the message (with its header) even on failure.
    int decode(const Bytes &bytes, MessagePtr &out, bool &header, ErrorObject &err) {
        Reader r(bytes);
        rpc_decode_context ctx{protocol, nullptr, 0};
        rpc_message *m = nullptr;
        const int rc = rpcdl_decode_msg(&ctx, r.stream(), &m, &header, err);
        out = MessagePtr(m, MessageDeleter{protocol});
        return rc;
    }
};

const Bytes quit_request = hex("00000004 00000000 00000005 00 20a9 01 00 00");
const Bytes quit_reply = hex("00000004 00000002 00000005 03 ff 00 00");

TEST_F(RpcdlTest, QuitRequestAndFinalReplyHaveTheirExactBytes) {
    ErrorObject err;
    MessagePtr request = package(RPC_MSG_QUIT, 1, nullptr, false, false, -1, err);
    ASSERT_TRUE(request) << err.text();
    request->request_number = 4;
    EXPECT_EQ(to_hex(encode(protocol, request.get())), to_hex(quit_request));
    EXPECT_EQ(quit_request.size(), 18u);

    MessagePtr reply = package(RPC_MSG_QUIT, 1, nullptr, true, true, -1, err);
    ASSERT_TRUE(reply) << err.text();
    reply->request_number = 4;
    EXPECT_EQ(to_hex(encode(protocol, reply.get())), to_hex(quit_reply));
    EXPECT_EQ(quit_reply.size(), 16u);
}

TEST_F(RpcdlTest, HandshakeRequestAndReplyHaveTheirExactBytes) {
    // The request offers colset versions 6 to 2 under reference 1.
    std::uint8_t versions[] = {6, 5, 4, 3, 2};
    rpc_type_offer offer{0x200a, 5, versions};
    rpc_type_offer *offers[] = {&offer};
    rpc_args args{};
    ErrorObject err;
    rpc_args_make(&args, err, arg_new_int32("reference", 1), arg_new_type_encodings("type encodings", 1, offers));
    MessagePtr request = package(RPC_MSG_HANDSHAKE, 2, &args, false, false, -1, err);
    ASSERT_TRUE(request) << err.text();
    const Bytes request_bytes = encode(protocol, request.get());
    EXPECT_EQ(request_bytes.size(), 49u);
    EXPECT_EQ(to_hex(request_bytes), to_hex(hex("00000000 00000000 00000005 00 0004 02 02 1002 00000001 0804 01 00000001 01"
                                                "0002 1001 200a 1800 00000005 0605040302 00")));
    request.reset();
    rpc_args_clear(protocol, &args);

    // The reply agrees on colset 6 and announces the charset.
    std::uint8_t six[] = {6};
    rpc_type_offer agreed{0x200a, 1, six};
    rpc_type_offer *agreed_list[] = {&agreed};
    rpc_args reply_args{};
    rpc_args_make(&reply_args, err, arg_new_type_encodings("type encodings", 1, agreed_list),
                  arg_new_string("string charset", const_cast<char *>("UTF8")));
    MessagePtr reply = package(RPC_MSG_HANDSHAKE, 2, &reply_args, true, true, -1, err);
    ASSERT_TRUE(reply) << err.text();
    const Bytes reply_bytes = encode(protocol, reply.get());
    EXPECT_EQ(reply_bytes.size(), 48u);
    EXPECT_EQ(to_hex(reply_bytes), to_hex(concat({hex("00000000 00000002 00000005 03 ff 02 0804 01 00000001 01"
                                                      "0002 1001 200a 1800 00000001 06 1008 01 00000004"),
                                                  text_bytes("UTF8"), hex("00")})));
    reply.reset(); // the reply's lists hold the (taken) values; the records are released with it
    rpc_args_clear(protocol, &reply_args);
}

TEST_F(RpcdlTest, QuitRequestDecodesAndItsFullTraceHasNoFlagLetters) {
    ASSERT_EQ(rpcdl_set_handler(protocol, RPC_MSG_QUIT, 1, unused_handler, nullptr), 0);
    MessagePtr m;
    bool header = false;
    ErrorObject err;
    ASSERT_EQ(decode(quit_request, m, header, err), 0) << err.text();
    EXPECT_EQ(m->request_number, 4u);
    EXPECT_EQ(m->message_number, RPC_MSG_QUIT);
    EXPECT_EQ(m->version, 1);
    EXPECT_EQ(m->positional->count, 0u);
    EXPECT_EQ(m->named->count, 0u);
    EXPECT_EQ(rpcdl_describe(protocol, m.get(), true), "0x4\t[0x20a9]\t1\t\t");
}

TEST_F(RpcdlTest, RequestOfUnknownNumberOrVersionFailsWith100045AfterItsHeader) {
    for (const char *bytes : {"00000009 00000000 00000005 00 7fff 01 00 00",    // unknown number
                              "00000009 00000000 00000005 00 211f 07 00 00"}) { // plov request version 7
        MessagePtr m;
        bool header = false;
        ErrorObject err;
        EXPECT_EQ(decode(hex(bytes), m, header, err), 100045) << bytes;
        EXPECT_TRUE(header);
        ASSERT_TRUE(m) << "the message is handed back so that it can be answered";
        EXPECT_EQ(m->request_number, 9u);
    }
}

TEST_F(RpcdlTest, RequestWithoutHandlerFailsWith100047AndAdmissionHookIsAsked) {
    MessagePtr m;
    bool header = false;
    ErrorObject err;
    EXPECT_EQ(decode(quit_request, m, header, err), 100047); // no handler installed
    EXPECT_TRUE(header);

    static int seen_class = -1;
    rpcdl_set_handler(protocol, RPC_MSG_QUIT, 1, unused_handler, nullptr);
    rpcdl_set_admission_hook(protocol, [](void *, std::uint32_t admission_class, err_obj *e) {
        seen_class = static_cast<int>(admission_class);
        errobj_set(e, "test hook", 1, ERR_SEVERITY_ERROR, 100119);
        return 100119;
    });
    ErrorObject refused;
    EXPECT_EQ(decode(quit_request, m, header, refused), 100119);
    EXPECT_EQ(seen_class, 5);
}

TEST_F(RpcdlTest, ReceivedRequestWithErrorBitIsAPlainRequest) {
    rpcdl_set_handler(protocol, RPC_MSG_QUIT, 1, unused_handler, nullptr);
    MessagePtr m;
    bool header = false;
    ErrorObject err;
    ASSERT_EQ(decode(hex("00000004 00000001 00000005 04 20a9 01 00 00"), m, header, err), 0) << err.text();
    EXPECT_FALSE(rpc_message_flag(m.get(), RPC_BIT_ERROR));
    EXPECT_FALSE(rpc_message_is_error(m.get()));
}

TEST_F(RpcdlTest, ShortFlagSetsAreWidenedAndLongOnesKept) {
    rpcdl_set_handler(protocol, RPC_MSG_QUIT, 1, unused_handler, nullptr);
    struct Case {
        const char *flags;
        int nbits;
        bool reply;
    } cases[] = {
        {"00000001 00000003 01", 8, true},   // 3 bits widened by 5, bit 0 kept
        {"00000000 00000000 00", 5, false},  // none at all: 5 clear bits
        {"00000001 00000009 00 01", 9, false}, // 9 bits (two bytes) kept as they are
    };
    for (const Case &c : cases) {
        const Bytes bytes = concat({hex("00000004"), hex(c.flags), c.reply ? hex("ff 00 00") : hex("20a9 01 00 00")});
        MessagePtr m;
        bool header = false;
        ErrorObject err;
        ASSERT_EQ(decode(bytes, m, header, err), 0) << c.flags << ": " << err.text();
        EXPECT_EQ(m->flags->nbits, c.nbits) << c.flags;
        EXPECT_EQ(rpc_message_flag(m.get(), RPC_BIT_REPLY), c.reply) << c.flags;
        for (int bit = 1; bit < 8; ++bit) EXPECT_FALSE(rpc_message_flag(m.get(), bit)) << c.flags << " bit " << bit;
    }
}

TEST_F(RpcdlTest, PackagingOrdersLeadingRequiredArgumentsAndNamesTheRest) {
    // plov request 6: request, freshness token, wwt version required; ignore cache optional.
    rpc_arg *cache = arg_new_boolean("ignore cache", 1);
    rpc_arg *wwt = arg_new_int32("WWT Version", 3);
    rpc_arg *token = arg_new_utf8string("freshness token", const_cast<char *>("tok"));
    rpc_arg *request = arg_new_utf8string("request", const_cast<char *>("req"));
    rpc_args args{};
    ErrorObject err;
    ASSERT_EQ(rpc_args_make(&args, err, cache, wwt, token, request), 0);
    MessagePtr m = package(RPC_MSG_PLOV_REQUEST, 6, &args, false, false, -1, err);
    ASSERT_TRUE(m) << err.text();
    ASSERT_EQ(m->positional->count, 3u);
    EXPECT_STREQ(m->positional->args[0]->name, "request");
    EXPECT_STREQ(m->positional->args[1]->name, "freshness token");
    EXPECT_STREQ(m->positional->args[2]->name, "WWT Version");
    ASSERT_EQ(m->named->count, 1u);
    EXPECT_STREQ(m->named->args[0]->name, "ignore cache");
    EXPECT_TRUE(m->positional->borrowed && m->named->borrowed) << "a request's lists borrow the caller's values";
    // On the wire: positional values without names, then the named one with its name.
    const Bytes bytes = encode(protocol, m.get());
    const Bytes expected = concat({hex("00000000 00000000 00000005 00 211f 06 03"),
                                   hex("100f 01 00000003"), text_bytes("req"), hex("100f 01 00000003"), text_bytes("tok"),
                                   hex("1002 00000003"), hex("01 0c"), text_bytes("ignore cache"), hex("100b 01")});
    EXPECT_EQ(to_hex(bytes), to_hex(expected));
    m.reset();
    rpc_args_clear(protocol, &args);
}

TEST_F(RpcdlTest, PackagingRefusesMissingAndUnknownArguments) {
    ErrorObject err;
    rpc_arg *request = arg_new_utf8string("request", const_cast<char *>("r"));
    rpc_args missing{};
    rpc_args_make(&missing, err, request);
    EXPECT_FALSE(package(RPC_MSG_PLOV_REQUEST, 6, &missing, false, false, -1, err));
    EXPECT_EQ(err.number(), 100049);
    rpc_args_clear(protocol, &missing);

    ErrorObject extra_err;
    rpc_args extra{};
    rpc_args_make(&extra, extra_err, arg_new_int32("unexpected", 1));
    EXPECT_FALSE(package(RPC_MSG_QUIT, 1, &extra, false, false, -1, extra_err));
    EXPECT_EQ(extra_err.number(), 100046);
    rpc_args_clear(protocol, &extra);

    ErrorObject wrong_type;
    rpc_args typed{};
    rpc_args_make(&typed, wrong_type, arg_new_string("request", const_cast<char *>("r")),
                  arg_new_utf8string("freshness token", const_cast<char *>("t")), arg_new_int32("wwt version", 3));
    EXPECT_FALSE(package(RPC_MSG_PLOV_REQUEST, 6, &typed, false, false, -1, wrong_type))
        << "a string where a utf8string is declared matches no declaration";
    rpc_args_clear(protocol, &typed);
}

TEST_F(RpcdlTest, RawReplyHasNoArgumentListsAndRefusesValues) {
    ErrorObject err;
    MessagePtr raw = package(RPC_MSG_PLOV_REQUEST, 6, nullptr, true, false, 0, err);
    ASSERT_TRUE(raw) << err.text();
    raw->request_number = 7;
    EXPECT_TRUE(rpc_message_is_raw_reply(raw.get()));
    EXPECT_EQ(to_hex(encode(protocol, raw.get())), "00 00 00 07 00 00 00 02 00 00 00 05 11 00");

    rpc_args values{};
    rpc_args_make(&values, err, arg_new_int32("x", 1));
    ErrorObject refused;
    EXPECT_FALSE(package(RPC_MSG_PLOV_REQUEST, 6, &values, true, false, 0, refused));
    EXPECT_EQ(refused.number(), 100099);
    rpc_args_clear(protocol, &values);

    ErrorObject unknown_kind;
    EXPECT_FALSE(package(RPC_MSG_PLOV_REQUEST, 6, nullptr, true, false, 9, unknown_kind));
    EXPECT_EQ(error_chain(unknown_kind.get()), (std::vector<int>{100099, 100146}));
}

TEST_F(RpcdlTest, ArgumentListsHoldAtMost255Entries) {
    // Encoding is checked directly on a hand-built message (no declaration has that many).
    for (std::uint32_t n : {255u, 256u}) {
        MessagePtr m(rpc_message_new(nullptr), MessageDeleter{protocol});
        m->flags = bitset_new(5);
        m->message_number = RPC_MSG_QUIT;
        m->version = 1;
        m->positional = rpc_args_new_empty();
        m->named = rpc_args_new_empty();
        for (std::uint32_t i = 0; i < n; ++i) rpc_args_append(m->named, arg_new_int32("x", 1), false, nullptr);
        Writer w;
        ErrorObject err;
        const int rc = rpcdl_encode_msg(protocol, w.stream(), m.get(), err);
        if (n == 255) {
            EXPECT_EQ(rc, 0) << err.text();
            EXPECT_EQ(w.bytes().size(), 12u + 1 + 3 + 1 + 1 + 255u * (1 + 1 + 2 + 4));
        } else {
            EXPECT_EQ(rc, -1);
            EXPECT_EQ(err.number(), 100099);
            EXPECT_EQ(w.bytes().size(), 12u + 1 + 3 + 1) << "nothing of the named list is written";
        }
    }
}

TEST_F(RpcdlTest, NullPointerArgumentTravelsAsPresentByteZero) {
    ErrorObject err;
    rpc_args args{};
    rpc_args_make(&args, err, arg_new_int32("type", 1), arg_new_int32("source", 2), arg_new_int32("reason", 3),
                  arg_new_string("details", nullptr));
    MessagePtr m = package(RPC_MSG_CLIENT_TERM_NOTIFY, 1, &args, false, false, -1, err);
    ASSERT_TRUE(m) << err.text();
    const Bytes bytes = encode(protocol, m.get());
    EXPECT_EQ(to_hex(Bytes(bytes.end() - 4, bytes.end())), "10 08 00 00");
    m.reset();
    rpc_args_clear(protocol, &args);

    rpcdl_set_handler(protocol, RPC_MSG_CLIENT_TERM_NOTIFY, 1, unused_handler, nullptr);
    MessagePtr received;
    bool header = false;
    ASSERT_EQ(decode(bytes, received, header, err), 0) << err.text();
    const rpc_arg *details = received->positional->args[3];
    EXPECT_EQ(details->type_id, RPC_TYPE_STRING);
    EXPECT_EQ(details->value, nullptr);
    EXPECT_EQ(details->inline_word.i32, 0);
}

TEST_F(RpcdlTest, UnpackagingOrdersByDeclarationAndIgnoresUnknownNamedArguments) {
    rpcdl_set_handler(protocol, RPC_MSG_PLOV_REQUEST, 6, unused_handler, nullptr);
    // request and token positional, wwt version named, plus an undeclared named argument.
    const Bytes bytes = concat({hex("00000003 00000000 00000005 00 211f 06 02"), hex("100f 01 00000001"), text_bytes("r"),
                                hex("100f 01 00000001"), text_bytes("t"), hex("02 05"), text_bytes("bogus"),
                                hex("100f 01 00000002"), text_bytes("zz"), hex("0b"), text_bytes("wwt version"),
                                hex("1002 00000002")});
    MessagePtr m;
    bool header = false;
    ErrorObject err;
    ASSERT_EQ(decode(bytes, m, header, err), 0) << err.text();
    rpc_args *ordered = nullptr;
    rpc_handler_fn handler = nullptr;
    ASSERT_EQ(validate_and_unpackage_message(protocol, m.get(), &ordered, &handler, err), 0) << err.text();
    EXPECT_EQ(handler, unused_handler);
    ASSERT_EQ(ordered->count, 3u);
    EXPECT_STREQ(ordered->args[0]->name, "request");
    EXPECT_STREQ(static_cast<const char *>(ordered->args[0]->value), "r");
    EXPECT_STREQ(ordered->args[1]->name, "freshness token");
    EXPECT_STREQ(ordered->args[2]->name, "wwt version");
    EXPECT_EQ(ordered->args[2]->inline_word.i32, 2);
    rpc_args_free(protocol, ordered);
}

TEST_F(RpcdlTest, UnpackagingRefusesWrongPositionalTypeAndMissingArgument) {
    rpcdl_set_handler(protocol, RPC_MSG_PLOV_REQUEST, 6, unused_handler, nullptr);
    struct Case {
        Bytes bytes;
        int number;
    } cases[] = {
        // wwt version missing
        {concat({hex("00000003 00000000 00000005 00 211f 06 02 100f 01 00000001"), text_bytes("r"),
                 hex("100f 01 00000001"), text_bytes("t"), hex("00")}),
         100049},
        // first positional argument an int32 where a utf8string is declared
        {hex("00000003 00000000 00000005 00 211f 06 01 1002 00000001 00"), 100048},
    };
    for (Case &c : cases) {
        MessagePtr m;
        bool header = false;
        ErrorObject err;
        ASSERT_EQ(decode(c.bytes, m, header, err), 0) << err.text();
        rpc_args *ordered = nullptr;
        EXPECT_EQ(validate_and_unpackage_message(protocol, m.get(), &ordered, nullptr, err), c.number);
        EXPECT_EQ(ordered, nullptr);
    }
}

TEST_F(RpcdlTest, DecodeFailuresAfterTheHeaderAreWrappedIn100055) {
    rpcdl_set_handler(protocol, RPC_MSG_PLOV_REQUEST, 6, unused_handler, nullptr);
    struct Case {
        const char *what;
        Bytes bytes;
        int cause;
    } cases[] = {
        {"unknown type id", hex("00000003 00000000 00000005 00 211f 06 01 7777 01 00"), 100069},
        {"text longer than the message", hex("00000003 00000000 00000005 00 211f 06 01 100f 01 7ffffffe 41 00"), 100055},
        {"message ends inside an argument", hex("00000003 00000000 00000005 00 211f 06 01 1002 0000"), 100057},
    };
    for (Case &c : cases) {
        MessagePtr m;
        bool header = false;
        ErrorObject err;
        EXPECT_EQ(decode(c.bytes, m, header, err), 100055) << c.what;
        EXPECT_TRUE(header) << c.what;
        const std::vector<int> chain = error_chain(err.get());
        ASSERT_FALSE(chain.empty()) << c.what;
        EXPECT_EQ(chain.front(), 100055) << c.what;
        EXPECT_NE(std::find(chain.begin(), chain.end(), c.cause), chain.end()) << c.what << ": " << err.text();
    }
}

TEST_F(RpcdlTest, AbortAndErrorMessages) {
    MessagePtr abort_message;
    {
        rpc_message *m = nullptr;
        ErrorObject err;
        ASSERT_EQ(make_abort_message(protocol, 41, &m, err), 0) << err.text();
        abort_message = MessagePtr(m, MessageDeleter{protocol});
    }
    abort_message->request_number = 6;
    EXPECT_EQ(to_hex(encode(protocol, abort_message.get())),
              to_hex(hex("00000006 00000001 00000005 02 0002 01 02 1002 00000029 1002 00000000 00")));

    ErrorObject cause;
    errobj_set(cause, "test", 1, ERR_SEVERITY_ERROR, 1053);
    rpc_message *e = nullptr;
    ErrorObject err;
    MessagePtr request = package(RPC_MSG_QUIT, 1, nullptr, false, false, -1, err);
    request->request_number = 12;
    ASSERT_EQ(make_error_message(protocol, request.get(), cause, &e, err), 0) << err.text();
    MessagePtr error_message(e, MessageDeleter{protocol});
    EXPECT_TRUE(rpc_message_is_error(error_message.get()));
    EXPECT_EQ(error_message->request_number, 12u);
    EXPECT_EQ(error_message->message_number, RPC_MSG_QUIT);
    rpc_args *ordered = nullptr;
    ASSERT_EQ(validate_and_unpackage_message(protocol, error_message.get(), &ordered, nullptr, err), 0) << err.text();
    rpc_error_block *block = nullptr;
    ASSERT_EQ(arg_get_error(ordered, "error", &block), 0);
    EXPECT_EQ(block->error.number, 1053);
    rpc_release_error_value(protocol, block);
    rpc_args_free(protocol, ordered);
}

} // namespace
} // namespace Vantrel::Rpc::Testing
