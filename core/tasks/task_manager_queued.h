#pragma once
// The task manager of a property set that is not in mode 0: tasks wait in a pending list and each
// runs on a detached thread of its own, at most a fixed number at a time, never two at once that touch
// overlapping addresses or the same device file, and never two at once that report progress. A read
// of a property that a queued or running property read or write already covers is dropped. The
// property set owns the manager; the manager waits in its destructor until every worker has left it.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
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
    // Drops the pending tasks, asks running progress sequences to cancel and waits for every worker.
    ~TaskManagerQueued() override;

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

private:
    TaskManagerQueued(std::shared_ptr<connection::IDeviceInterface> deviceInterface, std::uint64_t maxRunningTasks);

    // Binds a progress function (when given) to the live sequence and hands the record on.
    void addTask(TaskRecord record, const ProgressTaskFunction* progressFunction);
    // The callers hold the lock.
    void enqueueTask(TaskRecord record);
    void startPendingTasks();
    bool isCoveredRead(const TaskKey& key) const;
    bool conflictsWithRunning(const TaskKey& key) const;

    void runTaskThread(TaskRecord record);
    void finishTask(const TaskKey& key);
    void waitUntilIdle(bool cancel);

    bool blocked_ = false;
    bool paused_ = false;
    // Equal keys (address tasks without ranges) are counted one by one.
    std::multiset<TaskKey> runningTasks_;
    std::vector<TaskRecord> pendingTasks_;
    TrackedTimedMutex mutex_;
    const std::uint64_t maxRunningTasks_;

    // Worker threads that have not yet left the manager: a worker counts from its start until after it
    // has handled its task's end, so the destructor never frees what a worker still touches.
    std::mutex workersMutex_;
    std::condition_variable workersChanged_;
    std::uint64_t liveWorkers_ = 0;
};

} // namespace core
