#pragma once
// What a finished transaction of a property set changed, as its change signal carries it: the
// properties whose status changed, whose stored value or error changed, whose write succeeded and
// whose write failed (with the failure), and whether the connected device type changed. Built once
// when a transaction ends and shared read-only by every copy of the summary.

#include <map>
#include <memory>
#include <set>

#include "core/types/property_id.h"
#include "core/base/result.h"

namespace core {

struct TransactionChanges {
    std::set<PropertyId> statusChangedIds;
    std::set<PropertyId> valueChangedIds;
    std::set<PropertyId> writeSucceededIds;
    std::map<PropertyId, VoidResult> writeErrors;
    bool deviceTypeChanged = false;

    bool isEmpty() const
    {
        return statusChangedIds.empty() && valueChangedIds.empty() && writeSucceededIds.empty() &&
               writeErrors.empty() && !deviceTypeChanged;
    }
    bool isDeviceTypeChanged() const { return deviceTypeChanged; }
};

class TransactionSummary {
public:
    explicit TransactionSummary(std::shared_ptr<const TransactionChanges> changes) : changes_(std::move(changes)) {}

    const TransactionChanges& getChanges() const { return *changes_; }
    bool isEmpty() const { return changes_->isEmpty(); }
    bool isDeviceTypeChanged() const { return changes_->isDeviceTypeChanged(); }

private:
    std::shared_ptr<const TransactionChanges> changes_;
};

} // namespace core
