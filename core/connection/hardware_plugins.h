#pragma once
// The two hardware plug-in libraries as the core sees them. Each library is a separate .so file beside
// the module, loaded at run time; it exports "create", a data symbol holding the address of a factory
// that takes the logging settings in use and returns the plug-in object (an empty pointer counts as a
// missing plug-in). Only the calls below are fixed; the libraries' discovery and transport are theirs.
// The order of the virtual operations is part of the interface and must not change.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/connection/data_link_interface.h"
#include "core/connection/ebus_device.h"
#include "core/types/image_data.h"

namespace logging {
struct LoggingSettings;
} // namespace logging

namespace core::connection {

// A device of the second plug-in library: a text and two numbers whose meaning the plug-in defines.
struct VezDevice {
    std::string id;
    std::uint16_t first = 0;
    std::uint16_t second = 0;

    friend bool operator==(const VezDevice&, const VezDevice&) = default;
};

using PluginLinkResult = ValueResult<std::shared_ptr<IDataLinkInterface>>;

// GigE Vision devices. A successful open hands over a byte link used exactly like a serial link; when
// the link is also an IStreamSource it serves the video stream.
class IEbusPlugin {
public:
    virtual ~IEbusPlugin() = default;

    virtual std::vector<EbusDevice> findDevices() = 0;
    // mode and channel are the plug-in's own values; callers pass 7 and 3.
    virtual PluginLinkResult open(const EbusDevice& device, std::int32_t mode, std::int32_t channel, Size frameSize,
                                  std::int32_t frameRate) = 0;
};

// The second plug-in library; reached only through a property set's reconnect.
class IDevOradiz {
public:
    virtual ~IDevOradiz() = default;

    virtual PluginLinkResult open(const VezDevice& device, Size frameSize, std::int32_t frameRate) = 0;
};

// The type of the object behind each library's "create" export.
using EbusPluginFactory = std::shared_ptr<IEbusPlugin> (*)(logging::LoggingSettings* settings);
using DevOradizFactory = std::shared_ptr<IDevOradiz> (*)(logging::LoggingSettings* settings);

inline constexpr const char* pluginFactoryExport = "create";
inline constexpr const char* ebusPluginLibraryName = "EbusPlugin";
inline constexpr const char* devOradizLibraryName = "DevOradiz";

// The failures of a route whose plug-in did not load.
inline VoidResult gigeNotAccessible() { return VoidResult::createError("Gige not accessible!", "ebusPlugin not loaded"); }
inline VoidResult vezNotAccessible() { return VoidResult::createError("Vez not accessible!", "devOradiz not loaded"); }

} // namespace core::connection

namespace core {
using connection::IDevOradiz;
using connection::IEbusPlugin;
using connection::VezDevice;
} // namespace core
