#pragma once
// The task manager that runs every device access of a property set. A task is a function that talks
// to the core through the device interface and stores its own outcome; it is added together with the
// addresses or the device file it touches. The property set owns its manager; connection transactions
// pause it or stop-and-block it through shared scoped tokens, so nested holders pause (or block) it
// once and resume it once, when the last holder lets go.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/signals2/signal.hpp>

#include "core/types/address_range.h"
#include "core/connection/device_interface.h"
#include "core/base/progress_controller.h"
#include "core/base/progress_notifier.h"
#include "core/base/result.h"

namespace core {

class ITaskManager : public std::enable_shared_from_this<ITaskManager> {
public:
    // Labels tasks in log lines; the queued manager also decides by it (reads are de-duplicated,
    // WRITE_WILD tasks announce the addresses they wrote).
    enum class TaskType : int {
        READ_PROPERTY = 0,
        WRITE_PROPERTY = 1,
        READ_WILD = 2,
        WRITE_WILD = 3,
        READ_FILE = 4,
        WRITE_FILE = 5,
        READ_BUS = 6,
        WRITE_BUS = 7,
    };

    // Holding one keeps the manager paused; the last holder's release resumes it.
    class PauseTasksData {
    public:
        explicit PauseTasksData(std::shared_ptr<ITaskManager> manager) : manager_(std::move(manager)) {}
        ~PauseTasksData();
        PauseTasksData(const PauseTasksData&) = delete;
        PauseTasksData& operator=(const PauseTasksData&) = delete;

    private:
        std::shared_ptr<ITaskManager> manager_;
    };

    // Holding one keeps the manager refusing new tasks; the last holder's release unblocks it.
    class StopAndBlockTasksData {
    public:
        explicit StopAndBlockTasksData(std::shared_ptr<ITaskManager> manager) : manager_(std::move(manager)) {}
        ~StopAndBlockTasksData();
        StopAndBlockTasksData(const StopAndBlockTasksData&) = delete;
        StopAndBlockTasksData& operator=(const StopAndBlockTasksData&) = delete;

    private:
        std::shared_ptr<ITaskManager> manager_;
    };

    using SimpleTask = std::function<VoidResult()>;
    using ProgressTaskFunction = std::function<VoidResult(ProgressController)>;

    // The manager keeps the device interface for its lifetime but calls none of its operations.
    explicit ITaskManager(std::shared_ptr<connection::IDeviceInterface> deviceInterface);
    virtual ~ITaskManager();
    ITaskManager(const ITaskManager&) = delete;
    ITaskManager& operator=(const ITaskManager&) = delete;

    // Raised after a WRITE_WILD address task has run, with its ranges, on the thread that ran it.
    boost::signals2::signal<void(const connection::AddressRanges&)> addressRangesWritten;

    // Each function runs at most once, or is dropped; the caller is not told which. Its result is
    // discarded: task functions store their outcome themselves. Progress forms receive a controller of
    // the notifier's current sequence.
    virtual void addTaskSimple(const connection::AddressRanges& ranges, TaskType type, const SimpleTask& function) = 0;
    virtual void addTaskWithProgress(const connection::AddressRanges& ranges, TaskType type,
                                     const ProgressTaskFunction& function) = 0;
    virtual void addFileTaskSimple(const std::string& fileName, TaskType type, const SimpleTask& function,
                                   std::optional<unsigned long long> fileId) = 0;
    virtual void addFileTaskWithProgress(const std::string& fileName, TaskType type,
                                         const ProgressTaskFunction& function,
                                         std::optional<unsigned long long> fileId) = 0;
    // Reached through the tokens below rather than directly.
    virtual void stopAndBlockTasks() = 0;
    virtual void unblockTasks() = 0;
    virtual void pauseTasks(bool cancel) = 0;
    virtual void resumeTasks() = 0;
    // Empty once the manager is being destroyed.
    virtual std::shared_ptr<ITaskManager> getSharedThis() = 0;
    // True when every task runs on the adding thread before the add returns, so a task's result can
    // join the transaction that added it.
    virtual bool runsTasksOnAddingThread() const = 0;

    // The live token, or a new one after pausing the manager (cancel is used only then).
    std::shared_ptr<PauseTasksData> getPauseTasksData(bool cancel);
    // The live token, or a new one after stopping and blocking the manager.
    std::shared_ptr<StopAndBlockTasksData> getStopAndBlockTasksData();

    const std::shared_ptr<ProgressNotifier>& getProgressNotifier() const { return notifier_; }
    // Lets every manager of one property set report through the same notifier.
    void setProgressNotifier(std::shared_ptr<ProgressNotifier> notifier) { notifier_ = std::move(notifier); }

    // The text for a task in log lines: its type name and every range, each followed by one blank.
    static std::string describeTask(const connection::AddressRanges& ranges, TaskType type);
    // "READ_FILE " or "WRITE_FILE " (nothing for other types), then the file name and one blank.
    static std::string describeFileTask(const std::string& fileName, TaskType type);

private:
    std::shared_ptr<connection::IDeviceInterface> deviceInterface_;
    std::weak_ptr<StopAndBlockTasksData> stopAndBlockTasksData_;
    std::weak_ptr<PauseTasksData> pauseTasksData_;
    std::shared_ptr<ProgressNotifier> notifier_;
};

} // namespace core
