#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <numeric>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/thread_pool.h"
#include "core/base/time_source.h"
#include "support/busy_workers.h"
#include "support/captured_log.h"

namespace {

using core::ThreadPool;

// A start hook that fails the start of worker `failing` (and so every later one) as a thread limit would.
ThreadPool::StartHook failingFrom(std::size_t failing)
{
    return [failing](std::size_t worker) {
        if (worker >= failing) {
            throw std::system_error(EAGAIN, std::generic_category(), "thread start refused by the test");
        }
    };
}

// What one loop did: each index's value, and the threads that ran chunks.
struct LoopRun {
    std::vector<std::uint64_t> values;
    std::set<std::thread::id> threads;
};

// A loop whose value at each index depends on the index only, as a per-pixel pass does.
LoopRun runChunkedLoop(ThreadPool& pool, std::size_t count)
{
    LoopRun run;
    run.values.assign(count, 0);
    std::mutex threadsLock;
    pool.forEachChunk(count, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            run.values[i] += i * i + 7;
        }
        const std::lock_guard<std::mutex> lock(threadsLock);
        run.threads.insert(std::this_thread::get_id());
    });
    return run;
}

std::vector<std::uint64_t> serialValues(std::size_t count)
{
    std::vector<std::uint64_t> values(count);
    for (std::size_t i = 0; i < count; ++i) {
        values[i] = i * i + 7;
    }
    return values;
}

// Whatever number of workers could start, 0 included, a loop visits every index exactly once and gives
// what a serial loop gives; with none, it runs whole on the calling thread.
TEST(ThreadPoolTest, LoopResultDoesNotDependOnWhichWorkerStartFailed)
{
    constexpr std::size_t WANTED = 3;
    for (std::size_t failing = 0; failing <= WANTED; ++failing) {
        ThreadPool pool(WANTED, failingFrom(failing));
        ASSERT_EQ(pool.workerCount(), failing);
        for (const std::size_t count : {0u, 1u, 2u, 3u, 31u, 1000u, 100'003u}) {
            const LoopRun run = runChunkedLoop(pool, count);
            EXPECT_EQ(run.values, serialValues(count)) << failing << " workers, " << count << " indices";
            if (failing == 0 && count > 0) {
                EXPECT_EQ(run.threads, std::set<std::thread::id>{std::this_thread::get_id()});
            }
        }
    }
}

TEST(ThreadPoolTest, WorkersTakePartInALoop)
{
    ThreadPool pool(3);
    ASSERT_EQ(pool.workerCount(), 3u);
    // Each chunk waits a little, so that the workers wake while chunks are left.
    std::mutex threadsLock;
    std::set<std::thread::id> threads;
    pool.forEachChunk(64, [&](std::size_t, std::size_t) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const std::lock_guard<std::mutex> lock(threadsLock);
        threads.insert(std::this_thread::get_id());
    });
    EXPECT_GT(threads.size(), 1u);
    EXPECT_TRUE(threads.count(std::this_thread::get_id()) == 1);
}

TEST(ThreadPoolTest, AnExceptionOfAChunkReachesTheCaller)
{
    for (const std::size_t workers : {0u, 1u, 3u}) {
        ThreadPool pool(workers);
        EXPECT_THROW(pool.forEachChunk(10'000,
                                       [](std::size_t begin, std::size_t end) {
                                           if (begin <= 5'000 && 5'000 < end) {
                                               throw std::runtime_error("element failed");
                                           }
                                       }),
                     std::runtime_error)
            << workers << " workers";
        // The pool is whole afterwards.
        EXPECT_EQ(runChunkedLoop(pool, 10'000).values, serialValues(10'000)) << workers << " workers";
    }
}

// Many short loops one after another: a worker often takes its share after the caller has left the loop,
// and must then find nothing to do (AddressSanitizer's use-after-return check sees it otherwise).
TEST(ThreadPoolTest, WorkersArrivingAfterTheLoopLeaveItAlone)
{
    ThreadPool pool(3);
    for (int round = 0; round < 2'000; ++round) {
        std::atomic<int> calls{0};
        pool.forEachChunk(2, [&calls](std::size_t begin, std::size_t end) {
            calls.fetch_add(static_cast<int>(end - begin), std::memory_order_relaxed);
        });
        ASSERT_EQ(calls.load(), 2) << "round " << round;
    }
}

// A chunk may run a loop of its own, on a worker or on the caller, and a posted job may too: every thread
// takes part in the loops it waits for, so none waits for a thread that is busy waiting itself.
TEST(ThreadPoolTest, NestedLoopsComplete)
{
    for (const std::size_t workers : {1u, 3u}) {
        ThreadPool pool(workers);
        std::vector<std::uint64_t> sums(64);
        pool.forEachChunk(sums.size(), [&](std::size_t begin, std::size_t end) {
            for (std::size_t outer = begin; outer < end; ++outer) {
                std::atomic<std::uint64_t> sum{0};
                pool.forEachChunk(1'000, [&](std::size_t innerBegin, std::size_t innerEnd) {
                    std::uint64_t part = 0;
                    for (std::size_t inner = innerBegin; inner < innerEnd; ++inner) {
                        part += inner;
                    }
                    sum.fetch_add(part, std::memory_order_relaxed);
                });
                sums[outer] = sum.load();
            }
        });
        EXPECT_EQ(std::count(sums.begin(), sums.end(), 999u * 1'000u / 2u), 64) << workers << " workers";

        std::promise<std::vector<std::uint64_t>> fromJob;
        std::future<std::vector<std::uint64_t>> result = fromJob.get_future();
        ASSERT_TRUE(pool.post([&pool, &fromJob] { fromJob.set_value(runChunkedLoop(pool, 50'000).values); }));
        EXPECT_EQ(runChunkedLoop(pool, 50'000).values, serialValues(50'000));
        EXPECT_EQ(result.get(), serialValues(50'000)) << workers << " workers";
    }
}

TEST(ThreadPoolTest, PostedJobsRunOnAWorker)
{
    ThreadPool pool(2);
    std::promise<bool> ranOnWorker;
    std::future<bool> result = ranOnWorker.get_future();
    ASSERT_TRUE(pool.post([&] { ranOnWorker.set_value(pool.onWorker()); }));
    EXPECT_TRUE(result.get());
    EXPECT_FALSE(pool.onWorker());
}

// A task that no worker has begun runs on the thread that waits for it, loops included: the waiter works
// instead of idling, and does not wait for a worker to be free.
TEST(ThreadPoolTest, AWaitedTaskThatNoWorkerBeganRunsOnTheWaitingThread)
{
    ThreadPool pool(2);
    testing_support::BusyWorkers busy(pool);
    LoopRun run;
    const std::shared_ptr<ThreadPool::Task> task = pool.postTask([&] { run = runChunkedLoop(pool, 100'003); });
    ASSERT_NE(task, nullptr);
    ThreadPool::takePart(*task);
    EXPECT_EQ(run.values, serialValues(100'003));
    EXPECT_EQ(run.threads, std::set<std::thread::id>{std::this_thread::get_id()});
    busy.release();
    // A worker that takes the queued task later finds it done and leaves it.
    EXPECT_EQ(runChunkedLoop(pool, 1'000).values, serialValues(1'000));
}

// A task that a worker runs already: the waiter takes chunks of its loop. The task's only worker holds
// its first chunk until a chunk has run on the waiting thread, which only a waiter taking part can do.
TEST(ThreadPoolTest, AWaiterTakesChunksOfTheLoopOfARunningTask)
{
    ThreadPool pool(1);
    const std::thread::id waiter = std::this_thread::get_id();
    std::mutex lock;
    std::condition_variable ranOnWaiter;
    bool waiterRan = false;
    bool workerGaveUp = false;
    std::vector<std::atomic<int>> visits(64);
    std::promise<void> begun;
    const std::shared_ptr<ThreadPool::Task> task = pool.postTask([&] {
        begun.set_value();
        pool.forEachChunk(visits.size(), [&](std::size_t first, std::size_t end) {
            for (std::size_t i = first; i < end; ++i) {
                visits[i].fetch_add(1);
            }
            std::unique_lock<std::mutex> guard(lock);
            if (std::this_thread::get_id() == waiter) {
                waiterRan = true;
                ranOnWaiter.notify_all();
            } else if (!workerGaveUp &&
                       !ranOnWaiter.wait_for(guard, std::chrono::seconds(60), [&] { return waiterRan; })) {
                // Bounded only so that a test whose waiter never takes part fails instead of hanging.
                workerGaveUp = true;
            }
        });
    });
    ASSERT_NE(task, nullptr);
    begun.get_future().wait();
    ThreadPool::takePart(*task);
    EXPECT_TRUE(waiterRan);
    EXPECT_FALSE(workerGaveUp);
    EXPECT_TRUE(std::all_of(visits.begin(), visits.end(), [](const std::atomic<int>& v) { return v.load() == 1; }));
}

// Nothing due, nothing done; once a time is named, an idle worker does the duty, and again at the time
// the duty answers. A pool without a duty, or without a worker, is never asked.
TEST(ThreadPoolTest, AnIdleWorkerDoesTheDutyWhenItIsDue)
{
    core::ManualTimeSource clock(1'000'000'000, false);
    const core::ScopedTimeSource useClock(clock);
    std::mutex lock;
    std::condition_variable called;
    std::vector<std::thread::id> threads;
    ThreadPool::Options options;
    options.idleDuty = [&] {
        const std::lock_guard<std::mutex> guard(lock);
        threads.push_back(std::this_thread::get_id());
        called.notify_all();
        // Due again at once after the first call, then no more.
        return threads.size() == 1 ? clock.now() : core::TIME_POINT_MAX;
    };
    ThreadPool pool(2, options);
    EXPECT_EQ(runChunkedLoop(pool, 10'000).values, serialValues(10'000));
    {
        const std::lock_guard<std::mutex> guard(lock);
        EXPECT_TRUE(threads.empty());
    }
    ASSERT_TRUE(pool.idleDutyDue(clock.now()));
    {
        std::unique_lock<std::mutex> guard(lock);
        // Bounded only so that a duty that never runs fails the test instead of hanging it.
        ASSERT_TRUE(called.wait_for(guard, std::chrono::seconds(60), [&] { return threads.size() == 2; }));
        EXPECT_EQ(std::count(threads.begin(), threads.end(), std::this_thread::get_id()), 0);
    }

    EXPECT_FALSE(ThreadPool(2).idleDutyDue(clock.now()));
    options.beforeStart = failingFrom(0);
    EXPECT_FALSE(ThreadPool(2, options).idleDutyDue(clock.now()));
}

// A start, the first or a later one, returns only once every worker it started has claimed its
// thread-local storage: the caller may use up the memory at once, and a worker that the system had yet to
// run would end the process when it first ran. Here each worker is slow to get to its claim.
TEST(ThreadPoolTest, AStartEndsOnceEveryWorkerHasClaimedItsStorage)
{
    core::ManualTimeSource clock;
    const core::ScopedTimeSource useClock(clock);
    std::atomic<std::size_t> claiming{0};
    std::atomic<bool> refusing{true};
    ThreadPool::Options options;
    options.beforeStart = [&refusing](std::size_t worker) {
        if (refusing.load() && worker >= 1) {
            throw std::system_error(EAGAIN, std::generic_category(), "thread start refused by the test");
        }
    };
    options.beforeWorkerClaims = [&claiming] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        claiming.fetch_add(1);
    };
    ThreadPool pool(3, options);
    EXPECT_EQ(claiming.load(), 1u);
    refusing.store(false);
    clock.advance(ThreadPool::START_RETRY_INTERVAL_NS);
    EXPECT_EQ(runChunkedLoop(pool, 1'000).values, serialValues(1'000));
    EXPECT_EQ(claiming.load(), 3u);
    EXPECT_EQ(pool.workerCount(), 3u);
}

// A limit that passes (a thread count reached for a moment): a later loop, once the retry interval has
// passed since the failed start, starts the missing workers, and its result is the serial one.
TEST(ThreadPoolTest, ALaterLoopStartsTheWorkersThatCouldNotStart)
{
    constexpr std::size_t WANTED = 3;
    for (std::size_t started = 0; started < WANTED; ++started) {
        SCOPED_TRACE(testing::Message() << started << " workers at first");
        core::ManualTimeSource clock;
        const core::ScopedTimeSource useClock(clock);
        std::atomic<bool> refusing{true};
        ThreadPool pool(WANTED, [&refusing, started](std::size_t worker) {
            if (refusing.load() && worker >= started) {
                throw std::system_error(EAGAIN, std::generic_category(), "thread start refused by the test");
            }
        });
        ASSERT_EQ(pool.workerCount(), started);
        refusing.store(false);
        // Not yet: the interval since the failed start has not passed.
        clock.advance(ThreadPool::START_RETRY_INTERVAL_NS - 1);
        EXPECT_EQ(runChunkedLoop(pool, 1'000).values, serialValues(1'000));
        EXPECT_EQ(pool.workerCount(), started);

        clock.advance(1);
        const LoopRun run = runChunkedLoop(pool, 100'003);
        EXPECT_EQ(pool.workerCount(), WANTED);
        EXPECT_EQ(run.values, serialValues(100'003));
    }
}

// The background colourisation posts its work rather than looping: a post starts missing workers too.
TEST(ThreadPoolTest, ALaterPostStartsTheWorkersThatCouldNotStart)
{
    core::ManualTimeSource clock;
    const core::ScopedTimeSource useClock(clock);
    std::atomic<bool> refusing{true};
    ThreadPool pool(2, [&refusing](std::size_t) {
        if (refusing.load()) {
            throw std::system_error(EAGAIN, std::generic_category(), "thread start refused by the test");
        }
    });
    EXPECT_FALSE(pool.post([] {}));
    refusing.store(false);
    clock.advance(ThreadPool::START_RETRY_INTERVAL_NS);
    std::promise<bool> ranOnWorker;
    std::future<bool> result = ranOnWorker.get_future();
    ASSERT_TRUE(pool.post([&] { ranOnWorker.set_value(pool.onWorker()); }));
    EXPECT_TRUE(result.get());
    EXPECT_EQ(pool.workerCount(), 2u);
}

// A limit that lasts costs one try a second however many loops run, and one log line in all.
TEST(ThreadPoolTest, ALastingLimitIsTriedOnceASecondAndLoggedOnce)
{
    testing_support::CapturedLog log;
    core::ManualTimeSource clock;
    const core::ScopedTimeSource useClock(clock);
    std::atomic<int> refusedStarts{0};
    ThreadPool pool(3, [&refusedStarts](std::size_t worker) {
        if (worker >= 1) {
            refusedStarts.fetch_add(1);
            throw std::system_error(EAGAIN, std::generic_category(), "thread start refused by the test");
        }
    });
    ASSERT_EQ(refusedStarts.load(), 1);
    // Ten seconds of loops and posts, one every 10 ms.
    for (int step = 1; step <= 1'000; ++step) {
        clock.advance(ThreadPool::START_RETRY_INTERVAL_NS / 100);
        ASSERT_EQ(runChunkedLoop(pool, 100).values, serialValues(100));
        ASSERT_TRUE(pool.post([] {}));
    }
    EXPECT_EQ(refusedStarts.load(), 11);
    EXPECT_EQ(pool.workerCount(), 1u);
    const std::string text = log.text();
    const std::string line = "thread pool: 1 of 3 worker threads started";
    EXPECT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(text.find(line), text.rfind(line)) << text;
}

// Nothing can take a job where no worker started: the caller is told, and runs the work itself.
TEST(ThreadPoolTest, APoolWithoutWorkersRefusesJobs)
{
    ThreadPool pool(2, failingFrom(0));
    bool ran = false;
    EXPECT_FALSE(pool.post([&ran] { ran = true; }));
    EXPECT_FALSE(ran);
}

// Stopping runs every job that was queued, so no waiter is left without its result; afterwards jobs are
// refused and loops run on the calling thread.
TEST(ThreadPoolTest, StopRunsTheQueuedJobsThenRefusesMore)
{
    ThreadPool pool(2);
    std::atomic<int> ran{0};
    for (int job = 0; job < 100; ++job) {
        ASSERT_TRUE(pool.post([&ran] {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            ran.fetch_add(1);
        }));
    }
    pool.stop();
    EXPECT_EQ(ran.load(), 100);
    EXPECT_EQ(pool.workerCount(), 0u);
    EXPECT_FALSE(pool.post([] {}));
    const LoopRun run = runChunkedLoop(pool, 1'000);
    EXPECT_EQ(run.values, serialValues(1'000));
    EXPECT_EQ(run.threads, std::set<std::thread::id>{std::this_thread::get_id()});
}

// Several threads run loops on one pool at once, and post jobs beside them.
TEST(ThreadPoolTest, CallersShareThePool)
{
    ThreadPool pool(3);
    std::vector<std::thread> callers;
    std::atomic<int> wrong{0};
    std::atomic<int> jobs{0};
    for (int caller = 0; caller < 4; ++caller) {
        callers.emplace_back([&] {
            for (int round = 0; round < 50; ++round) {
                if (runChunkedLoop(pool, 5'000).values != serialValues(5'000)) {
                    wrong.fetch_add(1);
                }
                if (!pool.post([&jobs] { jobs.fetch_add(1); })) {
                    wrong.fetch_add(1);
                }
            }
        });
    }
    for (std::thread& caller : callers) {
        caller.join();
    }
    pool.stop();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(jobs.load(), 200);
}

} // namespace
