// Replacement assignment on the 1280 × 1024 sensor. The cost should grow close to linearly with the number
// of dead pixels: each search only touches pixels near the dead pixels it involves.

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "qvnlib/replacement_assignment.h"

namespace {

constexpr int HEIGHT = 1024;
constexpr int WIDTH = 1280;

std::vector<qvnlib::SimplePixel> scattered(int count)
{
    std::mt19937 random(42);
    std::vector<int> pixels(HEIGHT * WIDTH);
    std::iota(pixels.begin(), pixels.end(), 0);
    std::shuffle(pixels.begin(), pixels.end(), random);
    std::vector<qvnlib::SimplePixel> dead;
    for (int k = 0; k < count; ++k) {
        dead.push_back({pixels[k] / WIDTH, pixels[k] % WIDTH});
    }
    return dead;
}

// A 20 × 20 block of dead pixels in the middle of the sensor.
std::vector<qvnlib::SimplePixel> cluster()
{
    std::vector<qvnlib::SimplePixel> dead;
    for (int row = 0; row < 20; ++row) {
        for (int column = 0; column < 20; ++column) {
            dead.push_back({HEIGHT / 2 + row, WIDTH / 2 + column});
        }
    }
    return dead;
}

void run(benchmark::State& state, const std::vector<qvnlib::SimplePixel>& dead)
{
    for (auto _ : state) {
        auto replacements = qvnlib::hungarianDeadPixelsInstance(HEIGHT, WIDTH, dead);
        benchmark::DoNotOptimize(replacements);
    }
    state.counters["dead_pixels"] = static_cast<double>(dead.size());
}

void BM_ScatteredDeadPixels(benchmark::State& state)
{
    run(state, scattered(static_cast<int>(state.range(0))));
}

void BM_DenseCluster400(benchmark::State& state)
{
    run(state, cluster());
}

BENCHMARK(BM_ScatteredDeadPixels)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DenseCluster400)->Unit(benchmark::kMillisecond);

} // namespace
