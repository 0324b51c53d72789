#pragma once
// The device adapter of a structured value (contrast and brightness, the image flip, the article
// number) that the core reads and writes whole, while each field is also a property of its own served
// by a component adapter (property_adapter_value_component.h). Besides the device access of its base
// it keeps what the components need: their field checks and validators, the structure last handed to
// a write (the next component edit starts from it), the structure received from the core, and a
// default structure for edits when nothing usable is known. Created with std::make_shared by a model
// property set before its components, which share its ownership.
//
// Member definitions: property_adapter_value_composite_impl.h, compiled per value type in
// value_types_composite.cpp.

#include <functional>
#include <optional>
#include <vector>

#include "core/adapters/property_adapter_value_device_simple.h"

namespace core {

template <typename T, template <typename> class DeviceBase = PropertyAdapterValueDeviceSimple>
class PropertyAdapterValueDeviceComposite : public DeviceBase<T> {
public:
    using ValueType = T;
    using Transaction = PropertyValues::Transaction;
    using Reader = typename DeviceBase<T>::Reader;
    using Writer = typename DeviceBase<T>::Writer;
    using ComponentTransform = std::function<T(const T&, const Transaction&)>;
    using ComponentValidator = std::function<RankedValidationResult(const T&, const Transaction&)>;

    // The value transform of the device base runs every component's field check in turn.
    PropertyAdapterValueDeviceComposite(PropertyId id, const PropertyAdapterBase::StatusFunction& statusFunction,
                                        const Properties::AdapterTaskCreator& taskCreator,
                                        const connection::AddressRanges& addressRanges, const Reader& reader,
                                        const Writer& writer);

    // The components' validators in order (the first verdict that is not acceptable ends it), then
    // the general validation; a tolerated component verdict is returned when the general one passes.
    RankedValidationResult validateValue(const T& candidate, const Transaction& transaction) override;
    // Holds the first read result as the base of component edits. A held error gives way to a later
    // result, so one failed first read does not make every later edit start from the defaults and
    // write them over the other fields on the core; a held structure stays.
    void valueReceived(const OptionalResult<T>& result, const Transaction& transaction) override;

    // The structure a component edit starts from: the one last handed to a write; else the received
    // one when it validates ("Unable to write" / "not ready for validation" when a value it needs is
    // missing, the validation's own error when it fails otherwise); else "Unable to write" /
    // "composite value not ready" while the first read is outstanding; else the default.
    ValueResult<T> getValueForWrite(const Transaction& transaction);

    // Called by each component's constructor and destructor; `owner` names the component's entries.
    void addComponent(const void* owner, ComponentTransform transform, ComponentValidator validator);
    void removeComponent(const void* owner);
    // The component's default replaces its field of the default structure.
    template <typename C>
    void setDefaultField(ValueResult<C> T::*field, const C& value)
    {
        defaultValue_.*field = ValueResult<C>(value);
    }

    const std::optional<T>& getPendingValue() const { return pendingValue_; }
    const OptionalResult<T>& getReceivedValue() const { return receivedValue_; }
    const T& getDefaultValue() const { return defaultValue_; }

protected:
    // Remembers the structure as the base of the next component edit, then writes it.
    void addWriteTask(const T& value, const Transaction& transaction) override;

private:
    struct Component {
        const void* owner;
        ComponentTransform transform;
        ComponentValidator validator;

        // The field check, as validateComposite calls it.
        RankedValidationResult operator()(const T& candidate, const Transaction& transaction) const
        {
            return validator(candidate, transaction);
        }
    };

    T applyComponentTransforms(const T& value, const Transaction& transaction) const;

    std::vector<Component> components_;
    std::optional<T> pendingValue_;
    OptionalResult<T> receivedValue_;
    T defaultValue_{};
};

} // namespace core
