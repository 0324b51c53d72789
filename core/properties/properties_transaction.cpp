/*
 * Opens property transactions and records what happens inside them. A transaction holds mutex_ and
 * a values transaction; createPropertiesTransaction builds the shared data that keeps both, and
 * when the last copy of a PropertiesTransaction goes, mutex_ is unlocked and a summary of the
 * recorded changes is emitted. Adapter callbacks reach the open transaction through the weak
 * currentTransactionData_ and add status changes, write results and read requests to it. Task
 * results either join the open transaction or take a values transaction of their own, whose
 * changes are merged into a waiting transaction. The PropertiesTransaction queries treat unknown
 * ids as absent.
 */
#include <exception>
#include <mutex>
#include <stdexcept>

#include "core/base/format.h"
#include "core/properties/properties.h"
#include "core/properties/internal/properties_transaction_data.h"
#include "core/types/property_ids.h"
#include "core/base/standard_errors.h"
#include "core/base/timeout.h"
#include "logging/logging.h"

namespace core {

namespace {

// A lock wait is worth a log line from 2 ms on.
constexpr std::int64_t LOCK_DELAY_LOGGED_ABOVE_MS = 1;

} // namespace

// ---- Opening transactions ----

const char* Properties::threadLabel() const
{
    // Labels the calling thread for the delay logs; without an indicator every thread counts as
    // Other.
    return mainThreadIndicator_ && mainThreadIndicator_->isMainThread() ? "GUI" : "Other";
}

Properties::PropertiesTransaction Properties::createTransaction()
{
    return lockAndCreateTransaction();
}

Properties::PropertiesTransaction Properties::lockAndCreateTransaction()
{
    const Timeout stopwatch;
    // The stopwatch covers both the try and the blocking lock, so an uncontended call measures
    // about 0 ms and logs nothing.
    if (!mutex_.tryLock()) {
        mutex_.lock();
    }
    const std::int64_t waited = stopwatch.elapsedMilliseconds();
    if (waited > LOCK_DELAY_LOGGED_ABOVE_MS) {
        LOG_PROPERTIES(DEBUG) << format("transaction created - thread: {} waited: {}ms", threadLabel(), waited);
    }
    return createPropertiesTransaction();
}

std::optional<Properties::PropertiesTransaction> Properties::tryCreateTransaction(DurationNs timeout)
{
    // Gives nullopt when mutex_ stays taken for the whole timeout; unlike lockAndCreateTransaction
    // it logs no wait.
    if (!mutex_.tryLockFor(timeout)) {
        return std::nullopt;
    }
    return createPropertiesTransaction();
}

Properties::PropertiesTransaction Properties::createPropertiesTransaction()
{
    // The caller must already hold mutex_. The unique_lock adopts it, so a throw below unlocks it
    // again; once the data exists, release() hands the lock to the data, whose destructor unlocks
    // it.
    std::unique_lock<TrackedTimedMutex> setLock(mutex_, std::adopt_lock);
    // Without an owner the transaction could not keep the property set alive; refuse before any lock
    // of the values is taken.
    std::shared_ptr<Properties> self = weakSelf_.lock();
    if (!self) {
        throw std::logic_error("transaction on a property set without owning shared pointer");
    }
    const Timeout stopwatch;
    // Taken after mutex_, so the set lock always comes before the values lock here; a wait over 1
    // ms is logged as a warning rather than a debug line.
    PropertyValues::Transaction values = propertyValues_->createTransaction();
    const std::int64_t waited = stopwatch.elapsedMilliseconds();
    if (waited > LOCK_DELAY_LOGGED_ABOVE_MS) {
        LOG_PROPERTIES(WARNING) << format("lock adapters DELAY! - thread: {} waited: {}ms", threadLabel(), waited);
    }
    auto data = std::make_shared<PropertiesTransactionData>(std::move(self), std::move(values));
    setLock.release();
    // Published as a weak pointer, so adapter callbacks and task results reach this transaction
    // while it is open without keeping it alive.
    currentTransactionData_ = data;
    return PropertiesTransaction(std::move(data));
}

Properties::TaskResultTransaction Properties::createTaskResultTransaction()
{
    // With a manager that runs tasks on the adding thread, the result goes into the open
    // transaction's own values when it has them, and no second values lock is taken.
    if (getTaskManager()->runsTasksOnAddingThread()) {
        // A direct task runs inside the transaction that created it and stores its result there.
        std::shared_ptr<TransactionData> open = currentTransactionData_.lock();
        if (open && open->valuesTransaction) {
            return TaskResultTransaction(std::move(open), nullptr);
        }
    }
    // A queued task (or, never in practice, a direct one outside any transaction) takes the values
    // lock for its result.
    PropertyValues::Transaction values = propertyValues_->createTransaction();
    std::shared_ptr<TransactionData> open = currentTransactionData_.lock();
    std::shared_ptr<Properties> self = weakSelf_.lock();
    if (!self) {
        throw std::logic_error("task result on a property set without owning shared pointer");
    }
    // The result's changes reach the waiting transaction only when the TaskResultTransactionData
    // ends; currentTaskResultTransactionData_ lets readRequestedProperty find these values
    // meanwhile.
    if (open) {
        // A connection transaction has let the values lock go while it waits for running tasks: the
        // result joins its summary.
        auto taskData = std::make_shared<TaskResultTransactionData>(std::move(self), std::move(values));
        currentTaskResultTransactionData_ = taskData;
        return TaskResultTransaction(nullptr, std::move(taskData));
    }
    // No transaction is open: the result is reported in a summary of its own.
    auto data = std::make_shared<TransactionData>(std::move(self), std::move(values));
    currentTransactionData_ = data;
    return TaskResultTransaction(std::move(data), nullptr);
}

// ---- Recording what changes ----

void Properties::onAdapterStatusChanged(unsigned long long number)
{
    const std::optional<PropertyId> id = PropertyId::fromIndex(number);
    const std::shared_ptr<TransactionData> data = currentTransactionData_.lock();
    // A number that is no valid PropertyId index, or a callback while no transaction is open, is
    // ignored.
    if (id && data) {
        data->statusChangedIds.insert(*id);
    }
}

void Properties::onAdapterWriteFinished(unsigned long long number, const std::string& message, const std::string& detail)
{
    const std::optional<PropertyId> id = PropertyId::fromIndex(number);
    const std::shared_ptr<TransactionData> data = currentTransactionData_.lock();
    if (!id || !data) {
        return;
    }
    // An empty message means success. One id may be in both writeSucceededIds and writeErrors, and
    // a later error for the same id replaces the earlier one.
    if (message.empty()) {
        // An earlier failure of the same transaction stays reported.
        data->writeSucceededIds.insert(*id);
    } else {
        data->writeErrors.insert_or_assign(*id, VoidResult::createError(message, detail));
    }
}

void Properties::onAdapterValueRequested(unsigned long long number)
{
    const std::optional<PropertyId> id = PropertyId::fromIndex(number);
    const std::shared_ptr<TransactionData> data = currentTransactionData_.lock();
    if (!id || !data) {
        return;
    }
    // The id is inserted before the read, so only the first request in a transaction reads; a
    // repeat, even one raised during that read, does nothing.
    if (data->requestedIds.insert(*id).second) {
        readRequestedProperty(*id, *data);
    }
}

void Properties::readRequestedProperty(PropertyId id, TransactionData& data)
{
    // Reads through the transaction's own values if it has them, otherwise through the task
    // result's values; with neither it throws bad_optional_access.
    if (data.valuesTransaction) {
        adapterAt(id).readIfNeeded(*data.valuesTransaction);
        return;
    }
    // A connection transaction waits for running tasks: the request comes from a task's result.
    const std::shared_ptr<TaskResultTransactionData> taskData = currentTaskResultTransactionData_.lock();
    if (!taskData || !taskData->valuesTransaction) {
        throw std::bad_optional_access();
    }
    adapterAt(id).readIfNeeded(*taskData->valuesTransaction);
}

// ---- Ending transactions ----

Properties::TransactionData::~TransactionData()
{
    // Ids kept while the values were released, and those merged in from task results, are joined
    // with the values transaction's own changes; the values transaction ends before emitChanges,
    // so listeners run without it.
    endGuarded("transaction end", [this] {
        auto changes = std::make_shared<TransactionChanges>();
        changes->valueChangedIds = std::move(valueChangedIds);
        if (valuesTransaction) {
            const std::set<PropertyId>& changed = valuesTransaction->getChangedPropertyIds();
            changes->valueChangedIds.insert(changed.begin(), changed.end());
        }
        valuesTransaction.reset();
        changes->statusChangedIds = std::move(statusChangedIds);
        changes->writeSucceededIds = std::move(writeSucceededIds);
        changes->writeErrors = std::move(writeErrors);
        changes->deviceTypeChanged = deviceTypeChanged;
        properties->emitChanges(TransactionSummary(std::move(changes)));
    });
}

Properties::PropertiesTransactionData::~PropertiesTransactionData()
{
    // This derived destructor runs before the TransactionData one, so mutex_ is unlocked before
    // the summary is emitted.
    endGuarded("transaction unlock", [this] { properties->mutex_.unlock(); });
}

// ---- Handles ----

Properties::TaskResultTransactionData::~TaskResultTransactionData()
{
    endGuarded("task result end", [this] {
        // Merging into the transaction still open is how a connection transaction's summary covers
        // results stored while it waited; with none open, nothing is merged.
        const std::shared_ptr<TransactionData> waiting = properties->currentTransactionData_.lock();
        if (waiting && valuesTransaction) {
            const std::set<PropertyId>& changed = valuesTransaction->getChangedPropertyIds();
            waiting->valueChangedIds.insert(changed.begin(), changed.end());
        }
        valuesTransaction.reset();
    });
}

// createTaskResultTransaction sets exactly one of the two pointers.
Properties::TaskResultTransaction::TaskResultTransaction(std::shared_ptr<TransactionData> data,
                                                         std::shared_ptr<TaskResultTransactionData> taskData)
    : data_(std::move(data)), taskData_(std::move(taskData))
{
}

PropertyValues::Transaction& Properties::TaskResultTransaction::getValuesTransaction() const
{
    // Prefers the transaction data; value() throws bad_optional_access if that data's values are
    // released, as during a connection transaction's wait.
    if (data_) {
        return data_->valuesTransaction.value();
    }
    if (!taskData_) {
        throw std::bad_optional_access();
    }
    return taskData_->valuesTransaction.value();
}

Properties::PropertiesTransaction::PropertiesTransaction(std::shared_ptr<PropertiesTransactionData> data)
    : data_(std::move(data))
{
}

PropertyValues::Transaction& Properties::PropertiesTransaction::getValuesTransaction() const
{
    // Throws bad_optional_access while releaseValuesWhile has the values released.
    return data_->valuesTransaction.value();
}

connection::IDeviceInterface* Properties::PropertiesTransaction::getDeviceInterface() const
{
    return data_->properties->getDeviceInterface();
}

Properties& Properties::PropertiesTransaction::getProperties() const
{
    return *data_->properties;
}

PropertyAdapterBase* Properties::PropertiesTransaction::getAdapter(PropertyId id) const
{
    const auto& adapters = data_->properties->adapters_;
    const auto entry = adapters.find(id);
    // Unknown ids give nullptr; the queries below turn that into false, an empty result or no
    // action.
    return entry == adapters.end() ? nullptr : entry->second.get();
}

const std::type_info& Properties::PropertiesTransaction::getValueType(PropertyId id) const
{
    const PropertyAdapterBase* adapter = getAdapter(id);
    // typeid(void) marks an unknown id.
    return adapter ? adapter->valueType() : typeid(void);
}

std::set<PropertyId> Properties::PropertiesTransaction::getPropertyIds() const
{
    std::set<PropertyId> ids;
    // Every adapter's id, in std::set order.
    for (const auto& [id, adapter] : data_->properties->adapters_) {
        ids.insert(id);
    }
    return ids;
}

VoidResult Properties::PropertiesTransaction::getLastWriteResult(PropertyId id) const
{
    const PropertyAdapterBase* adapter = getAdapter(id);
    // An unknown id gives an error whose detail is the id's name.
    return adapter ? adapter->getLastWriteResult() : VoidResult::createError("Unknown property!", id.getName());
}

bool Properties::PropertiesTransaction::isPropertyAvailable(PropertyId id) const
{
    const PropertyAdapterBase* adapter = getAdapter(id);
    // Availability is judged for the device type the set reports for this transaction.
    return adapter && adapter->isAvailableFor(getProperties().getDeviceType(*this));
}

// A set's own table serves every row it holds, whether or not the catalogue marks the identifier as
// versioned: a model may introduce a property in a later release than the other models did. A marked
// identifier without a row is served by no firmware of the set.
bool Properties::PropertiesTransaction::isPropertySupported(PropertyId id) const
{
    if (!getAdapter(id)) {
        return false;
    }
    const std::optional<Version> minimum = getMinimumVersion(id);
    // An id with an adapter, no row and no catalogue mark is supported without any version check.
    if (!minimum && !id.hasMinimumVersion()) {
        return true;
    }
    // From here a minimum applies: a marked id without a row fails, and so does one unavailable
    // for the device type.
    if (!minimum || !isPropertyAvailable(id)) {
        return false;
    }
    const OptionalResult<Version> firmware = getValue<Version>(PropertyIds::MAIN_FIRMWARE_VERSION);
    // With a minimum of 2.1, firmware 2.0 gives false and 2.1 gives true; an empty or failed
    // firmware value gives false.
    return firmware && firmware->isOk() && firmware->value() >= *minimum;
}

std::optional<Version> Properties::PropertiesTransaction::getMinimumVersion(PropertyId id) const
{
    // Only ids with an adapter report a minimum, even if getMinimumVersions lists them.
    if (!getAdapter(id)) {
        return std::nullopt;
    }
    const std::map<PropertyId, Version>& minimums = getProperties().getMinimumVersions();
    const auto minimum = minimums.find(id);
    return minimum == minimums.end() ? std::nullopt : std::optional<Version>(minimum->second);
}

bool Properties::PropertiesTransaction::isPropertyEnabled(PropertyId id) const
{
    PropertyAdapterBase* adapter = getAdapter(id);
    // Enabled means readable or writable with the current values.
    return adapter && (adapter->isReadable(getValuesTransaction()) || adapter->isWritable(getValuesTransaction()));
}

bool Properties::PropertiesTransaction::isPropertyReadable(PropertyId id) const
{
    PropertyAdapterBase* adapter = getAdapter(id);
    return adapter && adapter->isReadable(getValuesTransaction());
}

bool Properties::PropertiesTransaction::isPropertyWritable(PropertyId id) const
{
    PropertyAdapterBase* adapter = getAdapter(id);
    return adapter && adapter->isWritable(getValuesTransaction());
}

void Properties::PropertiesTransaction::readPropertyIfNeeded(PropertyId id) const
{
    // Unknown ids are skipped silently, here and in the two methods below.
    if (PropertyAdapterBase* adapter = getAdapter(id)) {
        adapter->readIfNeeded(getValuesTransaction());
    }
}

void Properties::PropertiesTransaction::rereadPropertyIfPresent(PropertyId id) const
{
    if (PropertyAdapterBase* adapter = getAdapter(id)) {
        adapter->rereadIfPresent(getValuesTransaction());
    }
}

void Properties::PropertiesTransaction::forceReadProperty(PropertyId id) const
{
    if (PropertyAdapterBase* adapter = getAdapter(id)) {
        adapter->forceRead(getValuesTransaction());
    }
}

void Properties::PropertiesTransaction::invalidateProperty(PropertyId id) const
{
    if (PropertyAdapterBase* adapter = getAdapter(id)) {
        // The value is invalidated under the adapter's own property id.
        getValuesTransaction().invalidateValue(adapter->getPropertyId());
    }
}

void Properties::PropertiesTransaction::invalidatePropertyAndSources(PropertyId id) const
{
    PropertyAdapterBase* adapter = getAdapter(id);
    if (adapter == nullptr) {
        return;
    }
    // Only the direct sources are invalidated, before the property itself; invalidateProperty
    // skips sources without an adapter and does not recurse.
    for (const PropertyId source : adapter->getSourcePropertyIds()) {
        invalidateProperty(source);
    }
    invalidateProperty(id);
}

std::string Properties::PropertiesTransaction::getPropertyValueAsString(PropertyId id) const
{
    PropertyAdapterBase* adapter = getAdapter(id);
    // An unknown id gives an empty string.
    return adapter ? adapter->getValueAsString(getValuesTransaction()) : std::string();
}

} // namespace core
