// SPDX-License-Identifier: GPL-3.0-or-later
// Measuring an operation against its floor by turns within each iteration of a benchmark.
#pragma once

#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>

namespace bench_support {

inline double seconds_of(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The operation and its floor by turns within each iteration (which one goes first alternates),
// so both meet the same machine load and caches. The time reported is the operation's; the
// counters give the floor's time and the ratio of the two.
inline void paired(benchmark::State& state, const std::function<void()>& operation,
                   const std::function<void()>& floor) {
    operation();  // warms the caches for both
    floor();
    double operation_seconds = 0;
    double floor_seconds = 0;
    bool operation_first = false;
    for (auto _ : state) {
        operation_first = !operation_first;
        double mine = 0;
        if (operation_first) mine = seconds_of(operation);
        const double bare = seconds_of(floor);
        if (!operation_first) mine = seconds_of(operation);
        state.SetIterationTime(mine);
        operation_seconds += mine;
        floor_seconds += bare;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["floor_ms"] = floor_seconds / runs * 1e3;
    state.counters["ratio"] = operation_seconds / floor_seconds;
}

}  // namespace bench_support
