#pragma once
// A device adapter for large values (calibration tables, dead-pixel lists, palettes) whose reader and
// writer report progress and can be cancelled. A write first forgets the held value: while the new
// one is on its way the property holds nothing rather than a value the core may no longer have.
//
// Member definitions: property_adapter_value_device_progress_impl.h.

#include "core/adapters/property_adapter_value_device.h"

namespace core {

template <typename T>
class PropertyAdapterValueDeviceProgress : public PropertyAdapterValueDevice<T> {
public:
    using Transaction = PropertyValues::Transaction;
    using Reader = typename PropertyAdapterValueDevice<T>::ProgressReader;
    using Writer = typename PropertyAdapterValueDevice<T>::ProgressWriter;

    PropertyAdapterValueDeviceProgress(PropertyId id, const PropertyAdapterBase::StatusFunction& statusFunction,
                                       const Properties::AdapterTaskCreator& taskCreator,
                                       const connection::AddressRanges& addressRanges, const Reader& reader,
                                       const Writer& writer);

protected:
    void addReadTask() override;
    void addWriteTask(const T& value, const Transaction& transaction) override;

private:
    const Reader reader_;
    const Writer writer_;
};

} // namespace core
