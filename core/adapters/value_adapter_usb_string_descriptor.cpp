/*
 * Implements a read-only string adapter. Each read looks up the serial port of the stored link and
 * asks the provider for the USB string descriptor at the stored index. The read runs as an
 * ordinary device task placed at TASK_RANGE; its device interface goes unused, since the value
 * comes from the USB side. Writes queue nothing.
 */
#include "core/adapters/value_adapter_usb_string_descriptor.h"

#include "core/connection/link_access.h"

namespace core {

namespace {

// Reads through the provider from the USB device of the link's serial port.
class ProviderImpl : public ValueAdapterUsbStringDescriptor::ValueAdapterUsbStringDescriptorImpl {
public:
    ProviderImpl(std::uint8_t index, std::shared_ptr<connection::IDataLinkInterface> link,
                 std::shared_ptr<const connection::IUsbStringDescriptorProvider> provider)
        : index_(index), link_(std::move(link)), provider_(std::move(provider))
    {
    }

    ValueResult<std::string> read() override
    {
        // The port is fetched on every read, so a link whose port changes is followed without
        // making a new adapter.
        const std::optional<connection::SerialPortInfo> port = connection::getLinkPort(link_);
        // A link without a serial port and a missing provider give the same error result, which is
        // then stored through runReadTask like any failed read.
        if (!port || !provider_) {
            return ValueResult<std::string>::createError("Datalink is not a UART, cannot get serial number.", "");
        }
        return provider_->read(*port, index_);
    }

private:
    const std::uint8_t index_;
    const std::shared_ptr<connection::IDataLinkInterface> link_;
    const std::shared_ptr<const connection::IUsbStringDescriptorProvider> provider_;
};

} // namespace

ValueAdapterUsbStringDescriptor::ValueAdapterUsbStringDescriptor(
    PropertyId id, const PropertyAdapterBase::StatusFunction& statusFunction,
    const Properties::AdapterTaskCreator& taskCreator, std::uint8_t index,
    std::shared_ptr<connection::IDataLinkInterface> link,
    std::shared_ptr<const connection::IUsbStringDescriptorProvider> provider)
    : PropertyAdapterValueDevice<std::string>(id, statusFunction, taskCreator, connection::AddressRanges(), {}),
      impl_(std::make_unique<ProviderImpl>(index, std::move(link), std::move(provider)))
{
}

void ValueAdapterUsbStringDescriptor::addReadTask()
{
    auto self = std::static_pointer_cast<ValueAdapterUsbStringDescriptor>(shared_from_this());
    // TASK_RANGE is used instead of the adapter's empty ranges, so the read still takes a place
    // among the set's device tasks.
    getTaskCreator().createReadTask(connection::AddressRanges(TASK_RANGE),
                                    [self](connection::IDeviceInterface*, const ResultFactory& done) {
                                        return self->runReadTask([&] { return self->impl_->read(); }, done);
                                    });
}

// It queues no task, so no write ever reaches onWriteFinished and lastWriteResult_ keeps its Ok
// value.
void ValueAdapterUsbStringDescriptor::addWriteTask(const std::string&, const Transaction&) {}

} // namespace core
