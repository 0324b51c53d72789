#include "core/base/tracked_timed_mutex.h"

#include <unistd.h>

namespace core {

std::uint32_t TrackedTimedMutex::currentThreadId()
{
    thread_local const auto id = static_cast<std::uint32_t>(::gettid());
    return id;
}

void TrackedTimedMutex::lock()
{
    {
        std::unique_lock guard(state_);
        freed_.wait(guard, [this] { return !held_; });
        held_ = true;
    }
    owner_.store(currentThreadId());
}

bool TrackedTimedMutex::tryLock()
{
    {
        std::lock_guard guard(state_);
        if (held_) {
            return false;
        }
        held_ = true;
    }
    owner_.store(currentThreadId());
    return true;
}

bool TrackedTimedMutex::tryLockFor(DurationNs duration)
{
    TimeSource& clock = timeSource();
    const TimePointNs deadline = saturatingAdd(clock.now(), duration > 0 ? duration : 0);
    {
        std::unique_lock guard(state_);
        if (held_ && !clock.waitUntil(freed_, guard, deadline, [this] { return !held_; })) {
            return false;
        }
        held_ = true;
    }
    owner_.store(currentThreadId());
    return true;
}

void TrackedTimedMutex::unlock()
{
    owner_.store(0);
    // Notify while still holding the state lock: once it is released, a waiter may take the mutex and
    // destroy the object that owns it, and a late notify would touch freed memory.
    std::lock_guard guard(state_);
    held_ = false;
    freed_.notify_one();
}

} // namespace core
