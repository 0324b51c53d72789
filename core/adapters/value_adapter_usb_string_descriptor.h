#pragma once
// A read-only property whose value is one USB string descriptor of the device behind the serial port
// of the current link (the core's USB plug-in). Made by a 640-class property set when a link is
// attached, with that link; the set owns it and makes a new one for every new link.

#include <cstdint>
#include <memory>
#include <string>

#include "core/adapters/property_adapter_value_device.h"
#include "core/connection/data_link_interface.h"
#include "core/connection/usb_string_descriptors.h"

namespace core {

class ValueAdapterUsbStringDescriptor : public PropertyAdapterValueDevice<std::string> {
public:
    // How the descriptor is reached; each read looks the device up afresh.
    class ValueAdapterUsbStringDescriptorImpl {
    public:
        virtual ~ValueAdapterUsbStringDescriptorImpl() = default;
        virtual ValueResult<std::string> read() = 0;
    };

    ValueAdapterUsbStringDescriptor(PropertyId id, const PropertyAdapterBase::StatusFunction& statusFunction,
                                    const Properties::AdapterTaskCreator& taskCreator, std::uint8_t index,
                                    std::shared_ptr<connection::IDataLinkInterface> link,
                                    std::shared_ptr<const connection::IUsbStringDescriptorProvider> provider);

    // The range no device memory lies in: it only places the read among the set's device tasks.
    static constexpr AddressRange TASK_RANGE{0xFFFFFFFF, 0xFFFFFFFF};

protected:
    void addReadTask() override;
    // Nothing is written: the property sets never make these adapters writable.
    void addWriteTask(const std::string& value, const Transaction& transaction) override;

private:
    std::unique_ptr<ValueAdapterUsbStringDescriptorImpl> impl_;
};

} // namespace core
