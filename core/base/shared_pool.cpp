#include "core/base/shared_pool.h"

#include <atomic>
#include <mutex>
#include <new>
#include <optional>
#include <utility>

#include <pthread.h>

#include "core/base/usable_cpus.h"

namespace core {

namespace {

std::atomic<bool> sharedPoolLostInFork{false};

// Runs in the child only, on the one thread it has.
void markSharedPoolLost()
{
    sharedPoolLostInFork.store(true, std::memory_order_relaxed);
}

// Registered while the library loads rather than at first use, so that no fork racing the first use
// can leave a child unmarked. Without a handler no child can be told apart, and the pool is never used.
const int sharedPoolForkHandler = ::pthread_atfork(nullptr, nullptr, &markSharedPoolLost);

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

// Lock order: a leaf lock, held only to set or take the start hook and the CPU count.
std::mutex sharedPoolStartLock;
ThreadPool::StartHook sharedPoolStartHook;
std::optional<unsigned> sharedPoolCpus;
bool sharedPoolStarted = false;

ThreadPool* startSharedPool()
{
    ThreadPool::StartHook hook;
    std::optional<unsigned> cpus;
    {
        const std::lock_guard<std::mutex> lock(sharedPoolStartLock);
        sharedPoolStarted = true;
        hook = std::move(sharedPoolStartHook);
        cpus = sharedPoolCpus;
    }
    if (!cpus) {
        cpus = usableCpuCount();
    }
    ThreadPool* pool = nullptr;
    try {
        // The caller takes part in every loop, so one worker fewer than the CPUs it may use.
        pool = new ThreadPool(*cpus > 1 ? *cpus - 1 : 0, std::move(hook));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    static const SharedPoolStopper stopper(pool);
    return pool;
}

} // namespace

bool sharedPoolUsable()
{
    return sharedPoolForkHandler == 0 && !sharedPoolLostInFork.load(std::memory_order_relaxed);
}

ThreadPool* sharedPool()
{
    if (!sharedPoolUsable()) {
        return nullptr;
    }
    static ThreadPool* const pool = startSharedPool();
    return pool;
}

bool setSharedPoolStartHook(ThreadPool::StartHook hook)
{
    const std::lock_guard<std::mutex> lock(sharedPoolStartLock);
    if (sharedPoolStarted) {
        return false;
    }
    sharedPoolStartHook = std::move(hook);
    return true;
}

bool setSharedPoolCpuCount(unsigned cpus)
{
    const std::lock_guard<std::mutex> lock(sharedPoolStartLock);
    if (sharedPoolStarted) {
        return false;
    }
    sharedPoolCpus = cpus;
    return true;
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
