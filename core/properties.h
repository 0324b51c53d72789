#pragma once
// The base of every property set: one per core model, and the target object that fronts them. It
// owns one adapter per registered identifier, the store of current values, the task manager that runs
// device tasks, the device interface those tasks use, the device type of the connected core and an
// index from device address ranges to the properties stored there. Callers reach values only inside
// transactions: a transaction holds the property set's lock and then the values lock for its whole
// life, collects what changed, and when its last copy goes releases both locks and raises `changed`
// with a summary. A property set is always owned by a shared pointer, whose weak copy the creator
// hands to setWeakSelf before the first transaction.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "core/connection/address_range.h"
#include "core/connection/device_interface.h"
#include "core/device_type.h"
#include "core/main_thread_indicator.h"
#include "core/progress_notifier.h"
#include "core/property_adapter_base.h"
#include "core/property_adapter_value.h"
#include "core/property_dependency_validator.h"
#include "core/property_id.h"
#include "core/property_value.h"
#include "core/property_values.h"
#include "core/result.h"
#include "core/task_manager.h"
#include "core/time_source.h"
#include "core/tracked_timed_mutex.h"
#include "core/transaction_summary.h"
#include "core/version.h"

namespace core {

class Properties {
public:
    // Chooses the regular task manager: DIRECT runs each task at once on the calling thread; any other
    // value is QUEUED, worker threads with at most eight tasks running.
    enum class Mode : int {
        DIRECT = 0,
        QUEUED = 1,
    };

    // Bookkeeping of one open transaction (defined with the transaction code).
    struct TransactionData;
    struct PropertiesTransactionData;

    // A shared handle on an open transaction of one property set; both locks are held until the last
    // copy is destroyed. A thread never opens a second transaction on the same set while one is open.
    class PropertiesTransaction {
    public:
        explicit PropertiesTransaction(std::shared_ptr<PropertiesTransactionData> data);

        // The registered adapter, or null.
        PropertyAdapterBase* getAdapter(PropertyId id) const;
        // The adapter's value type; the type of void without an adapter.
        const std::type_info& getValueType(PropertyId id) const;
        std::set<PropertyId> getPropertyIds() const;
        // "Unknown property!" with the identifier's name without an adapter.
        VoidResult getLastWriteResult(PropertyId id) const;
        // The adapter exists and is available for the transaction's device type.
        bool isPropertyAvailable(PropertyId id) const;
        // Available, and the connected firmware reaches the property's minimum version (if one applies).
        bool isPropertySupported(PropertyId id) const;
        bool isPropertyEnabled(PropertyId id) const;
        bool isPropertyReadable(PropertyId id) const;
        bool isPropertyWritable(PropertyId id) const;
        // These do nothing without an adapter.
        void readPropertyIfNeeded(PropertyId id) const;
        void rereadPropertyIfPresent(PropertyId id) const;
        void forceReadProperty(PropertyId id) const;
        void invalidateProperty(PropertyId id) const;
        // Read if needed, then the value as text; empty without an adapter.
        std::string getPropertyValueAsString(PropertyId id) const;
        // The property's minimum firmware version, when one applies and the model names one.
        std::optional<Version> getMinimumVersion(PropertyId id) const;

        // The typed value of an available adapter (read if needed); empty when the adapter has another
        // value type; "Unsupported property!" when there is no available adapter.
        template <typename T>
        OptionalResult<T> getValue(PropertyId id) const;

        // Raises std::bad_optional_access while the transaction holds no values transaction, which
        // callers never see.
        PropertyValues::Transaction& getValuesTransaction() const;
        // The property set's device interface; may be null.
        connection::IDeviceInterface* getDeviceInterface() const;
        // The property set the transaction was opened on.
        Properties& getProperties() const;

    private:
        friend class Properties;

        std::shared_ptr<PropertiesTransactionData> data_;
    };

    // What a running device task stores its result through: the open transaction when tasks run
    // directly, else a values transaction of its own.
    class TaskResultTransaction {
    public:
        explicit TaskResultTransaction(std::shared_ptr<TransactionData> data);

        PropertyValues::Transaction& getValuesTransaction() const;

    private:
        std::shared_ptr<TransactionData> data_;
    };

    Properties(std::shared_ptr<connection::IDeviceInterface> deviceInterface, Mode mode,
               std::shared_ptr<IMainThreadIndicator> mainThreadIndicator);
    virtual ~Properties();
    Properties(const Properties&) = delete;
    Properties& operator=(const Properties&) = delete;

    // Raised when a transaction that changed something has ended, after both locks were released,
    // on the thread that ended it.
    boost::signals2::signal<void(const TransactionSummary&)> changed;

    // Takes the lock, waiting as long as needed.
    virtual PropertiesTransaction createTransaction();
    // Empty when the lock is not free within the time-out.
    virtual std::optional<PropertiesTransaction> tryCreateTransaction(DurationNs timeout);
    // Reads what is missing, then polls until every identifier holds a value or an error;
    // "Read parameters error!" after the time-out.
    virtual VoidResult waitForProperties(const std::set<PropertyId>& ids, DurationNs timeout);
    // Reads the identifiers' values if needed; an empty transaction is a programming error.
    virtual void readPropertiesIfNeeded(const std::set<PropertyId>& ids,
                                        std::optional<PropertiesTransaction>& transaction);
    virtual const std::shared_ptr<ProgressNotifier>& getProgressNotifier();
    // The device type the transaction works with.
    virtual const std::optional<DeviceType>& getDeviceType(const PropertiesTransaction& transaction);
    // The properties read (if needed) at the end of every connection-state transaction.
    virtual const std::vector<PropertyId>& getConnectionRefreshIds(const PropertiesTransaction& transaction);
    virtual void setConnectionRefreshIds(const std::vector<PropertyId>& ids, const PropertiesTransaction& transaction);
    // Called when the device type has changed, before the adapters' status is updated.
    virtual void onDeviceTypeChanged(const std::optional<DeviceType>& deviceType,
                                     PropertyValues::Transaction& transaction);
    // Raises `changed` unless the summary is empty.
    virtual void emitChanges(const TransactionSummary& summary);
    // The lowest firmware version that supports each property with a minimum version.
    virtual const std::map<PropertyId, Version>& getMinimumVersions() const = 0;

    // Unregisters a property; nothing happens for an identifier without adapter.
    void removeAdapter(PropertyId id);
    // Attaches the validator to the adapter of every identifier it watches; an identifier without an
    // adapter raises std::out_of_range.
    void addDependencyValidator(const std::shared_ptr<PropertyDependencyValidator>& validator);
    // The identifiers whose indexed ranges for the device type overlap the range.
    std::set<PropertyId> findPropertyIdsInRanges(const connection::AddressRange& range, DeviceType deviceType) const;
    // When the source has an adapter, limits each target's status by the constraint, recomputed
    // whenever the source's value changes; a target without adapter raises std::out_of_range.
    void addConstraint(PropertyId source, const PropertyAdapterBase::StatusConstraint& constraint,
                       const std::vector<PropertyId>& targets);

    // Accessors without locks of their own: callers hold a transaction wherever the data can change.
    const std::map<PropertyId, std::shared_ptr<PropertyAdapterBase>>& getAdapters() const { return adapters_; }
    const std::shared_ptr<PropertyValues>& getPropertyValues() const { return propertyValues_; }
    connection::IDeviceInterface* getDeviceInterface() const { return deviceInterface_.get(); }
    const std::optional<DeviceType>& getLastDeviceType() const { return lastDeviceType_; }
    // The override manager of a connection-exclusive transaction while one lives, else the regular one.
    ITaskManager* getTaskManager() const;

protected:
    // The creator calls this right after making the owning shared pointer.
    void setWeakSelf(const std::shared_ptr<Properties>& self) { weakSelf_ = self; }
    const std::weak_ptr<Properties>& getWeakSelf() const { return weakSelf_; }

    // Registers one property: its value, its index entries and its adapter (an identifier keeps its
    // first adapter and value).
    void addValueAdapter(std::shared_ptr<PropertyValueBase> value, std::shared_ptr<PropertyAdapterBase> adapter);

private:
    using RangeMap = std::map<connection::AddressRange, std::set<PropertyId>>;

    std::shared_ptr<ITaskManager> createTaskManager(Mode mode);
    void onTaskRangesWritten(const connection::AddressRanges& ranges);
    void indexAdapterRanges(const PropertyAdapterBase& adapter);
    static bool insertRanges(RangeMap& map, const connection::AddressRanges& ranges, PropertyId id);
    static std::set<PropertyId> collectIdsInRanges(const RangeMap& map, const connection::AddressRanges& ranges);
    void applyDeviceType(const std::optional<DeviceType>& deviceType, PropertyValues::Transaction& transaction);
    TaskResultTransaction createTaskResultTransaction();

    PropertiesTransaction lockAndCreateTransaction();
    // The caller holds the property set's lock; it is released again when this fails.
    PropertiesTransaction createPropertiesTransaction();
    const char* threadLabel() const;

    void onAdapterStatusChanged(unsigned long long number);
    void onAdapterWriteFinished(unsigned long long number, const std::string& message, const std::string& detail);
    void onAdapterValueRequested(unsigned long long number);
    void readRequestedProperty(PropertyId id, TransactionData& data);
    // The registered adapter; std::out_of_range "invalid map<K, T> key" without one.
    PropertyAdapterBase& adapterAt(PropertyId id) const;

    std::weak_ptr<Properties> weakSelf_;
    std::shared_ptr<ITaskManager> taskManager_;
    std::shared_ptr<ITaskManager> overrideTaskManager_;
    std::shared_ptr<connection::IDeviceInterface> deviceInterface_;
    std::shared_ptr<IMainThreadIndicator> mainThreadIndicator_;
    std::shared_ptr<PropertyValues> propertyValues_;
    std::map<PropertyId, std::shared_ptr<PropertyAdapterBase>> adapters_;
    std::weak_ptr<TransactionData> currentTransactionData_;
    TrackedTimedMutex mutex_;
    std::optional<DeviceType> lastDeviceType_;
    std::vector<PropertyId> connectionRefreshIds_;
    std::map<DeviceType, RangeMap> rangeIndex_;
};

template <typename T>
OptionalResult<T> Properties::PropertiesTransaction::getValue(PropertyId id) const
{
    PropertyAdapterBase* adapter = getAdapter(id);
    if (!adapter || !adapter->isAvailableFor(getProperties().getDeviceType(*this))) {
        return makeOptionalError<T>("Unsupported property!",
                                    "Requested property id does not exist for current device: " + id.getName());
    }
    auto* typed = dynamic_cast<PropertyAdapterValue<T>*>(adapter);
    return typed ? typed->getValue(getValuesTransaction()) : OptionalResult<T>();
}

} // namespace core
