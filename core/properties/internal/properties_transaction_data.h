#pragma once
// The bookkeeping behind the transaction handles of a property set, shared by the property set's own
// source files only. Each object ends its transaction in its destructor, which never throws.

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "core/base/format.h"
#include "core/properties/properties.h"
#include "logging/logging.h"

namespace core {

// Runs part of a transaction's end. The ends run in destructors, so nothing may escape them: a
// failure is logged at CRITICAL instead.
template <typename Code>
void endGuarded(const char* what, Code&& code) noexcept
{
    try {
        code();
    } catch (const std::exception& error) {
        LOG_PROPERTIES(CRITICAL) << format("{} failed ({})", what, error.what());
    } catch (...) {
        LOG_PROPERTIES(CRITICAL) << format("{} failed (unknown exception)", what);
    }
}

// What one transaction collects until its last handle goes. The end releases the values
// transaction, builds the summary and hands it to the property set's emitChanges.
struct Properties::TransactionData {
    TransactionData(std::shared_ptr<Properties> owner, PropertyValues::Transaction values)
        : properties(std::move(owner)), valuesTransaction(std::move(values))
    {
    }
    virtual ~TransactionData();
    TransactionData(const TransactionData&) = delete;
    TransactionData& operator=(const TransactionData&) = delete;

    // Keeps the property set alive until the change signal has returned.
    const std::shared_ptr<Properties> properties;
    // Holds the values lock; empty only while a connection transaction waits for running tasks.
    std::optional<PropertyValues::Transaction> valuesTransaction;
    bool deviceTypeChanged = false;
    // Value changes of values transactions released before the end.
    std::set<PropertyId> valueChangedIds;
    std::set<PropertyId> statusChangedIds;
    std::set<PropertyId> writeSucceededIds;
    // The last failure per identifier.
    std::map<PropertyId, VoidResult> writeErrors;
    // Each requested value is read once per transaction.
    std::set<PropertyId> requestedIds;
};

// The data of a PropertiesTransaction, which also holds the property set's lock: released first,
// before the rest of the transaction ends.
struct Properties::PropertiesTransactionData : Properties::TransactionData {
    using TransactionData::TransactionData;
    ~PropertiesTransactionData() override;
};

// The values transaction of a queued task's result while a connection transaction waits for running
// tasks: its changes are merged into that waiting transaction's summary.
struct Properties::TaskResultTransactionData {
    TaskResultTransactionData(std::shared_ptr<Properties> owner, PropertyValues::Transaction values)
        : properties(std::move(owner)), valuesTransaction(std::move(values))
    {
    }
    ~TaskResultTransactionData();
    TaskResultTransactionData(const TaskResultTransactionData&) = delete;
    TaskResultTransactionData& operator=(const TaskResultTransactionData&) = delete;

    const std::shared_ptr<Properties> properties;
    std::optional<PropertyValues::Transaction> valuesTransaction;
};

// While it lives the regular manager is paused and the override manager runs every task.
struct Properties::ConnectionExclusiveTransactionData {
    ConnectionExclusiveTransactionData(PropertiesTransaction propertiesTransaction, bool cancelTasks);
    ~ConnectionExclusiveTransactionData();
    ConnectionExclusiveTransactionData(const ConnectionExclusiveTransactionData&) = delete;
    ConnectionExclusiveTransactionData& operator=(const ConnectionExclusiveTransactionData&) = delete;

    PropertiesTransaction transaction;
    std::shared_ptr<ITaskManager::PauseTasksData> pauseToken;
};

} // namespace core
