#include "core/base/forked_child.h"

#include <atomic>

#include <pthread.h>

namespace core {

namespace {

std::atomic<bool> forkedChild{false};

// Runs in the child only, on the one thread it has.
void markForkedChild()
{
    forkedChild.store(true, std::memory_order_relaxed);
}

// Registered while the library loads rather than at first use, so that no fork racing a first use can
// leave a child unmarked.
const int forkHandler = ::pthread_atfork(nullptr, nullptr, &markForkedChild);

} // namespace

bool maybeForkedChild() noexcept
{
    return forkHandler != 0 || forkedChild.load(std::memory_order_relaxed);
}

} // namespace core
