// Chunk framing and the transports' own rules, without a session.
#include "engine/base/err_obj.hpp"
#include "engine/rpc/chunk_framer.hpp"
#include "engine/rpc/rpc_transport.hpp"
#include "engine/rpc/rpcdl.hpp"
#include "platform/fd_io.hpp"
#include "rpc_test_util.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <sys/socket.h>
#include <unistd.h>

namespace Vantrel::Rpc::Testing {
namespace {

using namespace Base;
using detail::ChunkReader;
using detail::ChunkSink;
using detail::ChunkSource;
using detail::ChunkWriter;

struct MemorySink final : ChunkSink {
    Bytes bytes;
    int write(const void *data, std::size_t length, err_obj *) override {
        const auto *p = static_cast<const unsigned char *>(data);
        bytes.insert(bytes.end(), p, p + length);
        return 0;
    }
};

// Hands out the bytes in pieces of at most `step`, then reports the connection closed.
struct MemorySource final : ChunkSource {
    Bytes bytes;
    std::size_t position = 0;
    std::size_t step;
    explicit MemorySource(Bytes b, std::size_t s = 1 << 20) : bytes(std::move(b)), step(s) {}
    long read(void *buffer, std::size_t capacity, err_obj *) override {
        const std::size_t n = std::min({capacity, step, bytes.size() - position});
        std::memcpy(buffer, bytes.data() + position, n);
        position += n;
        return static_cast<long>(n);
    }
};

Bytes frame(std::size_t payload) {
    MemorySink sink;
    ChunkWriter w;
    w.begin();
    const Bytes data(payload, 0x5a);
    ErrorObject err;
    EXPECT_EQ(w.write(sink, data.data(), data.size(), err), 0);
    EXPECT_EQ(w.end(sink, err), 0);
    return sink.bytes;
}

TEST(ChunkFraming, HeadersAt65532And65533Bytes) {
    const Bytes one = frame(65532);
    ASSERT_EQ(one.size(), 4u + 65532);
    EXPECT_EQ(to_hex(Bytes(one.begin(), one.begin() + 4)), "00 00 ff fc");

    const Bytes two = frame(65533);
    ASSERT_EQ(two.size(), 4u + 65532 + 4 + 1);
    EXPECT_EQ(to_hex(Bytes(two.begin(), two.begin() + 4)), "80 00 ff fc");
    EXPECT_EQ(to_hex(Bytes(two.begin() + 4 + 65532, two.begin() + 4 + 65532 + 4)), "00 00 00 01");

    EXPECT_TRUE(frame(0).empty()) << "an empty message does not exist on the wire";
}

TEST(ChunkFraming, LargeMessagesRoundTripWhateverTheReadSizes) {
    Bytes data(200000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7);
    MemorySink sink;
    ChunkWriter w;
    w.begin();
    ErrorObject err;
    for (std::size_t at = 0; at < data.size(); at += 777)
        ASSERT_EQ(w.write(sink, data.data() + at, std::min<std::size_t>(777, data.size() - at), err), 0);
    ASSERT_EQ(w.end(sink, err), 0);
    for (std::size_t step : {std::size_t{1}, std::size_t{3}, std::size_t{65536}}) {
        MemorySource source(sink.bytes, step);
        ChunkReader r;
        Bytes back(data.size());
        ASSERT_EQ(r.read_exact(source, back.data(), back.size(), err), 0) << step;
        EXPECT_EQ(back, data) << step;
        std::size_t got = 1;
        ASSERT_EQ(r.read_some(source, back.data(), 10, &got, err), 0);
        EXPECT_EQ(got, 0u) << "the end of the message";
    }
}

TEST(ChunkFraming, TenBytesThenAnEmptyFinalChunkAreOneMessage) {
    MemorySource source(concat({hex("8000000a"), Bytes(10, 1), hex("00000000")}));
    ChunkReader r;
    unsigned char buffer[10];
    ErrorObject err;
    ASSERT_EQ(r.read_exact(source, buffer, 10, err), 0);
    ErrorObject past;
    EXPECT_EQ(r.read_exact(source, buffer, 1, past), -1);
    EXPECT_EQ(past.number(), 100058);
    EXPECT_EQ(source.position, source.bytes.size()) << "the empty final chunk belongs to the message";
}

TEST(ChunkFraming, ReadingPastTheEndDoesNotConsumeTheNextMessage) {
    MemorySource source(concat({hex("00000002 0102"), hex("00000001 03")}));
    ChunkReader r;
    unsigned char buffer[3];
    ErrorObject err;
    EXPECT_EQ(r.read_exact(source, buffer, 3, err), -1);
    EXPECT_EQ(err.number(), 100058);
    ASSERT_EQ(r.skip_rest(source, err), 0);
    ErrorObject next;
    ASSERT_EQ(r.read_exact(source, buffer, 1, next), 0);
    EXPECT_EQ(buffer[0], 3);
}

TEST(ChunkFraming, AnAbortedMessageEndsWithAnEmptyChunk) {
    MemorySink sink;
    ChunkWriter w;
    w.begin();
    const Bytes big(70000, 9);
    ErrorObject err;
    ASSERT_EQ(w.write(sink, big.data(), big.size(), err), 0); // one full chunk written, the rest buffered
    ASSERT_EQ(w.abort(sink, err), 0);
    ASSERT_EQ(sink.bytes.size(), 4u + 65532 + 4);
    EXPECT_EQ(to_hex(Bytes(sink.bytes.end() - 4, sink.bytes.end())), "00 00 00 00");

    // The receiver's decoder runs out inside the message: 100058; skipping resynchronises.
    MemorySource source(concat({sink.bytes, hex("00000001 07")}));
    ChunkReader r;
    Bytes wanted(70000);
    ErrorObject cut;
    EXPECT_EQ(r.read_exact(source, wanted.data(), wanted.size(), cut), -1);
    EXPECT_EQ(cut.number(), 100058);
    r.skip_rest(source, err);
    unsigned char b = 0;
    ASSERT_EQ(r.read_exact(source, &b, 1, err), 0);
    EXPECT_EQ(b, 7);
}

TEST(ChunkFraming, APeerClosingInsideAMessageIsATransportFailure) {
    MemorySource source(hex("00000010 0102"));
    ChunkReader r;
    unsigned char buffer[16];
    ErrorObject err;
    EXPECT_EQ(r.read_exact(source, buffer, 16, err), -1);
    EXPECT_EQ(error_chain(err.get()), (std::vector<int>{100267, 100057}));
}

TEST(ChunkFraming, TheRestOfAMessageIsReadWholeUpToTheLimit) {
    Bytes data(200000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 13);
    MemorySink sink;
    ChunkWriter w;
    w.begin();
    ErrorObject err;
    ASSERT_EQ(w.write(sink, data.data(), data.size(), err), 0);
    ASSERT_EQ(w.end(sink, err), 0);
    struct Case {
        std::size_t limit;
        int rc;
    };
    for (const Case c : {Case{data.size(), 0}, Case{data.size() + 1, 0}, Case{data.size() - 1, -1}}) {
        MemorySource source(sink.bytes, 1000);
        ChunkReader r;
        unsigned char first[3];
        ASSERT_EQ(r.read_exact(source, first, 3, err), 0);
        Bytes rest;
        ErrorObject rest_err;
        EXPECT_EQ(r.read_rest(source, rest, c.limit - 3, "test", rest_err), c.rc) << c.limit;
        if (c.rc == 0) {
            EXPECT_EQ(rest, Bytes(data.begin() + 3, data.end()));
        } else {
            EXPECT_EQ(rest_err.number(), 100055);
            EXPECT_LE(rest.size(), c.limit - 3 + 1) << "never more than one byte past the limit";
        }
    }
}

// ---- transports -------------------------------------------------------------------------------

struct Pipe {
    int read_fd = -1;
    int write_fd = -1;
    Pipe() { Platform::make_pipe(read_fd, write_fd); }
    ~Pipe() {
        if (read_fd >= 0) ::close(read_fd);
        if (write_fd >= 0) ::close(write_fd);
    }
    Bytes read_bytes(std::size_t n) {
        Bytes out(n);
        std::size_t have = 0;
        while (have < n) {
            const ssize_t got = ::read(read_fd, out.data() + have, n - have);
            if (got <= 0) break;
            have += static_cast<std::size_t>(got);
        }
        out.resize(have);
        return out;
    }
};

TEST(Transports, QuitTravelsAsOneFinalChunkOnTheHandlesKind) {
    ProtocolCopy protocol;
    Pipe to_peer;
    Pipe from_peer;
    rpc_transport *t = nullptr;
    ErrorObject err;
    ASSERT_EQ(rpc_init_transport(RPC_TRANSPORT_HANDLES, &t, err), 0);
    rpc_handles_params params{from_peer.read_fd, to_peer.write_fd};
    ASSERT_EQ(transport_connect(t, &params, nullptr, err), 0) << err.text();
    from_peer.read_fd = to_peer.write_fd = -1; // the transport owns them now
    rpc_message *m = validate_and_package_message(protocol, RPC_MSG_QUIT, 1, nullptr, false, false, false, false, -1, err);
    m->request_number = 4;
    ASSERT_EQ(transport_send_msg(t, protocol, m, err), 0) << err.text();
    rpc_message_free(protocol, m);
    EXPECT_EQ(to_hex(to_peer.read_bytes(22)), "00 00 00 12 00 00 00 04 00 00 00 00 00 00 00 05 00 20 a9 01 00 00");
    transport_free(t);
}

TEST(Transports, AFailedDecodeSkipsItsMessageAndTheNextOneArrives) {
    ProtocolCopy protocol;
    Pipe in;
    rpc_transport *t = nullptr;
    ErrorObject err;
    ASSERT_EQ(rpc_init_transport(RPC_TRANSPORT_BYTESTREAM, &t, err), 0);
    bytestream *stream = bytestream_new_handles(in.read_fd, -1, err);
    rpc_bytestream_params params{stream};
    ASSERT_EQ(transport_connect(t, &params, nullptr, err), 0);
    in.read_fd = -1;
    // A reply carrying an unknown type, split over two chunks, then a good final reply.
    const Bytes bad = hex("00000005 00000001 00000005 01 01 01 7777 01 00");
    const Bytes good = hex("00000006 00000002 00000005 03 ff 00 00");
    const Bytes wire = concat({hex("80000005"), Bytes(bad.begin(), bad.begin() + 5), hex("0000000e"),
                               Bytes(bad.begin() + 5, bad.end()), hex("00000010"), good});
    ASSERT_EQ(Platform::write_all(in.write_fd, wire.data(), wire.size()), 0);
    const rpc_decode_context ctx{protocol, nullptr, 0};
    rpc_message *m = nullptr;
    bool header = false;
    std::uintptr_t channel = 99;
    EXPECT_EQ(transport_recv_msg(t, &ctx, &m, &header, &channel, err), 100055);
    EXPECT_TRUE(header);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->request_number, 5u);
    rpc_message_free(protocol, m);
    ErrorObject next_err;
    ASSERT_EQ(transport_recv_msg(t, &ctx, &m, &header, &channel, next_err), 0) << next_err.text();
    EXPECT_EQ(m->request_number, 6u);
    EXPECT_EQ(channel, 0u);
    rpc_message_free(protocol, m);

    // The writer goes away: the next receive is a transport failure from a closed input.
    ::close(in.write_fd);
    in.write_fd = -1;
    ErrorObject closed;
    EXPECT_NE(transport_recv_msg(t, &ctx, &m, &header, &channel, closed), 0);
    EXPECT_EQ(error_chain(closed.get()), (std::vector<int>{100055, 100267, 100057}));
    EXPECT_FALSE(header);
    transport_free(t);
}

TEST(Transports, AChunkLengthClaimedByThePeerDoesNotSizeTheBuffer) {
    // The header claims 2^31 - 1 bytes; a short quit request follows and the peer goes away. The
    // receive buffer may only grow with what arrived.
    const Bytes wire = concat({hex("7fffffff"), hex("00000004 00000000 00000005 00 20a9 01 00 00")});
    for (int kind : {int{RPC_TRANSPORT_HANDLES}, int{RPC_TRANSPORT_BYTESTREAM}}) {
        Pipe in;
        rpc_transport *t = nullptr;
        ErrorObject err;
        ASSERT_EQ(rpc_init_transport(kind, &t, err), 0);
        if (kind == RPC_TRANSPORT_HANDLES) {
            rpc_handles_params params{in.read_fd, -1};
            ASSERT_EQ(transport_connect(t, &params, nullptr, err), 0) << err.text();
        } else {
            rpc_bytestream_params params{bytestream_new_handles(in.read_fd, -1, err)};
            ASSERT_EQ(transport_connect(t, &params, nullptr, err), 0) << err.text();
        }
        in.read_fd = -1;
        ASSERT_EQ(Platform::write_all(in.write_fd, wire.data(), wire.size()), 0);
        ::close(in.write_fd);
        in.write_fd = -1;
        unsigned char number[4];
        ASSERT_EQ(t->ops->read(t, number, 4, err), 0) << err.text();
        Bytes rest;
        ErrorObject rest_err;
        EXPECT_EQ(t->ops->read_rest(t, rest, t->max_message, rest_err), -1) << kind;
        EXPECT_EQ(error_chain(rest_err.get()), (std::vector<int>{100267, 100057})) << kind;
        EXPECT_LE(rest.capacity(), 2 * rpc_chunk_buffer) << kind;
        transport_free(t);
    }
}

// A transport of the handles kind writing into a pipe that the test reads.
struct WritingTransport {
    ProtocolCopy protocol;
    Pipe to_peer;
    rpc_transport *t = nullptr;
    WritingTransport() {
        ErrorObject err;
        if (rpc_init_transport(RPC_TRANSPORT_HANDLES, &t, err) != 0) std::abort();
        rpc_handles_params params{-1, to_peer.write_fd};
        if (transport_connect(t, &params, nullptr, err) != 0) std::abort();
        to_peer.write_fd = -1;
    }
    ~WritingTransport() { transport_free(t); }
    // The bytes written so far (the pipe is read without waiting).
    Bytes written() {
        Bytes out;
        const int flags = ::fcntl(to_peer.read_fd, F_GETFL);
        ::fcntl(to_peer.read_fd, F_SETFL, flags | O_NONBLOCK);
        unsigned char buffer[4096];
        for (ssize_t n; (n = ::read(to_peer.read_fd, buffer, sizeof buffer)) > 0;) out.insert(out.end(), buffer, buffer + n);
        ::fcntl(to_peer.read_fd, F_SETFL, flags);
        return out;
    }
    int send_quit(std::uint32_t number, ErrorObject &err) {
        rpc_message *m = validate_and_package_message(protocol, RPC_MSG_QUIT, 1, nullptr, false, false, false, false, -1, err);
        m->request_number = number;
        const int rc = transport_send_msg(t, protocol, m, err);
        rpc_message_free(protocol, m);
        return rc;
    }
    // Opens a raw-data reply: its message stays on its way out until transport_end_raw_send.
    int open_raw_reply(ErrorObject &err) {
        rpc_message *m = rpc_message_new(err);
        m->flags = bitset_new(rpc_flag_bits);
        bitset_set(m->flags, RPC_BIT_REPLY);
        bitset_set(m->flags, RPC_BIT_RAW);
        m->request_number = 6;
        const int rc = transport_send_msg(t, protocol, m, err);
        rpc_message_free(protocol, m);
        return rc;
    }
};

TEST(Transports, ASeizedConnectionTakesNoFurtherMessage) {
    WritingTransport w;
    ErrorObject err;
    ASSERT_EQ(w.send_quit(4, err), 0) << err.text();
    EXPECT_EQ(w.written().size(), 22u);
    EXPECT_TRUE(transport_seize_wire(w.t, 0));
    EXPECT_FALSE(transport_seize_wire(w.t, 0)) << "seized once for good";
    ErrorObject refused;
    EXPECT_EQ(w.send_quit(8, refused), -1);
    EXPECT_EQ(refused.number(), 100043);
    EXPECT_TRUE(w.written().empty()) << "nothing goes out after the seize";
}

TEST(Transports, AMessageOnItsWayOutIsNeverCutBySeizingTheConnection) {
    WritingTransport w;
    ErrorObject err;
    // This thread's own message is open: a seize from here could only cut into it.
    ASSERT_EQ(w.open_raw_reply(err), 0) << err.text();
    EXPECT_FALSE(transport_seize_wire(w.t, 1000)) << "the holder itself gives up at once";
    // Another thread cannot take the connection while the message is open...
    bool seized_while_open = true;
    std::thread([&] { seized_while_open = transport_seize_wire(w.t, 0); }).join();
    EXPECT_FALSE(seized_while_open);
    ASSERT_EQ(transport_end_raw_send(w.t, err), 0) << err.text();
    const Bytes message = w.written();
    EXPECT_EQ(to_hex(message), "00 00 00 0e 00 00 00 06 00 00 00 02 00 00 00 05 11 00");
    // ...and takes it once the message is complete.
    bool seized_after = false;
    std::thread([&] { seized_after = transport_seize_wire(w.t, 0); }).join();
    EXPECT_TRUE(seized_after);
}

TEST(Transports, UnknownKindIsRefused) {
    rpc_transport *t = nullptr;
    ErrorObject err;
    EXPECT_EQ(rpc_init_transport(5, &t, err), -1);
    EXPECT_EQ(err.number(), 100127);
    EXPECT_EQ(err.text(), "The requested transport (5) does not exist");
    EXPECT_EQ(t, nullptr);
}

TEST(Transports, SocketEndpointTexts) {
    struct Case {
        const char *host;
        std::uint32_t port;
        const char *proxy;
        std::uint32_t proxy_port;
        const char *text;
    } cases[] = {
        {"alpha", 2130, nullptr, 0, "alpha"},
        {"alpha", 2131, nullptr, 0, "alpha:2131"},
        {"alpha", 2131, "beta", 8080, "alpha:2131 via beta:8080"},
        {nullptr, 0, nullptr, 0, "[socket]"},
    };
    for (const Case &c : cases) {
        rpc_socket_params p;
        p.host = c.host;
        p.port = c.port;
        p.proxy_host = c.proxy;
        p.proxy_port = c.proxy_port;
        char text[128];
        socket_describe_params(&p, text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
    rpc_transport *none = nullptr;
    char text[16];
    transport_describe(none, nullptr, text, sizeof text);
    EXPECT_STREQ(text, "[unknown]");
}

TEST(Transports, MultiHandleRefusesASecondConnectAndUnknownChannels) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    rpc_transport *t = nullptr;
    ErrorObject err;
    ASSERT_EQ(rpc_init_transport(RPC_TRANSPORT_MULTI_HANDLE, &t, err), 0) << err.text();
    rpc_multi_handle_params params{pair[0], pair[0]};
    std::uintptr_t channel = 0;
    ASSERT_EQ(transport_connect(t, &params, &channel, err), 0) << err.text();
    EXPECT_EQ(channel, static_cast<std::uintptr_t>(pair[0]));
    ErrorObject twice;
    EXPECT_EQ(transport_connect(t, &params, nullptr, twice), 100128);

    ProtocolCopy protocol;
    rpc_message *m = validate_and_package_message(protocol, RPC_MSG_QUIT, 1, nullptr, false, false, false, false, -1, err);
    m->channel = 12345;
    ErrorObject unknown;
    EXPECT_EQ(transport_send_msg(t, protocol, m, unknown), -1);
    EXPECT_EQ(error_chain(unknown.get()), (std::vector<int>{100043, 100129}));
    // The first connection still works.
    m->channel = channel;
    m->request_number = 2;
    ErrorObject ok;
    ASSERT_EQ(transport_send_msg(t, protocol, m, ok), 0) << ok.text();
    rpc_message_free(protocol, m);
    unsigned char header[4];
    ASSERT_EQ(::read(pair[1], header, 4), 4);
    EXPECT_EQ(to_hex(Bytes(header, header + 4)), "00 00 00 12");
    transport_free(t);
    ::close(pair[1]);
}

} // namespace
} // namespace Vantrel::Rpc::Testing
