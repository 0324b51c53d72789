#pragma once
// The bookkeeping behind the transaction handles of a property set, shared by the property set's own
// source files only. Each object ends its transaction in its destructor, which never throws.

#include <map>
#include <memory>
#include <optional>
#include <set>

#include "core/properties.h"

namespace core {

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

} // namespace core
