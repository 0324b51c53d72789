// Replacement assignment on the 1280 × 1024 sensor, the library's solver beside the reference one it must
// match (tests/support), on scattered pixels, blocks and whole lines.
//
// Warm: the usual Google Benchmark run, min and median over interleaved repetitions:
//     dead_pixels_bench
// First call in a fresh process: each case and solver runs in a new process of this program, which times
// its first call and then the best of a few warm calls; min and median over the rounds, new/old ratios:
//     dead_pixels_bench --fresh-process [--rounds=5]
// The reference solver is left out where one call takes minutes (the 64 × 64 block).

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "qvnlib/replacement_assignment.h"
#include "support/dead_pixel_maps.h"
#include "support/replacement_assignment_oracle.h"

// Benchmarks the library's dead-pixel replacement solver against the reference one in one of three
// modes chosen by main. With --one-case the process is a child: it builds one case's map, times
// the first call and the best warm call, and prints the two times. With --fresh-process the parent
// starts this same executable once per round, case and solver through posix_spawn, passing its own
// environ on, and reads each child's two times from a pipe into a table of minima, medians and
// ratios. Otherwise each case is registered with Google Benchmark as a warm benchmark. All modes
// walk the same static case table, and a case's reference flag decides whether the reference
// solver runs it at all.
extern char** environ;

namespace {

using testing_support::DeadPixelMap;

constexpr int HEIGHT = 1024;
constexpr int WIDTH = 1280;

// One benchmark case; map builds the dead-pixel map afresh on each call, so each child process and
// each warm registration makes its own copy.
struct Case {
    const char* name;
    std::function<DeadPixelMap()> map;
    bool reference; // whether the reference solver runs this case
};

DeadPixelMap sensor()
{
    return DeadPixelMap(HEIGHT, WIDTH);
}

DeadPixelMap centredBlock(int side)
{
    // Puts the square's corner half a side up and left of the sensor centre: side 10 gives row 512
    // - 5 = 507 and column 640 - 5 = 635.
    return sensor().block(HEIGHT / 2 - side / 2, WIDTH / 2 - side / 2, side, side);
}

const std::vector<Case>& cases()
{
    // Built once on first use and never freed, so the Case references that registerWarm's lambdas
    // capture stay valid; the names are used as lookup keys by oneCase and as map keys by
    // freshProcessTable, so each must be unique.
    static const std::vector<Case> all = {
        {"random_1000", [] { return sensor().scattered(1000, 42).sorted(); }, true},
        {"random_10000", [] { return sensor().scattered(10000, 42).sorted(); }, true},
        {"block_10x10", [] { return centredBlock(10); }, true},
        {"block_20x20", [] { return centredBlock(20); }, true},
        {"block_30x30", [] { return centredBlock(30); }, true},
        {"block_64x64", [] { return centredBlock(64); }, false},
        {"three_blocks_10x10",
         [] { return sensor().block(100, 100, 10, 10).block(500, 700, 10, 10).block(900, 1200, 10, 10).sorted(); },
         true},
        {"dead_row", [] { return sensor().row(HEIGHT / 2); }, true},
        {"dead_column", [] { return sensor().column(WIDTH / 2).sorted(); }, true},
        {"two_adjacent_columns", [] { return sensor().column(WIDTH / 2).column(WIDTH / 2 + 1).sorted(); }, true},
    };
    return all;
}

std::vector<qvnlib::SimplePixel> solve(bool reference, const DeadPixelMap& map)
{
    // The reference flag picks the solver: true is the oracle from the test support code, false is
    // the library's Hungarian instance.
    return reference ? testing_support::oracleReplacements(map.height(), map.width(), map.pixels())
                     : qvnlib::hungarianDeadPixelsInstance(map.height(), map.width(), map.pixels());
}

void run(benchmark::State& state, const Case& c, bool reference)
{
    const DeadPixelMap map = c.map();
    for (auto _ : state) {
        auto replacements = solve(reference, map);
        benchmark::DoNotOptimize(replacements);
    }
    // Set after the loop from the map size, the same for every iteration.
    state.counters["dead_pixels"] = static_cast<double>(map.pixels().size());
}

void registerWarm()
{
    for (const Case& c : cases()) {
        for (const bool reference : {false, true}) {
            if (reference && !c.reference) {
                continue;
            }
            // The "new/" and "old/" prefixes match the --solver values that the fresh-process mode
            // passes to its children.
            benchmark::RegisterBenchmark((std::string(reference ? "old/" : "new/") + c.name).c_str(),
                                         [&c, reference](benchmark::State& state) { run(state, c, reference); })
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true)
                ->ComputeStatistics("min", [](const std::vector<double>& v) {
                    // Adds a "min" aggregate beside Google Benchmark's mean, median and stddev
                    // over the five repetitions.
                    return *std::min_element(v.begin(), v.end());
                });
        }
    }
}

double milliseconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// In the child: the first call of this process, then the best of `warmRuns` more.
int oneCase(const std::string& name, bool reference, int warmRuns)
{
    for (const Case& c : cases()) {
        if (name == c.name) {
            const DeadPixelMap map = c.map();
            // Let the start of the process (loader, static set-up of the linked libraries) settle, so the
            // first call measures what the solver itself costs cold.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // Timing starts after the map is built and after the settling pause, so neither is
            // counted in the first call.
            auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(solve(reference, map));
            const double first = milliseconds(std::chrono::steady_clock::now() - start);
            double warm = first;
            // At least one warm call; no more once they have taken a few seconds.
            const auto warmDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            // The k == 0 test lets the first warm call run even if the deadline has passed; a
            // warmRuns of 0 or less runs none, and warm then stays equal to the first call's time.
            for (int k = 0; k < warmRuns && (k == 0 || std::chrono::steady_clock::now() < warmDeadline); ++k) {
                start = std::chrono::steady_clock::now();
                benchmark::DoNotOptimize(solve(reference, map));
                warm = std::min(warm, milliseconds(std::chrono::steady_clock::now() - start));
            }
            // Exactly two numbers on stdout, the format that spawnCase parses with sscanf.
            std::printf("%.4f %.4f\n", first, warm);
            return 0;
        }
    }
    std::fprintf(stderr, "unknown case %s\n", name.c_str());
    // A nonzero exit, which spawnCase reports as a failure even if something was printed.
    return 2;
}

// In the parent: runs one child and reads its two times from a pipe.
bool spawnCase(const std::string& self, const Case& c, bool reference, double& first, double& warm)
{
    int fds[2];
    if (pipe(fds) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, stdout becomes the pipe's write end; closing both original descriptors leaves
    // stdout as the child's only writer.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::string caseArgument = std::string("--one-case=") + c.name;
    std::string solverArgument = std::string("--solver=") + (reference ? "old" : "new");
    // The reference solver gets fewer warm runs because its calls are the slow ones; the 3 s
    // deadline in oneCase limits them as well.
    std::string warmArgument = std::string("--warm-runs=") + (reference ? "2" : "10");
    char* argv[] = {const_cast<char*>(self.c_str()), caseArgument.data(), solverArgument.data(), warmArgument.data(),
                    nullptr};
    pid_t child = 0;
    const bool started = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its own write end, or the read loop would never see end-of-file after
    // the child exits.
    close(fds[1]);
    std::string output;
    char buffer[256];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    // Checked only after the read end is closed; if the spawn failed, read saw end-of-file at once
    // because no writer remained.
    if (!started) {
        return false;
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Success needs both times parsed and a normal exit with status 0.
    return std::sscanf(output.c_str(), "%lf %lf", &first, &warm) == 2 && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // The middle value for an odd count; for an even count the mean of the two middle ones, so {1,
    // 3, 5, 7} gives (3 + 5) / 2 = 4.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int freshProcessTable(const std::string& self, int rounds)
{
    // times[case][solver] = (first calls, warm bests), one entry per round; rounds interleave the cases.
    std::map<std::string, std::map<bool, std::pair<std::vector<double>, std::vector<double>>>> times;
    // Rounds are the outer loop, so each round runs every case once and a slow spell on the
    // machine spreads over all cases.
    for (int round = 0; round < rounds; ++round) {
        for (const Case& c : cases()) {
            for (const bool reference : {false, true}) {
                if (reference && !c.reference) {
                    continue;
                }
                double first = 0;
                double warm = 0;
                if (!spawnCase(self, c, reference, first, warm)) {
                    std::fprintf(stderr, "case %s failed\n", c.name);
                    // One failed child ends the whole table with status 1, and no partial table is
                    // printed.
                    return 1;
                }
                times[c.name][reference].first.push_back(first);
                times[c.name][reference].second.push_back(warm);
            }
        }
    }
    std::printf("%-22s %21s %21s %21s %21s %15s %15s\n", "case (ms: min / median)", "new first call",
                "new warm", "old first call", "old warm", "new/old first", "new/old warm");
    for (const Case& c : cases()) {
        // The new solver runs for every case, so this entry always holds rounds values.
        const auto& fresh = times[c.name][false];
        std::printf("%-22s %10.3f %10.3f %10.3f %10.3f", c.name, *std::min_element(fresh.first.begin(), fresh.first.end()),
                    median(fresh.first), *std::min_element(fresh.second.begin(), fresh.second.end()),
                    median(fresh.second));
        if (c.reference) {
            const auto& old = times[c.name][true];
            // Ratios compare medians, so for five rounds each is the third-ranked new time over
            // the third-ranked old time.
            std::printf(" %10.1f %10.1f %10.1f %10.1f %15.4f %15.4f\n",
                        *std::min_element(old.first.begin(), old.first.end()), median(old.first),
                        *std::min_element(old.second.begin(), old.second.end()), median(old.second),
                        median(fresh.first) / median(old.first), median(fresh.second) / median(old.second));
        } else {
            std::printf(" %21s %21s %15s %15s\n", "not run", "not run", "-", "-");
        }
    }
    return 0;
}

std::string option(std::string_view argument, std::string_view name)
{
    // Returns the text after the prefix, or empty when the prefix does not match; an argument such
    // as "--solver=" with nothing after it therefore falls through to Google Benchmark.
    return argument.substr(0, name.size()) == name ? std::string(argument.substr(name.size())) : std::string();
}

} // namespace

int main(int argc, char** argv)
{
    std::string oneCaseName;
    std::string solver = "new";
    int warmRuns = 10;
    int rounds = 5;
    bool fresh = false;
    std::vector<char*> benchmarkArguments{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (auto value = option(argument, "--one-case="); !value.empty()) {
            oneCaseName = value;
        } else if (auto solverValue = option(argument, "--solver="); !solverValue.empty()) {
            solver = solverValue;
        } else if (auto warmValue = option(argument, "--warm-runs="); !warmValue.empty()) {
            // Not clamped: 0 or an unparsable value leaves the child with no warm calls.
            warmRuns = std::atoi(warmValue.c_str());
        } else if (auto roundValue = option(argument, "--rounds="); !roundValue.empty()) {
            // Clamped to at least 1, so "--rounds=0" or a non-number still runs one round and
            // median never sees an empty vector.
            rounds = std::max(1, std::atoi(roundValue.c_str()));
        } else if (argument == "--fresh-process") {
            fresh = true;
        } else {
            benchmarkArguments.push_back(argv[i]);
        }
    }
    if (!oneCaseName.empty()) {
        return oneCase(oneCaseName, solver == "old", warmRuns);
    }
    if (fresh) {
        char self[4096];
        // readlink does not terminate the buffer, so the string is built from the returned length;
        // one byte is held back from the buffer size.
        const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
        if (length <= 0) {
            return 1;
        }
        return freshProcessTable(std::string(self, static_cast<std::size_t>(length)), rounds);
    }

    // The machines are shared: interleave the repetitions of all cases unless told otherwise.
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    // Inserted right after the program name; the array is static so its address stays valid while
    // Google Benchmark reads the arguments.
    benchmarkArguments.insert(benchmarkArguments.begin() + 1, interleave);
    int benchmarkArgc = static_cast<int>(benchmarkArguments.size());
    // Registration comes before Initialize so that a --benchmark_filter given on the command line
    // applies to these names.
    registerWarm();
    benchmark::Initialize(&benchmarkArgc, benchmarkArguments.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
