// Folding row positions into per-part states in parallel, then combining the states: the routine
// under the counting percentile, the radix selection and the distinct counts.
#pragma once

#include "common/env.hpp"
#include "common/parallelism.hpp"

#include <cstdint>
#include <vector>

namespace Vantrel::Table {

// Below this many positions parallel_for_rows runs its body once, on the calling thread.
inline constexpr std::uint32_t PARALLEL_ROWS_THRESHOLD = 1'000'000;

// The number of chunks parallel_for_rows cuts `count` positions into at most: one below the
// threshold or with a thread limit of 1, else the request's parallelism.
inline std::size_t accumulate_part_count(std::uint32_t count, const Env &env) {
    if (count < PARALLEL_ROWS_THRESHOLD || (env.max_threads && *env.max_threads == 1)) return 1;
    return static_cast<std::size_t>(max_thread_count(env));
}

// One value-initialised State per part, prepared by init(state); body(first, length, state) folds
// positions [first, first + length) into the state of its chunk (chunk k into state k, so no two
// chunks share one); reduce(result, states) combines them on the calling thread. The chunks are
// those of parallel_for_rows, so two calls with the same count and environment cut the positions
// the same way.
template <class Result, class State, class Init, class Body, class Reduce>
void parallel_accumulate(Result &result, std::uint32_t count, const Env &env, Init &&init, Body &&body,
                         Reduce &&reduce) {
    std::vector<State> states(accumulate_part_count(count, env));
    for (State &state : states) init(state);
    parallel_for_rows(count, env, [&](std::uint64_t chunk, std::uint32_t first, std::uint32_t length) {
        body(first, length, states[chunk]);
    });
    reduce(result, states);
}

} // namespace Vantrel::Table
