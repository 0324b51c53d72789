#pragma once
// A device adapter that reads and writes its value with one plain reader and writer function on the
// core's device interface. The reader may be empty for a value that can only be written; a failed
// write is read back when there is a reader, so the property shows what the core really holds.
//
// Member definitions: property_adapter_value_device_simple_impl.h.

#include "core/adapters/property_adapter_value_device.h"
#include "core/connection/device_interface.h"

namespace core {

template <typename T>
class PropertyAdapterValueDeviceSimple : public PropertyAdapterValueDevice<T> {
public:
    using Transaction = PropertyValues::Transaction;
    using ValueTransform = typename PropertyAdapterValueDevice<T>::ValueTransform;
    using Reader = std::function<ValueResult<T>(connection::IDeviceInterface*)>;
    using Writer = std::function<VoidResult(connection::IDeviceInterface*, const T&)>;

    PropertyAdapterValueDeviceSimple(PropertyId id, const PropertyAdapterBase::StatusFunction& statusFunction,
                                     const Properties::AdapterTaskCreator& taskCreator,
                                     const connection::AddressRanges& addressRanges, const Reader& reader,
                                     const Writer& writer, const ValueTransform& valueTransform = {});

protected:
    void addReadTask() override;
    // The task writes the value as it is now, whenever it runs.
    void addWriteTask(const T& value, const Transaction& transaction) override;

private:
    const Reader reader_;
    const Writer writer_;
};

} // namespace core
