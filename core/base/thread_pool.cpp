#include "core/base/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <new>
#include <utility>

#include "core/base/format.h"
#include "core/base/thread_storage.h"
#include "core/base/time_source.h"
#include "logging/logging.h"

namespace core {

namespace {

// The pool whose worker the calling thread is; null on every other thread.
thread_local const ThreadPool* threadPoolOfThisWorker = nullptr;
// The task the calling thread runs just now, whose waiter may take part in its loops; null outside one.
thread_local ThreadPool::Task* taskOfThisThread = nullptr;

// Chunks of a loop per thread that may take part: enough that a worker that wakes late still finds a
// share and that uneven chunks even out, few enough that taking one costs nothing next to running it.
constexpr std::size_t CHUNKS_PER_THREAD = 8;

// How long an idle worker looks for a new job before it sleeps, and a loop's caller for the chunks of
// other threads to end.
constexpr std::chrono::microseconds IDLE_LOOKING_TIME{200};
// Looks before the first that lets other threads run: a few microseconds.
constexpr int QUICK_LOOKS = 100;
// The longest that the keeper of the idle duty sleeps before it reads the time source again: the
// duty's times are on that source, which a test may replace by another while the keeper sleeps.
constexpr std::chrono::seconds LONGEST_DUTY_WAIT{1};

// Waits until done() answers true or IDLE_LOOKING_TIME has passed, without sleeping: a sleeping thread
// takes far longer to run again than the short waits this serves. Between looks it lets other threads
// run, which on a busy machine may be the very threads it waits for. Answers done().
template <typename Done>
bool lookAWhile(const Done& done)
{
    for (int look = 0; look < QUICK_LOOKS; ++look) {
        if (done()) {
            return true;
        }
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    const auto until = std::chrono::steady_clock::now() + IDLE_LOOKING_TIME;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

void logFailedWorkerStart(std::size_t started, std::size_t wanted, const char* reason)
{
    try {
        LOG_PROPERTIES(WARNING) << format("thread pool: {} of {} worker threads started, the others could not ({}); "
                                          "parallel loops run on the threads there are",
                                          started, wanted, reason);
    } catch (...) {
        // The log line is lost; the pool works without it.
    }
}

} // namespace

class ThreadPool::Job {
public:
    Job() = default;
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    virtual ~Job() = default;

    virtual void run() noexcept = 0;
};

// One loop's shared state. The caller holds it, and so does every queued copy of it: a worker that
// takes a copy after the loop ended finds no chunk left and never calls the body, whose callable has
// left the caller's stack by then. A chunk taken before the end is counted in `unfinished_`, for which
// the caller waits.
class ThreadPool::Loop final : public Job {
public:
    Loop(std::size_t count, std::size_t chunks, ChunkBody body)
        : body_(body),
          count_(count),
          chunkCount_(chunks),
          unfinished_(chunks)
    {
    }

    void run() noexcept override
    {
        runChunks();
    }

    // Takes chunks until none is left.
    void runChunks() noexcept
    {
        for (;;) {
            const std::size_t chunk = nextChunk_.fetch_add(1, std::memory_order_relaxed);
            if (chunk >= chunkCount_) {
                return;
            }
            if (!failed_.load(std::memory_order_relaxed)) {
                try {
                    body_(chunkBegin(chunk), chunkBegin(chunk + 1));
                } catch (...) {
                    if (!failed_.exchange(true, std::memory_order_relaxed)) {
                        error_ = std::current_exception();
                    }
                }
            }
            // Release: the chunk's results (and error_) are seen by whoever sees the count reach 0.
            if (unfinished_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                const std::lock_guard<std::mutex> lock(endLock_);
                ended_ = true;
                endSignal_.notify_one();
            }
        }
    }

    // The caller, once it found no chunk left: waits for the chunks that other threads still run, then
    // rethrows the first error.
    void finish()
    {
        // The chunks still running are at most one a thread, and short.
        if (!lookAWhile([this] { return unfinished_.load(std::memory_order_acquire) == 0; })) {
            std::unique_lock<std::mutex> lock(endLock_);
            endSignal_.wait(lock, [this] { return ended_; });
        }
        if (error_) {
            std::rethrow_exception(error_);
        }
    }

private:
    // Chunk sizes differ by at most one index.
    std::size_t chunkBegin(std::size_t chunk) const
    {
        return chunk == chunkCount_ ? count_ : count_ / chunkCount_ * chunk + std::min(chunk, count_ % chunkCount_);
    }

    const ChunkBody body_;
    const std::size_t count_;
    const std::size_t chunkCount_;
    std::atomic<std::size_t> nextChunk_{0};
    std::atomic<std::size_t> unfinished_;
    std::atomic<bool> failed_{false};
    // Written once, by the chunk that set failed_, before it counts itself ended; read by the caller
    // after every chunk has ended.
    std::exception_ptr error_;
    // Lock order: a leaf lock, held only to hand `ended_` to the caller.
    std::mutex endLock_;
    std::condition_variable endSignal_;
    bool ended_ = false;
};

// A job with a waiter. Whoever claims it first runs it: a worker that takes it from the queue, or the
// waiting thread, which then never finds it begun. A waiter that finds it begun takes chunks of the loops
// it starts, each announced here by the thread that runs it, until it ends.
class ThreadPool::Task final : public Job {
public:
    explicit Task(std::function<void()> function)
        : function_(std::move(function))
    {
    }

    void run() noexcept override
    {
        if (!claimed_.exchange(true, std::memory_order_acq_rel)) {
            runHere();
        }
    }

    void takePart() noexcept
    {
        if (!claimed_.exchange(true, std::memory_order_acq_rel)) {
            runHere();
            return;
        }
        std::uint64_t seen = 0;
        const auto news = [this, &seen] {
            return ended_.load(std::memory_order_acquire) || loopsStarted_.load(std::memory_order_acquire) != seen;
        };
        for (;;) {
            // The task's next loop follows its last within microseconds: look before sleeping.
            if (!lookAWhile(news)) {
                std::unique_lock<std::mutex> lock(helpLock_);
                ++sleepingHelpers_;
                helpSignal_.wait(lock, news);
                --sleepingHelpers_;
            }
            std::shared_ptr<Loop> loop;
            {
                const std::lock_guard<std::mutex> lock(helpLock_);
                if (ended_.load(std::memory_order_relaxed)) {
                    return;
                }
                loop = loop_;
                seen = loopsStarted_.load(std::memory_order_relaxed);
            }
            // A loop that has ended by now has no chunk left, and its body is never called.
            if (loop) {
                loop->runChunks();
            }
        }
    }

    // On the thread that runs the task, for each loop it starts.
    void loopStarted(const std::shared_ptr<Loop>& loop) noexcept
    {
        std::shared_ptr<Loop> previous = loop;
        {
            const std::lock_guard<std::mutex> lock(helpLock_);
            loop_.swap(previous);
            loopsStarted_.fetch_add(1, std::memory_order_release);
            if (sleepingHelpers_ == 0) {
                return;
            }
        }
        helpSignal_.notify_all();
    }

private:
    void runHere() noexcept
    {
        Task* const outer = taskOfThisThread;
        taskOfThisThread = this;
        try {
            function_();
        } catch (...) {
            // A posted job keeps its own errors (a packaged task stores them for its future).
        }
        taskOfThisThread = outer;
        // What the work holds (a frame's copy, the caller's callable) goes as soon as it has run, before
        // the waiter is told: neither a waited future nor a queued copy of the task keeps any of it.
        std::function<void()>().swap(function_);
        std::shared_ptr<Loop> last;
        {
            const std::lock_guard<std::mutex> lock(helpLock_);
            last.swap(loop_);
            ended_.store(true, std::memory_order_release);
        }
        helpSignal_.notify_all();
    }

    std::function<void()> function_;
    std::atomic<bool> claimed_{false};
    // Lock order: a leaf lock, held only to hand a loop or the end to a waiter.
    std::mutex helpLock_;
    std::condition_variable helpSignal_;
    // The loop the task started last, and how many it started, written under helpLock_.
    std::shared_ptr<Loop> loop_;
    std::atomic<std::uint64_t> loopsStarted_{0};
    std::atomic<bool> ended_{false};
    // Waiters asleep on helpSignal_, under helpLock_: only these need a notification.
    std::size_t sleepingHelpers_ = 0;
};

ThreadPool::ThreadPool(std::size_t workers, StartHook beforeStart)
    : ThreadPool(workers, Options{std::move(beforeStart), {}, {}})
{
}

ThreadPool::ThreadPool(std::size_t workers, Options options)
    : wantedWorkers_(workers),
      options_(std::move(options))
{
    std::unique_lock<std::mutex> lock(sleepLock_);
    startWorkers(lock);
}

void ThreadPool::startWorkers(std::unique_lock<std::mutex>& sleepLock)
{
    // Called inside the handler: the reason is the exception's own text.
    const auto failed = [this](const char* reason) {
        nextStartTry_.store(saturatingAdd(timeSource().now(), START_RETRY_INTERVAL_NS), std::memory_order_relaxed);
        if (!shortfallLogged_) {
            shortfallLogged_ = true;
            logFailedWorkerStart(workers_.size(), wantedWorkers_, reason);
        }
    };
    try {
        workers_.reserve(wantedWorkers_);
        while (workers_.size() < wantedWorkers_) {
            if (options_.beforeStart) {
                options_.beforeStart(workers_.size());
            }
            workers_.emplace_back(&ThreadPool::runWorker, this);
            ++startedWorkers_;
        }
    } catch (const std::exception& error) {
        failed(error.what());
    } catch (...) {
        failed("unknown error");
    }
    // A thread is given its storage of this library and of the C++ runtime only when it first uses them,
    // and glibc ends the process when no memory is left for it then: a worker the system had yet to run
    // when the caller went on to use up its memory would do so. The workers claim it at once; the start
    // ends when they have. They wait for sleepLock, which this wait lets go.
    workerReady_.wait(sleepLock, [this] { return readyWorkers_ == startedWorkers_; });
    // Unless stop() took the workers meanwhile.
    if (!stopping_.load(std::memory_order_relaxed)) {
        workerCount_.store(workers_.size(), std::memory_order_relaxed);
    }
}

void ThreadPool::startMissingWorkers()
{
    if (workerCount_.load(std::memory_order_relaxed) >= wantedWorkers_ ||
        stopping_.load(std::memory_order_relaxed)) {
        return;
    }
    // Not before the interval since the last try has passed: a lasting limit then costs a clock
    // reading per loop.
    const std::int64_t now = timeSource().now();
    if (now < nextStartTry_.load(std::memory_order_relaxed)) {
        return;
    }
    std::unique_lock<std::mutex> tryLock(startLock_, std::try_to_lock);
    if (!tryLock.owns_lock()) {
        // Another thread is trying just now.
        return;
    }
    std::unique_lock<std::mutex> lock(sleepLock_);
    // Whatever changed since the checks above: another try, or stop(), which takes this lock to take
    // the workers, so that it joins every worker started here.
    if (now < nextStartTry_.load(std::memory_order_relaxed) || stopping_.load(std::memory_order_relaxed) ||
        workers_.size() >= wantedWorkers_) {
        return;
    }
    startWorkers(lock);
}

ThreadPool::~ThreadPool()
{
    stop();
}

std::size_t ThreadPool::workerCount() const
{
    return workerCount_.load(std::memory_order_relaxed);
}

bool ThreadPool::onWorker() const
{
    return threadPoolOfThisWorker == this;
}

void ThreadPool::forEachChunk(std::size_t count, ChunkBody body)
{
    if (count == 0) {
        return;
    }
    startMissingWorkers();
    const std::size_t workers = workerCount();
    if (workers == 0 || count < 2) {
        body(0, count);
        return;
    }
    const std::size_t chunks = std::min(count, (workers + 1) * CHUNKS_PER_THREAD);
    std::shared_ptr<Loop> loop;
    try {
        loop = std::make_shared<Loop>(count, chunks, body);
    } catch (const std::bad_alloc&) {
        body(0, count);
        return;
    }
    // Whatever cannot be queued is run by the caller below.
    enqueue(loop, std::min(workers, chunks - 1));
    if (taskOfThisThread != nullptr) {
        taskOfThisThread->loopStarted(loop);
    }
    loop->runChunks();
    loop->finish();
}

bool ThreadPool::post(std::function<void()> job)
{
    return postTask(std::move(job)) != nullptr;
}

std::shared_ptr<ThreadPool::Task> ThreadPool::postTask(std::function<void()> job)
{
    startMissingWorkers();
    if (workerCount() == 0) {
        return nullptr;
    }
    try {
        auto task = std::make_shared<Task>(std::move(job));
        return enqueue(task, 1) ? task : nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void ThreadPool::takePart(Task& task)
{
    task.takePart();
}

void ThreadPool::QueueLock::lock()
{
    while (locked_.exchange(true, std::memory_order_acquire)) {
        while (locked_.load(std::memory_order_relaxed)) {
            std::this_thread::yield();
        }
    }
}

void ThreadPool::QueueLock::unlock()
{
    locked_.store(false, std::memory_order_release);
}

std::shared_ptr<ThreadPool::Job> ThreadPool::takeJob(bool& stopped)
{
    const std::lock_guard<QueueLock> lock(queueLock_);
    stopped = stopping_.load(std::memory_order_relaxed);
    if (queue_.empty()) {
        return nullptr;
    }
    std::shared_ptr<Job> job = std::move(queue_.front());
    queue_.pop_front();
    queuedJobs_.store(queue_.size(), std::memory_order_seq_cst);
    return job;
}

bool ThreadPool::enqueue(const std::shared_ptr<Job>& job, std::size_t copies)
{
    std::size_t queued = 0;
    {
        const std::lock_guard<QueueLock> lock(queueLock_);
        if (stopping_.load(std::memory_order_relaxed)) {
            return false;
        }
        try {
            for (; queued < copies; ++queued) {
                queue_.push_back(job);
            }
        } catch (const std::bad_alloc&) {
            // The copies queued so far stand.
        }
        // Sequentially consistent with the sleepers' count below and in runWorker: either this sees a
        // worker that is going to sleep, or that worker sees the job and does not sleep.
        queuedJobs_.store(queue_.size(), std::memory_order_seq_cst);
    }
    // Workers still looking for work find the jobs without being woken.
    const std::size_t sleeping = sleepingWorkers_.load(std::memory_order_seq_cst);
    if (sleeping != 0) {
        {
            // A worker counted as sleeping holds the lock until it waits.
            const std::lock_guard<std::mutex> lock(sleepLock_);
        }
        for (std::size_t i = 0; i < std::min(queued, sleeping); ++i) {
            jobQueued_.notify_one();
        }
    }
    return queued == copies;
}

bool ThreadPool::lowerDutyDue(TimePointNs due) noexcept
{
    TimePointNs current = dutyDue_.load(std::memory_order_seq_cst);
    while (due < current) {
        if (dutyDue_.compare_exchange_weak(current, due, std::memory_order_seq_cst)) {
            return true;
        }
    }
    return false;
}

bool ThreadPool::idleDutyDue(TimePointNs due) noexcept
{
    if (!options_.idleDuty || workerCount() == 0 || stopping_.load(std::memory_order_relaxed)) {
        return false;
    }
    if (lowerDutyDue(due)) {
        {
            // The keeper holds the lock from its look at dutyDue_ until it waits.
            const std::lock_guard<std::mutex> lock(sleepLock_);
        }
        // Every sleeping worker wakes, and all but the keeper sleep on at once: this happens when the
        // duty gets a time after none, not at every job.
        jobQueued_.notify_all();
    }
    return true;
}

template <typename JobOrStop>
void ThreadPool::sleepUntilWork(std::unique_lock<std::mutex>& lock, const JobOrStop& jobOrStop)
{
    if (!options_.idleDuty || dutyKept_) {
        jobQueued_.wait(lock, jobOrStop);
        return;
    }
    dutyKept_ = true;
    const auto dueAt = [this] { return dutyDue_.load(std::memory_order_seq_cst); };
    while (!jobOrStop()) {
        TimePointNs due = dueAt();
        if (due == TIME_POINT_MAX) {
            jobQueued_.wait(lock, [&] { return jobOrStop() || dueAt() != TIME_POINT_MAX; });
            continue;
        }
        const TimePointNs now = timeSource().now();
        if (now < due) {
            const std::chrono::nanoseconds untilDue(due - now);
            jobQueued_.wait_for(lock, std::min<std::chrono::nanoseconds>(untilDue, LONGEST_DUTY_WAIT),
                                [&] { return jobOrStop() || dueAt() < due; });
            continue;
        }
        // Taken by this keeper; a time set meanwhile is looked at again.
        if (!dutyDue_.compare_exchange_strong(due, TIME_POINT_MAX, std::memory_order_seq_cst)) {
            continue;
        }
        // Not counted as sleeping while it works, so that a job queued meanwhile wakes another worker.
        sleepingWorkers_.fetch_sub(1, std::memory_order_relaxed);
        lock.unlock();
        TimePointNs next = TIME_POINT_MAX;
        try {
            next = options_.idleDuty();
        } catch (...) {
            // As if nothing were due.
        }
        lock.lock();
        sleepingWorkers_.fetch_add(1, std::memory_order_seq_cst);
        lowerDutyDue(next);
    }
    dutyKept_ = false;
}

void ThreadPool::runWorker()
{
    if (options_.beforeWorkerClaims) {
        options_.beforeWorkerClaims();
    }
    // Before any job: a job that fails on exhausted memory then throws instead of ending the process.
    claimThreadStorage();
    threadPoolOfThisWorker = this;
    {
        const std::lock_guard<std::mutex> lock(sleepLock_);
        ++readyWorkers_;
    }
    workerReady_.notify_all();
    for (;;) {
        bool stopped = false;
        if (std::shared_ptr<Job> job = takeJob(stopped)) {
            job->run();
            continue;
        }
        if (stopped) {
            return;
        }
        // A worker that just ran a job is likely to be given the next soon: the loops of one conversion
        // follow each other, and so do the frames of a stream. Looking for it a while is much quicker
        // than being woken from sleep, which would leave the caller to start the loop alone.
        const auto jobOrStop = [this] {
            return queuedJobs_.load(std::memory_order_seq_cst) != 0 || stopping_.load(std::memory_order_seq_cst);
        };
        if (lookAWhile(jobOrStop)) {
            continue;
        }
        std::unique_lock<std::mutex> lock(sleepLock_);
        sleepingWorkers_.fetch_add(1, std::memory_order_seq_cst);
        sleepUntilWork(lock, jobOrStop);
        sleepingWorkers_.fetch_sub(1, std::memory_order_relaxed);
    }
}

void ThreadPool::stop()
{
    {
        const std::lock_guard<QueueLock> lock(queueLock_);
        stopping_.store(true, std::memory_order_seq_cst);
    }
    std::vector<std::thread> workers;
    {
        const std::lock_guard<std::mutex> lock(sleepLock_);
        // Under the lock that later starts hold: none of them counts a worker after this.
        workerCount_.store(0, std::memory_order_relaxed);
        if (!onWorker()) {
            workers.swap(workers_);
        }
    }
    jobQueued_.notify_all();
    for (std::thread& worker : workers) {
        worker.join();
    }
}

} // namespace core
