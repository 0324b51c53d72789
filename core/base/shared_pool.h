#pragma once
// The process-wide thread pool of the core (core/base/thread_pool.h): the parallel loops (colourisation,
// the widening of 16-bit frame data) and the background colourisation run on it. Its workers start at
// its first use, one per CPU the process may use (core/base/usable_cpus.h) besides the caller's; those
// that cannot start (a thread or memory limit) are done without, and the work runs on the threads there
// are until a later use starts them. An idle worker gives back, when their time comes, the frame-sized
// blocks that the recycler keeps (core/base/block_recycler.h), also when no further call comes. It
// stops and joins its workers when the process exits. A child made by fork() inherits the pool's state
// but none of its threads, so no child uses it: there every loop and task runs on the calling thread.

#include <cstddef>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>

#include "core/base/thread_pool.h"

namespace core {

// False in a child made by fork() (and in its own children), true otherwise. The pool may have run
// before the fork, which a child cannot tell, so no child uses it.
bool sharedPoolUsable();

// The process-wide pool, made by the first call; calls that come while it is being made wait for it.
// Null where it is not usable, and while it cannot be made (no memory for it): a later call tries again,
// at most once a second, as for the workers a pool could not start. Throws nothing. Never destroyed, so
// a call that comes late, while the process exits, finds a stopped pool that runs every loop on its caller.
ThreadPool* sharedPool() noexcept;

// For tests: the hook that the shared pool hands to its ThreadPool when it is made, so that a test can make
// its Nth worker start fail. Answers false, changing nothing, once the pool has been made.
bool setSharedPoolStartHook(ThreadPool::StartHook hook);
// For tests: called at each try to make the shared pool for the CPUs it takes the process to have, in
// place of the count of those it may use; what it throws fails that try, as the count's own allocations
// may. Answers false, changing nothing, once the pool has been made.
bool setSharedPoolCpuCount(std::function<unsigned()> cpus);

// True on a worker thread of the shared pool.
bool onSharedPoolWorker();

// Hands `job` to a worker of the shared pool and answers true, or answers false (the job dropped) when
// no worker can take it: not usable, no worker started, stopped, or out of memory. The caller then does
// the work itself. A caller on a worker of the pool that will wait for the job must not post it.
bool postToSharedPool(std::function<void()> job);

// A std::future of work started on the shared pool (startOnSharedPool) whose get() and wait() take part
// in that work (ThreadPool::takePart): the waiting thread runs it where no worker has begun it, and takes
// chunks of its loops otherwise. Everything else, and a std::future made from it, behaves as the
// std::future it is, which waits without taking part.
template <typename T>
class PoolFuture : public std::future<T> {
public:
    PoolFuture() noexcept = default;
    PoolFuture(std::future<T> future, std::shared_ptr<ThreadPool::Task> task) noexcept
        : std::future<T>(std::move(future)),
          task_(std::move(task))
    {
    }

    T get()
    {
        takePart();
        // The task has run; what is left of it is not this future's to keep.
        task_.reset();
        return std::future<T>::get();
    }

    void wait() const
    {
        takePart();
        std::future<T>::wait();
    }

private:
    void takePart() const
    {
        if (task_ && this->valid()) {
            ThreadPool::takePart(*task_);
        }
    }

    std::shared_ptr<ThreadPool::Task> task_;
};

// Starts `work` as a task of the shared pool and returns its future. Where no worker can take it (see
// postToSharedPool), and on a worker of the pool itself, which may wait for the future (if every worker
// did so, a queued task would never run), it runs at once on the caller, and the future is ready when
// this returns. An exception thrown by `work` reaches whoever waits.
template <typename Work>
PoolFuture<std::invoke_result_t<Work&>> startOnSharedPool(Work work)
{
    using Result = std::invoke_result_t<Work&>;
    auto task = std::make_shared<std::packaged_task<Result()>>(std::move(work));
    std::future<Result> future = task->get_future();
    if (!onSharedPoolWorker()) {
        if (ThreadPool* pool = sharedPool()) {
            if (std::shared_ptr<ThreadPool::Task> posted = pool->postTask([task] { (*task)(); })) {
                return {std::move(future), std::move(posted)};
            }
        }
    }
    (*task)();
    return {std::move(future), nullptr};
}

// memcpy(target, source, bytes), in parallel on the shared pool where the copy is large enough to gain
// from it: a frame's copy on the caller's thread would otherwise be the part of a conversion that no
// other thread shares.
void parallelCopy(void* target, const void* source, std::size_t bytes);

// std::for_each over first..last: in parallel on the shared pool where it has workers, the calling thread
// taking part, otherwise in order on the calling thread. The first exception thrown by `function` is
// rethrown here once every run of elements in progress has ended; the runs not begun by then are skipped.
template <typename Iterator, typename Function>
void parallelForEach(Iterator first, Iterator last, Function function)
{
    static_assert(std::is_base_of_v<std::random_access_iterator_tag,
                                    typename std::iterator_traits<Iterator>::iterator_category>,
                  "a parallel loop splits its range by index");
    using Difference = typename std::iterator_traits<Iterator>::difference_type;
    const auto chunk = [&](std::size_t begin, std::size_t end) {
        Iterator element = first + static_cast<Difference>(begin);
        for (std::size_t i = begin; i < end; ++i, ++element) {
            function(*element);
        }
    };
    const auto count = static_cast<std::size_t>(last - first);
    if (ThreadPool* pool = sharedPool()) {
        pool->forEachChunk(count, chunk);
    } else {
        chunk(0, count);
    }
}

} // namespace core
