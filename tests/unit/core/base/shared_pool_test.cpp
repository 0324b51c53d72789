#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <future>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include <boost/iterator/counting_iterator.hpp>
#include <gtest/gtest.h>

#include "core/base/block_recycler.h"
#include "core/base/shared_pool.h"
#include "core/base/time_source.h"
#include "core/base/usable_cpus.h"
#include "support/child_process.h"

namespace {

// What one parallel loop over many indices did.
struct LoopRecord {
    bool everyIndexOnce = false;
    bool onCallingThreadOnly = false;
};

LoopRecord runLoop()
{
    std::vector<std::atomic<int>> visits(20'000);
    std::atomic<bool> elsewhere{false};
    const std::thread::id caller = std::this_thread::get_id();
    using Index = boost::counting_iterator<std::size_t>;
    core::parallelForEach(Index(0), Index(visits.size()), [&](std::size_t i) {
        visits[i].fetch_add(1, std::memory_order_relaxed);
        if (std::this_thread::get_id() != caller) {
            elsewhere.store(true, std::memory_order_relaxed);
        }
    });
    LoopRecord record;
    record.everyIndexOnce =
        std::all_of(visits.begin(), visits.end(), [](const std::atomic<int>& count) { return count.load() == 1; });
    record.onCallingThreadOnly = !elsewhere.load();
    return record;
}

// 0 when this process is a forked child whose loops run whole on the calling thread.
int checkForkedChild()
{
    const LoopRecord record = runLoop();
    return !core::sharedPoolUsable() && record.everyIndexOnce && record.onCallingThreadOnly ? 0 : 1;
}

// A child made by fork() after the pool ran has none of its threads: it loops on its own thread, and so
// does the child's own child, while the parent keeps its pool.
TEST(SharedPoolTest, ForkedChildrenLoopOnTheirOwnThread)
{
    ASSERT_TRUE(core::sharedPoolUsable());
    ASSERT_TRUE(runLoop().everyIndexOnce);
    EXPECT_TRUE(testing_support::waitForOtherThreadsToSleep());
    const int code = testing_support::runInLimitedChildProcess([] {
        if (checkForkedChild() != 0) {
            return 1;
        }
        return testing_support::runInLimitedChildProcess(checkForkedChild) == 0 ? 0 : 2;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(core::sharedPoolUsable());
    EXPECT_TRUE(runLoop().everyIndexOnce);
}

TEST(SharedPoolTest, HasAWorkerPerUsableCpuBesidesTheCaller)
{
    ASSERT_NE(core::sharedPool(), nullptr);
    EXPECT_EQ(core::sharedPool()->workerCount(), core::usableCpuCount() - 1);
    // Too late to change how it starts.
    EXPECT_FALSE(core::setSharedPoolStartHook([](std::size_t) {}));
    EXPECT_FALSE(core::setSharedPoolCpuCount([] { return 1u; }));
}

TEST(SharedPoolTest, AnExceptionOfAnElementReachesTheCaller)
{
    using Index = boost::counting_iterator<std::size_t>;
    EXPECT_THROW(core::parallelForEach(Index(0), Index(100'000),
                                       [](std::size_t i) {
                                           if (i == 54'321) {
                                               throw std::runtime_error("element failed");
                                           }
                                       }),
                 std::runtime_error);
    EXPECT_TRUE(runLoop().everyIndexOnce);
}

TEST(SharedPoolTest, PostedJobsRunOnAWorker)
{
    if (core::sharedPool()->workerCount() == 0) {
        GTEST_SKIP() << "one hardware thread: the pool has no worker";
    }
    std::promise<bool> onWorker;
    std::future<bool> result = onWorker.get_future();
    ASSERT_TRUE(core::postToSharedPool([&onWorker] { onWorker.set_value(core::onSharedPoolWorker()); }));
    EXPECT_TRUE(result.get());
    EXPECT_FALSE(core::onSharedPoolWorker());
}

// In a new process (the death test's), where the pool has not started yet: its second worker's start
// fails, as under a thread or memory limit, and it works on with the one that started.
void startWithOneWorker()
{
    const bool inTime = core::setSharedPoolStartHook([](std::size_t worker) {
        if (worker >= 1) {
            throw std::system_error(EAGAIN, std::generic_category(), "thread start refused by the test");
        }
    });
    const std::size_t expectedWorkers = core::usableCpuCount() > 1 ? 1 : 0;
    const LoopRecord record = runLoop();
    const bool workers = core::sharedPool()->workerCount() == expectedWorkers;
    std::_Exit(inTime && workers && record.everyIndexOnce ? 0 : 10 + inTime + 2 * workers + 4 * record.everyIndexOnce);
}

TEST(SharedPoolDeathTest, WorksOnWithTheWorkersThatStarted)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(startWithOneWorker(), testing::ExitedWithCode(0), "");
}

// In a new process: the pool takes as many threads as the CPUs it is given, its caller among them; with
// one CPU the caller works alone.
void startOnCpus(unsigned cpus)
{
    const bool inTime = core::setSharedPoolCpuCount([cpus] { return cpus; });
    const LoopRecord record = runLoop();
    const bool workers = core::sharedPool()->workerCount() == cpus - 1;
    // Whether workers take part in a short loop depends on how soon they wake; without one, none does.
    const bool alone = cpus != 1 || record.onCallingThreadOnly;
    std::_Exit(inTime && workers && alone && record.everyIndexOnce
                   ? 0
                   : 10 + inTime + 2 * workers + 4 * alone + 8 * record.everyIndexOnce);
}

TEST(SharedPoolDeathTest, TakesAThreadPerCpuItIsGiven)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const unsigned cpus : {1u, 3u}) {
        EXPECT_EXIT(startOnCpus(cpus), testing::ExitedWithCode(0), "") << cpus << " CPUs";
    }
}

// In a new process: the first try to make the pool fails for want of memory. Loops run on their caller
// meanwhile and nothing is thrown at them; the next try comes a second later, and makes it.
void startAfterAFailedFirstTry()
{
    core::ManualTimeSource clock;
    const core::ScopedTimeSource useClock(clock);
    std::atomic<int> tries{0};
    const bool inTime = core::setSharedPoolCpuCount([&tries] {
        if (tries.fetch_add(1) == 0) {
            throw std::bad_alloc();
        }
        return 3u;
    });
    bool alone = true;
    for (int loop = 0; loop < 3; ++loop) {
        const LoopRecord record = runLoop();
        alone = alone && record.everyIndexOnce && record.onCallingThreadOnly && core::sharedPool() == nullptr;
        clock.advance(core::ThreadPool::START_RETRY_INTERVAL_NS / 2 - 1);
    }
    const bool triedOnce = tries.load() == 1;
    clock.advance(3);
    const LoopRecord record = runLoop();
    const bool made = core::sharedPool() != nullptr && core::sharedPool()->workerCount() == 2 && tries.load() == 2;
    std::_Exit(inTime && alone && triedOnce && made && record.everyIndexOnce
                   ? 0
                   : 10 + inTime + 2 * alone + 4 * triedOnce + 8 * made + 16 * record.everyIndexOnce);
}

TEST(SharedPoolDeathTest, IsMadeAgainASecondAfterAFailedTry)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(startAfterAFailedFirstTry(), testing::ExitedWithCode(0), "");
}

// In a new process: threads that race the pool's first use. The make is held (through the CPU count)
// until every thread has called and all the others sleep, as they do while they wait for the pool to be
// made: each gets the one pool, made once.
void raceTheFirstUse()
{
    constexpr int RACERS = 8;
    std::atomic<int> calling{0};
    std::atomic<int> counts{0};
    const bool inTime = core::setSharedPoolCpuCount([&] {
        counts.fetch_add(1);
        while (calling.load() < RACERS) {
            std::this_thread::yield();
        }
        testing_support::waitForOtherThreadsToSleep();
        return 3u;
    });
    std::vector<core::ThreadPool*> pools(RACERS);
    std::vector<std::thread> racers;
    for (int racer = 0; racer < RACERS; ++racer) {
        racers.emplace_back([&, racer] {
            calling.fetch_add(1);
            pools[static_cast<std::size_t>(racer)] = core::sharedPool();
        });
    }
    for (std::thread& racer : racers) {
        racer.join();
    }
    const bool onePool = pools[0] != nullptr && std::count(pools.begin(), pools.end(), pools[0]) == RACERS;
    const bool madeOnce = counts.load() == 1;
    std::_Exit(inTime && onePool && madeOnce ? 0 : 10 + inTime + 2 * onePool + 4 * madeOnce);
}

TEST(SharedPoolDeathTest, ThreadsRacingTheFirstUseGetThePool)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(raceTheFirstUse(), testing::ExitedWithCode(0), "");
}

// In a new process: frame-sized blocks kept after a burst go back without any further call, given back
// by an idle worker of the pool once a whole demand window has passed without them in use.
void burstThenNoCall()
{
    core::ManualTimeSource clock(1'000'000'000, false);
    const core::ScopedTimeSource useClock(clock);
    const bool inTime = core::setSharedPoolCpuCount([] { return 2u; });
    const bool pool = core::sharedPool() != nullptr && core::sharedPool()->workerCount() == 1;
    constexpr std::size_t BLOCK = 1 << 20;
    std::vector<void*> burst;
    for (int block = 0; block < 8; ++block) {
        burst.push_back(core::takeRecycledBlock(BLOCK));
    }
    for (void* block : burst) {
        core::giveRecycledBlock(block, BLOCK);
    }
    const bool kept = core::recycledBlockBytesKept() == 8 * BLOCK;
    clock.advance(3 * core::BlockRecycler::DEMAND_WINDOW_NS);
    // The worker reads the clock at least once a second while it keeps the duty; bounded only so that a
    // worker that never gives them back fails the test instead of hanging it.
    bool givenBack = false;
    for (int look = 0; look < 1'000 && !givenBack; ++look) {
        givenBack = core::recycledBlockBytesKept() == 0;
        if (!givenBack) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    std::_Exit(inTime && pool && kept && givenBack ? 0 : 10 + inTime + 2 * pool + 4 * kept + 8 * givenBack);
}

TEST(SharedPoolDeathTest, ABurstsBlocksGoBackWithoutAFurtherCall)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(burstThenNoCall(), testing::ExitedWithCode(0), "");
}

} // namespace
