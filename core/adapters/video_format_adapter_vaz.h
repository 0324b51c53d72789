#pragma once
// The video-format adapter of a model property set P. Reads and register writes are those of a plain
// device adapter, except while the USB plug-in is in use: the host's stream then follows the format
// on its own, so a write touches no register and only closes the current stream of the data link
// (to be opened again in the new format), and the written format is taken as the outcome.
//
// P is the property set that builds the adapter and outlives it (not owned; may be null, which
// means no USB path). It offers `getVideoStream()`, giving the live or a new video stream of its data
// link as a ValueResult<std::shared_ptr<IStream>>.

#include <memory>

#include "core/adapters/property_adapter_value_device_simple.h"
#include "core/connection/stream_interface.h"
#include "core/types/enumerations.h"
#include "core/types/property_ids.h"

namespace core {

template <typename P>
class VideoFormatAdapterVaz : public PropertyAdapterValueDeviceSimple<VideoFormat::Item> {
public:
    using Base = PropertyAdapterValueDeviceSimple<VideoFormat::Item>;

    VideoFormatAdapterVaz(P* propertySet, PropertyId id, const PropertyAdapterBase::StatusFunction& statusFunction,
                          const Properties::AdapterTaskCreator& taskCreator,
                          const connection::AddressRanges& addressRanges, const Reader& reader, const Writer& writer,
                          const ValueTransform& valueTransform = {})
        : Base(id, statusFunction, taskCreator, addressRanges, reader, writer, valueTransform),
          propertySet_(propertySet)
    {
    }

protected:
    // Decided on the plug-in type the transaction holds now; nothing is read for it.
    void addWriteTask(const VideoFormat::Item& value, const Transaction& transaction) override
    {
        if (propertySet_ == nullptr || !isUsbPluginHeld(transaction)) {
            Base::addWriteTask(value, transaction);
            return;
        }
        auto self = std::static_pointer_cast<VideoFormatAdapterVaz>(this->shared_from_this());
        this->getTaskCreator().createWriteTask(
            this->getAddressRanges(), [self, value](connection::IDeviceInterface*, const ResultFactory& done) {
                return self->runWriteTask(
                    value,
                    [&](const VideoFormat::Item&) {
                        self->closeVideoStream();
                        return VoidResult::createOk();
                    },
                    {}, done);
            });
    }

private:
    static bool isUsbPluginHeld(const Transaction& transaction)
    {
        const OptionalResult<Plugin::Item> plugin = transaction.getValue<Plugin::Item>(PropertyIds::PLUGIN_TYPE);
        return plugin && plugin->isOk() && plugin->value() == Plugin::USB;
    }

    // A link without a video stream has nothing to close; the write succeeds all the same.
    void closeVideoStream()
    {
        const ValueResult<std::shared_ptr<IStream>> stream = propertySet_->getVideoStream();
        if (stream.isOk() && stream.value()) {
            stream.value()->close();
        }
    }

    P* const propertySet_;
};

} // namespace core
