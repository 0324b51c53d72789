#pragma once
// The store of a property set's current values: one value object per identifier behind one lock.
// Values are read and changed only inside a Transaction, which holds the lock until its last copy is
// gone. Every real change is announced at once, on the changing thread and under the lock, through
// the store's valueChanged together with the open transaction; the transaction also collects the
// identifiers that changed, which the property set turns into its change summary. The property set
// owns the store.

#include <map>
#include <memory>
#include <set>

#include <boost/signals2/signal.hpp>

#include "core/types/property_id.h"
#include "core/properties/property_value.h"
#include "core/base/result.h"
#include "core/base/tracked_timed_mutex.h"

namespace core {

class PropertyValues : public std::enable_shared_from_this<PropertyValues> {
public:
    class TransactionData;

    // A copyable handle on the open transaction; all copies share its data and the lock.
    class Transaction {
    public:
        explicit Transaction(std::shared_ptr<TransactionData> data) : data_(std::move(data)) {}

        // The stored value object, or null when the store holds none for the identifier.
        PropertyValueBase* getValue(PropertyId id) const;
        // A copy of the stored result; empty when there is no value object of type T or it holds nothing.
        template <typename T>
        OptionalResult<T> getValue(PropertyId id) const
        {
            const auto* typed = dynamic_cast<const PropertyValue<T>*>(getValue(id));
            return typed ? typed->getValue() : OptionalResult<T>();
        }
        // The verdict of the value object's own validator on a candidate; success when there is no
        // value object of type T or it has no validator.
        template <typename T>
        VoidResult validateValue(PropertyId id, const T& candidate) const
        {
            const auto* typed = dynamic_cast<const PropertyValue<T>*>(getValue(id));
            return typed ? typed->validate(candidate) : VoidResult::createOk();
        }
        // False for an identifier without a value object.
        bool hasValue(PropertyId id) const;
        // Empty for an identifier without a value object.
        std::string getValueAsString(PropertyId id) const;
        // Forgets the stored result; nothing happens for an identifier without a value object.
        void invalidateValue(PropertyId id) const;
        // The identifiers whose values changed in this transaction, each once, in number order.
        const std::set<PropertyId>& getChangedPropertyIds() const;

    private:
        std::shared_ptr<TransactionData> data_;
    };

    static std::shared_ptr<PropertyValues> create();

    PropertyValues(const PropertyValues&) = delete;
    PropertyValues& operator=(const PropertyValues&) = delete;

    // Raised for every value change with the identifier's number and the open transaction.
    boost::signals2::signal<void(unsigned long long, Transaction)> valueChanged;

    // Takes the lock, waiting as long as needed. A thread holding a transaction must not call it again.
    Transaction createTransaction();
    // Stores the value under its identifier unless one is stored already (the first one stays).
    void addValue(std::shared_ptr<PropertyValueBase> value);
    // Disconnects every listener of the value and forgets it; nothing happens for an unknown identifier.
    void removeValue(PropertyId id);

private:
    PropertyValues() = default;

    void onValueChanged(unsigned long long number);

    std::map<PropertyId, std::shared_ptr<PropertyValueBase>> values_;
    std::weak_ptr<TransactionData> currentTransaction_;
    TrackedTimedMutex mutex_;
};

} // namespace core
