#pragma once
// The lock of every shared object of the core: a non-recursive timed mutex that records the thread
// holding it, so a dead-lock can be traced to its owner in a debugger or a test. Timed waits take
// their clock from the injectable time source.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "core/base/time_source.h"

namespace core {

class TrackedTimedMutex {
public:
    TrackedTimedMutex() = default;
    TrackedTimedMutex(const TrackedTimedMutex&) = delete;
    TrackedTimedMutex& operator=(const TrackedTimedMutex&) = delete;

    void lock();
    bool tryLock();
    // A duration of zero or less tries once; a deadline past the clock's range waits like lock().
    bool tryLockFor(DurationNs duration);
    void unlock();

    // The system identifier of the holding thread, 0 while free.
    std::uint32_t owner() const { return owner_.load(); }

    // Standard lockable names, so std::unique_lock and std::scoped_lock work on it.
    bool try_lock() { return tryLock(); }

    // The calling thread's identifier as recorded in owner().
    static std::uint32_t currentThreadId();

private:
    std::mutex state_;
    std::condition_variable freed_;
    bool held_ = false;
    std::atomic<std::uint32_t> owner_{0};
};

} // namespace core
