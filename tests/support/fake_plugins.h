#pragma once
// Hardware plug-ins held in memory: each open is recorded and answered with the link (or the error)
// the test gave, so connect paths run without any plug-in library.

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/connection/hardware_plugins.h"

namespace testing_support {

// What one open call was given.
struct PluginOpenCall {
    std::int32_t mode = 0;
    std::int32_t channel = 0;
    core::Size frameSize{0, 0};
    std::int32_t frameRate = 0;
};

class FakeEbusPlugin : public core::connection::IEbusPlugin {
public:
    std::vector<core::connection::EbusDevice> findDevices() override { return devices; }
    core::connection::PluginLinkResult open(const core::connection::EbusDevice& device, std::int32_t mode,
                                            std::int32_t channel, core::Size frameSize,
                                            std::int32_t frameRate) override
    {
        opened.push_back(device);
        calls.push_back({mode, channel, frameSize, frameRate});
        return answer;
    }

    std::vector<core::connection::EbusDevice> devices;
    core::connection::PluginLinkResult answer =
        core::connection::PluginLinkResult::createError("Open failed!", "no link given");
    std::vector<core::connection::EbusDevice> opened;
    std::vector<PluginOpenCall> calls;
};

class FakeDevOradiz : public core::connection::IDevOradiz {
public:
    core::connection::PluginLinkResult open(const core::connection::VezDevice& device, core::Size frameSize,
                                            std::int32_t frameRate) override
    {
        opened.push_back(device);
        calls.push_back({0, 0, frameSize, frameRate});
        return answer;
    }

    core::connection::PluginLinkResult answer =
        core::connection::PluginLinkResult::createError("Open failed!", "no link given");
    std::vector<core::connection::VezDevice> opened;
    std::vector<PluginOpenCall> calls;
};

} // namespace testing_support
