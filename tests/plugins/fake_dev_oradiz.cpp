// The reconnect plug-in for tests: opening a device record opens its text as the pseudo-terminal of a
// simulated core.

#include <memory>

#include <boost/dll/alias.hpp>

#include "core/connection/hardware_plugins.h"
#include "plugin_link.h"

namespace {

class FakeDevOradiz : public core::connection::IDevOradiz {
public:
    core::connection::PluginLinkResult open(const core::connection::VezDevice& device, core::Size frameSize,
                                            std::int32_t frameRate) override
    {
        return fake_plugins::openPtyLink(device.id, frameSize, frameRate);
    }
};

std::shared_ptr<core::connection::IDevOradiz> createFakeDevOradiz(logging::LoggingSettings*)
{
    return std::make_shared<FakeDevOradiz>();
}

} // namespace

BOOST_DLL_ALIAS(createFakeDevOradiz, create)
