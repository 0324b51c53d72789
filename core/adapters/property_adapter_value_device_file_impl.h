/*
 * Defines the file adapter's members: reads and writes become file tasks of the property set,
 * named by the property's identifier and the file path, and run the device adapter's shared
 * progress read and write bodies with this adapter's reader and writer. A write invalidates the
 * held value before its task is queued. When the write ends, the task creator is asked to forget
 * values of the file's other properties, with the amount chosen from the write's outcome and the
 * file's OtherFileValues.
 */
#pragma once
// Member definitions of PropertyAdapterValueDeviceFile<T>. Included only by the files that
// instantiate the adapter templates for their value types.

#include "core/adapters/property_adapter_value_device_file.h"
#include "core/adapters/property_adapter_value_device_impl.h"

namespace core {

template <typename T>
PropertyAdapterValueDeviceFile<T>::PropertyAdapterValueDeviceFile(
    PropertyId id, const PropertyAdapterBase::StatusFunction& statusFunction,
    const Properties::AdapterTaskCreator& taskCreator, std::string filePath, const Reader& reader,
    const Writer& writer, const ValueTransform& valueTransform, OtherFileValues otherValues)
    : PropertyAdapterValueDevice<T>(id, statusFunction, taskCreator, connection::AddressRanges(), valueTransform),
      filePath_(std::move(filePath)), otherValues_(otherValues), reader_(reader), writer_(writer)
{
}

template <typename T>
std::string PropertyAdapterValueDeviceFile<T>::getDeviceFilePath() const
{
    return filePath_;
}

template <typename T>
void PropertyAdapterValueDeviceFile<T>::addReadTask()
{
    this->getTaskCreator().createReadFileTask(this->getPropertyId(), filePath_, this->progressReadTask(reader_));
}

template <typename T>
void PropertyAdapterValueDeviceFile<T>::addWriteTask(const T& value, const Transaction& transaction)
{
    // Until the task's completion stores what the core then holds, the property holds nothing.
    transaction.invalidateValue(this->getPropertyId());
    this->getTaskCreator().createWriteFileTask(this->getPropertyId(), filePath_,
                                               this->progressWriteTask(value, reader_, writer_));
}

template <typename T>
void PropertyAdapterValueDeviceFile<T>::onWriteEnded(const VoidResult& writeResult, const Transaction& transaction)
{
    using Forget = Properties::AdapterTaskCreator::FileValues;
    // Only a complete write over independent fields narrows the forgetting to failed reads. A
    // failed write under INDEPENDENT, or any write at all under MAY_FOLLOW, forgets ALL.
    const bool carriedOver = writeResult.isOk() && otherValues_ == OtherFileValues::INDEPENDENT;
    this->getTaskCreator().forgetOtherFileValues(this->getPropertyId(), filePath_,
                                                 carriedOver ? Forget::FAILED_READS : Forget::ALL, transaction);
}

} // namespace core
