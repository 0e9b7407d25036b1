// The engine program as its server sees it: how long from starting the process to a completed
// handshake, and how many requests per second one session answers when there is nothing to
// compute (quit, which carries no arguments, and a plov request whose caller holds fresh data).
#include "tools/kxvp_peer/kxvp_peer.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <unistd.h>

namespace {

using Vantrel::Tools::EnginePeer;

std::string scratch_dir() {
    std::string pattern = "/tmp/vantrel_bench_engine_XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
}

EnginePeer::Options options(const std::string &base) {
    EnginePeer::Options o;
    o.engine = ZEPHRA_ENGINE_PATH;
    o.arguments = {"go", base};
    return o;
}

void BM_SessionStartToHandshake(benchmark::State &state) {
    const std::string base = scratch_dir();
    for (auto _ : state) {
        auto peer = std::make_unique<EnginePeer>(options(base));
        benchmark::DoNotOptimize(peer->handshake());
        state.PauseTiming();
        peer->close();
        peer->wait();
        peer.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SessionStartToHandshake)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EmptyRequestRoundTrip(benchmark::State &state) {
    EnginePeer peer(options(scratch_dir()));
    peer.handshake();
    for (auto _ : state) {
        auto transcript = peer.quit();
        if (!transcript.ok()) state.SkipWithError("quit failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmptyRequestRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FreshPlovRequestRoundTrip(benchmark::State &state) {
    EnginePeer peer(options(scratch_dir()));
    peer.handshake();
    const std::string request = "plov-request {\n  reference-path \"/p/sales.plov\"\n  plov {\n    osprel {\n"
                                "      ledra-input \"sales.ledra\"\n    }\n  }\n}\n";
    const std::string token = "token {\n  today -1\n  files\n  local-files\n}\n";
    for (auto _ : state) {
        auto transcript = peer.plov_request(request, token, 3);
        if (!transcript.ok() || transcript.replies.size() != 1) state.SkipWithError("the request was not fresh");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FreshPlovRequestRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
