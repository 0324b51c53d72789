#include "core/tasks/task_manager_queued.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <utility>

#include "core/base/format.h"
#include "core/base/time_source.h"
#include "logging/logging.h"

namespace core {

namespace {

using TaskKey = TaskManagerQueued::TaskKey;
using TaskRecord = TaskManagerQueued::TaskRecord;
using TaskType = ITaskManager::TaskType;

// How long waitUntilIdle waits between two cancel requests when no worker finishes meanwhile.
constexpr DurationNs IDLE_POLL = milliseconds(50);

std::string describe(const TaskKey& key)
{
    return key.isFileTask ? ITaskManager::describeFileTask(key.fileName, key.type)
                          : ITaskManager::describeTask(key.ranges, key.type);
}

TaskRecord addressRecord(const connection::AddressRanges& ranges, TaskType type, bool withProgress)
{
    TaskRecord record;
    record.ranges = ranges;
    record.type = type;
    record.withProgress = withProgress;
    return record;
}

TaskRecord fileRecord(const std::string& fileName, TaskType type, bool withProgress,
                      std::optional<unsigned long long> fileId)
{
    TaskRecord record;
    record.fileName = fileName;
    record.type = type;
    record.withProgress = withProgress;
    record.isFileTask = true;
    record.fileId = fileId;
    return record;
}

// Runs code of a task's own (its function, the slots of addressRangesWritten) on a worker thread. An
// exception must not leave the worker, which would end the process, nor skip the end of the task,
// which would leave the manager waiting for it forever.
template <typename Code>
void runGuarded(const TaskKey& key, Code&& code)
{
    try {
        code();
    } catch (const std::exception& error) {
        LOG_PROPERTIES(CRITICAL) << format("task failed {}({})", describe(key), error.what());
    } catch (...) {
        LOG_PROPERTIES(CRITICAL) << format("task failed {}(unknown exception)", describe(key));
    }
}

// The manager whose task the calling worker runs and whose end is not yet handled; null elsewhere. Lets
// a manager destroyed from inside its own task's code leave that task out of its wait.
thread_local const TaskManagerQueued* runningTaskOf = nullptr;

} // namespace

bool operator<(const TaskKey& a, const TaskKey& b)
{
    if (a.type != b.type) {
        return a.type < b.type;
    }
    if (a.withProgress != b.withProgress) {
        return !a.withProgress;
    }
    if (a.isFileTask != b.isFileTask) {
        return !a.isFileTask;
    }
    if (a.fileName != b.fileName) {
        return a.fileName < b.fileName;
    }
    if (a.ranges < b.ranges) {
        return true;
    }
    if (b.ranges < a.ranges) {
        return false;
    }
    return a.fileId < b.fileId;
}

TaskManagerQueued::TaskManagerQueued(std::shared_ptr<connection::IDeviceInterface> deviceInterface,
                                     std::uint64_t maxRunningTasks)
    : ITaskManager(std::move(deviceInterface)), maxRunningTasks_(maxRunningTasks)
{
}

std::shared_ptr<TaskManagerQueued> TaskManagerQueued::create(std::shared_ptr<connection::IDeviceInterface> deviceInterface,
                                                             std::uint64_t maxRunningTasks)
{
    return std::shared_ptr<TaskManagerQueued>(new TaskManagerQueued(std::move(deviceInterface), maxRunningTasks));
}

TaskManagerQueued::~TaskManagerQueued()
{
    const std::thread::id self = std::this_thread::get_id();
    bool onOwnWorker = false;
    std::vector<TaskRecord> dropped;
    {
        // Workers are only made while tasks are pending; from here on none is.
        std::lock_guard lock(mutex_);
        blocked_ = true;
        dropped.swap(pendingTasks_);
        onOwnWorker = std::any_of(workers_.begin(), workers_.end(),
                                  [&](const std::thread& worker) { return worker.get_id() == self; });
    }
    dropped.clear();
    waitUntilIdle(true, runningTaskOf == this ? 1 : 0);
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        workers.swap(workers_);
    }
    taskStarted_.notify_all();
    for (std::thread& worker : workers) {
        if (worker.get_id() != self) {
            worker.join();
        }
    }
    if (onOwnWorker) {
        // The last reference to the owner went inside this worker's task. The worker cannot join
        // itself; it touches nothing of the manager after its task's code returns and ends at once.
        destroyed_->store(true);
        for (std::thread& worker : workers) {
            if (worker.joinable()) {
                worker.detach();
            }
        }
    }
}

void TaskManagerQueued::addTaskSimple(const connection::AddressRanges& ranges, TaskType type, const SimpleTask& function)
{
    TaskRecord record = addressRecord(ranges, type, false);
    record.function = function;
    addTask(std::move(record), nullptr);
}

void TaskManagerQueued::addTaskWithProgress(const connection::AddressRanges& ranges, TaskType type,
                                            const ProgressTaskFunction& function)
{
    addTask(addressRecord(ranges, type, true), &function);
}

void TaskManagerQueued::addFileTaskSimple(const std::string& fileName, TaskType type, const SimpleTask& function,
                                          std::optional<unsigned long long> fileId)
{
    TaskRecord record = fileRecord(fileName, type, false, fileId);
    record.function = function;
    addTask(std::move(record), nullptr);
}

void TaskManagerQueued::addFileTaskWithProgress(const std::string& fileName, TaskType type,
                                                const ProgressTaskFunction& function,
                                                std::optional<unsigned long long> fileId)
{
    addTask(fileRecord(fileName, type, true, fileId), &function);
}

void TaskManagerQueued::addTask(TaskRecord record, const ProgressTaskFunction* progressFunction)
{
    std::lock_guard lock(mutex_);
    if (progressFunction) {
        // Fetched before the task is accepted or ignored: every task added with progress joins the live
        // sequence or starts a new one.
        record.function = [function = *progressFunction,
                           controller = getProgressNotifier()->getProgressSequence()] { return function(controller); };
    }
    enqueueTask(std::move(record));
}

void TaskManagerQueued::enqueueTask(TaskRecord record)
{
    if (blocked_ || isCoveredRead(record)) {
        LOG_PROPERTIES(DEBUG) << format("task ignored {}", describe(record));
        return;
    }
    pendingTasks_.push_back(std::move(record));
    LOG_PROPERTIES(INFO) << format("task added {}", describe(pendingTasks_.back()));
    startPendingTasks();
}

bool TaskManagerQueued::isCoveredRead(const TaskKey& key) const
{
    const auto anyTask = [&](auto&& predicate) {
        return std::any_of(runningTasks_.begin(), runningTasks_.end(), predicate) ||
               std::any_of(pendingTasks_.begin(), pendingTasks_.end(), predicate);
    };
    if (key.type == TaskType::READ_PROPERTY) {
        return anyTask([&](const TaskKey& other) {
            return (other.type == TaskType::READ_PROPERTY || other.type == TaskType::WRITE_PROPERTY) &&
                   other.ranges.contains(key.ranges);
        });
    }
    if (key.type == TaskType::READ_FILE && key.fileId) {
        return anyTask([&](const TaskKey& other) { return other.isFileTask && other.fileId == key.fileId; });
    }
    return false;
}

bool TaskManagerQueued::conflictsWithRunning(const TaskKey& key) const
{
    return std::any_of(runningTasks_.begin(), runningTasks_.end(), [&](const TaskKey& running) {
        if (running.isFileTask != key.isFileTask) {
            return false;
        }
        return key.isFileTask ? running.fileName == key.fileName : running.ranges.overlaps(key.ranges);
    });
}

void TaskManagerQueued::startPendingTasks()
{
    if (paused_) {
        return;
    }
    bool progressRunning = std::any_of(runningTasks_.begin(), runningTasks_.end(),
                                       [](const TaskKey& running) { return running.withProgress; });
    // First fit in arrival order: a task held back by a running one does not hold back later tasks.
    std::size_t position = 0;
    while (position < pendingTasks_.size() && runningTasks_.size() < maxRunningTasks_) {
        const TaskRecord& candidate = pendingTasks_[position];
        if ((candidate.withProgress && progressRunning) || conflictsWithRunning(candidate)) {
            ++position;
            continue;
        }
        // Raises before the record leaves the pending list, so a task without a worker is not lost.
        ensureWorker();
        TaskRecord record = std::move(pendingTasks_[position]);
        pendingTasks_.erase(pendingTasks_.begin() + static_cast<std::ptrdiff_t>(position));
        progressRunning = progressRunning || record.withProgress;
        runningTasks_.insert(record);
        LOG_PROPERTIES(INFO) << format("task started {}", describe(record));
        startedTasks_.push_back(std::move(record));
        taskStarted_.notify_one();
    }
}

void TaskManagerQueued::ensureWorker()
{
    if (workers_.size() > runningTasks_.size()) {
        return;
    }
    // Never more workers than the limit: every worker beyond the running tasks is free.
    workers_.emplace_back(&TaskManagerQueued::runWorker, this, destroyed_);
}

void TaskManagerQueued::runWorker(std::shared_ptr<std::atomic<bool>> destroyed)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        taskStarted_.wait(lock, [this] { return stopping_ || !startedTasks_.empty(); });
        if (startedTasks_.empty()) {
            return;
        }
        TaskRecord record = std::move(startedTasks_.front());
        startedTasks_.pop_front();
        runningTaskOf = this;
        lock.unlock();
        // Each step below may release the last reference to the manager's owner and so destroy the
        // manager on this thread; after that the worker only leaves.
        runGuarded(record, [&] { record.function(); });
        if (destroyed->load()) {
            return;
        }
        if (record.type == TaskType::WRITE_WILD && !record.isFileTask) {
            runGuarded(record, [&] { addressRangesWritten(record.ranges); });
            if (destroyed->load()) {
                return;
            }
        }
        finishTask(record);
        // The record goes only after its end was handled: releasing its controller may end the progress
        // sequence, and its function may hold the last reference to the manager's owner.
        record = TaskRecord();
        if (destroyed->load()) {
            return;
        }
        lock.lock();
    }
}

void TaskManagerQueued::finishTask(const TaskKey& key)
{
    std::lock_guard lock(mutex_);
    const auto entry = runningTasks_.find(key);
    if (entry != runningTasks_.end()) {
        runningTasks_.erase(entry);
    }
    runningTaskOf = nullptr;
    LOG_PROPERTIES(INFO) << format("task finished {}", describe(key));
    {
        std::lock_guard idle(idleMutex_);
        ++finishedTasks_;
    }
    taskFinished_.notify_all();
    try {
        startPendingTasks();
    } catch (const std::exception& error) {
        // No caller to tell here: the task stays pending and starts with a later add, resume or end.
        LOG_PROPERTIES(CRITICAL) << format("no worker for pending tasks ({})", error.what());
    }
}

// `ownTasks` counts the calling worker's own task, which cannot end while this waits.
void TaskManagerQueued::waitUntilIdle(bool cancel, std::size_t ownTasks)
{
    for (;;) {
        std::uint64_t finished = 0;
        {
            std::lock_guard lock(mutex_);
            if (runningTasks_.size() <= ownTasks) {
                return;
            }
            // Renewed on every pass, so a sequence that begins while this waits is cancelled too.
            if (cancel) {
                getProgressNotifier()->cancel();
            }
            std::lock_guard idle(idleMutex_);
            finished = finishedTasks_;
        }
        std::unique_lock idle(idleMutex_);
        TimeSource& clock = timeSource();
        const TimePointNs deadline = saturatingAdd(clock.now(), IDLE_POLL);
        clock.waitUntil(taskFinished_, idle, deadline, [&] { return finishedTasks_ != finished; });
    }
}

void TaskManagerQueued::stopAndBlockTasks()
{
    std::vector<TaskRecord> dropped;
    {
        std::lock_guard lock(mutex_);
        blocked_ = true;
        if (paused_) {
            dropped.swap(pendingTasks_);
        }
    }
    dropped.clear();
    waitUntilIdle(true, 0);
}

void TaskManagerQueued::unblockTasks()
{
    std::lock_guard lock(mutex_);
    blocked_ = false;
}

void TaskManagerQueued::pauseTasks(bool cancel)
{
    {
        std::lock_guard lock(mutex_);
        paused_ = true;
    }
    waitUntilIdle(cancel, 0);
}

void TaskManagerQueued::resumeTasks()
{
    std::lock_guard lock(mutex_);
    paused_ = false;
    startPendingTasks();
}

std::shared_ptr<ITaskManager> TaskManagerQueued::getSharedThis()
{
    return weak_from_this().lock();
}

} // namespace core
