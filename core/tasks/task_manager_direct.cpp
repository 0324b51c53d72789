/*
 * Runs each added task at once on the calling thread, unless a pause or stop-and-block token holds
 * the manager, in which case the task is dropped without notice. Each add logs the task, calls its
 * function and, for WRITE_WILD address tasks only, raises addressRangesWritten after the function
 * returns.
 */
#include "core/tasks/task_manager_direct.h"

#include "core/base/format.h"
#include "logging/logging.h"

namespace core {

// The constructor is private, so make_shared cannot reach it; owning through shared_ptr is what
// lets getSharedThis and the tokens work.
std::shared_ptr<TaskManagerDirect> TaskManagerDirect::create(std::shared_ptr<connection::IDeviceInterface> deviceInterface)
{
    return std::shared_ptr<TaskManagerDirect>(new TaskManagerDirect(std::move(deviceInterface)));
}

void TaskManagerDirect::addTaskSimple(const connection::AddressRanges& ranges, TaskType type, const SimpleTask& function)
{
    if (!accepting()) {
        return;
    }
    LOG_PROPERTIES(INFO) << format("run task {}", describeTask(ranges, type));
    // The result is discarded; an exception from the function reaches the adding caller and skips
    // the signal below.
    function();
    if (type == TaskType::WRITE_WILD) {
        addressRangesWritten(ranges);
    }
}

void TaskManagerDirect::addTaskWithProgress(const connection::AddressRanges& ranges, TaskType type,
                                            const ProgressTaskFunction& function)
{
    if (!accepting()) {
        return;
    }
    LOG_PROPERTIES(INFO) << format("run task {}", describeTask(ranges, type));
    // The controller is moved into the call, so the sequence can end as soon as the function returns.
    function(getProgressNotifier()->getProgressSequence());
    if (type == TaskType::WRITE_WILD) {
        addressRangesWritten(ranges);
    }
}

void TaskManagerDirect::addFileTaskSimple(const std::string& fileName, TaskType type, const SimpleTask& function,
                                          std::optional<unsigned long long> /*fileId*/)
{
    if (!accepting()) {
        return;
    }
    LOG_PROPERTIES(INFO) << format("run task {}", describeFileTask(fileName, type));
    // File tasks never raise addressRangesWritten, even when their type is WRITE_WILD.
    function();
}

void TaskManagerDirect::addFileTaskWithProgress(const std::string& fileName, TaskType type,
                                                const ProgressTaskFunction& function,
                                                std::optional<unsigned long long> /*fileId*/)
{
    if (!accepting()) {
        return;
    }
    LOG_PROPERTIES(INFO) << format("run task {}", describeFileTask(fileName, type));
    function(getProgressNotifier()->getProgressSequence());
}

void TaskManagerDirect::stopAndBlockTasks()
{
    blocked_ = true;
}

void TaskManagerDirect::unblockTasks()
{
    blocked_ = false;
}

void TaskManagerDirect::pauseTasks(bool /*cancel*/)
{
    // `cancel` has no use here: no task can be running on another thread.
    paused_ = true;
}

void TaskManagerDirect::resumeTasks()
{
    paused_ = false;
}

std::shared_ptr<ITaskManager> TaskManagerDirect::getSharedThis()
{
    // Empty once destruction has begun, so shareToken then throws std::bad_weak_ptr.
    return weak_from_this().lock();
}

} // namespace core
