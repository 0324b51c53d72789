#include "core/base/shared_pool.h"

#include <atomic>

#include <pthread.h>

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

} // namespace

bool sharedPoolUsable()
{
    return sharedPoolForkHandler == 0 && !sharedPoolLostInFork.load(std::memory_order_relaxed);
}

} // namespace core
