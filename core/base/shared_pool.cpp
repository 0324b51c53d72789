#include "core/base/shared_pool.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>

#include <boost/iterator/counting_iterator.hpp>

#include "core/base/block_recycler.h"
#include "core/base/forked_child.h"
#include "core/base/time_source.h"
#include "core/base/usable_cpus.h"

namespace core {

namespace {

// Stops the pool when the process exits, in the process that started it: its workers are joined
// there. A child made by fork() has none of them (its thread objects name threads of the parent), so a
// child leaves them alone; the pool object is never destroyed, so their destructors never run either.
class SharedPoolStopper {
public:
    explicit SharedPoolStopper(ThreadPool* pool)
        : pool_(pool)
    {
    }
    SharedPoolStopper(const SharedPoolStopper&) = delete;
    SharedPoolStopper& operator=(const SharedPoolStopper&) = delete;
    ~SharedPoolStopper()
    {
        if (sharedPoolUsable()) {
            pool_->stop();
        }
    }

private:
    ThreadPool* pool_;
};

// The pool once made; null until then.
std::atomic<ThreadPool*> madePool{nullptr};
// Lock order: sharedPoolMakeLock, then sharedPoolStartLock.
// Held by the thread that makes the pool; others wait for it rather than make a second.
std::mutex sharedPoolMakeLock;
// When the next try to make the pool may be, on the time source's clock: set only by a try that
// failed, to a second later, as for the workers a pool could not start. Until then a call gets no pool
// at once; a call that finds the pool being made waits for it.
std::atomic<std::int64_t> nextMakeTry{std::numeric_limits<std::int64_t>::min()};
// A leaf lock, held only to set or take the start hook and the CPU count.
std::mutex sharedPoolStartLock;
ThreadPool::StartHook sharedPoolStartHook;
std::function<unsigned()> sharedPoolCpuCount;

// The recycler of frame-sized buffers keeps blocks for reuse; once a burst is over, an idle worker gives
// them back at the time the recycler names, also when no further call comes.
bool trimRecycledBlocksWhenIdle(TimePointNs due) noexcept
{
    ThreadPool* const pool = madePool.load(std::memory_order_acquire);
    return pool != nullptr && pool->idleDutyDue(due);
}

// Everything that making the pool needs may fail for want of memory (the count of usable CPUs reads
// files, the pool allocates): then there is no pool for now, and the caller works alone.
ThreadPool* makeSharedPool() noexcept
{
    try {
        const std::int64_t now = timeSource().now();
        if (now < nextMakeTry.load(std::memory_order_relaxed)) {
            return nullptr;
        }
        const std::lock_guard<std::mutex> makeLock(sharedPoolMakeLock);
        if (ThreadPool* pool = madePool.load(std::memory_order_acquire)) {
            return pool;
        }
        // A try that failed while this call waited.
        if (now < nextMakeTry.load(std::memory_order_relaxed)) {
            return nullptr;
        }
        try {
            ThreadPool::Options options;
            std::function<unsigned()> cpuCount;
            {
                const std::lock_guard<std::mutex> lock(sharedPoolStartLock);
                options.beforeStart = sharedPoolStartHook;
                cpuCount = sharedPoolCpuCount;
            }
            options.idleDuty = &trimRecycledBlocks;
            const unsigned cpus = cpuCount ? cpuCount() : usableCpuCount();
            // The caller takes part in every loop, so one worker fewer than the CPUs it may use.
            auto pool = std::make_unique<ThreadPool>(cpus > 1 ? cpus - 1 : 0, std::move(options));
            // Made once only: this is the one pool there will be.
            static const SharedPoolStopper stopper(pool.get());
            ThreadPool* const made = pool.release();
            madePool.store(made, std::memory_order_release);
            setRecycledBlockTrimmer(&trimRecycledBlocksWhenIdle);
            return made;
        } catch (...) {
            nextMakeTry.store(saturatingAdd(now, ThreadPool::START_RETRY_INTERVAL_NS), std::memory_order_relaxed);
            return nullptr;
        }
    } catch (...) {
        // The make lock or the clock failed: no pool this time, and no time set for the next try.
        return nullptr;
    }
}

} // namespace

bool sharedPoolUsable()
{
    // A child has none of the pool's threads, and the pool may have run before the fork.
    return !maybeForkedChild();
}

ThreadPool* sharedPool() noexcept
{
    if (!sharedPoolUsable()) {
        return nullptr;
    }
    if (ThreadPool* pool = madePool.load(std::memory_order_acquire)) {
        return pool;
    }
    return makeSharedPool();
}

bool setSharedPoolStartHook(ThreadPool::StartHook hook)
{
    const std::lock_guard<std::mutex> lock(sharedPoolStartLock);
    if (madePool.load(std::memory_order_acquire) != nullptr) {
        return false;
    }
    sharedPoolStartHook = std::move(hook);
    return true;
}

bool setSharedPoolCpuCount(std::function<unsigned()> cpus)
{
    const std::lock_guard<std::mutex> lock(sharedPoolStartLock);
    if (madePool.load(std::memory_order_acquire) != nullptr) {
        return false;
    }
    sharedPoolCpuCount = std::move(cpus);
    return true;
}

void parallelCopy(void* target, const void* source, std::size_t bytes)
{
    // Pieces large enough that handing one out costs nothing next to copying it.
    constexpr std::size_t PIECE = 128 * 1024;
    const std::size_t pieces = (bytes + PIECE - 1) / PIECE;
    if (pieces < 2) {
        if (bytes != 0) {
            std::memcpy(target, source, bytes);
        }
        return;
    }
    using Piece = boost::counting_iterator<std::size_t>;
    parallelForEach(Piece(0), Piece(pieces), [&](std::size_t piece) {
        const std::size_t begin = piece * PIECE;
        std::memcpy(static_cast<char*>(target) + begin, static_cast<const char*>(source) + begin,
                    std::min(PIECE, bytes - begin));
    });
}

bool onSharedPoolWorker()
{
    const ThreadPool* pool = sharedPool();
    return pool != nullptr && pool->onWorker();
}

bool postToSharedPool(std::function<void()> job)
{
    ThreadPool* pool = sharedPool();
    return pool != nullptr && pool->post(std::move(job));
}

} // namespace core
