/*
 * Defines the simple adapter's members: each one queues a plain device task over the adapter's
 * address ranges. The task calls the reader or writer with the device interface and hands the
 * result to the shared runReadTask or runWriteTask. Unlike the progress and file adapters, a write
 * does not invalidate the held value first.
 */
#pragma once
// Member definitions of PropertyAdapterValueDeviceSimple<T>. Included only by the files that
// instantiate the adapter templates for their value types.

#include "core/adapters/property_adapter_value_device_impl.h"
#include "core/adapters/property_adapter_value_device_simple.h"

namespace core {

template <typename T>
PropertyAdapterValueDeviceSimple<T>::PropertyAdapterValueDeviceSimple(
    PropertyId id, const PropertyAdapterBase::StatusFunction& statusFunction,
    const Properties::AdapterTaskCreator& taskCreator, const connection::AddressRanges& addressRanges,
    const Reader& reader, const Writer& writer, const ValueTransform& valueTransform)
    : PropertyAdapterValueDevice<T>(id, statusFunction, taskCreator, addressRanges, valueTransform), reader_(reader),
      writer_(writer)
{
}

template <typename T>
void PropertyAdapterValueDeviceSimple<T>::addReadTask()
{
    // Capturing the shared pointer keeps the adapter, and so its reader, alive until the queued
    // task has run.
    auto self = std::static_pointer_cast<PropertyAdapterValueDeviceSimple>(this->shared_from_this());
    this->getTaskCreator().createReadTask(
        this->getAddressRanges(),
        [self](connection::IDeviceInterface* device, const typename PropertyAdapterValueDevice<T>::ResultFactory& done) {
            return self->runReadTask([&] { return self->reader_(device); }, done);
        });
}

template <typename T>
void PropertyAdapterValueDeviceSimple<T>::addWriteTask(const T& value, const Transaction&)
{
    auto self = std::static_pointer_cast<PropertyAdapterValueDeviceSimple>(this->shared_from_this());
    this->getTaskCreator().createWriteTask(
        this->getAddressRanges(),
        [self, value](connection::IDeviceInterface* device,
                      const typename PropertyAdapterValueDevice<T>::ResultFactory& done) {
            std::function<ValueResult<T>()> readBack;
            // Without a reader there is no read-back, so after a failed write the held value stays
            // as it was.
            if (self->reader_) {
                readBack = [&] { return self->reader_(device); };
            }
            return self->runWriteTask(
                value, [&](const T& written) { return self->writer_(device, written); }, readBack, done);
        });
}

} // namespace core
