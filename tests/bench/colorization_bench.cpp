// Throughput of false-colour conversion of 16-bit frames into 32-bit RGBA, beside a plain memcpy of
// the same number of output bytes, so the figures read as a ratio to the memory-bandwidth limit.
// "fps" is frames per second; compare the real times of one size:
//   Colorize16Async  - the whole call as a caller that keeps its frame makes it: input copy, handing
//                      the task to the shared pool, result allocation, min/max pass and per-pixel
//                      loop in parallel, waiting for the future (whose get() takes part in the work);
//   Colorize16Loop   - the same work on the calling thread without the task (parallel loop);
//   Colorize16Serial - the same work on one thread only;
//   MemcpyOutput     - copying the frame's output bytes once;
//   Colorize16AgainstMemcpy - the whole call and the copy of its output alternating in one run, reported
//                      as the ratio of the two (ratio_min: fastest over fastest; ratio_median).
//   Colorize16AgainstSerial - the whole call and the same work on the calling thread alone, alternating,
//                      as a ratio: what the thread pool gains (below 1) or costs (above 1). Run it also
//                      in a process pinned to one CPU, where there is nothing to gain and the figure
//                      shows what the pool costs there, and to two or three, where the waiting caller's
//                      own share of the work shows:
//                        taskset -c 0 build/tests/bench/colorization_bench --benchmark_filter=AgainstSerial
//                        taskset -c 0,1 build/tests/bench/colorization_bench --benchmark_filter=AgainstSerial
//   Colorize16InFlight - N calls started at once and then waited for, batch after batch, against the
//                      same N calls made one at a time, as a ratio: what overlapping background work
//                      gains (below 1) or loses (above 1). The heap's layout when the pool starts must
//                      not matter; ZIRUDE_BENCH_SMALL_BLOCKS=k makes and frees k small blocks before the
//                      first colourisation of the process, to show it does not:
//                        ZIRUDE_BENCH_SMALL_BLOCKS=40 build/tests/bench/colorization_bench --benchmark_filter=InFlight
//   Colorize16BurstThenIdle - what an idle process keeps: N calls started at once and waited for, their
//                      results dropped and their futures dropped or kept, then no call for 4 s. Reports
//                      the resident memory (MiB) before the burst, at its end and after the idle time.
//                      The figures are the whole process's: run it alone, in a process of its own, at each
//                      heap layout:
//                        ZIRUDE_BENCH_SMALL_BLOCKS=400 build/tests/bench/colorization_bench
//                            --benchmark_filter='BurstThenIdle/.*/keep_futures:0'

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "bench/floor_ratio.h"
#include "qvnlib/image_colorization.h"

namespace {

using qvnlib::ImageColorization;
using qvnlib::colorization::Execution;

std::uint32_t packRgba(int r, int g, int b, int a)
{
    return std::uint32_t(r) | (std::uint32_t(g) << 8) | (std::uint32_t(b) << 16) | (std::uint32_t(a) << 24);
}

// A sensor-like frame: a gentle gradient around a 14-bit working point plus some pixel noise.
core::ImageData makeFrame(std::size_t width, std::size_t height)
{
    core::ImageData frame{core::ImageData::PRE_IGC, std::vector<std::uint8_t>(width * height * 2)};
    std::uint32_t noise = 1;
    for (std::size_t row = 0; row < height; ++row) {
        for (std::size_t column = 0; column < width; ++column) {
            noise = noise * 1664525u + 1013904223u;
            const auto value = static_cast<std::uint16_t>(7000 + row + column + (noise >> 28));
            const std::size_t i = row * width + column;
            frame.bytes[2 * i] = static_cast<std::uint8_t>(value & 0xFF);
            frame.bytes[2 * i + 1] = static_cast<std::uint8_t>(value >> 8);
        }
    }
    return frame;
}

void reportFrames(benchmark::State& state)
{
    const auto pixels = static_cast<std::int64_t>(state.range(0) * state.range(1));
    state.SetBytesProcessed(state.iterations() * pixels * 4);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void Colorize16Async(benchmark::State& state)
{
    const core::ImageData frame = makeFrame(state.range(0), state.range(1));
    const qvnlib::Palette palette;
    for (auto _ : state) {
        ImageColorization::Pixels pixels = ImageColorization::colorizeAsync(palette, frame, packRgba, 255).get();
        benchmark::DoNotOptimize(pixels.data());
    }
    reportFrames(state);
}

template <Execution execution>
void Colorize16OnCaller(benchmark::State& state)
{
    const core::ImageData frame = makeFrame(state.range(0), state.range(1));
    const qvnlib::Palette palette;
    const ImageColorization::Composer composer = packRgba;
    for (auto _ : state) {
        ImageColorization::Pixels pixels =
            qvnlib::colorization::colorizeMono16(palette, frame.bytes, composer, 255, execution);
        benchmark::DoNotOptimize(pixels.data());
    }
    reportFrames(state);
}

void MemcpyOutput(benchmark::State& state)
{
    const std::size_t pixels = state.range(0) * state.range(1);
    const std::vector<std::uint32_t> source(pixels, 0x12345678u);
    std::vector<std::uint32_t> target(pixels);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), pixels * sizeof(std::uint32_t));
        benchmark::ClobberMemory();
    }
    reportFrames(state);
}

// The whole call, as Colorize16Async makes it, alternating with `floor`, reported as the ratio of the two.
template <typename Floor>
void colorize16AgainstFloor(benchmark::State& state, const core::ImageData& frame, Floor&& floor)
{
    const qvnlib::Palette palette;
    for (auto _ : state) {
        const bench_support::FloorRatio ratio = bench_support::measureAgainstFloor(
            200,
            [&] {
                ImageColorization::Pixels converted = ImageColorization::colorizeAsync(palette, frame, packRgba, 255).get();
                benchmark::DoNotOptimize(converted.data());
            },
            floor);
        bench_support::reportFloorRatio(state, ratio);
    }
}

void Colorize16AgainstMemcpy(benchmark::State& state)
{
    const std::size_t pixels = state.range(0) * state.range(1);
    const std::vector<std::uint32_t> source(pixels, 0x12345678u);
    std::vector<std::uint32_t> target(pixels);
    colorize16AgainstFloor(state, makeFrame(state.range(0), state.range(1)), [&] {
        std::memcpy(target.data(), source.data(), pixels * sizeof(std::uint32_t));
        benchmark::ClobberMemory();
    });
}

void Colorize16AgainstSerial(benchmark::State& state)
{
    const core::ImageData frame = makeFrame(state.range(0), state.range(1));
    const qvnlib::Palette palette;
    const ImageColorization::Composer composer = packRgba;
    colorize16AgainstFloor(state, frame, [&] {
        ImageColorization::Pixels converted =
            qvnlib::colorization::colorizeMono16(palette, frame.bytes, composer, 255, Execution::SERIAL);
        benchmark::DoNotOptimize(converted.data());
    });
}

void Colorize16InFlight(benchmark::State& state)
{
    const core::ImageData frame = makeFrame(state.range(0), state.range(1));
    const qvnlib::Palette palette;
    const auto inFlight = static_cast<std::size_t>(state.range(2));
    std::vector<core::PoolFuture<ImageColorization::Pixels>> futures(inFlight);
    for (auto _ : state) {
        const bench_support::FloorRatio ratio = bench_support::measureAgainstFloor(
            std::max<std::size_t>(20, 400 / inFlight),
            [&] {
                for (auto& future : futures) {
                    future = ImageColorization::colorizeAsync(palette, frame, packRgba, 255);
                }
                for (auto& future : futures) {
                    benchmark::DoNotOptimize(future.get().data());
                }
            },
            [&] {
                for (std::size_t i = 0; i < inFlight; ++i) {
                    ImageColorization::Pixels pixels =
                        ImageColorization::colorizeAsync(palette, frame, packRgba, 255).get();
                    benchmark::DoNotOptimize(pixels.data());
                }
            });
        bench_support::reportFloorRatio(state, ratio);
    }
}

double residentMebibytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1 << 20);
}

void Colorize16BurstThenIdle(benchmark::State& state)
{
    const core::ImageData frame = makeFrame(state.range(0), state.range(1));
    const qvnlib::Palette palette;
    const auto inFlight = static_cast<std::size_t>(state.range(2));
    const bool keepFutures = state.range(3) != 0;
    // A program that has colourised before: the pool runs, one frame's blocks are in the recycler.
    ImageColorization::colorizeAsync(palette, frame, packRgba, 255).get();
    for (auto _ : state) {
        const double before = residentMebibytes();
        std::vector<core::PoolFuture<ImageColorization::Pixels>> futures(inFlight);
        for (auto& future : futures) {
            future = ImageColorization::colorizeAsync(palette, frame, packRgba, 255);
        }
        for (auto& future : futures) {
            benchmark::DoNotOptimize(future.get().data());
        }
        const double afterBurst = residentMebibytes();
        if (!keepFutures) {
            futures.clear();
        }
        std::this_thread::sleep_for(std::chrono::seconds(4));
        state.counters["rss_before_mib"] = before;
        state.counters["rss_burst_mib"] = afterBurst;
        state.counters["rss_idle_mib"] = residentMebibytes();
    }
}

// Small blocks made and freed before anything else of the process runs: the heap's layout when the
// pool starts (ZIRUDE_BENCH_SMALL_BLOCKS, see the top).
[[maybe_unused]] const bool smallBlocksMade = [] {
    const char* count = std::getenv("ZIRUDE_BENCH_SMALL_BLOCKS");
    std::vector<std::unique_ptr<std::string>> blocks;
    for (int i = 0; count != nullptr && i < std::atoi(count); ++i) {
        blocks.push_back(std::make_unique<std::string>(40, 'x'));
    }
    return true;
}();

void frameSizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"width", "height"})->Args({1280, 1024})->Args({640, 480});
    benchmark->UseRealTime()->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK(Colorize16Async)->Apply(frameSizes);
BENCHMARK(Colorize16OnCaller<Execution::PARALLEL>)->Name("Colorize16Loop")->Apply(frameSizes);
BENCHMARK(Colorize16OnCaller<Execution::SERIAL>)->Name("Colorize16Serial")->Apply(frameSizes);
BENCHMARK(MemcpyOutput)->Apply(frameSizes);
BENCHMARK(Colorize16AgainstMemcpy)->Apply(frameSizes)->Iterations(1);
// A small frame besides: the pool's fixed cost of handing out a pass shows there.
BENCHMARK(Colorize16AgainstSerial)->Apply(frameSizes)->Args({160, 120})->Iterations(1);
BENCHMARK(Colorize16InFlight)
    ->ArgNames({"width", "height", "in_flight"})
    ->ArgsProduct({{1280}, {1024}, {1, 4, 16, 64}})
    ->ArgsProduct({{640}, {480}, {1, 4, 16, 64}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1);
BENCHMARK(Colorize16BurstThenIdle)
    ->ArgNames({"width", "height", "in_flight", "keep_futures"})
    ->ArgsProduct({{1280}, {1024}, {64}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
