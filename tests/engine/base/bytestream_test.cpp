#include "engine/base/bytestream.hpp"
#include "engine/base/err_obj.hpp"
#include "platform/fd_io.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Vantrel::Base;

namespace {
std::string read_all(bytestream *s) {
    std::string out;
    char buffer[4096];
    for (;;) {
        ErrorObject err;
        const int n = bytestream_read(s, buffer, sizeof buffer, err);
        EXPECT_GE(n, 0) << err.text(0);
        if (n <= 0) return out;
        out.append(buffer, static_cast<std::size_t>(n));
    }
}
} // namespace

TEST(ByteStream, PipePairCarriesLargeWritesWhole) {
    int r = -1, w = -1;
    ASSERT_EQ(Vantrel::Platform::make_pipe(r, w), 0);
    ErrorObject err;
    bytestream *reader = bytestream_new_handles(r, -1, err);
    bytestream *writer = bytestream_new_handles(-1, w, err);
    ASSERT_NE(reader, nullptr);
    // Far more than the pipe holds: the write is completed in parts while the reader drains.
    std::string data(1 << 20, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 % 251);
    std::string received;
    std::thread drain([&] { received = read_all(reader); });
    EXPECT_EQ(bytestream_write(writer, data.data(), data.size(), err), static_cast<int>(data.size()));
    EXPECT_EQ(bytestream_write(writer, "", 0, err), 0);
    bytestream_close(writer);
    drain.join();
    EXPECT_EQ(received, data);
    EXPECT_EQ(bytestream_wait(reader, 0), 1); // at the end: readable, and the read gives 0
    bytestream_close(reader);
    bytestream_free(reader);
    bytestream_free(writer);
}

TEST(ByteStream, WaitReadAvailableAndWriteToAClosedPipe) {
    int r = -1, w = -1;
    ASSERT_EQ(Vantrel::Platform::make_pipe(r, w), 0);
    ErrorObject err;
    bytestream *s = bytestream_new_handles(r, w, err);
    EXPECT_EQ(bytestream_wait(s, 1000), 0);
    ASSERT_EQ(bytestream_write(s, "abc", 3, err), 3);
    EXPECT_EQ(bytestream_wait(s, 0), 1);
    char buffer[64];
    EXPECT_EQ(bytestream_read(s, buffer, sizeof buffer, err), 3); // a larger capacity gives what is there
    EXPECT_EQ(std::string(buffer, 3), "abc");
    Vantrel::Platform::close_fd(r);
    // The reader has gone: an error, not a SIGPIPE that ends the process.
    EXPECT_EQ(bytestream_write(s, "x", 1, err), -1);
    EXPECT_EQ(err.number(), ERR_SYSTEM);
    EXPECT_NE(err.text(ERRFMT_NO_NUMBER).find("E32"), std::string::npos) << err.text(0);
    Vantrel::Platform::close_fd(w);
    bytestream_free(s);
}

TEST(ByteStream, OneHandleForBothDirectionsIsClosedOnce) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    ErrorObject err;
    bytestream *s = bytestream_new_handles(fds[0], fds[0], err);
    ASSERT_EQ(bytestream_write(s, "ping", 4, err), 4);
    char buffer[8];
    ASSERT_EQ(read(fds[1], buffer, sizeof buffer), 4);
    EXPECT_EQ(bytestream_close(s), 0);
    EXPECT_EQ(fcntl(fds[0], F_GETFD), -1); // closed
    bytestream_free(s);
    close(fds[1]);
}

TEST(ByteStream, SocketKind) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    ErrorObject err;
    bytestream *a = bytestream_new_socket(fds[0], err);
    bytestream *b = bytestream_new_socket(fds[1], err);
    EXPECT_EQ(bytestream_wait(b, 0), 0);
    EXPECT_EQ(bytestream_write(a, "hello", 5, err), 5);
    EXPECT_EQ(bytestream_write(a, "", 0, err), 0);
    EXPECT_EQ(bytestream_wait(b, 100000), 1);
    char buffer[16];
    EXPECT_EQ(bytestream_read(b, buffer, sizeof buffer, err), 5);
    EXPECT_EQ(bytestream_shutdown(a, SHUT_WR, err), 0);
    EXPECT_EQ(bytestream_read(b, buffer, sizeof buffer, err), 0); // the peer closed its side
    bytestream_close(a);
    EXPECT_EQ(bytestream_write(b, "x", 1, err), -1); // peer gone: an error, no SIGPIPE
    EXPECT_EQ(err.number(), ERR_SYSTEM);
    bytestream_close(b);
    bytestream_free(a);
    bytestream_free(b);
}

TEST(ByteStream, CallerKindLineSourceAndTextSink) {
    struct Memory {
        std::string in;
        std::size_t position = 0;
        std::string out;
        bool freed = false;
    } memory{"xy", 0, "", false};
    ErrorObject err;
    bytestream *s = bytestream_new(
        &memory,
        [](void *h, const void *data, std::uint64_t n, err_obj *) {
            static_cast<Memory *>(h)->out.append(static_cast<const char *>(data), n);
            return static_cast<int>(n);
        },
        [](void *h, void *buffer, int capacity, err_obj *) {
            auto *m = static_cast<Memory *>(h);
            const int n = std::min<int>(capacity, static_cast<int>(m->in.size() - m->position));
            std::memcpy(buffer, m->in.data() + m->position, static_cast<std::size_t>(n));
            m->position += static_cast<std::size_t>(n);
            return n;
        },
        nullptr, nullptr, nullptr, [](void *h) { static_cast<Memory *>(h)->freed = true; }, err);
    ASSERT_NE(s, nullptr);
    char buffer[4] = "zzz";
    EXPECT_EQ(bytestream_line_source(buffer, 0, s), 0);
    EXPECT_EQ(bytestream_line_source(buffer, 1, s), 1);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(memory.position, 0u); // nothing read for capacity 1
    EXPECT_EQ(bytestream_line_source(buffer, 4, s), 2);
    EXPECT_STREQ(buffer, "x");
    EXPECT_EQ(bytestream_line_source(buffer, 4, s), 2);
    EXPECT_EQ(bytestream_line_source(buffer, 4, s), 0);
    EXPECT_EQ(bytestream_text_sink("out", 3, s), 3);
    EXPECT_EQ(memory.out, "out");
    EXPECT_EQ(bytestream_wait(s, 0), 2); // no wait operation: cannot tell
    EXPECT_EQ(bytestream_close(s), -1);
    bytestream_free(s);
    EXPECT_TRUE(memory.freed);
}

namespace {
struct Recorded {
    int calls = 0;
    std::string text;
};
void formatted_sink(void *session, int code, const char *, const char *name, const char *format, va_list args) {
    auto *r = static_cast<Recorded *>(session);
    char buffer[128];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    r->text = std::string(name) + ":" + std::to_string(code) + ":" + buffer;
    ++r->calls;
}
} // namespace

TEST(EventSinks, RegisteredOnceAndCalledWithTheFormat) {
    Recorded recorded;
    event_sinks *sinks = nullptr;
    report_event_formatted(&recorded, sinks, 1, "src", "name", "%d", 5); // nothing registered
    EXPECT_EQ(recorded.calls, 0);
    register_event_sinks(&sinks, nullptr, formatted_sink);
    ASSERT_NE(sinks, nullptr);
    report_event_formatted(&recorded, sinks, 200, "src", "session", "%s %d", "ended", 9);
    EXPECT_EQ(recorded.text, "session:200:ended 9");
    report_event_error(&recorded, sinks, 1, "s", "n", "t", nullptr); // no error sink: nothing
    EXPECT_EQ(recorded.calls, 1);
    event_sinks_free(&sinks);
    EXPECT_EQ(sinks, nullptr);
}
