#pragma once
// A set of worker threads that run parallel loops and queued jobs. The owner of a pool starts its
// workers when it builds it and joins them when it stops or destroys it. A worker that cannot start (a
// thread or memory limit) leaves the pool with fewer workers, down to none: every loop then runs on the
// threads there are, the calling thread always among them, so a loop never waits for a thread that
// does not exist and its result does not depend on how many there are. The limit may pass, so a pool
// short of workers starts the missing ones at a later loop or post, trying at most once a second. An
// idle worker may also do a duty of the pool's owner at the times it asks for (Options::idleDuty).

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "core/base/time_source.h"

namespace core {

class ThreadPool {
public:
    // Called before each worker's start with its index (0, 1, ...), at the first start and at the later
    // tries; an exception from it fails that start as a thread or memory limit would. For tests of a pool
    // that cannot start all its workers. Called on whichever thread starts the worker.
    using StartHook = std::function<void(std::size_t worker)>;

    // body(begin, end) for one chunk of a loop's indices. Refers to the caller's callable, which lives on
    // the caller's stack: it is called only while the loop's caller waits for the loop.
    class ChunkBody {
    public:
        // Implicit, so that a loop is called with the caller's lambda.
        template <typename Function>
            requires(!std::is_same_v<std::remove_cvref_t<Function>, ChunkBody>)
        ChunkBody(const Function& function)
            : object_(&function),
              call_([](const void* object, std::size_t begin, std::size_t end) {
                  (*static_cast<const Function*>(object))(begin, end);
              })
        {
        }

        void operator()(std::size_t begin, std::size_t end) const
        {
            call_(object_, begin, end);
        }

    private:
        const void* object_;
        void (*call_)(const void*, std::size_t, std::size_t);
    };

    // Work that an idle worker does for the pool's owner, between jobs: called on a worker that has no job,
    // it answers when (on the core's time source) it wants to be called again, or TIME_POINT_MAX for not
    // until idleDutyDue() names a time. Only one worker at a time waits for it, and it waits with a
    // time-out only while a time is set, so an idle pool with nothing due sleeps without waking. It must
    // not wait for the pool's jobs; an exception from it counts as TIME_POINT_MAX.
    using IdleDuty = std::function<TimePointNs()>;

    struct Options {
        StartHook beforeStart;
        // Called on each new worker thread before it claims its thread-local storage. For tests.
        std::function<void()> beforeWorkerClaims;
        IdleDuty idleDuty;
    };

    // Starts up to `workers` worker threads, stopping at the first start that fails (the next would
    // only meet the same limit, or take what the caller still needs), and returns once each worker that
    // started has claimed its thread-local storage (core/base/thread_storage.h): memory that runs out
    // later never ends the process through a worker that had yet to run. The first failed start is
    // logged; later tries that fail are not.
    explicit ThreadPool(std::size_t workers, StartHook beforeStart = {});
    ThreadPool(std::size_t workers, Options options);

    // How long a pool short of workers waits, after a try, before it tries again: the time the core's
    // time source (core/base/time_source.h) counts, so that tests can pass it at once.
    static constexpr std::int64_t START_RETRY_INTERVAL_NS = 1'000'000'000;
    // Stops the pool (see stop).
    ~ThreadPool();

    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // The workers that started and have not been stopped.
    std::size_t workerCount() const;
    // True on one of this pool's worker threads.
    bool onWorker() const;

    // Calls body(begin, end) for consecutive chunks covering 0..count-1, each index in exactly one
    // chunk. The calling thread takes chunks itself and workers take the rest; it returns when every
    // chunk is done. With no worker, or fewer than 2 indices, the whole range is one call on the calling
    // thread. The first exception thrown by a chunk is rethrown here after every chunk has ended; the
    // chunks not yet begun by then are skipped. Loops may nest: a chunk may start a loop of its own.
    void forEachChunk(std::size_t count, ChunkBody body);

    // Hands `job` to a worker and answers true, or answers false (the job dropped, not run) when the
    // pool has no worker, is stopped, or has no memory left to queue it: the caller then runs the work
    // itself. `job` must not throw; a worker ignores anything it throws. A caller on one of the pool's
    // own workers that will wait for the job must not post it: every worker may be waiting so.
    bool post(std::function<void()> job);

    // A job that the thread waiting for it takes part in (takePart). Shared by the queue and the waiter.
    class Task;

    // As post, for a job that the thread waiting for it may take part in; null where post answers false.
    std::shared_ptr<Task> postTask(std::function<void()> job);

    // Returns once `task` has run. Where no worker has begun it, it runs here, on the calling thread, as a
    // loop's caller runs chunks of its loop; otherwise the calling thread takes chunks of the loops the
    // task runs until it ends. A waiting thread thus works instead of idling, and runs no work but the
    // task's own.
    static void takePart(Task& task);

    // Asks for the idle duty to be called at `due` (on the core's time source) or soon after, once a worker
    // is idle, unless it is due sooner already. Answers false, asking nothing, where no worker would do
    // it: the pool has no idle duty, no worker, or is stopped. Takes the pool's sleep lock only for the
    // moment it takes to wake a worker: not to be called under a lock that a job or the duty takes.
    bool idleDutyDue(TimePointNs due) noexcept;

    // Lets the workers finish the queued jobs, then joins them. Later loops run on the calling thread
    // and later posts are refused. Called from one of the pool's own workers, which cannot join itself,
    // it only stops the pool, and the destructor, if any, joins the workers.
    void stop();

private:
    class Job;
    class Loop;

    // Starts workers until the pool has as many as it wants or a start fails; called under sleepLock_.
    void startWorkers(std::unique_lock<std::mutex>& sleepLock);
    // Tries to start the missing workers where some are missing and the retry interval has passed;
    // costs one atomic read otherwise.
    void startMissingWorkers();

    // A lock held only for a few instructions: a thread that finds it taken looks again rather than
    // sleeping, so the workers that a new loop sets off at once do not queue up behind one another.
    class QueueLock {
    public:
        void lock();
        void unlock();

    private:
        std::atomic<bool> locked_{false};
    };

    // The next queued job, or null; `stopped` tells whether stop() has begun, read together with the
    // queue so that no job queued before it is left behind.
    std::shared_ptr<Job> takeJob(bool& stopped);
    bool enqueue(const std::shared_ptr<Job>& job, std::size_t copies);
    void runWorker();
    // Sets the idle duty's time to `due` where that is sooner; answers whether it was.
    bool lowerDutyDue(TimePointNs due) noexcept;
    // An idle worker's sleep: until a job is queued or the pool stops. The worker that keeps the idle
    // duty wakes besides when it is due, and calls it. Called and returns under sleepLock_.
    template <typename JobOrStop>
    void sleepUntilWork(std::unique_lock<std::mutex>& lock, const JobOrStop& jobOrStop);

    // Lock order: startLock_, then sleepLock_. queueLock_ is a leaf lock, never held with another, and
    // no job runs under any of them.
    // Guards queue_ and the setting of stopping_.
    QueueLock queueLock_;
    std::deque<std::shared_ptr<Job>> queue_;
    // queue_.size(), written under queueLock_; read without it by workers deciding to sleep.
    std::atomic<std::size_t> queuedJobs_{0};
    std::atomic<bool> stopping_{false};
    const std::size_t wantedWorkers_;
    const Options options_;
    // Held by the one thread that tries to start missing workers; others do not wait for it.
    std::mutex startLock_;
    // When the next try may start missing workers, on the time source's clock.
    std::atomic<std::int64_t> nextStartTry_{0};
    // Whether a failed start was logged: the shortfall is logged once, not at each try.
    bool shortfallLogged_ = false;
    // Guards workers_, its growth by later starts, the counts of started and ready workers, the duty's
    // keeper, and the hand-over of jobQueued_ to a sleeping worker.
    std::mutex sleepLock_;
    // Also notified when the idle duty becomes due sooner, for its keeper.
    std::condition_variable jobQueued_;
    // Threads started, and those of them that have claimed their storage, for which a start waits.
    std::size_t startedWorkers_ = 0;
    std::size_t readyWorkers_ = 0;
    std::condition_variable workerReady_;
    // When the idle duty is next due; TIME_POINT_MAX while it is not. Lowered by idleDutyDue() from any
    // thread; taken (set to TIME_POINT_MAX) by the keeper that calls the duty.
    std::atomic<TimePointNs> dutyDue_{TIME_POINT_MAX};
    // Whether an idle worker keeps the duty (waits for its time), under sleepLock_.
    bool dutyKept_ = false;
    // Workers waiting on jobQueued_, counted under sleepLock_: only these need a notification.
    std::atomic<std::size_t> sleepingWorkers_{0};
    std::vector<std::thread> workers_;
    // workers_.size() until stop() begins, written under sleepLock_, read without a lock by every loop.
    std::atomic<std::size_t> workerCount_{0};
};

} // namespace core
