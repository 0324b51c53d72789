#pragma once
// Member definitions of PropertyAdapterValueDeviceProgress<T>. Included only by the files that
// instantiate the adapter templates for their value types.

#include "core/adapters/property_adapter_value_device_impl.h"
#include "core/adapters/property_adapter_value_device_progress.h"

namespace core {

template <typename T>
PropertyAdapterValueDeviceProgress<T>::PropertyAdapterValueDeviceProgress(
    PropertyId id, const PropertyAdapterBase::StatusFunction& statusFunction,
    const Properties::AdapterTaskCreator& taskCreator, const connection::AddressRanges& addressRanges,
    const Reader& reader, const Writer& writer)
    : PropertyAdapterValueDevice<T>(id, statusFunction, taskCreator, addressRanges, {}), reader_(reader),
      writer_(writer)
{
}

template <typename T>
void PropertyAdapterValueDeviceProgress<T>::addReadTask()
{
    auto self = std::static_pointer_cast<PropertyAdapterValueDeviceProgress>(this->shared_from_this());
    this->getTaskCreator().createReadTaskWithProgress(
        this->getAddressRanges(),
        [self](connection::IDeviceInterface* device, ProgressController progress,
               const typename PropertyAdapterValueDevice<T>::ResultFactory& done) {
            return self->runReadTask([&] { return self->reader_(device, progress); }, done);
        });
}

template <typename T>
void PropertyAdapterValueDeviceProgress<T>::addWriteTask(const T& value, const Transaction& transaction)
{
    transaction.invalidateValue(this->getPropertyId());
    auto self = std::static_pointer_cast<PropertyAdapterValueDeviceProgress>(this->shared_from_this());
    this->getTaskCreator().createWriteTaskWithProgress(
        this->getAddressRanges(),
        [self, value](connection::IDeviceInterface* device, ProgressController progress,
                      const typename PropertyAdapterValueDevice<T>::ResultFactory& done) {
            std::function<ValueResult<T>()> readBack;
            if (self->reader_) {
                readBack = [&] { return self->reader_(device, progress); };
            }
            return self->runWriteTask(
                value, [&](const T& written) { return self->writer_(device, written, progress); }, readBack, done);
        });
}

} // namespace core
