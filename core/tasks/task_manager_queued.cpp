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
// exception must not leave the detached thread, which would end the process, nor skip the end of the
// task, which would leave the manager waiting for it forever.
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
    std::vector<TaskRecord> dropped;
    {
        std::lock_guard lock(mutex_);
        blocked_ = true;
        dropped.swap(pendingTasks_);
    }
    dropped.clear();
    waitUntilIdle(true);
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
        TaskRecord record = std::move(pendingTasks_[position]);
        pendingTasks_.erase(pendingTasks_.begin() + static_cast<std::ptrdiff_t>(position));
        const TaskKey key = record;
        try {
            std::thread(&TaskManagerQueued::runTaskThread, this, std::move(record)).detach();
        } catch (const std::exception& error) {
            // No worker, no caller to tell: the task is dropped like one refused, so nothing waits for it.
            LOG_PROPERTIES(CRITICAL) << format("task not started {}({})", describe(key), error.what());
            continue;
        }
        // The worker cannot finish before this thread releases the lock, so counting it now is in time.
        progressRunning = progressRunning || key.withProgress;
        runningTasks_.insert(key);
        {
            std::lock_guard workers(workersMutex_);
            ++liveWorkers_;
        }
        LOG_PROPERTIES(INFO) << format("task started {}", describe(key));
    }
}

void TaskManagerQueued::runTaskThread(TaskRecord record)
{
    runGuarded(record, [&] { record.function(); });
    finishTask(record);
    {
        std::lock_guard workers(workersMutex_);
        --liveWorkers_;
        workersChanged_.notify_all();
    }
    // The record goes only now, after the worker has left the manager: releasing its controller may end
    // the progress sequence, and its function may hold the last reference to the manager's owner.
}

void TaskManagerQueued::finishTask(const TaskKey& key)
{
    if (key.type == TaskType::WRITE_WILD && !key.isFileTask) {
        runGuarded(key, [&] { addressRangesWritten(key.ranges); });
    }
    std::lock_guard lock(mutex_);
    const auto entry = runningTasks_.find(key);
    if (entry != runningTasks_.end()) {
        runningTasks_.erase(entry);
    }
    LOG_PROPERTIES(INFO) << format("task finished {}", describe(key));
    startPendingTasks();
}

void TaskManagerQueued::waitUntilIdle(bool cancel)
{
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            bool busy = false;
            {
                std::lock_guard workers(workersMutex_);
                busy = liveWorkers_ > 0;
            }
            if (!busy) {
                return;
            }
            // Renewed on every pass, so a sequence that begins while this waits is cancelled too.
            if (cancel) {
                getProgressNotifier()->cancel();
            }
        }
        std::unique_lock workers(workersMutex_);
        TimeSource& clock = timeSource();
        const TimePointNs deadline = saturatingAdd(clock.now(), IDLE_POLL);
        if (clock.waitUntil(workersChanged_, workers, deadline, [this] { return liveWorkers_ == 0; })) {
            return;
        }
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
    waitUntilIdle(true);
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
    waitUntilIdle(cancel);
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
