/*
 * Defines how a field adapter mirrors one member of a composite's structure and writes through it.
 * The constructor listens to every value change and filters for the composite's. It registers its
 * field check and field validator with the composite, sets the default field and becomes a
 * dependent; the destructor undoes the registrations. Values flow from the composite's stored
 * structure through followComposite into this property's stored value. Writes copy the composite's
 * edit structure, replace this field and go to the composite's setValue. readable_ tracks status
 * changes, so a component that becomes readable catches up with the composite.
 */
#pragma once
// Member definitions of PropertyAdapterValueComponent. Included only by the files that instantiate
// it.

#include "core/adapters/property_adapter_value_component.h"
#include "core/properties/composite_validation.h"
#include "core/properties/property_adapter_value_impl.h"

namespace core {

template <typename C, typename Composite>
PropertyAdapterValueComponent<C, Composite>::PropertyAdapterValueComponent(
    PropertyId id, const PropertyAdapterBase::StatusFunction& statusFunction,
    const std::shared_ptr<PropertyValues>& values, const std::shared_ptr<Composite>& composite, Field field,
    const C& defaultValue)
    : PropertyAdapterValue<C>(id, statusFunction), composite_(composite), field_(field)
{
    // Connected to the whole value store, not to the composite, so every change arrives;
    // onCompositeValueChanged filters by the composite's index. The scoped connection ends when
    // this object is destroyed.
    valueConnection_ = values->valueChanged.connect([this](unsigned long long number, const Transaction& transaction) {
        onCompositeValueChanged(number, transaction);
    });
    // Both callbacks capture this, which is why the destructor must remove the component before
    // the composite could call them again.
    composite_->addComponent(
        this, [this](const Structure& value, const Transaction& transaction) { return checkField(value, transaction); },
        [this](const Structure& value, const Transaction& transaction) { return validateField(value, transaction); });
    composite_->setDefaultField(field_, defaultValue);
    composite_->addDependent(id);
}

template <typename C, typename Composite>
PropertyAdapterValueComponent<C, Composite>::~PropertyAdapterValueComponent()
{
    // The composite may outlive this component: nothing of it may stay behind there.
    composite_->removeDependent(this->getPropertyId());
    composite_->removeComponent(this);
}

template <typename C, typename Composite>
void PropertyAdapterValueComponent<C, Composite>::forceRead(const Transaction& transaction)
{
    composite_->forceRead(transaction);
    this->requestDependencyValues(transaction);
}

template <typename C, typename Composite>
VoidResult PropertyAdapterValueComponent<C, Composite>::getLastWriteResult() const
{
    return composite_->getLastWriteResult();
}

template <typename C, typename Composite>
std::set<PropertyId> PropertyAdapterValueComponent<C, Composite>::getSourcePropertyIds() const
{
    std::set<PropertyId> ids = composite_->getSourcePropertyIds();
    // The composite itself is added to its own sources, because this field's value comes from the
    // composite's stored structure.
    ids.insert(composite_->getPropertyId());
    return ids;
}

template <typename C, typename Composite>
OptionalResult<C> PropertyAdapterValueComponent<C, Composite>::getValue(const Transaction& transaction)
{
    // The composite refreshes first, so followComposite below sees its latest stored structure.
    composite_->readIfNeeded(transaction);
    // The field follows the composite's changes; a field dropped on its own (a confirmed write forgets
    // it) is taken from the composite again instead of staying empty until the composite changes.
    if (!transaction.hasValue(this->getPropertyId()) && this->isReadable(transaction)) {
        followComposite(transaction);
    }
    return transaction.getValue<C>(this->getPropertyId());
}

template <typename C, typename Composite>
void PropertyAdapterValueComponent<C, Composite>::setStatus(PropertyAdapterBase::Status status,
                                                            const Transaction& transaction)
{
    const bool wasReadable = readable_;
    // Comparing the old flag with the new one means only a change from unreadable to readable
    // triggers followComposite; a repeated readable status does not.
    readable_ = PropertyAdapterBase::isReadableStatus(status);
    PropertyAdapterValue<C>::setStatus(status, transaction);
    if (readable_ && !wasReadable) {
        followComposite(transaction);
    }
}

template <typename C, typename Composite>
VoidResult PropertyAdapterValueComponent<C, Composite>::setValue(const C& value, const Transaction& transaction)
{
    if (!this->isWritable(transaction)) {
        return this->notWritableError();
    }
    // The composite reads first if needed, so getValueForWrite starts from its latest state.
    composite_->readIfNeeded(transaction);
    const ValueResult<Structure> base = composite_->getValueForWrite(transaction);
    if (!base.isOk()) {
        // When the composite offers no structure, its reason is this write's answer and nothing is
        // written.
        return base.toVoidResult();
    }
    Structure edited = base.value();
    // Only this field is replaced; the other fields keep what getValueForWrite gave, and the whole
    // structure is written.
    edited.*field_ = ValueResult<C>(value);
    return composite_->setValue(edited, transaction);
}

template <typename C, typename Composite>
void PropertyAdapterValueComponent<C, Composite>::onCompositeValueChanged(unsigned long long number,
                                                                          const Transaction& transaction)
{
    // Readability first: asking lets the status sources read, whatever value changed.
    if (!this->isReadable(transaction) || number != composite_->getPropertyId().getIndex()) {
        return;
    }
    followComposite(transaction);
}

template <typename C, typename Composite>
void PropertyAdapterValueComponent<C, Composite>::followComposite(const Transaction& transaction)
{
    // A missing entry, or one not of type Structure, leaves result empty, and empty then becomes
    // this property's value.
    const auto* composite = dynamic_cast<const PropertyValue<Structure>*>(transaction.getValue(composite_->getPropertyId()));
    OptionalResult<C> result;
    if (composite != nullptr && composite->getValue()) {
        const ValueResult<Structure>& held = *composite->getValue();
        // A failed structure becomes this field's error through errorAs; a successful one yields
        // the field as stored, which may itself be an error.
        result = held.isOk() ? held.value().*field_ : errorAs<C>(held);
    }
    this->valueReceived(result, transaction);
    // The stored entry is also set directly when it exists as PropertyValue<C>; otherwise only
    // valueReceived sees the result.
    if (auto* own = dynamic_cast<PropertyValue<C>*>(transaction.getValue(this->getPropertyId()))) {
        own->setValue(result);
    }
    // Asks for the values this adapter's dependencies need, as forceRead does after reading.
    this->requestDependencyValues(transaction);
}

template <typename C, typename Composite>
typename PropertyAdapterValueComponent<C, Composite>::Structure PropertyAdapterValueComponent<C, Composite>::checkField(
    const Structure& value, const Transaction& transaction)
{
    Structure checked = value;
    const ValueResult<C>& field = checked.*field_;
    // Only a successful field is checked; a field that already holds an error passes unchanged.
    if (field.isOk()) {
        const VoidResult check = this->checkValueValidator(field.value(), transaction);
        if (!check.isOk()) {
            // A failing check replaces only this field of the copy with the check's error; the
            // caller's structure is not modified.
            checked.*field_ = errorAs<C>(check);
        }
    }
    return checked;
}

template <typename C, typename Composite>
RankedValidationResult PropertyAdapterValueComponent<C, Composite>::validateField(const Structure& value,
                                                                                  const Transaction& transaction)
{
    // Passes the field and this adapter to validateComponentField, which produces the ranked
    // verdict for the composite.
    return validateComponentField(value.*field_, *this, transaction);
}

} // namespace core
