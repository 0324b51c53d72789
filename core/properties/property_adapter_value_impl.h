#pragma once
// Member definitions of PropertyAdapterValue<T>. Included only by the files that instantiate the
// adapter templates for their value types.

#include <memory>

#include "core/base/format.h"
#include "core/properties/property_adapter_value.h"

namespace core {

namespace detail {

// Looked at in place: a large value (a palette, a gain table) is not copied for a decision.
template <typename T>
HeldResult heldResult(const PropertyValues::Transaction& transaction, PropertyId id)
{
    const auto* value = dynamic_cast<const PropertyValue<T>*>(transaction.getValue(id));
    if (value == nullptr || !value->getValue()) {
        return HeldResult::NOTHING;
    }
    const ValueResult<T>& held = *value->getValue();
    return held.isOk() ? HeldResult::VALUE : classifyError(held.getSpecificInfo());
}

} // namespace detail

template <typename T>
const std::type_info& PropertyAdapterValue<T>::valueType() const
{
    return typeid(T);
}

template <typename T>
void PropertyAdapterValue<T>::readIfNeeded(const Transaction& transaction)
{
    // Decided on what was held before readability is asked: asking lets the status sources read,
    // which may change the status and with it the held value.
    const HeldResult held = detail::heldResult<T>(transaction, getPropertyId());
    if (!isReadable(transaction)) {
        return;
    }
    if (held == HeldResult::NOTHING || held == HeldResult::RETRYABLE_ERROR) {
        forceRead(transaction);
    }
}

template <typename T>
void PropertyAdapterValue<T>::rereadIfPresent(const Transaction& transaction)
{
    const HeldResult held = detail::heldResult<T>(transaction, getPropertyId());
    if (isReadable(transaction) && held != HeldResult::NOTHING) {
        forceRead(transaction);
    }
}

template <typename T>
VoidResult PropertyAdapterValue<T>::assignFrom(PropertyAdapterBase& source, const Transaction& transaction)
{
    auto* typed = dynamic_cast<PropertyAdapterValue<T>*>(&source);
    if (typed == nullptr) {
        // Refused rather than ignored: a caller must not take a copy that never happened for done.
        return VoidResult::createError("Unable to set value!",
                                       format("property {} cannot take a value of another type", getPropertyId().getName()));
    }
    const OptionalResult<T> value = typed->getValue(transaction);
    if (!value) {
        return VoidResult::createError("Unable to set value!",
                                       format("unknown property {} value", getPropertyId().getName()));
    }
    if (!value->isOk()) {
        return value->toVoidResult();
    }
    return setValue(value->value(), transaction);
}

template <typename T>
RankedValidationResult PropertyAdapterValue<T>::validateInTransaction(PropertyId id, const Transaction& transaction)
{
    const OptionalResult<T> held = transaction.getValue<T>(id);
    if (!held) {
        return RankedValidationResult::createError("Invalid value!", format("property: {} value unknown", id.getName()));
    }
    if (!held->isOk()) {
        return RankedValidationResult::createError(
            "Invalid value!", format("property: {} error: {}", id.getName(), held->getDetail()));
    }
    return validateValue(held->value(), transaction);
}

template <typename T>
OptionalResult<T> PropertyAdapterValue<T>::getValue(const Transaction& transaction)
{
    readIfNeeded(transaction);
    return transaction.getValue<T>(getPropertyId());
}

template <typename T>
RankedValidationResult PropertyAdapterValue<T>::validateValue(const T& candidate, const Transaction& transaction)
{
    const VoidResult own = checkValueValidator(candidate, transaction);
    if (!own.isOk()) {
        return RankedValidationResult(own);
    }
    requestDependencyValues(transaction);
    return foldVerdicts(getDependencyValidators(), [&](const std::shared_ptr<PropertyDependencyValidator>& validator) {
        return validator->validate(getPropertyId(), candidate, transaction);
    });
}

template <typename T>
VoidResult PropertyAdapterValue<T>::checkValueValidator(const T& candidate, const Transaction& transaction)
{
    return transaction.validateValue<T>(getPropertyId(), candidate);
}

template <typename T>
void PropertyAdapterValue<T>::valueReceived(const OptionalResult<T>&, const Transaction&)
{
}

} // namespace core
