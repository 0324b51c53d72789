#pragma once
// Holds every worker of a thread pool busy until release() (or a minute), so that no worker can begin
// a job queued meanwhile: for tests of what a waiting thread does with work that no worker has begun.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <future>
#include <mutex>

#include <gtest/gtest.h>

#include "core/base/thread_pool.h"

namespace testing_support {

class BusyWorkers {
public:
    explicit BusyWorkers(core::ThreadPool& pool)
    {
        std::shared_future<void> released = release_.get_future().share();
        for (std::size_t worker = 0; worker < pool.workerCount(); ++worker) {
            EXPECT_TRUE(pool.post([this, released] {
                {
                    // Notified under the lock: once the constructor has seen every worker arrive, none
                    // touches this object again.
                    const std::lock_guard<std::mutex> lock(lock_);
                    ++busy_;
                    arrived_.notify_all();
                }
                // Bounded only so that a test whose waiter never takes part fails instead of hanging.
                released.wait_for(std::chrono::seconds(60));
            }));
        }
        std::unique_lock<std::mutex> lock(lock_);
        arrived_.wait(lock, [&] { return busy_ == pool.workerCount(); });
    }
    BusyWorkers(const BusyWorkers&) = delete;
    BusyWorkers& operator=(const BusyWorkers&) = delete;
    ~BusyWorkers() { release(); }

    void release()
    {
        if (!released_) {
            released_ = true;
            release_.set_value();
        }
    }

private:
    std::promise<void> release_;
    bool released_ = false;
    std::mutex lock_;
    std::condition_variable arrived_;
    std::size_t busy_ = 0;
};

} // namespace testing_support
