#pragma once
// The USB string descriptors of the device behind a serial port: a core reached over its USB plug-in
// carries the plug-in's firmware version and serial number there. A provider finds the device (not a
// hub) whose vendor and product identifiers and serial number equal the port's and reads one of its
// string descriptors. The Linux provider reads what sysfs exposes; tests supply their own provider.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/base/result.h"
#include "core/connection/serial_port_info.h"

namespace core::connection {

class IUsbStringDescriptorProvider {
public:
    virtual ~IUsbStringDescriptorProvider() = default;
    // The text of string descriptor `index` of the port's USB device. "Device not found or serial
    // number mismatch!" when no device matches; an index the provider cannot read fails with device
    // code 6 (operation unavailable).
    virtual ValueResult<std::string> read(const SerialPortInfo& port, std::uint8_t index) const = 0;
};

// The string-descriptor indexes a USB device names in its device descriptor (0: no such string).
struct UsbStringIndexes {
    std::uint8_t manufacturer = 0;
    std::uint8_t product = 0;
    std::uint8_t serialNumber = 0;
};

// The indexes from the raw descriptors sysfs exposes (the device descriptor first): empty unless the
// bytes begin with a whole device descriptor (length 18, type 1).
std::optional<UsbStringIndexes> parseUsbStringIndexes(std::span<const std::uint8_t> descriptors);

// Walks the USB devices under `root` (normally /sys/bus/usb/devices). Only the strings the kernel
// keeps as attributes can be read: manufacturer, product and serial number, each by the index the
// device descriptor gives it.
class SysfsUsbStringDescriptorProvider : public IUsbStringDescriptorProvider {
public:
    explicit SysfsUsbStringDescriptorProvider(std::filesystem::path root = "/sys/bus/usb/devices");
    ValueResult<std::string> read(const SerialPortInfo& port, std::uint8_t index) const override;

private:
    std::filesystem::path root_;
};

} // namespace core::connection
