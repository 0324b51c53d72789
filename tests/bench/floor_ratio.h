#pragma once
// A path measured against its floor, the plainest form of the same work, on the same machine in the
// same process: rounds alternate between the two so a busy neighbour slows both alike, and the figure
// reported is the ratio, not a time.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

#include <benchmark/benchmark.h>

namespace bench_support {

struct FloorRatio {
    double workMinMicroseconds = 0;
    double floorMinMicroseconds = 0;
    // Fastest work over fastest floor: what the path costs when nothing disturbs it.
    double ratioOfMinimums = 0;
    // The median of the per-round ratios: what it costs typically.
    double medianRatio = 0;
};

template <typename Work, typename Floor>
FloorRatio measureAgainstFloor(std::size_t rounds, Work&& work, Floor&& floor)
{
    using Clock = std::chrono::steady_clock;
    const auto microseconds = [](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
    std::vector<double> workTimes;
    std::vector<double> floorTimes;
    std::vector<double> ratios;
    for (std::size_t round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        work();
        const auto between = Clock::now();
        floor();
        const auto end = Clock::now();
        workTimes.push_back(microseconds(between - start));
        floorTimes.push_back(microseconds(end - between));
        ratios.push_back(workTimes.back() / std::max(floorTimes.back(), 1e-3));
    }
    FloorRatio result;
    result.workMinMicroseconds = *std::min_element(workTimes.begin(), workTimes.end());
    result.floorMinMicroseconds = *std::min_element(floorTimes.begin(), floorTimes.end());
    result.ratioOfMinimums = result.workMinMicroseconds / std::max(result.floorMinMicroseconds, 1e-3);
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    result.medianRatio = ratios[ratios.size() / 2];
    return result;
}

// The figures as counters of one benchmark run (use ->Iterations(1): the rounds are inside).
inline void reportFloorRatio(benchmark::State& state, const FloorRatio& ratio)
{
    state.counters["work_min_us"] = ratio.workMinMicroseconds;
    state.counters["floor_min_us"] = ratio.floorMinMicroseconds;
    state.counters["ratio_min"] = ratio.ratioOfMinimums;
    state.counters["ratio_median"] = ratio.medianRatio;
}

} // namespace bench_support
