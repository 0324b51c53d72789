/*
 * Adapters use these creators to turn their device functions into tasks for the property set's
 * task manager. Each public creator passes a task type to one of three helpers: simple, with
 * progress, or file. A helper adds nothing once the set is gone, and it picks the manager at the
 * moment the task is created. At run time the task looks up the set again and calls the function
 * with the device interface and a factory of result transactions. forgetOtherFileValues drops the
 * held values of other properties kept in the same core file after one of them is written.
 */
#include "core/properties/properties.h"

namespace core {

using TaskType = ITaskManager::TaskType;

// The read and write creators differ only in the task type they pass to the manager; the ranges go
// with the task unchanged.
void Properties::AdapterTaskCreator::createReadTask(const connection::AddressRanges& ranges,
                                                    const SimpleFunction& function) const
{
    createTaskSimple(ranges, function, TaskType::READ_PROPERTY);
}

void Properties::AdapterTaskCreator::createWriteTask(const connection::AddressRanges& ranges,
                                                     const SimpleFunction& function) const
{
    createTaskSimple(ranges, function, TaskType::WRITE_PROPERTY);
}

void Properties::AdapterTaskCreator::createReadTaskWithProgress(const connection::AddressRanges& ranges,
                                                                const ProgressFunction& function) const
{
    createTaskWithProgress(ranges, function, TaskType::READ_PROPERTY);
}

void Properties::AdapterTaskCreator::createWriteTaskWithProgress(const connection::AddressRanges& ranges,
                                                                 const ProgressFunction& function) const
{
    createTaskWithProgress(ranges, function, TaskType::WRITE_PROPERTY);
}

void Properties::AdapterTaskCreator::createReadFileTask(PropertyId id, const std::string& path,
                                                        const ProgressFunction& function) const
{
    createFileTaskWithProgress(id, path, function, TaskType::READ_FILE);
}

void Properties::AdapterTaskCreator::createWriteFileTask(PropertyId id, const std::string& path,
                                                         const ProgressFunction& function) const
{
    createFileTaskWithProgress(id, path, function, TaskType::WRITE_FILE);
}

void Properties::AdapterTaskCreator::forgetOtherFileValues(PropertyId id, const std::string& path, FileValues which,
                                                           const PropertyValues::Transaction& transaction) const
{
    // Without a live set there are no adapters to search, so nothing is forgotten.
    const std::shared_ptr<Properties> properties = properties_.lock();
    if (!properties) {
        return;
    }
    // The adapters change only inside transactions, which hold the values lock the caller holds too.
    for (const auto& [other, adapter] : properties->getAdapters()) {
        // The property that was written keeps its value, and adapters of any other path are left
        // alone.
        if (other == id || adapter->getDeviceFilePath() != path) {
            continue;
        }
        const PropertyValueBase* held = transaction.getValue(other);
        // Under FAILED_READS, a property holding no value is skipped and only a held value
        // carrying an error is dropped. For example, two other properties on the path, one with an
        // error and one with no value: just the first is invalidated.
        if (which == FileValues::ALL || (held != nullptr && !held->getError().isOk())) {
            transaction.invalidateValue(other);
        }
    }
}

// A wrapped task refers to its property set weakly, so a pending task never keeps the set (and with it
// the manager and its workers) alive after its last owner has gone: a task whose set is gone is
// dropped when it would run. While it runs it holds the set. The device interface is the one of the
// manager in use when the task runs, which is always the property set's.

Properties::AdapterTaskCreator::ResultFactory Properties::AdapterTaskCreator::resultFactory(
    std::shared_ptr<Properties> properties)
{
    // Each call of the factory opens a new result transaction on the set that was looked up when
    // the task started.
    return [properties = std::move(properties)] { return properties->createTaskResultTransaction(); };
}

ITaskManager::ProgressTaskFunction Properties::AdapterTaskCreator::wrap(const ProgressFunction& function,
                                                                        std::weak_ptr<Properties> properties)
{
    return [function, weak = std::move(properties)](ProgressController progress) {
        const std::shared_ptr<Properties> set = weak.lock();
        if (!set) {
            // A task whose set is gone reports success, so the manager records no failure for it.
            return VoidResult::createOk();
        }
        return function(set->getDeviceInterface(), std::move(progress), resultFactory(set));
    };
}

void Properties::AdapterTaskCreator::createTaskSimple(const connection::AddressRanges& ranges,
                                                      const SimpleFunction& function, TaskType type) const
{
    // During a connection-exclusive transaction, getTaskManager gives that transaction's direct
    // manager, so the task has already run on this thread when the call returns.
    if (std::shared_ptr<Properties> properties = properties_.lock()) {
        // The lambda captures the weak properties_, not the locked pointer, so the queued task
        // never owns the set.
        properties->getTaskManager()->addTaskSimple(ranges, type, [function, weak = properties_] {
            const std::shared_ptr<Properties> set = weak.lock();
            if (!set) {
                return VoidResult::createOk();
            }
            return function(set->getDeviceInterface(), resultFactory(set));
        });
    }
}

void Properties::AdapterTaskCreator::createTaskWithProgress(const connection::AddressRanges& ranges,
                                                            const ProgressFunction& function, TaskType type) const
{
    if (std::shared_ptr<Properties> properties = properties_.lock()) {
        properties->getTaskManager()->addTaskWithProgress(ranges, type, wrap(function, properties_));
    }
}

void Properties::AdapterTaskCreator::createFileTaskWithProgress(PropertyId id, const std::string& path,
                                                                const ProgressFunction& function, TaskType type) const
{
    if (std::shared_ptr<Properties> properties = properties_.lock()) {
        // The identifier's index is given to the manager as the task's file id.
        properties->getTaskManager()->addFileTaskWithProgress(path, type, wrap(function, properties_), id.getIndex());
    }
}

} // namespace core
