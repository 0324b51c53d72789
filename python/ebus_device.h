#pragma once
// A GigE device for Python (class "gigeDevice"): the record the eBUS plug-in lists, read through text
// getters. Python cannot build one; it comes from the device search or from unpickling.

#include <optional>
#include <string>

#include "core/connection/ebus_device.h"
#include "python/instance_guard.h"

namespace python {

class EbusDevice {
public:
    EbusDevice() = default;
    explicit EbusDevice(const core::connection::EbusDevice& device) : device_(device) {}

    const core::connection::EbusDevice& getEbusDevice() const { return device_; }
    // "Unknown", "USB" or "Network"; empty for a type the plug-in does not define.
    std::string getType() const;
    const std::optional<std::string>& getMac() const { return device_.mac; }
    const std::optional<std::string>& getGateway() const { return device_.gateway; }
    const std::optional<std::string>& getSubnet() const { return device_.subnet; }
    const std::optional<std::string>& getIp() const { return device_.ip; }
    const std::string& getSerialNumber() const { return device_.serialNumber; }
    const std::string& getConnectionID() const { return device_.connectionID; }

    static void registerWrapper(const pybind11::module_& module);

private:
    core::connection::EbusDevice device_;
};

} // namespace python
