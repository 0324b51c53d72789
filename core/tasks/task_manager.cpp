#include "core/tasks/task_manager.h"

#include <array>
#include <exception>

#include "core/base/format.h"
#include "logging/logging.h"

namespace core {

namespace {

constexpr std::array<const char*, 8> TASK_TYPE_NAMES = {
    "READ_PROPERTY", "WRITE_PROPERTY", "READ_WILD", "WRITE_WILD",
    "READ_FILE",     "WRITE_FILE",     "READ_BUS",  "WRITE_BUS",
};

} // namespace

ITaskManager::ITaskManager(std::shared_ptr<connection::IDeviceInterface> deviceInterface)
    : deviceInterface_(std::move(deviceInterface)), notifier_(ProgressNotifier::create())
{
}

ITaskManager::~ITaskManager() = default;

ITaskManager::PauseTasksData::~PauseTasksData()
{
    // Resuming may fail to start a worker; a destructor cannot pass that on, and the tasks stay pending
    // for the next start, so it is logged here.
    try {
        manager_->resumeTasks();
    } catch (const std::exception& error) {
        LOG_PROPERTIES(CRITICAL) << format("tasks not resumed ({})", error.what());
    }
}

ITaskManager::StopAndBlockTasksData::~StopAndBlockTasksData()
{
    manager_->unblockTasks();
}

namespace {

// Hands out the live token or, when none lives, enters the state and makes a new one holding the
// manager; leaves the state again if making it fails.
template <typename Token, typename Enter, typename Leave>
std::shared_ptr<Token> shareToken(ITaskManager& manager, std::weak_ptr<Token>& live, Enter enter, Leave leave)
{
    if (auto token = live.lock()) {
        return token;
    }
    std::shared_ptr<ITaskManager> self = manager.getSharedThis();
    if (!self) {
        throw std::bad_weak_ptr();
    }
    enter();
    try {
        auto token = std::make_shared<Token>(std::move(self));
        live = token;
        return token;
    } catch (...) {
        leave();
        throw;
    }
}

} // namespace

std::shared_ptr<ITaskManager::PauseTasksData> ITaskManager::getPauseTasksData(bool cancel)
{
    return shareToken(*this, pauseTasksData_, [&] { pauseTasks(cancel); }, [&] { resumeTasks(); });
}

std::shared_ptr<ITaskManager::StopAndBlockTasksData> ITaskManager::getStopAndBlockTasksData()
{
    return shareToken(*this, stopAndBlockTasksData_, [&] { stopAndBlockTasks(); }, [&] { unblockTasks(); });
}

std::string ITaskManager::describeTask(const connection::AddressRanges& ranges, TaskType type)
{
    std::string text;
    const auto index = static_cast<int>(type);
    if (index >= 0 && index < static_cast<int>(TASK_TYPE_NAMES.size())) {
        text += TASK_TYPE_NAMES[static_cast<std::size_t>(index)];
        text += ' ';
    }
    for (const connection::AddressRange& range : ranges) {
        text += range.toString();
        text += ' ';
    }
    return text;
}

std::string ITaskManager::describeFileTask(const std::string& fileName, TaskType type)
{
    std::string text;
    if (type == TaskType::READ_FILE || type == TaskType::WRITE_FILE) {
        text += TASK_TYPE_NAMES[static_cast<std::size_t>(type)];
        text += ' ';
    }
    return text + fileName + ' ';
}

} // namespace core
