// The engine's bytes on its standard handles, written and read byte for byte by the test itself:
// no runtime of ours on the caller's side, so a fault shared by both sides of the runtime still
// shows.
#include "e2e_support.hpp"

#include <gmock/gmock.h>

#include <cstdio>
#include <optional>
#include <poll.h>

namespace Vantrel::E2E {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes hex(const std::string &text) {
    Bytes out;
    std::string digits;
    for (char c : text)
        if (c != ' ') digits += c;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}

std::string to_hex(const Bytes &bytes) {
    std::string out;
    char two[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        out += (i ? " " : "") + std::string(two);
    }
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// `zephra-engine go <base>` on two pipes that the test reads and writes directly.
class RawEngine {
public:
    explicit RawEngine(const std::string &base) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) std::abort();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::string program = ZEPHRA_ENGINE_PATH, go = "go", dir = base;
        char *argv[] = {program.data(), go.data(), dir.data(), nullptr};
        if (::posix_spawn(&_pid, argv[0], &actions, nullptr, argv, environ) != 0) std::abort();
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        _to_engine = in[1];
        _from_engine = out[0];
    }
    ~RawEngine() {
        close_input();
        if (_pid > 0) wait();
        ::close(_from_engine);
    }

    void send(const Bytes &bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(_to_engine, bytes.data() + done, bytes.size() - done);
            ASSERT_GT(n, 0);
            done += static_cast<std::size_t>(n);
        }
    }
    // Exactly `count` bytes, or what arrived before the engine closed its output or went quiet
    // for a long time (a hang shows as a short read rather than a stuck test).
    Bytes receive(std::size_t count) {
        Bytes out(count);
        std::size_t have = 0;
        while (have < count) {
            pollfd p{_from_engine, POLLIN, 0};
            if (::poll(&p, 1, 20000) <= 0) break;
            const ssize_t n = ::read(_from_engine, out.data() + have, count - have);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            have += static_cast<std::size_t>(n);
        }
        out.resize(have);
        return out;
    }
    // True when the engine has nothing more to say and has closed its output.
    bool output_ends() {
        unsigned char byte;
        pollfd p{_from_engine, POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0) return false;
        return ::read(_from_engine, &byte, 1) == 0;
    }
    void close_input() {
        if (_to_engine >= 0) ::close(_to_engine);
        _to_engine = -1;
    }
    int wait() {
        int status = 0;
        while (::waitpid(_pid, &status, 0) < 0 && errno == EINTR) {
        }
        _pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t _pid = -1;
    int _to_engine = -1;
    int _from_engine = -1;
};

// The handshake of an initiator with reference 1 offering colset versions 6 to 2 (49 bytes), and
// the engine's answer agreeing on 6 with its charset (48 bytes).
const Bytes handshake_request = hex("00000000 00000000 00000005 00 0004 02 02 1002 00000001 0804 01 00000001 01"
                                    "0002 1001 200a 1800 00000005 0605040302 00");
const Bytes handshake_reply = hex("00000000 00000002 00000005 03 ff 02 0804 01 00000001 01 0002 1001 200a 1800 00000001 06"
                                  "1008 01 00000004 55544638 00");
const Bytes quit_request = hex("00000004 00000000 00000005 00 20a9 01 00 00");
const Bytes quit_reply = hex("00000004 00000002 00000005 03 ff 00 00");

TEST(EngineWire, HandshakeAndQuitTravelAsTheirExactBytes) {
    ASSERT_EQ(handshake_request.size(), 49u);
    ASSERT_EQ(handshake_reply.size(), 48u);
    const std::string base = scratch_dir();
    RawEngine engine(base);

    engine.send(concat({hex("00000031"), handshake_request}));
    EXPECT_EQ(to_hex(engine.receive(4 + 48)), to_hex(concat({hex("00000030"), handshake_reply})));

    // The quit request as one final chunk of 18 bytes; its final reply as one of 16.
    engine.send(concat({hex("00000012"), quit_request}));
    EXPECT_EQ(to_hex(engine.receive(4 + 16)), to_hex(concat({hex("00000010"), quit_reply})));

    engine.close_input();
    EXPECT_TRUE(engine.output_ends()) << "nothing follows the quit reply, no notice to the client";
    EXPECT_EQ(engine.wait(), 0);
    EXPECT_EQ(log_texts(base).back(), "Event\t9\t200\tNormal session termination");
}

TEST(EngineWire, AHandshakeWithoutOffersGetsAnEmptyArrayAndTheCharset) {
    // "type encodings" sent as null (present byte 0): nothing is agreed, an empty array comes
    // back with the engine's charset.
    RawEngine engine(scratch_dir());
    const Bytes request = hex("00000002 00000000 00000005 00 0004 02 02 1002 00000001 0804 00 00");
    engine.send(concat({hex("0000001b"), request}));
    const Bytes reply = hex("00000002 00000002 00000005 03 ff 02 0804 01 00000000 1008 01 00000004 55544638 00");
    EXPECT_EQ(to_hex(engine.receive(4 + reply.size())), to_hex(concat({hex("00000022"), reply})));
    engine.close_input();
    EXPECT_EQ(engine.wait(), 65);
}

TEST(EngineWire, AQuitSplitIntoChunksIsOneMessage) {
    // 10 bytes in a continued chunk, the other 8 in the final one.
    RawEngine engine(scratch_dir());
    const Bytes first(quit_request.begin(), quit_request.begin() + 10);
    const Bytes rest(quit_request.begin() + 10, quit_request.end());
    engine.send(concat({hex("8000000a"), first, hex("00000008"), rest}));
    EXPECT_EQ(to_hex(engine.receive(4 + 16)), to_hex(concat({hex("00000010"), quit_reply})));
    engine.close_input();
    EXPECT_EQ(engine.wait(), 0);
}

TEST(EngineWire, AnUnknownMessageIsAnsweredAndTheSessionGoesOn) {
    const std::string base = scratch_dir();
    RawEngine engine(base);
    // Message 0x7fff does not exist: a final error reply (reply, final, error: three flags set)
    // to request 8, then the session still serves quit.
    engine.send(concat({hex("00000012"), hex("00000008 00000000 00000005 00 7fff 01 00 00")}));
    const Bytes head = engine.receive(4 + 14);
    ASSERT_EQ(head.size(), 18u);
    EXPECT_EQ(head[0] & 0x80, 0) << "one final chunk";
    EXPECT_EQ(to_hex(Bytes(head.begin() + 4, head.end())), "00 00 00 08 00 00 00 03 00 00 00 05 07 ff");
    const std::size_t length = (std::size_t{head[2]} << 8 | head[3]) - 14;
    engine.receive(length);

    engine.send(concat({hex("00000012"), quit_request}));
    EXPECT_EQ(to_hex(engine.receive(4 + 16)), to_hex(concat({hex("00000010"), quit_reply})));
    engine.close_input();
    EXPECT_EQ(engine.wait(), 0);
}

TEST(EngineWire, ClosingWithoutQuitEndsWith65AndSendsNothing) {
    const std::string base = scratch_dir();
    RawEngine engine(base);
    engine.send(concat({hex("00000031"), handshake_request}));
    ASSERT_EQ(engine.receive(4 + 48).size(), 52u);
    engine.close_input();
    EXPECT_TRUE(engine.output_ends());
    EXPECT_EQ(engine.wait(), 65);
    EXPECT_EQ(log_texts(base).back(), "Event\t9\t500\tClient lost\t\t");
}

} // namespace
} // namespace Vantrel::E2E
