#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <type_traits>

namespace paired {

template<typename F> double seconds(F &f)
{
    const auto start = std::chrono::steady_clock::now();
    if constexpr (std::is_void_v<std::invoke_result_t<F &>>) {
        f();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } else {
        // What f returns is destroyed only after the clock has stopped.
        auto kept = f();
        benchmark::DoNotOptimize(kept);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
}

} // namespace paired

/// Total seconds of the floor and of the subject over all iterations.
struct PairedTimes
{
    double floor = 0;
    double subject = 0;
};

/// Times floor and subject one after the other in every iteration, in
/// alternating order, so that the load of a shared machine falls on both
/// alike. The iteration time is the subject's (register with UseManualTime());
/// the counters floor_ms (the floor's mean) and x_floor (subject over floor)
/// come from the same iterations.
template<typename Floor, typename Subject>
PairedTimes againstFloor(benchmark::State &state, Floor &&floor, Subject &&subject)
{
    PairedTimes total;
    bool floorFirst = true;
    for (auto _ : state) {
        double floorSeconds = 0;
        double subjectSeconds = 0;
        if (floorFirst) {
            floorSeconds = paired::seconds(floor);
            subjectSeconds = paired::seconds(subject);
        } else {
            subjectSeconds = paired::seconds(subject);
            floorSeconds = paired::seconds(floor);
        }
        floorFirst = !floorFirst;
        total.floor += floorSeconds;
        total.subject += subjectSeconds;
        state.SetIterationTime(subjectSeconds);
    }
    state.counters["floor_ms"] = benchmark::Counter(total.floor * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["x_floor"] = total.floor > 0 ? total.subject / total.floor : 0;
    return total;
}
