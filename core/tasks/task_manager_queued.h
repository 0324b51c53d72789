#pragma once
// The task manager of a property set that is not in mode 0: tasks wait in a pending list and run on
// worker threads the manager owns (at most one per allowed running task, made as they are first
// needed), at most a fixed number at a time, never two at once that touch overlapping addresses or the
// same device file, and never two at once that report progress. A read of a property that a queued or
// running property read or write already covers is dropped. The property set owns the manager; its
// destructor waits for the running tasks and joins every worker.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/tasks/task_manager.h"
#include "core/base/tracked_timed_mutex.h"

namespace core {

class TaskManagerQueued : public ITaskManager {
public:
    // What one task touches; the order of the running set.
    struct TaskKey {
        connection::AddressRanges ranges; // empty for a file task
        std::string fileName;             // empty for an address task
        TaskType type = TaskType::READ_PROPERTY;
        bool withProgress = false;
        bool isFileTask = false;
        std::optional<unsigned long long> fileId; // only for file tasks

        // By type, withProgress, isFileTask, fileName, ranges, fileId (empty first).
        friend bool operator<(const TaskKey& a, const TaskKey& b);
    };

    // A pending task: its key and the function that runs it (bound to its controller for the progress
    // forms).
    struct TaskRecord : TaskKey {
        SimpleTask function;
    };

    static std::shared_ptr<TaskManagerQueued> create(std::shared_ptr<connection::IDeviceInterface> deviceInterface,
                                                     std::uint64_t maxRunningTasks);
    // Drops the pending tasks, asks running progress sequences to cancel, waits for the running tasks
    // and joins the workers.
    ~TaskManagerQueued() override;

    // The add operations and resumeTasks raise std::system_error when a task may start but no worker
    // thread can be made for it; the task then stays pending and starts with a later start of tasks.
    void addTaskSimple(const connection::AddressRanges& ranges, TaskType type, const SimpleTask& function) override;
    void addTaskWithProgress(const connection::AddressRanges& ranges, TaskType type,
                             const ProgressTaskFunction& function) override;
    void addFileTaskSimple(const std::string& fileName, TaskType type, const SimpleTask& function,
                           std::optional<unsigned long long> fileId) override;
    void addFileTaskWithProgress(const std::string& fileName, TaskType type, const ProgressTaskFunction& function,
                                 std::optional<unsigned long long> fileId) override;
    // Refuses new tasks and returns once none runs; pending tasks still run meanwhile unless paused,
    // in which case they are dropped. Running progress sequences are asked to cancel while it waits.
    void stopAndBlockTasks() override;
    void unblockTasks() override;
    // Starts no further task and returns once none runs, asking running progress sequences to cancel
    // while it waits when `cancel` is set. Pending tasks stay.
    void pauseTasks(bool cancel) override;
    void resumeTasks() override;
    std::shared_ptr<ITaskManager> getSharedThis() override;
    bool runsTasksOnAddingThread() const override { return false; }

private:
    TaskManagerQueued(std::shared_ptr<connection::IDeviceInterface> deviceInterface, std::uint64_t maxRunningTasks);

    // Binds a progress function (when given) to the live sequence and hands the record on.
    void addTask(TaskRecord record, const ProgressTaskFunction* progressFunction);
    // The callers hold the lock.
    void enqueueTask(TaskRecord record);
    void startPendingTasks();
    bool isCoveredRead(const TaskKey& key) const;
    bool conflictsWithRunning(const TaskKey& key) const;

    // Makes a worker when every worker has a task; the caller holds the lock.
    void ensureWorker();
    void runWorker(std::shared_ptr<std::atomic<bool>> destroyed);
    void finishTask(const TaskKey& key);
    void waitUntilIdle(bool cancel, std::size_t ownTasks);

    bool blocked_ = false;
    bool paused_ = false;
    // Equal keys (address tasks without ranges) are counted one by one. A started task stays here from
    // its start until its end has been handled, so the set's size is also the number of busy workers.
    std::multiset<TaskKey> runningTasks_;
    std::vector<TaskRecord> pendingTasks_;
    // Started tasks that no worker has taken yet.
    std::deque<TaskRecord> startedTasks_;
    // Lock order: mutex_, then the notifier's lock, then a sequence's lock; then idleMutex_.
    TrackedTimedMutex mutex_;
    std::condition_variable_any taskStarted_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
    const std::uint64_t maxRunningTasks_;

    // Raised (under idleMutex_) each time a task's end has been handled, for waitUntilIdle.
    std::mutex idleMutex_;
    std::condition_variable taskFinished_;
    std::uint64_t finishedTasks_ = 0;

    // Set when the manager is destroyed on one of its own workers (a task held the last reference to
    // its owner): that worker must not touch the manager again once its task's code returns.
    const std::shared_ptr<std::atomic<bool>> destroyed_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace core
