#pragma once
// The base of every property set: one per core model, and the target object that fronts them. It
// owns one adapter per registered identifier, the store of current values, the task manager that runs
// device tasks, the device interface those tasks use, the device type of the connected core and an
// index from device address ranges to the properties stored there. Callers reach values only inside
// transactions: a transaction holds the property set's lock and then the values lock for its whole
// life, collects what changed, and when its last copy goes releases both locks and raises `changed`
// with a summary. A property set is always owned by a shared pointer, whose weak copy the creator
// hands to setWeakSelf before the first transaction.

#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <span>
#include <optional>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "core/types/address_range.h"
#include "core/connection/device_interface.h"
#include "core/connection/generic_memory_descriptor.h"
#include "core/types/device_type.h"
#include "core/properties/main_thread_indicator.h"
#include "core/base/progress_notifier.h"
#include "core/properties/property_adapter_base.h"
#include "core/properties/property_adapter_value.h"
#include "core/properties/property_dependency_validator.h"
#include "core/types/property_id.h"
#include "core/properties/property_value.h"
#include "core/properties/property_values.h"
#include "core/base/result.h"
#include "core/tasks/task_manager.h"
#include "core/base/time_source.h"
#include "core/base/timeout.h"
#include "core/base/tracked_timed_mutex.h"
#include "core/properties/transaction_summary.h"
#include "core/types/version.h"

namespace core {

class Properties {
public:
    // Chooses the regular task manager: DIRECT runs each task at once on the calling thread; any other
    // value is QUEUED, worker threads with at most eight tasks running.
    enum class Mode : int {
        DIRECT = 0,
        QUEUED = 1,
    };

    // Bookkeeping of open transactions (defined with the transaction code).
    struct TransactionData;
    struct PropertiesTransactionData;
    struct TaskResultTransactionData;
    struct ConnectionExclusiveTransactionData;
    class ConnectionStateTransactionData;
    class ConnectionExclusiveTransaction;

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
        // Drops the held value of the property and of everything it is computed from (a component's
        // composite, a derived value's sources), so the next read fetches them from the core again.
        void invalidatePropertyAndSources(PropertyId id) const;
        // Read if needed, then the value as text; empty without an adapter.
        std::string getPropertyValueAsString(PropertyId id) const;
        // The property's minimum firmware version, when one applies and the model names one.
        std::optional<Version> getMinimumVersion(PropertyId id) const;

        // The typed value of an available adapter (read if needed); empty when the adapter has another
        // value type; "Unsupported property!" when there is no available adapter.
        template <typename T>
        OptionalResult<T> getValue(PropertyId id) const;
        // Hands the value to the adapter, which decides by its own writability and validation; no
        // availability test. "Unsupported property!" without an adapter, "Unable to set value!" when
        // the adapter has another value type. Success means the write was accepted, not that the core
        // holds the value.
        template <typename T>
        VoidResult setValue(PropertyId id, const T& value) const;

        // Raw device memory access: each call adds one READ_WILD or WRITE_WILD task to the manager in
        // use and returns the future of its result (with a direct manager the task has run when the
        // call returns). A task that is dropped leaves its future broken. A request whose bytes do not
        // fit the 32-bit address space is refused at once ("Reading interrupted" / "Writing
        // interrupted"); a request of no elements covers the single address. Element types: reads of
        // 8 and 32 bits simple, of 8 and 16 bits with progress; writes of 8 and 32 bits simple, of 8 bits
        // with progress. Words follow the device interface's byte order; a write copies (and orders)
        // its data at the call (the waiting writes of an exclusive transaction hand bytes to the device
        // as they are). A simple read given a controller stops between its requests once that
        // is cancelled, and counts no steps on it.
        template <typename T>
        std::future<ValueResult<std::vector<T>>> readDataSimple(std::uint32_t address, std::uint64_t count,
                                                                const ProgressController& cancel = {}) const;
        template <typename T>
        std::future<ValueResult<std::vector<T>>> readDataWithProgress(std::uint32_t address, std::uint64_t count,
                                                                      ProgressController progress) const;
        template <typename T>
        std::future<VoidResult> writeDataSimple(std::span<const T> data, std::uint32_t address) const;
        template <typename T>
        std::future<VoidResult> writeDataWithProgress(std::span<const T> data, std::uint32_t address,
                                                      ProgressController progress) const;

        // Raises std::bad_optional_access while the transaction holds no values transaction, which
        // callers never see.
        PropertyValues::Transaction& getValuesTransaction() const;
        // The property set's device interface; may be null.
        connection::IDeviceInterface* getDeviceInterface() const;
        // The property set the transaction was opened on.
        Properties& getProperties() const;

    private:
        friend class Properties;
        friend class ConnectionExclusiveTransaction;

        std::shared_ptr<PropertiesTransactionData> data_;
    };

    // What a running device task stores its result through: the open transaction when tasks run
    // directly, else a values transaction of its own. Exactly one of the two data is set.
    class TaskResultTransaction {
    public:
        TaskResultTransaction(std::shared_ptr<TransactionData> data, std::shared_ptr<TaskResultTransactionData> taskData);

        PropertyValues::Transaction& getValuesTransaction() const;

    private:
        std::shared_ptr<TransactionData> data_;
        std::shared_ptr<TaskResultTransactionData> taskData_;
    };

    // A transaction during which the regular task manager is paused and every task of the property
    // set runs at once on the creating thread, on a direct manager of its own. Copies share it; the
    // regular manager resumes when the last one goes.
    class ConnectionExclusiveTransaction {
    public:
        ConnectionExclusiveTransaction(std::shared_ptr<ConnectionExclusiveTransactionData> data,
                                       PropertiesTransaction transaction);

        const PropertiesTransaction& getPropertiesTransaction() const { return transaction_; }

        // Writes the value, then confirms it (confirmValue). A refused write is returned at once.
        template <typename T>
        VoidResult setValueAndConfirm(PropertyId id, const T& value) const;
        // Reads the property back from the core until it equals the value as given (a value the adapter
        // or the core changes never matches, nor does NaN); a component or derived value is recomputed
        // from its composite or sources, read back for it. A read-back that fails or differs only
        // waits for the next one. "setValueAndConfirm verification failed" when none matched before
        // the deadline.
        template <typename T>
        VoidResult confirmValue(PropertyId id, const T& value) const;

        // Confirmation timing: a read-back at once, then one every pause until the deadline.
        static constexpr DurationNs CONFIRM_DEADLINE = milliseconds(100);
        static constexpr DurationNs CONFIRM_PAUSE = milliseconds(10);

        // Start the raw access of the held transaction and wait for its result. A task that never
        // delivered one gives "Reading interrupted" / "Writing interrupted" with "task terminated".
        template <typename T>
        ValueResult<std::vector<T>> readDataSimpleAndWait(std::uint32_t address, std::uint64_t count,
                                                          const ProgressController& cancel = {}) const;
        template <typename T>
        ValueResult<std::vector<T>> readDataWithProgressAndWait(std::uint32_t address, std::uint64_t count,
                                                                ProgressController progress) const;
        template <typename T>
        VoidResult writeDataSimpleAndWait(std::span<const T> data, std::uint32_t address) const;
        template <typename T>
        VoidResult writeDataWithProgressAndWait(std::span<const T> data, std::uint32_t address,
                                                ProgressController progress) const;

    private:
        std::shared_ptr<ConnectionExclusiveTransactionData> data_;
        PropertiesTransaction transaction_;
    };

    // A transaction while the connecting code changes the device and establishes its device type:
    // the regular manager refuses tasks for its whole life (tasks run only through its exclusive
    // transaction), no device type applies at its start, and the one set with setDeviceType applies at
    // its end, after which the refresh properties are read.
    class ConnectionStateTransactionData {
    public:
        ~ConnectionStateTransactionData();
        ConnectionStateTransactionData(const ConnectionStateTransactionData&) = delete;
        ConnectionStateTransactionData& operator=(const ConnectionStateTransactionData&) = delete;

        // Marks the transaction's device type changed when the type differs from the one set before.
        void setDeviceType(const std::optional<DeviceType>& deviceType);
        // The live exclusive transaction of the property set, or a new one around this transaction.
        ConnectionExclusiveTransaction getConnectionExclusiveTransaction();

    private:
        friend class Properties;

        explicit ConnectionStateTransactionData(PropertiesTransaction transaction);

        PropertiesTransaction transaction_;
        std::shared_ptr<ITaskManager::StopAndBlockTasksData> stopAndBlockToken_;
        std::optional<DeviceType> deviceType_;
    };

    // An adapter's handle for creating device tasks. It refers to the property set weakly, chooses the
    // manager in use when the task is created, and gives the task's function the device interface and
    // a factory of TaskResultTransaction through which it stores its result. Once the property set is
    // gone it creates nothing, and a task whose set went while it waited is dropped unrun.
    class AdapterTaskCreator {
    public:
        using ResultFactory = std::function<TaskResultTransaction()>;
        using SimpleFunction = std::function<VoidResult(connection::IDeviceInterface*, const ResultFactory&)>;
        using ProgressFunction =
            std::function<VoidResult(connection::IDeviceInterface*, ProgressController, const ResultFactory&)>;

        AdapterTaskCreator() = default;
        explicit AdapterTaskCreator(std::weak_ptr<Properties> properties) : properties_(std::move(properties)) {}

        void createReadTask(const connection::AddressRanges& ranges, const SimpleFunction& function) const;
        void createWriteTask(const connection::AddressRanges& ranges, const SimpleFunction& function) const;
        void createReadTaskWithProgress(const connection::AddressRanges& ranges, const ProgressFunction& function) const;
        void createWriteTaskWithProgress(const connection::AddressRanges& ranges, const ProgressFunction& function) const;
        // File tasks carry the path as file name and the identifier's number as file id.
        void createReadFileTask(PropertyId id, const std::string& path, const ProgressFunction& function) const;
        void createWriteFileTask(PropertyId id, const std::string& path, const ProgressFunction& function) const;
        // Which held values of a file's other properties a write of the file makes forget.
        enum class FileValues { ALL, FAILED_READS };
        // Forgets the held values (all, or only the failed reads) of the other properties kept in the
        // core's file at the path, after a write of the property `id` to it.
        void forgetOtherFileValues(PropertyId id, const std::string& path, FileValues which,
                                   const PropertyValues::Transaction& transaction) const;

    private:
        void createTaskSimple(const connection::AddressRanges& ranges, const SimpleFunction& function,
                              ITaskManager::TaskType type) const;
        void createTaskWithProgress(const connection::AddressRanges& ranges, const ProgressFunction& function,
                                    ITaskManager::TaskType type) const;
        void createFileTaskWithProgress(PropertyId id, const std::string& path, const ProgressFunction& function,
                                        ITaskManager::TaskType type) const;
        // Each call gives the property set's TaskResultTransaction.
        static ResultFactory resultFactory(std::shared_ptr<Properties> properties);
        static ITaskManager::ProgressTaskFunction wrap(const ProgressFunction& function,
                                                       std::weak_ptr<Properties> properties);

        std::weak_ptr<Properties> properties_;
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
    // Takes the lock, pauses the regular manager (cancelling its progress sequences when asked) and
    // runs every task of the set directly until the transaction ends.
    virtual ConnectionExclusiveTransaction createConnectionExclusiveTransaction(bool cancelTasks);
    // Reads what is missing, then polls until every identifier holds a value or an error;
    // "Read parameters error!" after the time-out.
    virtual VoidResult waitForProperties(const std::set<PropertyId>& ids, DurationNs timeout);
    // Reads the identifiers' values if needed; an empty transaction is a programming error.
    virtual void readPropertiesIfNeeded(const std::set<PropertyId>& ids,
                                        std::optional<PropertiesTransaction>& transaction);
    virtual const std::shared_ptr<ProgressNotifier>& getProgressNotifier();
    // The device type the transaction works with.
    virtual const std::optional<DeviceType>& getDeviceType(const PropertiesTransaction& transaction);
    // The memory map of the connected core for the transaction's device type; none in the base.
    virtual std::vector<connection::GenericMemoryDescriptor> getMemoryDescriptors(const PropertiesTransaction& transaction);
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

    // Takes the lock and opens a connection-state transaction.
    std::shared_ptr<ConnectionStateTransactionData> createConnectionStateTransaction();
    // The live connection-state transaction, or a new one around the exclusive transaction's.
    std::shared_ptr<ConnectionStateTransactionData> getConnectionStateTransaction(
        const ConnectionExclusiveTransaction& transaction);

    // The connection-exclusive transaction of the set that owns the transaction: the live one, or a
    // new one around the given transaction.
    static ConnectionExclusiveTransaction createConnectionExclusiveTransactionDirect(
        const PropertiesTransaction& transaction);

    // Unregisters a property; nothing happens for an identifier without adapter.
    void removeAdapter(PropertyId id);
    // Drops from `ids` every property whose adapter covers exactly `ranges` (the same list, in order):
    // a property at the checked place itself is no conflict. Identifiers without an adapter stay.
    void removeConflictingAdapters(std::set<PropertyId>& ids, const connection::AddressRanges& ranges) const;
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
    // Lets go of the values lock while the regular manager's running tasks finish (they store their
    // results under it), then takes it again.
    static void releaseValuesWhile(TransactionData& data, const std::function<void()>& wait);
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
    std::weak_ptr<TaskResultTransactionData> currentTaskResultTransactionData_;
    std::weak_ptr<ConnectionStateTransactionData> currentConnectionStateTransactionData_;
    std::weak_ptr<ConnectionExclusiveTransactionData> currentConnectionExclusiveTransactionData_;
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

template <typename T>
VoidResult Properties::PropertiesTransaction::setValue(PropertyId id, const T& value) const
{
    PropertyAdapterBase* adapter = getAdapter(id);
    if (!adapter) {
        return VoidResult::createError("Unsupported property!",
                                       "Requested property id does not exist for current device: " + id.getName());
    }
    auto* typed = dynamic_cast<PropertyAdapterValue<T>*>(adapter);
    if (!typed) {
        // Reporting success here would claim a write that never happened.
        return VoidResult::createError("Unable to set value!", "value type differs - property: " + id.getName());
    }
    return typed->setValue(value, getValuesTransaction());
}

template <typename T>
VoidResult Properties::ConnectionExclusiveTransaction::setValueAndConfirm(PropertyId id, const T& value) const
{
    const VoidResult written = getPropertiesTransaction().setValue(id, value);
    if (!written.isOk()) {
        return written;
    }
    return confirmValue(id, value);
}

template <typename T>
VoidResult Properties::ConnectionExclusiveTransaction::confirmValue(PropertyId id, const T& value) const
{
    const PropertiesTransaction& transaction = getPropertiesTransaction();
    const Timeout timeout(CONFIRM_DEADLINE);
    while (!timeout.isExpired()) {
        // What the property is made from is read again too: a component or derived value is then
        // recomputed from what the core holds now, never left empty.
        transaction.invalidatePropertyAndSources(id);
        const OptionalResult<T> readBack = transaction.template getValue<T>(id);
        if (readBack && readBack->isOk() && readBack->getValue() && *readBack->getValue() == value) {
            return VoidResult::createOk();
        }
        timeSource().sleepFor(CONFIRM_PAUSE);
    }
    return VoidResult::createError("setValueAndConfirm verification failed",
                                   "Timeout waiting for register value to be updated.");
}

} // namespace core
