#pragma once
// One GigE device as the eBUS plug-in reports it: the record the plug-in lists, the connect path opens
// and Python sees as "gigeDevice". Plain data, passed on unchanged.

#include <cstdint>
#include <optional>
#include <string>

namespace core::connection {

struct EbusDevice {
    enum Type : std::uint32_t {
        UNKNOWN = 0,
        USB = 1,
        NETWORK = 2,
    };

    Type type = UNKNOWN;
    std::optional<std::string> mac;
    std::optional<std::string> gateway;
    std::optional<std::string> subnet;
    std::optional<std::string> ip;
    std::string serialNumber; // also the device's name
    std::string connectionID; // what the plug-in opens the device by
    bool available = false;   // set by the plug-in; only available devices are offered to connect
};

} // namespace core::connection
