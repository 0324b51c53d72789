/*
 * Implements the store's locking transactions and routes the value objects' change signals.
 * createTransaction locks the mutex and wraps the store in TransactionData, which every
 * Transaction copy shares; when that data is destroyed, its destructor unlocks. The store keeps
 * only a weak pointer to the open transaction, so onValueChanged records changes only while that
 * transaction lives. Transaction reads go straight to the value map under the lock the transaction
 * holds.
 */
#include "core/properties/property_values.h"

namespace core {

// Holds the store's lock from its creation until the last Transaction copy is gone.
class PropertyValues::TransactionData {
public:
    // Holding the store keeps it alive, and its mutex with it, until the unlock in the destructor
    // has run.
    explicit TransactionData(std::shared_ptr<PropertyValues> values) : store(std::move(values)) {}
    ~TransactionData() { store->mutex_.unlock(); }
    TransactionData(const TransactionData&) = delete;
    TransactionData& operator=(const TransactionData&) = delete;

    const std::shared_ptr<PropertyValues> store;
    std::set<PropertyId> changedIds;
};

std::shared_ptr<PropertyValues> PropertyValues::create()
{
    return std::shared_ptr<PropertyValues>(new PropertyValues());
}

PropertyValues::Transaction PropertyValues::createTransaction()
{
    // Taken before locking, because shared_from_this throws when no shared pointer owns the store,
    // and a throw after locking would leave the mutex held.
    std::shared_ptr<PropertyValues> self = shared_from_this();
    mutex_.lock();
    std::shared_ptr<TransactionData> data;
    // If the allocation throws, no TransactionData destructor exists to unlock, so the catch
    // releases the lock before passing the exception on.
    try {
        data = std::make_shared<TransactionData>(std::move(self));
    } catch (...) {
        mutex_.unlock();
        throw;
    }
    // Only a weak reference, so the store never keeps its own transaction alive; otherwise the
    // lock would outlast every caller's copy.
    currentTransaction_ = data;
    return Transaction(std::move(data));
}

void PropertyValues::addValue(std::shared_ptr<PropertyValueBase> value)
{
    const PropertyId id = value->getPropertyId();
    if (values_.contains(id)) {
        return;
    }
    // A duplicate identifier has already returned, so each value object is connected to the store
    // at most once.
    value->valueChanged.connect([this](unsigned long long number) { onValueChanged(number); });
    values_.emplace(id, std::move(value));
}

void PropertyValues::removeValue(PropertyId id)
{
    const auto entry = values_.find(id);
    if (entry == values_.end()) {
        return;
    }
    // Removes every slot of the value, including any a caller connected directly, not just the
    // store's own.
    entry->second->valueChanged.disconnect_all_slots();
    values_.erase(entry);
}

void PropertyValues::onValueChanged(unsigned long long number)
{
    std::shared_ptr<TransactionData> current = currentTransaction_.lock();
    if (!current) {
        // Values change only inside transactions; a change outside one has nobody to tell.
        return;
    }
    // An index that maps to no identifier is not recorded as changed, but listeners are still told
    // of it.
    if (const std::optional<PropertyId> id = PropertyId::fromIndex(number)) {
        current->changedIds.insert(*id);
    }
    // Listeners get a Transaction that shares the open one's data, so they act under the lock that
    // is already held.
    valueChanged(number, Transaction(std::move(current)));
}

PropertyValueBase* PropertyValues::Transaction::getValue(PropertyId id) const
{
    const auto& values = data_->store->values_;
    const auto entry = values.find(id);
    // The raw pointer stays valid only as long as the store keeps the value object in its map.
    return entry == values.end() ? nullptr : entry->second.get();
}

bool PropertyValues::Transaction::hasValue(PropertyId id) const
{
    const PropertyValueBase* value = getValue(id);
    return value != nullptr && value->hasValue();
}

std::string PropertyValues::Transaction::getValueAsString(PropertyId id) const
{
    const PropertyValueBase* value = getValue(id);
    return value ? value->toString() : std::string();
}

void PropertyValues::Transaction::invalidateValue(PropertyId id) const
{
    if (PropertyValueBase* value = getValue(id)) {
        value->reset();
    }
}

const std::set<PropertyId>& PropertyValues::Transaction::getChangedPropertyIds() const
{
    return data_->changedIds;
}

} // namespace core
