#pragma once
// A device adapter whose value is a file of the core's file system, or a value inside one (the
// 1280-class core keeps its presets, dead-pixel lists and palettes that way). Its reader and writer
// work on the file with progress; the tasks are file tasks of the property set, keyed by the
// property's identifier, so a read is not queued behind a pending task of the same property. It has
// no address ranges. As with other large values, a write first forgets the held value; once it has
// ended, the property set forgets what the other properties kept in the same file may no longer
// describe, as far as the file's owner tells how they relate.
//
// Member definitions: property_adapter_value_device_file_impl.h.

#include <string>

#include "core/adapters/property_adapter_value_device.h"

namespace core {

// How the values of the other properties kept in a file relate to the one a property writes, as the
// file's owner knows it.
enum class OtherFileValues {
    // They may follow from the written value (a count of its entries, say).
    MAY_FOLLOW,
    // They are fields of their own, which a write of the property carries over unchanged.
    INDEPENDENT,
};

template <typename T>
class PropertyAdapterValueDeviceFile : public PropertyAdapterValueDevice<T> {
public:
    using Transaction = PropertyValues::Transaction;
    using ValueTransform = typename PropertyAdapterValueDevice<T>::ValueTransform;
    using Reader = typename PropertyAdapterValueDevice<T>::ProgressReader;
    using Writer = typename PropertyAdapterValueDevice<T>::ProgressWriter;

    // `filePath` is the file's absolute path on the core.
    PropertyAdapterValueDeviceFile(PropertyId id, const PropertyAdapterBase::StatusFunction& statusFunction,
                                   const Properties::AdapterTaskCreator& taskCreator, std::string filePath,
                                   const Reader& reader, const Writer& writer,
                                   const ValueTransform& valueTransform = {},
                                   OtherFileValues otherValues = OtherFileValues::MAY_FOLLOW);

    std::string getDeviceFilePath() const override;

protected:
    void addReadTask() override;
    void addWriteTask(const T& value, const Transaction& transaction) override;
    // A write rewrites the whole file under every property kept in it, and opening a file for writing
    // empties it, so a write cut short leaves less than either version. After a failed write, and after
    // any write when they may follow from the written value, the values the other properties of the
    // file hold are forgotten and read from the core again. Independent fields that a complete write
    // carried over stay; only their failed reads (of a file a write cut short before) are forgotten,
    // since the file is whole again. Values of other files are never touched: reading them again can
    // mean a transfer of megabytes.
    void onWriteEnded(const VoidResult& writeResult, const Transaction& transaction) override;

private:
    const std::string filePath_;
    const OtherFileValues otherValues_;
    const Reader reader_;
    const Writer writer_;
};

} // namespace core
