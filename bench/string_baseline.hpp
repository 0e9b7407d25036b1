// The plain baseline of the string benchmarks: the same texts copied into a
// std::vector<std::string>, freed outside the timing (as a column keeps its strings).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bench_support {

inline void push_back_strings(benchmark::State &state, const std::vector<std::string> &input) {
    for (auto _ : state) {
        auto v = std::make_unique<std::vector<std::string>>();
        for (const std::string &s : input) v->push_back(s);
        benchmark::DoNotOptimize(v->data());
        state.PauseTiming();
        v.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

} // namespace bench_support
