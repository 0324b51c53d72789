/*
 * Holds a property set's adapters and values, and an index from memory address ranges to property
 * identifiers for each device type. Adding an adapter stores its value, indexes its ranges for
 * every device type it serves and connects its signals to the set's handlers. When a task manager
 * reports written ranges, every property whose indexed range touches them is invalidated for the
 * current device type, inside a task result transaction. A device-type change updates every
 * adapter's status and marks the running transaction.
 */
#include "core/properties/properties.h"

#include <iterator>

#include "core/base/format.h"
#include "core/properties/internal/properties_transaction_data.h"
#include "core/base/standard_errors.h"
#include "core/tasks/task_manager_direct.h"
#include "core/tasks/task_manager_queued.h"
#include "core/base/timeout.h"

namespace core {

namespace {

constexpr std::uint64_t QUEUED_TASK_LIMIT = 8;
// The deadline is tested only after a check, so a wait can overrun its timeout by up to one poll.
constexpr DurationNs WAIT_FOR_PROPERTIES_POLL = milliseconds(50);

} // namespace

Properties::Properties(std::shared_ptr<connection::IDeviceInterface> deviceInterface, Mode mode,
                       std::shared_ptr<IMainThreadIndicator> mainThreadIndicator)
    : deviceInterface_(std::move(deviceInterface)), mainThreadIndicator_(std::move(mainThreadIndicator)),
      propertyValues_(PropertyValues::create())
{
    // taskManager_ is still empty here, so the first manager keeps the notifier it was created
    // with.
    taskManager_ = createTaskManager(mode);
}

Properties::~Properties()
{
    // The managers go first, while everything their workers may still reach is intact.
    overrideTaskManager_.reset();
    taskManager_.reset();
}

// A replacement manager takes over the current regular manager's progress notifier.
std::shared_ptr<ITaskManager> Properties::createTaskManager(Mode mode)
{
    std::shared_ptr<ProgressNotifier> notifier;
    if (taskManager_) {
        notifier = taskManager_->getProgressNotifier();
    }
    std::shared_ptr<ITaskManager> manager;
    if (mode == Mode::DIRECT) {
        manager = TaskManagerDirect::create(deviceInterface_);
    } else {
        manager = TaskManagerQueued::create(deviceInterface_, QUEUED_TASK_LIMIT);
    }
    if (notifier) {
        // Observers see the tasks of both managers through one notifier.
        manager->setProgressNotifier(std::move(notifier));
    }
    // The slot holds only the raw this pointer; onTaskRangesWritten tests weakSelf_ before doing
    // any work.
    manager->addressRangesWritten.connect(
        [this](const connection::AddressRanges& ranges) { onTaskRangesWritten(ranges); });
    return manager;
}

// An unknown identifier throws through throwInvalidMapKey.
PropertyAdapterBase& Properties::adapterAt(PropertyId id) const
{
    const auto entry = adapters_.find(id);
    if (entry == adapters_.end()) {
        throwInvalidMapKey();
    }
    return *entry->second;
}

ITaskManager* Properties::getTaskManager() const
{
    // Set and cleared only while no task of the regular manager runs (that manager is paused first),
    // so a worker never reads it while it changes.
    return overrideTaskManager_ ? overrideTaskManager_.get() : taskManager_.get();
}

// A duplicate identifier still adds its value and indexes its ranges before returning, but its
// adapter is neither stored nor connected.
void Properties::addValueAdapter(std::shared_ptr<PropertyValueBase> value, std::shared_ptr<PropertyAdapterBase> adapter)
{
    propertyValues_->addValue(std::move(value));
    indexAdapterRanges(*adapter);
    const PropertyId id = adapter->getPropertyId();
    if (adapters_.contains(id)) {
        return;
    }
    PropertyAdapterBase& registered = *adapters_.emplace(id, std::move(adapter)).first->second;
    // Each slot passes the adapter's number on to the set's handler; the status argument is
    // dropped.
    registered.statusChanged.connect(
        [this](unsigned long long number, PropertyAdapterBase::Status) { onAdapterStatusChanged(number); });
    registered.writeFinished.connect(
        [this](unsigned long long number, const std::string& message, const std::string& detail) {
            onAdapterWriteFinished(number, message, detail);
        });
    registered.valueRequested.connect([this](unsigned long long number) { onAdapterValueRequested(number); });
}

// Unknown identifiers are ignored. The identifier is removed from every range entry of every
// device type, and an entry left with no identifiers is erased.
void Properties::removeAdapter(PropertyId id)
{
    const auto entry = adapters_.find(id);
    if (entry == adapters_.end()) {
        return;
    }
    for (auto& [deviceType, map] : rangeIndex_) {
        for (auto range = map.begin(); range != map.end();) {
            range->second.erase(id);
            // erase returns the next iterator, so the loop advances safely in both branches.
            range = range->second.empty() ? map.erase(range) : std::next(range);
        }
    }
    PropertyAdapterBase& adapter = *entry->second;
    // Disconnected before the adapter leaves the map, so none of its signals reach the set
    // afterwards.
    adapter.statusChanged.disconnect_all_slots();
    adapter.writeFinished.disconnect_all_slots();
    adapter.valueRequested.disconnect_all_slots();
    propertyValues_->removeValue(id);
    adapters_.erase(entry);
}

// Every identifier the validator names needs an adapter. adapterAt throws at the first one
// missing, after the earlier adapters already hold the validator.
void Properties::addDependencyValidator(const std::shared_ptr<PropertyDependencyValidator>& validator)
{
    for (const PropertyId id : validator->getPropertyIds()) {
        adapterAt(id).addDependencyValidator(validator);
    }
}

// A source without an adapter adds nothing. An unknown target throws, and targets handled before
// it keep their constraint.
void Properties::addConstraint(PropertyId source, const PropertyAdapterBase::StatusConstraint& constraint,
                               const std::vector<PropertyId>& targets)
{
    const auto sourceEntry = adapters_.find(source);
    if (sourceEntry == adapters_.end()) {
        return;
    }
    for (const PropertyId target : targets) {
        adapterAt(target).setStatusConstraintByValuesFunction(constraint, {sourceEntry->second}, propertyValues_.get());
    }
}

void Properties::indexAdapterRanges(const PropertyAdapterBase& adapter)
{
    const connection::AddressRanges ranges = adapter.getAddressRanges();
    if (ranges.empty()) {
        return;
    }
    // operator[] creates the device type's map even when none of the ranges end up inserted.
    for (const DeviceType deviceType : DeviceType::getAll()) {
        if (!adapter.isAvailableFor(deviceType)) {
            continue;
        }
        RangeMap& map = rangeIndex_[deviceType];
        for (const connection::AddressRange& range : ranges) {
            // A range that overlaps an indexed one only partly stays out of the index.
            insertRanges(map, connection::AddressRanges(range), adapter.getPropertyId());
        }
    }
}

// Every range is checked before any is inserted, so a conflict leaves the map unchanged. A range
// equal to an existing key adds the identifier to that key's set.
bool Properties::insertRanges(RangeMap& map, const connection::AddressRanges& ranges, PropertyId id)
{
    // Keys are pairwise disjoint: only a key equal to the range may share addresses with it.
    for (const connection::AddressRange& range : ranges) {
        // Example: keys [0,3] and [8,9] with range [2,5]. lower_bound finds [8,9], its predecessor
        // [0,3] overlaps the range, and the insert fails.
        auto key = map.lower_bound(range);
        if (key != map.begin() && std::prev(key)->first.overlaps(range)) {
            return false;
        }
        // Each later key starting at or before the range's last address shares addresses with it,
        // so it must equal the range.
        for (; key != map.end() && key->first.firstAddress <= range.lastAddress; ++key) {
            if (key->first != range) {
                return false;
            }
        }
    }
    for (const connection::AddressRange& range : ranges) {
        map[range].insert(id);
    }
    return true;
}

// Partial overlaps count here. The one earlier key reaching into the range is included, then every
// key starting within it. Example: keys [0,3] and [4,7] with range [2,5] collect the identifiers
// of both.
std::set<PropertyId> Properties::collectIdsInRanges(const RangeMap& map, const connection::AddressRanges& ranges)
{
    std::set<PropertyId> ids;
    for (const connection::AddressRange& range : ranges) {
        auto key = map.lower_bound(range);
        if (key != map.begin() && std::prev(key)->first.overlaps(range)) {
            --key;
        }
        for (; key != map.end() && key->first.firstAddress <= range.lastAddress; ++key) {
            ids.insert(key->second.begin(), key->second.end());
        }
    }
    return ids;
}

// Drops identifiers whose adapter covers exactly these ranges; identifiers with no adapter stay.
void Properties::removeConflictingAdapters(std::set<PropertyId>& ids, const connection::AddressRanges& ranges) const
{
    std::erase_if(ids, [&](PropertyId id) {
        const auto entry = adapters_.find(id);
        return entry != adapters_.end() && entry->second->getAddressRanges() == ranges;
    });
}

// A device type with no index entry yields an empty set.
std::set<PropertyId> Properties::findPropertyIdsInRanges(const connection::AddressRange& range,
                                                         DeviceType deviceType) const
{
    const auto entry = rangeIndex_.find(deviceType);
    if (entry == rangeIndex_.end()) {
        return {};
    }
    return collectIdsInRanges(entry->second, connection::AddressRanges(range));
}

void Properties::onTaskRangesWritten(const connection::AddressRanges& ranges)
{
    // A set already going away keeps no values worth invalidating.
    const std::shared_ptr<Properties> self = weakSelf_.lock();
    if (!self) {
        return;
    }
    // The device type and the range index change only inside transactions, which hold the values lock:
    // take it (through the task's result transaction) before reading either.
    const TaskResultTransaction result = createTaskResultTransaction();
    // With no device type known yet, nothing is invalidated.
    if (!lastDeviceType_) {
        return;
    }
    const auto entry = rangeIndex_.find(*lastDeviceType_);
    if (entry == rangeIndex_.end()) {
        return;
    }
    for (const PropertyId id : collectIdsInRanges(entry->second, ranges)) {
        result.getValuesTransaction().invalidateValue(id);
    }
}

// A repeated type changes nothing. Otherwise the hook runs before every adapter updates its
// status, and a live transaction is marked so its summary reports the change.
void Properties::applyDeviceType(const std::optional<DeviceType>& deviceType, PropertyValues::Transaction& transaction)
{
    if (deviceType == lastDeviceType_) {
        return;
    }
    lastDeviceType_ = deviceType;
    onDeviceTypeChanged(lastDeviceType_, transaction);
    for (auto& [id, adapter] : adapters_) {
        adapter->updateStatus(lastDeviceType_, transaction);
    }
    if (const std::shared_ptr<TransactionData> data = currentTransactionData_.lock()) {
        data->deviceTypeChanged = true;
    }
}

// The returned reference points into the connection-state transaction's data, so it is valid only
// while that transaction lives.
const std::optional<DeviceType>& Properties::getDeviceType(const PropertiesTransaction& /*transaction*/)
{
    // While a connection-state transaction lives, the type it is establishing.
    if (const std::shared_ptr<ConnectionStateTransactionData> state = currentConnectionStateTransactionData_.lock()) {
        return state->deviceType_;
    }
    return lastDeviceType_;
}

// A missing transaction throws. With no device type, nothing is read, and identifiers without an
// adapter are skipped.
void Properties::readPropertiesIfNeeded(const std::set<PropertyId>& ids, std::optional<PropertiesTransaction>& transaction)
{
    if (!transaction) {
        throwBadOptionalAccess();
    }
    if (!getDeviceType(*transaction)) {
        return;
    }
    for (const PropertyId id : ids) {
        if (PropertyAdapterBase* adapter = transaction->getAdapter(id)) {
            adapter->readIfNeeded(transaction->getValuesTransaction());
        }
    }
}

// Reads are requested in a transaction that ends before polling starts, so the set is not held
// between polls. Each poll opens a fresh transaction and stops at the first identifier that lacks
// an adapter or a value, so an unknown identifier always runs into the timeout. Example: a 120 ms
// timeout checks at about 0, 50, 100 and 150 ms, then fails.
VoidResult Properties::waitForProperties(const std::set<PropertyId>& ids, DurationNs timeout)
{
    {
        const PropertiesTransaction transaction = createTransaction();
        for (const PropertyId id : ids) {
            if (PropertyAdapterBase* adapter = transaction.getAdapter(id)) {
                adapter->readIfNeeded(transaction.getValuesTransaction());
            }
        }
    }
    const Timeout deadline(timeout);
    for (;;) {
        bool complete = true;
        {
            const PropertiesTransaction transaction = createTransaction();
            for (const PropertyId id : ids) {
                if (!transaction.getAdapter(id) || !transaction.getValuesTransaction().hasValue(id)) {
                    complete = false;
                    break;
                }
            }
        }
        if (complete) {
            return VoidResult::createOk();
        }
        if (deadline.isExpired()) {
            break;
        }
        timeSource().sleepFor(WAIT_FOR_PROPERTIES_POLL);
    }
    // The details give the milliseconds elapsed when the wait gave up.
    return VoidResult::createError("Read parameters error!", format("timedout: {}ms", deadline.elapsedMilliseconds()));
}

// The regular manager's notifier, which createTaskManager hands on to each manager it builds
// later.
const std::shared_ptr<ProgressNotifier>& Properties::getProgressNotifier()
{
    return taskManager_->getProgressNotifier();
}

// The base set exposes no memory descriptors.
std::vector<connection::GenericMemoryDescriptor> Properties::getMemoryDescriptors(
    const PropertiesTransaction& /*transaction*/)
{
    return {};
}

const std::vector<PropertyId>& Properties::getConnectionRefreshIds(const PropertiesTransaction& /*transaction*/)
{
    return connectionRefreshIds_;
}

void Properties::setConnectionRefreshIds(const std::vector<PropertyId>& ids, const PropertiesTransaction& /*transaction*/)
{
    connectionRefreshIds_ = ids;
}

// The base version does nothing; applyDeviceType calls it before the adapters update.
void Properties::onDeviceTypeChanged(const std::optional<DeviceType>& /*deviceType*/,
                                     PropertyValues::Transaction& /*transaction*/)
{
}

// An empty summary raises no signal.
void Properties::emitChanges(const TransactionSummary& summary)
{
    if (!summary.isEmpty()) {
        changed(summary);
    }
}

} // namespace core
