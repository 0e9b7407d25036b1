// KXVP runtime over a pipe pair: request/reply round trips per second and the throughput of raw
// byte-stream replies, each beside the same traffic on plain pipes without the runtime.
#include "engine/base/err_obj.hpp"
#include "engine/rpc/rpc_client.hpp"
#include "engine/rpc/rpccommon_types.hpp"
#include "platform/fd_io.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace Vantrel;
using namespace Vantrel::Base;
using namespace Vantrel::Rpc;

int quit_handler(void *, std::uint32_t, std::uint32_t, rpc_args *, rpc_request *, err_obj *) { return 0; }

// Streams the number of bytes named by the request text as one raw-data reply.
int raw_handler(void *, std::uint32_t, std::uint32_t, rpc_args *ordered, rpc_request *request, err_obj *err) {
    char *text = nullptr;
    arg_get_utf8string(ordered, "request", &text);
    const std::size_t total = text != nullptr ? std::strtoull(text, nullptr, 10) : 0;
    std::free(text);
    static const std::vector<char> block(1 << 16, 'x');
    message_stream *raw = nullptr;
    if (int rc = rpc_begin_raw_reply(request, 0, &raw, err); rc != 0) return rc;
    for (std::size_t sent = 0; sent < total;) {
        const std::size_t n = std::min(block.size(), total - sent);
        if (stream_write(raw, block.data(), static_cast<std::int64_t>(n), err) != 0) break;
        sent += n;
    }
    return rpc_end_raw_reply(request, err);
}

struct Peers {
    std::unique_ptr<Session> server;
    std::unique_ptr<Session> client;
    Peers() {
        int to_server[2], to_client[2];
        Platform::make_pipe(to_server[0], to_server[1]);
        Platform::make_pipe(to_client[0], to_client[1]);
        SessionOptions server_options;
        server_options.responder = true;
        server = Session::over_handles(to_server[0], to_client[1], server_options);
        server->serve(RPC_MSG_QUIT, 1, quit_handler);
        server->serve(RPC_MSG_PLOV_REQUEST, 6, raw_handler);
        client = Session::over_handles(to_client[0], to_server[1]);
    }
};

void BM_RoundTrip_Quit(benchmark::State &state) {
    Peers peers;
    for (auto _ : state) {
        Result r = peers.client->call(RPC_MSG_QUIT, 1);
        if (!r.ok()) state.SkipWithError("quit failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RoundTrip_Quit)->UseRealTime();

// The same exchange (an 18-byte request, a 16-byte reply, each behind a chunk header) between two
// threads on plain pipes.
void BM_RoundTrip_PlainPipes(benchmark::State &state) {
    int to_server[2], to_client[2];
    Platform::make_pipe(to_server[0], to_server[1]);
    Platform::make_pipe(to_client[0], to_client[1]);
    std::thread echo([&] {
        unsigned char request[22];
        const unsigned char reply[20] = {0, 0, 0, 16};
        for (;;) {
            std::size_t have = 0;
            while (have < sizeof request) {
                const ssize_t n = ::read(to_server[0], request + have, sizeof request - have);
                if (n <= 0) return;
                have += static_cast<std::size_t>(n);
            }
            Platform::write_all(to_client[1], reply, sizeof reply);
        }
    });
    const unsigned char request[22] = {0, 0, 0, 18};
    unsigned char reply[20];
    for (auto _ : state) {
        Platform::write_all(to_server[1], request, sizeof request);
        std::size_t have = 0;
        while (have < sizeof reply) have += static_cast<std::size_t>(::read(to_client[0], reply + have, sizeof reply - have));
    }
    ::close(to_server[1]);
    echo.join();
    for (int fd : {to_server[0], to_client[0], to_client[1]}) ::close(fd);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RoundTrip_PlainPipes)->UseRealTime();

void BM_RawReply(benchmark::State &state) {
    Peers peers;
    const std::size_t bytes = static_cast<std::size_t>(state.range(0));
    std::vector<char> buffer(1 << 16);
    for (auto _ : state) {
        Args args;
        args.utf8("request", std::to_string(bytes)).utf8("freshness token", "").int32("wwt version", 3);
        std::size_t received = 0;
        Result r = peers.client->call(RPC_MSG_PLOV_REQUEST, 6, args, [&](const Result &reply) {
            if (!reply.is_raw()) return 0;
            for (std::size_t n; (n = reply.read_raw(buffer.data(), buffer.size())) > 0;) received += n;
            return 0;
        });
        if (!r.ok() || received != bytes) state.SkipWithError("raw reply incomplete");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_RawReply)->Arg(64 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same number of bytes written by one thread into a pipe and read by another.
void BM_RawReply_PlainPipe(benchmark::State &state) {
    const std::size_t bytes = static_cast<std::size_t>(state.range(0));
    std::vector<char> block(1 << 16, 'x');
    std::vector<char> buffer(1 << 16);
    for (auto _ : state) {
        int p[2];
        Platform::make_pipe(p[0], p[1]);
        std::thread writer([&] {
            for (std::size_t sent = 0; sent < bytes; sent += block.size())
                Platform::write_all(p[1], block.data(), std::min(block.size(), bytes - sent));
            ::close(p[1]);
        });
        std::size_t received = 0;
        for (ssize_t n; (n = ::read(p[0], buffer.data(), buffer.size())) > 0;) received += static_cast<std::size_t>(n);
        writer.join();
        ::close(p[0]);
        if (received != bytes) state.SkipWithError("pipe incomplete");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_RawReply_PlainPipe)->Arg(64 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
