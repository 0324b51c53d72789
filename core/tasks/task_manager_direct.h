#pragma once
// The task manager that runs each task at once on the thread that adds it, before the add returns.
// A property set in mode 0 uses it as its regular manager, and every property set uses a second one
// while a connection-exclusive transaction lives. It has no lock of its own: the caller's transaction
// holds the property set's lock, which keeps two of its tasks from running at once.

#include <atomic>
#include <memory>

#include "core/tasks/task_manager.h"

namespace core {

class TaskManagerDirect : public ITaskManager {
public:
    static std::shared_ptr<TaskManagerDirect> create(std::shared_ptr<connection::IDeviceInterface> deviceInterface);

    void addTaskSimple(const connection::AddressRanges& ranges, TaskType type, const SimpleTask& function) override;
    void addTaskWithProgress(const connection::AddressRanges& ranges, TaskType type,
                             const ProgressTaskFunction& function) override;
    void addFileTaskSimple(const std::string& fileName, TaskType type, const SimpleTask& function,
                           std::optional<unsigned long long> fileId) override;
    void addFileTaskWithProgress(const std::string& fileName, TaskType type, const ProgressTaskFunction& function,
                                 std::optional<unsigned long long> fileId) override;
    // Pausing and stopping both drop every added task; they wait for and cancel nothing.
    void stopAndBlockTasks() override;
    void unblockTasks() override;
    void pauseTasks(bool cancel) override;
    void resumeTasks() override;
    std::shared_ptr<ITaskManager> getSharedThis() override;
    bool runsTasksOnAddingThread() const override { return true; }

private:
    using ITaskManager::ITaskManager;

    bool accepting() const { return !blocked_ && !paused_; }

    // Kept apart so that releasing one token while the other is held does not let tasks run again.
    std::atomic<bool> blocked_{false};
    std::atomic<bool> paused_{false};
};

} // namespace core
