// The connection-exclusive and connection-state transactions of a property set.

#include "core/properties/properties.h"
#include "core/properties/internal/properties_transaction_data.h"

namespace core {

// Ends the values transaction for the length of wait, so running tasks can take the values lock,
// and opens a fresh one afterwards. Its changed ids are first kept in valueChangedIds, so the
// transaction's final summary still reports them.
void Properties::releaseValuesWhile(TransactionData& data, const std::function<void()>& wait)
{
    if (data.valuesTransaction) {
        const std::set<PropertyId>& changed = data.valuesTransaction->getChangedPropertyIds();
        data.valueChangedIds.insert(changed.begin(), changed.end());
        data.valuesTransaction.reset();
    }
    try {
        wait();
    } catch (...) {
        // The values transaction is reopened before rethrowing, so the data is not left without
        // one; getValuesTransaction throws when it finds none.
        data.valuesTransaction = data.properties->propertyValues_->createTransaction();
        throw;
    }
    data.valuesTransaction = data.properties->propertyValues_->createTransaction();
}

// ---- Connection-exclusive ----

Properties::ConnectionExclusiveTransactionData::ConnectionExclusiveTransactionData(PropertiesTransaction propertiesTransaction,
                                                                                   bool cancelTasks)
    : transaction(std::move(propertiesTransaction))
{
    Properties& properties = transaction.getProperties();
    // The regular task manager is paused, with cancelTasks passed on, while the values are
    // released, so a task finishing meanwhile can store its result; only after that is the direct
    // manager installed.
    releaseValuesWhile(*transaction.data_,
                       [&] { pauseToken = properties.taskManager_->getPauseTasksData(cancelTasks); });
    // While this data lives, overrideTaskManager_ takes tasks in place of the paused regular
    // manager, which the connection-state destructor relies on for its refresh reads.
    properties.overrideTaskManager_ = properties.createTaskManager(Mode::DIRECT);
}

Properties::ConnectionExclusiveTransactionData::~ConnectionExclusiveTransactionData()
{
    // The direct manager's slots are cut and the manager is dropped before the pause token is
    // released, so the regular manager is resumed only once the override is gone.
    endGuarded("exclusive transaction end", [this] {
        Properties& properties = transaction.getProperties();
        if (properties.overrideTaskManager_) {
            properties.overrideTaskManager_->addressRangesWritten.disconnect_all_slots();
        }
        properties.overrideTaskManager_.reset();
        pauseToken.reset();
    });
}

Properties::ConnectionExclusiveTransaction::ConnectionExclusiveTransaction(
    std::shared_ptr<ConnectionExclusiveTransactionData> data, PropertiesTransaction transaction)
    : data_(std::move(data)), transaction_(std::move(transaction))
{
}

Properties::ConnectionExclusiveTransaction Properties::createConnectionExclusiveTransaction(bool cancelTasks)
{
    // Blocks on mutex_. createPropertiesTransaction adopts that lock and hands it to the
    // transaction data, which unlocks it when the last copy of the transaction goes.
    mutex_.lock();
    PropertiesTransaction transaction = createPropertiesTransaction();
    auto data = std::make_shared<ConnectionExclusiveTransactionData>(transaction, cancelTasks);
    // Kept only as a weak pointer, so createConnectionExclusiveTransactionDirect reuses this data
    // while any handle still holds it.
    currentConnectionExclusiveTransactionData_ = data;
    return ConnectionExclusiveTransaction(std::move(data), std::move(transaction));
}

// ---- Connection-state ----

Properties::ConnectionStateTransactionData::ConnectionStateTransactionData(PropertiesTransaction transaction)
    : transaction_(std::move(transaction))
{
    TransactionData& data = *transaction_.data_;
    Properties& properties = *data.properties;
    // Stopping and blocking tasks may wait for running ones, so the values are released meanwhile,
    // as for the exclusive transaction.
    releaseValuesWhile(data, [&] { stopAndBlockToken_ = properties.taskManager_->getStopAndBlockTasksData(); });
    // Until the connecting code establishes a type, every adapter takes its status for none.
    properties.applyDeviceType(deviceType_, *data.valuesTransaction);
}

Properties::ConnectionStateTransactionData::~ConnectionStateTransactionData()
{
    // The type chosen through setDeviceType is applied once more, the refresh ids are then read on
    // an exclusive transaction, and only after that is the stop-and-block token released.
    endGuarded("connection state end", [this] {
        TransactionData& data = *transaction_.data_;
        Properties& properties = *data.properties;
        if (data.valuesTransaction) {
            properties.applyDeviceType(deviceType_, *data.valuesTransaction);
        } else {
            LOG_PROPERTIES(CRITICAL) << "connection state ended without values transaction - device type not applied";
        }
        // Refresh reads run on the exclusive transaction's direct manager: the regular one still refuses.
        const ConnectionExclusiveTransaction exclusive = getConnectionExclusiveTransaction();
        // Checked again because creating a new exclusive data released and reopened this same
        // values transaction through releaseValuesWhile.
        if (data.valuesTransaction) {
            for (const PropertyId id : properties.connectionRefreshIds_) {
                if (PropertyAdapterBase* adapter = transaction_.getAdapter(id)) {
                    adapter->readIfNeeded(*data.valuesTransaction);
                }
            }
        } else {
            LOG_PROPERTIES(CRITICAL) << "connection state ended without values transaction - refresh skipped";
        }
        // exclusive is a local of the lambda, so its pause and direct manager outlive this reset
        // and end only when the lambda returns.
        stopAndBlockToken_.reset();
    });
}

void Properties::ConnectionStateTransactionData::setDeviceType(const std::optional<DeviceType>& deviceType)
{
    // Setting the same type again leaves deviceTypeChanged untouched; a real change is only
    // recorded here and is applied to the adapters when this data ends.
    if (deviceType == deviceType_) {
        return;
    }
    transaction_.data_->deviceTypeChanged = true;
    deviceType_ = deviceType;
}

Properties::ConnectionExclusiveTransaction Properties::ConnectionStateTransactionData::getConnectionExclusiveTransaction()
{
    // Takes no lock of mutex_: it runs on this connection-state transaction, which already holds
    // it.
    return createConnectionExclusiveTransactionDirect(transaction_);
}

Properties::ConnectionExclusiveTransaction Properties::createConnectionExclusiveTransactionDirect(
    const PropertiesTransaction& transaction)
{
    Properties& properties = transaction.getProperties();
    // A live exclusive data is returned with its own transaction, not the one passed in; otherwise
    // a new one is made without cancelling tasks, and no lock of mutex_ is taken.
    if (const auto live = properties.currentConnectionExclusiveTransactionData_.lock()) {
        return ConnectionExclusiveTransaction(live, live->transaction);
    }
    auto data = std::make_shared<ConnectionExclusiveTransactionData>(transaction, false);
    properties.currentConnectionExclusiveTransactionData_ = data;
    return ConnectionExclusiveTransaction(std::move(data), transaction);
}

std::shared_ptr<Properties::ConnectionStateTransactionData> Properties::createConnectionStateTransaction()
{
    mutex_.lock();
    PropertiesTransaction transaction = createPropertiesTransaction();
    std::shared_ptr<ConnectionStateTransactionData> data(new ConnectionStateTransactionData(std::move(transaction)));
    currentConnectionStateTransactionData_ = data;
    return data;
}

std::shared_ptr<Properties::ConnectionStateTransactionData> Properties::getConnectionStateTransaction(
    const ConnectionExclusiveTransaction& transaction)
{
    // Reuses the live connection-state data; otherwise opens one on the exclusive transaction's
    // PropertiesTransaction, so mutex_ is not locked a second time.
    if (std::shared_ptr<ConnectionStateTransactionData> live = currentConnectionStateTransactionData_.lock()) {
        return live;
    }
    std::shared_ptr<ConnectionStateTransactionData> data(
        new ConnectionStateTransactionData(transaction.getPropertiesTransaction()));
    currentConnectionStateTransactionData_ = data;
    return data;
}

} // namespace core
