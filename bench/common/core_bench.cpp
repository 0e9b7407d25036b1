// Name comparison beside a plain byte comparison of the same keys, and column collation keys
// built on one thread beside all permitted threads.
#include "common/collation_keys.hpp"
#include "common/name.hpp"
#include "common/parallelism.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace Vantrel;

namespace {

std::vector<std::string> make_texts(std::size_t n) {
    std::mt19937 random(42);
    const char *pieces[] = {"north", "S\xC3\xBC" "d", "col", "\xC3\x89t\xC3\xA9", "x", "Zone", "10", "2", " ", "-"};
    std::vector<std::string> texts(n);
    for (auto &t : texts)
        for (int k = 0, m = 2 + static_cast<int>(random() % 4); k < m; ++k) t += pieces[random() % 10];
    return texts;
}

void BM_NameCompare(benchmark::State &state) {
    const std::vector<std::string> texts = make_texts(1024);
    std::vector<Name> names(texts.begin(), texts.end());
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Name::compare(names[i % 1024], names[(i * 7 + 3) % 1024]));
        ++i;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_NameCompare);

// Baseline: the byte comparison of the same keys, without collation.
void BM_KeyByteCompare(benchmark::State &state) {
    const std::vector<std::string> texts = make_texts(1024);
    std::vector<std::string> keys;
    for (const auto &t : texts) keys.push_back(Name::make_key(t));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(keys[i % 1024].compare(keys[(i * 7 + 3) % 1024]));
        ++i;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_KeyByteCompare);

void BM_MakeCollationKeys(benchmark::State &state) {
    static const std::vector<std::string> texts = make_texts(2'000'000);
    Env env(Logger(Logger::Sink{}));
    if (state.range(0) == 1) env.max_threads = 1;
    for (auto _ : state) {
        CollationKeys keys = make_coll_keys(
            static_cast<std::uint32_t>(texts.size()), "en_US", [&](std::uint32_t i) { return texts[i].c_str(); }, {},
            nullptr, StringOrdering::natural, env);
        benchmark::DoNotOptimize(keys.keys.data());
        for (void *block : keys.buffers) std::free(block);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts.size()));
    state.counters["threads"] = static_cast<double>(max_thread_count(env));
}
BENCHMARK(BM_MakeCollationKeys)->Arg(1)->Arg(0)->ArgName("serial")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
