/*
 * Defines the progress adapter's members: both reads and writes are progress tasks over the
 * adapter's address ranges, built from the shared progress bodies. A write invalidates the held
 * value first, so nothing stale is shown while the transfer runs.
 */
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
    this->getTaskCreator().createReadTaskWithProgress(this->getAddressRanges(), this->progressReadTask(reader_));
}

template <typename T>
void PropertyAdapterValueDeviceProgress<T>::addWriteTask(const T& value, const Transaction& transaction)
{
    // Invalidating before queuing means a failed write with no readable outcome leaves the
    // property empty rather than stale.
    transaction.invalidateValue(this->getPropertyId());
    this->getTaskCreator().createWriteTaskWithProgress(this->getAddressRanges(),
                                                       this->progressWriteTask(value, reader_, writer_));
}

} // namespace core
