/*
 * Checks TrackedTimedMutex's owner tracking and its lock, tryLock and tryLockFor calls, then
 * Timeout's deadline arithmetic and ManualTimeSource sleeping. Tests that control time install a
 * ManualTimeSource through ScopedTimeSource before making the mutex or Timeout, so timed waits,
 * deadlines and sleeps read that clock instead of real time. With autoAdvance off the clock moves
 * only through advance.
 */
#include <future>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "core/base/timeout.h"
#include "core/base/tracked_timed_mutex.h"

namespace {

using core::ManualTimeSource;
using core::ScopedTimeSource;
using core::Timeout;
using core::TrackedTimedMutex;

TEST(TrackedTimedMutexTest, OwnerFollowsTheHoldingThread)
{
    TrackedTimedMutex mutex;
    // An unheld mutex reports owner 0, which the next checks show is never the id of a holding
    // thread.
    EXPECT_EQ(mutex.owner(), 0u);
    mutex.lock();
    EXPECT_EQ(mutex.owner(), TrackedTimedMutex::currentThreadId());
    EXPECT_NE(mutex.owner(), 0u);
    mutex.unlock();
    EXPECT_EQ(mutex.owner(), 0u);

    std::uint32_t otherId = 0;
    std::thread([&] {
        ASSERT_TRUE(mutex.tryLock());
        otherId = mutex.owner();
        EXPECT_EQ(otherId, TrackedTimedMutex::currentThreadId());
        mutex.unlock();
    }).join();
    // The worker saw its own id as owner, and it differs from this thread's id, so owner() follows
    // whichever thread holds the lock.
    EXPECT_NE(otherId, TrackedTimedMutex::currentThreadId());
    // A zero wait still takes a free mutex.
    EXPECT_TRUE(mutex.tryLockFor(0));
    EXPECT_EQ(mutex.owner(), TrackedTimedMutex::currentThreadId());
    mutex.unlock();
}

TEST(TrackedTimedMutexTest, TryLockOnHeldLockFails)
{
    TrackedTimedMutex mutex;
    mutex.lock();
    std::thread([&] {
        EXPECT_FALSE(mutex.tryLock());
        // Zero and negative waits on a held mutex fail at once instead of blocking the worker.
        EXPECT_FALSE(mutex.tryLockFor(0));
        EXPECT_FALSE(mutex.tryLockFor(-5));
    }).join();
    mutex.unlock();
    EXPECT_TRUE(mutex.tryLockFor(-5));
    mutex.unlock();
}

TEST(TrackedTimedMutexTest, TimedWaitExpiresOnTheInjectedClock)
{
    ManualTimeSource clock;
    ScopedTimeSource installed(clock);
    TrackedTimedMutex mutex;
    mutex.lock();
    const auto before = clock.now();
    // Ten seconds of waiting pass on the manual clock, not in real time.
    const bool taken = std::async(std::launch::async, [&] { return mutex.tryLockFor(core::milliseconds(10'000)); }).get();
    EXPECT_FALSE(taken);
    EXPECT_GE(clock.now() - before, core::milliseconds(10'000));
    mutex.unlock();
}

TEST(TrackedTimedMutexTest, TimedWaitSucceedsWhenReleasedBeforeTheDeadline)
{
    // The clock stands still while the waiter blocks, so its 100 ms deadline can only pass through
    // advance; after 50 ms it is still 50 ms away when the lock is released.
    ManualTimeSource clock(1'000'000'000, /*autoAdvance=*/false);
    ScopedTimeSource installed(clock);
    TrackedTimedMutex mutex;
    mutex.lock();
    auto waiter = std::async(std::launch::async, [&] { return mutex.tryLockFor(core::milliseconds(100)); });
    clock.advance(core::milliseconds(50));
    mutex.unlock();
    EXPECT_TRUE(waiter.get());
    EXPECT_NE(mutex.owner(), 0u);
    mutex.unlock();
}

TEST(TrackedTimedMutexTest, LargestDurationWaitsLikeLock)
{
    TrackedTimedMutex mutex;
    mutex.lock();
    auto waiter = std::async(std::launch::async,
                             [&] { return mutex.tryLockFor(std::numeric_limits<std::int64_t>::max()); });
    EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    mutex.unlock();
    EXPECT_TRUE(waiter.get());
    mutex.unlock();
}

TEST(TimeoutTest, DeadlineAndStopwatchOnTheInjectedClock)
{
    ManualTimeSource clock(0, false);
    ScopedTimeSource installed(clock);

    const Timeout timeout(1000);
    // The deadline is 0 + 1000; at clock 1000, remaining() is 1000 - 1000 = 0 and the timeout is
    // not yet expired.
    clock.advance(1000);
    EXPECT_FALSE(timeout.isExpired()); // exactly at the deadline
    EXPECT_EQ(timeout.remaining(), 0);
    clock.advance(1);
    EXPECT_TRUE(timeout.isExpired());
    EXPECT_EQ(timeout.remaining(), -1); // never clamped to 0

    // A default Timeout has zero length: it is not expired at once but expires as soon as the
    // clock moves. elapsedMilliseconds truncates, so 999,999 units read 0 and 1,000,000 read 1.
    const Timeout stopwatch;
    EXPECT_FALSE(stopwatch.isExpired());
    clock.advance(999'999);
    EXPECT_TRUE(stopwatch.isExpired());
    EXPECT_EQ(stopwatch.elapsedMilliseconds(), 0);
    clock.advance(1);
    EXPECT_EQ(stopwatch.elapsedMilliseconds(), 1);
}

TEST(TimeoutTest, HugeDurationSaturates)
{
    ManualTimeSource clock(5'000'000'000, false);
    ScopedTimeSource installed(clock);
    // From 5,000,000,000, now + max would overflow int64, so the deadline is pinned at max rather
    // than wrapping to a past time.
    const Timeout timeout(std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(timeout.deadline(), std::numeric_limits<std::int64_t>::max());
    EXPECT_FALSE(timeout.isExpired());
    EXPECT_GT(timeout.remaining(), 0);
}

TEST(TimeSourceTest, ManualSleepAdvancesWithoutRealWaiting)
{
    ManualTimeSource clock(0);
    ScopedTimeSource installed(clock);
    const auto realStart = std::chrono::steady_clock::now();
    // Sleeping through the installed source advances the manual clock by the full length and adds
    // it to sleptTotal instead of blocking.
    core::timeSource().sleepFor(core::milliseconds(10'000));
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(5));
    EXPECT_EQ(clock.now(), core::milliseconds(10'000));
    EXPECT_EQ(clock.sleptTotal(), core::milliseconds(10'000));
}

} // namespace
