/*
 * Derived adapters listen to the store's valueChanged signal. When the changed number matches one
 * of their sources' indexes, recompute hands the source identifiers in order to calculateValue,
 * checks the result with the value object's validator, shows it to valueReceived and stores it.
 * Storing fires the signal again, so chains of derived values update within the same transaction.
 * Reads go to the sources, and the own value is only ever computed. A change to a readable status
 * also recomputes, and the destructor unregisters from the sources held at that time.
 */
#pragma once
// Member definitions of the derived adapters. Included only by the files that instantiate them.

#include "core/adapters/property_adapter_value_derived.h"
#include "core/base/standard_errors.h"
#include "core/properties/property_adapter_value_impl.h"

namespace core {

template <typename T>
PropertyAdapterValueDerived<T>::PropertyAdapterValueDerived(PropertyId id,
                                                            const PropertyAdapterBase::StatusFunction& statusFunction,
                                                            const std::shared_ptr<PropertyValues>& values,
                                                            const Sources& sources)
    : PropertyAdapterValue<T>(id, statusFunction)
{
    for (const std::shared_ptr<PropertyAdapterBase>& source : sources) {
        sources_.push_back(source);
        // The dependent is registered under this adapter's own identifier; the destructor removes
        // the same identifier.
        source->addDependent(id);
    }
    // Scoped: the store outlives no adapter in a property set, but a slot must never reach a
    // destroyed one.
    valueConnection_ = values->valueChanged.connect(
        [this](unsigned long long number, const Transaction& transaction) { onSourceValueChanged(number, transaction); });
}

template <typename T>
PropertyAdapterValueDerived<T>::~PropertyAdapterValueDerived()
{
    for (const std::shared_ptr<PropertyAdapterBase>& source : sources_) {
        source->removeDependent(this->getPropertyId());
    }
}

template <typename T>
void PropertyAdapterValueDerived<T>::forceRead(const Transaction& transaction)
{
    // A copy: reading a source may end in a hand-over that changes the list.
    const Sources sources = sources_;
    for (const std::shared_ptr<PropertyAdapterBase>& source : sources) {
        source->forceRead(transaction);
    }
    // Asked only after every source has read, so the validators' values are requested last.
    this->requestDependencyValues(transaction);
}

template <typename T>
void PropertyAdapterValueDerived<T>::readIfNeeded(const Transaction& transaction)
{
    // Decided per source: a derived error says nothing of whether a source's error may pass (a busy
    // core gives "Serial number error!" without a device code), and an empty derived value must not
    // make every source read again on each call.
    const Sources sources = sources_;
    for (const std::shared_ptr<PropertyAdapterBase>& source : sources) {
        source->readIfNeeded(transaction);
    }
    // Computed only when the transaction holds nothing. A held value, even an error, is kept up to
    // date by the value signal instead.
    if (this->isReadable(transaction) && !transaction.hasValue(this->getPropertyId())) {
        recompute(transaction);
    }
}

template <typename T>
OptionalResult<T> PropertyAdapterValueDerived<T>::getValue(const Transaction& transaction)
{
    // A value that was never computed is computed here first, so the first getValue can already
    // return a result.
    readIfNeeded(transaction);
    return transaction.getValue<T>(this->getPropertyId());
}

template <typename T>
VoidResult PropertyAdapterValueDerived<T>::getLastWriteResult() const
{
    return VoidResult::createOk();
}

template <typename T>
std::set<PropertyId> PropertyAdapterValueDerived<T>::getSourcePropertyIds() const
{
    std::set<PropertyId> ids;
    for (const std::shared_ptr<PropertyAdapterBase>& source : sources_) {
        ids.insert(source->getPropertyId());
        // The recursion reaches sources of sources. The set keeps an identifier that is reached
        // through two sources only once.
        const std::set<PropertyId> further = source->getSourcePropertyIds();
        ids.insert(further.begin(), further.end());
    }
    return ids;
}

template <typename T>
void PropertyAdapterValueDerived<T>::setStatus(PropertyAdapterBase::Status status, const Transaction& transaction)
{
    // readable_ starts false, so the first readable status always recomputes.
    const bool wasReadable = readable_;
    readable_ = PropertyAdapterBase::isReadableStatus(status);
    // The base stores the new status before anything is recomputed.
    PropertyAdapterValue<T>::setStatus(status, transaction);
    if (readable_ && !wasReadable) {
        recompute(transaction);
    }
}

template <typename T>
VoidResult PropertyAdapterValueDerived<T>::setValue(const T&, const Transaction& transaction)
{
    if (!this->isWritable(transaction)) {
        // The value is never used; a writable adapter accepts it and nothing changes.
        return this->notWritableError();
    }
    return VoidResult::createOk();
}

template <typename T>
void PropertyAdapterValueDerived<T>::onSourceValueChanged(unsigned long long number, const Transaction& transaction)
{
    // Readability first: asking lets the status sources read, whatever value changed.
    if (!this->isReadable(transaction)) {
        return;
    }
    for (const std::shared_ptr<PropertyAdapterBase>& source : sources_) {
        // Matching is by index. The loop returns after the first match, so a change recomputes
        // once even when two sources share that index.
        if (source->getPropertyId().getIndex() == number) {
            recompute(transaction);
            return;
        }
    }
}

template <typename T>
void PropertyAdapterValueDerived<T>::recompute(const Transaction& transaction)
{
    std::vector<PropertyId> ids;
    ids.reserve(sources_.size());
    for (const std::shared_ptr<PropertyAdapterBase>& source : sources_) {
        ids.push_back(source->getPropertyId());
    }
    OptionalResult<T> result = calculateValue(ids, transaction);
    // Null when the transaction holds no value object of type T. The result is then neither
    // checked nor stored, but it still reaches valueReceived.
    auto* own = dynamic_cast<PropertyValue<T>*>(transaction.getValue(this->getPropertyId()));
    // Empty results and errors are stored as they are; only a good value is checked.
    if (own != nullptr && result && result->isOk()) {
        const VoidResult check = own->validate(result->value());
        if (!check.isOk()) {
            // For example, a computed temperature that the value object's range check rejects is
            // stored as that check's error, not as the value.
            result = errorAs<T>(check);
        }
    }
    // valueReceived sees the result before it is stored, in the same order as for a device read.
    this->valueReceived(result, transaction);
    if (own != nullptr) {
        // Storing raises the store's signal again, so derived values built on this one follow at once.
        own->setValue(result);
    }
    // Requested after every recompute, so validators of the new value get the values they depend
    // on.
    this->requestDependencyValues(transaction);
}

template <typename T, typename A>
PropertyAdapterValueDerivedFrom1<T, A>::PropertyAdapterValueDerivedFrom1(
    PropertyId id, const PropertyAdapterBase::StatusFunction& statusFunction,
    const std::shared_ptr<PropertyValues>& values, const std::shared_ptr<PropertyAdapterValue<A>>& source,
    Calculate calculate)
    : PropertyAdapterValueDerived<T>(id, statusFunction, values, {source}), calculate_(std::move(calculate))
{
}

template <typename T, typename A>
OptionalResult<T> PropertyAdapterValueDerivedFrom1<T, A>::calculateValue(const std::vector<PropertyId>& sourceIds,
                                                                         const Transaction& transaction)
{
    if (sourceIds.empty()) {
        // recompute passes one identifier per held source, so the list is empty only when no
        // source is held.
        throwInvalidVectorSubscript();
    }
    return calculate_(transaction.getValue<A>(sourceIds[0]), transaction);
}

template <typename T, typename A, typename B>
PropertyAdapterValueDerivedFrom2<T, A, B>::PropertyAdapterValueDerivedFrom2(
    PropertyId id, const PropertyAdapterBase::StatusFunction& statusFunction,
    const std::shared_ptr<PropertyValues>& values, const std::shared_ptr<PropertyAdapterValue<A>>& first,
    const std::shared_ptr<PropertyAdapterValue<B>>& second, Calculate calculate)
    : PropertyAdapterValueDerived<T>(id, statusFunction, values, {first, second}), calculate_(std::move(calculate))
{
}

template <typename T, typename A, typename B>
OptionalResult<T> PropertyAdapterValueDerivedFrom2<T, A, B>::calculateValue(const std::vector<PropertyId>& sourceIds,
                                                                            const Transaction& transaction)
{
    if (sourceIds.size() < 2) {
        throwInvalidVectorSubscript();
    }
    // The order is the constructor's: first, then second.
    return calculate_(transaction.getValue<A>(sourceIds[0]), transaction.getValue<B>(sourceIds[1]), transaction);
}

} // namespace core
