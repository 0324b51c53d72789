// A GigE plug-in for tests: its device list is the JSON array in the environment variable
// ZIRUDE_FAKE_GIGE_DEVICES (objects with "connectionID", "serialNumber", "available" and optionally
// "ip"), and opening a device opens its connection ID as the pseudo-terminal of a simulated core.

#include <cstdlib>
#include <memory>

#include <boost/dll/alias.hpp>
#include <nlohmann/json.hpp>

#include "core/connection/hardware_plugins.h"
#include "plugin_link.h"

namespace {

class FakeEbusPlugin : public core::connection::IEbusPlugin {
public:
    std::vector<core::connection::EbusDevice> findDevices() override
    {
        std::vector<core::connection::EbusDevice> devices;
        const char* text = std::getenv("ZIRUDE_FAKE_GIGE_DEVICES");
        if (text == nullptr) {
            return devices;
        }
        for (const auto& entry : nlohmann::json::parse(text)) {
            core::connection::EbusDevice device;
            device.type = core::connection::EbusDevice::NETWORK;
            device.connectionID = entry.value("connectionID", "");
            device.serialNumber = entry.value("serialNumber", "");
            device.available = entry.value("available", false);
            if (entry.contains("ip")) {
                device.ip = entry["ip"].get<std::string>();
            }
            devices.push_back(device);
        }
        return devices;
    }

    core::connection::PluginLinkResult open(const core::connection::EbusDevice& device, std::int32_t mode,
                                            std::int32_t channel, core::Size frameSize, std::int32_t frameRate) override
    {
        if (mode != 7 || channel != 3) {
            return core::connection::PluginLinkResult::createError("Unsupported open mode!", "");
        }
        return fake_plugins::openPtyLink(device.connectionID, frameSize, frameRate);
    }
};

std::shared_ptr<core::connection::IEbusPlugin> createFakeEbusPlugin(logging::LoggingSettings*)
{
    return std::make_shared<FakeEbusPlugin>();
}

} // namespace

BOOST_DLL_ALIAS(createFakeEbusPlugin, create)
