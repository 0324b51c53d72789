/*
 * Every value bound for or coming from the core passes through the components' transforms, and
 * candidates are judged by the components' validators before the general validation. Three states
 * feed component edits: the structure of the last write, the first usable read result and the
 * default structure. A status handler drops the first two when the write or read right goes away.
 * getValueForWrite picks among them in that order. Components are found by owner pointer alone, so
 * a component must remove itself with the same pointer it registered with.
 */
#pragma once
// Member definitions of PropertyAdapterValueDeviceComposite. Included only by the files that
// instantiate it.

#include <algorithm>

#include "core/adapters/property_adapter_value_composite.h"
#include "core/adapters/property_adapter_value_device_simple_impl.h"
#include "core/properties/composite_validation.h"

namespace core {

template <typename T, template <typename> class DeviceBase>
PropertyAdapterValueDeviceComposite<T, DeviceBase>::PropertyAdapterValueDeviceComposite(
    PropertyId id, const PropertyAdapterBase::StatusFunction& statusFunction,
    const Properties::AdapterTaskCreator& taskCreator, const connection::AddressRanges& addressRanges,
    const Reader& reader, const Writer& writer)
    : DeviceBase<T>(id, statusFunction, taskCreator, addressRanges, reader, writer,
                    [this](const T& value, const Transaction& transaction) {
                        // The lambda reaches components_ through this, so transforms registered
                        // after construction still take part in every later read and write.
                        return applyComponentTransforms(value, transaction);
                    })
{
    // After the device base's own handler: a structure kept for edits is only good while the right
    // it serves lasts. Both tests are independent, so losing both rights drops both.
    this->statusChanged.connect([this](unsigned long long, PropertyAdapterBase::Status status) {
        // The two tests are checked separately, so a status that only stops writing keeps the
        // received structure, and one that only stops reading keeps the pending one.
        if (!PropertyAdapterBase::isWritableStatus(status)) {
            pendingValue_.reset();
        }
        if (!PropertyAdapterBase::isReadableStatus(status)) {
            receivedValue_.reset();
        }
    });
}

template <typename T, template <typename> class DeviceBase>
RankedValidationResult PropertyAdapterValueDeviceComposite<T, DeviceBase>::validateValue(const T& candidate,
                                                                                         const Transaction& transaction)
{
    return validateComposite(components_, candidate, transaction,
                             [&] { return PropertyAdapterValue<T>::validateValue(candidate, transaction); });
}

template <typename T, template <typename> class DeviceBase>
void PropertyAdapterValueDeviceComposite<T, DeviceBase>::valueReceived(const OptionalResult<T>& result,
                                                                       const Transaction&)
{
    // An empty result carries nothing, so whatever is held stays in place, even a held error.
    if (!result) {
        return;
    }
    // A newer error also replaces an older error. Because receivedValue_ is then set,
    // getValueForWrite falls through to the defaults instead of reporting "composite value not
    // ready".
    if (!receivedValue_ || !receivedValue_->isOk()) {
        receivedValue_ = result;
    }
}

template <typename T, template <typename> class DeviceBase>
ValueResult<T> PropertyAdapterValueDeviceComposite<T, DeviceBase>::getValueForWrite(const Transaction& transaction)
{
    // The last written structure is returned without being checked again, and it takes precedence
    // over any newer read.
    if (pendingValue_) {
        return *pendingValue_;
    }
    if (receivedValue_ && receivedValue_->isOk()) {
        const T received = receivedValue_->value();
        // The virtual call includes the component validators, so a component that has not been
        // told about a field yet can make the verdict not ready.
        const RankedValidationResult verdict = this->validateValue(received, transaction);
        if (verdict.isAcceptable()) {
            return received;
        }
        if (verdict.getRank() == RankedValidationResult::RANK_NOT_READY) {
            return ValueResult<T>::createError("Unable to write", "not ready for validation");
        }
        // Starting from the defaults here would write them over every field the edit does not touch,
        // though the core holds real values there (a check of another property may fail only for a
        // moment): the edit is refused instead.
        return ValueResult<T>::createError(verdict.getMessage(), verdict.getDetail(), verdict.getSpecificInfo());
    }
    // Reached with nothing held while the value can be read, so a read is still expected. The
    // other cases fall to the defaults: a held error, or nothing held because the value cannot be
    // read.
    if (!receivedValue_ && this->isReadable(transaction)) {
        return ValueResult<T>::createError("Unable to write", "composite value not ready");
    }
    return defaultValue_;
}

template <typename T, template <typename> class DeviceBase>
void PropertyAdapterValueDeviceComposite<T, DeviceBase>::addComponent(const void* owner, ComponentTransform transform,
                                                                      ComponentValidator validator)
{
    // Entries are appended, so transforms and validators run in the order the components were
    // constructed. A second registration by the same owner adds a second entry.
    components_.push_back(Component{owner, std::move(transform), std::move(validator)});
}

template <typename T, template <typename> class DeviceBase>
void PropertyAdapterValueDeviceComposite<T, DeviceBase>::removeComponent(const void* owner)
{
    // Every entry of the owner goes at once; an unknown owner leaves the list unchanged.
    std::erase_if(components_, [owner](const Component& component) { return component.owner == owner; });
}

template <typename T, template <typename> class DeviceBase>
void PropertyAdapterValueDeviceComposite<T, DeviceBase>::addWriteTask(const T& value, const Transaction& transaction)
{
    // Set before the write is queued, so an edit made while this write is still running starts
    // from it. In this class only the loss of the write right clears it.
    pendingValue_ = value;
    DeviceBase<T>::addWriteTask(value, transaction);
}

template <typename T, template <typename> class DeviceBase>
T PropertyAdapterValueDeviceComposite<T, DeviceBase>::applyComponentTransforms(const T& value,
                                                                               const Transaction& transaction) const
{
    // Each transform gets the previous one's output. With no components, the value comes back
    // unchanged.
    T result = value;
    for (const Component& component : components_) {
        result = component.transform(result, transaction);
    }
    return result;
}

} // namespace core
