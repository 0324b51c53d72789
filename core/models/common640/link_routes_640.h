#pragma once
// The routes by which a 640-class core is reached: a serial port, the eBUS plug-in or the Vez plug-in.
// Each 640-class property set keeps one record of its plug-ins and of the last route that connected,
// which a reconnect opens again. Opening is written once here over the set type; a failed open or
// attach leaves the record as it was.

#include <memory>
#include <optional>

#include "core/base/progress_controller.h"
#include "core/base/result.h"
#include "core/connection/data_link_uart.h"
#include "core/connection/ebus_device.h"
#include "core/connection/hardware_plugins.h"
#include "core/connection/serial_port_info.h"
#include "core/properties/properties.h"
#include "core/types/enumerations.h"
#include "core/types/image_data.h"

namespace core {

struct LinkRoutes640 {
    // Not owned; null when the plug-in's library was not loaded.
    connection::IEbusPlugin* ebusPlugin = nullptr;
    connection::IDevOradiz* devOradiz = nullptr;
    // At most one holds a value: the route of the last successful connect.
    std::optional<connection::SerialPortInfo> lastUartPort;
    std::optional<connection::EbusDevice> lastEbusDevice;
    std::optional<connection::VezDevice> lastVezDevice;
};

// Every link of a 640-class core carries a 640 x 480 stream at 60 frames/s.
inline constexpr Size LINK_FRAME_SIZE_640{640, 480};
inline constexpr int LINK_FRAME_RATE_640 = 60;
// The plug-in's own mode and channel values for a 640-class core.
inline constexpr std::int32_t EBUS_MODE_640 = 7;
inline constexpr std::int32_t EBUS_CHANNEL_640 = 3;

// A plug-in that reports success without handing over a link.
inline VoidResult pluginGaveNoLink()
{
    return VoidResult::createError("Connect failed.", "the plug-in opened no link");
}

using ConnectionState640 = std::shared_ptr<Properties::ConnectionStateTransactionData>;

// Set is a 640-class property set with
// setDeviceInterface(const ConnectionState640&, std::shared_ptr<IDataLinkInterface>, ProgressController).
template <typename Set>
VoidResult connectUart640(Set& set, LinkRoutes640& routes, const ConnectionState640& transaction,
                          const connection::SerialPortInfo& port, Baudrate::Item baudrate, ProgressController progress)
{
    const auto link =
        connection::DataLinkUart::create(port, baudrate, LINK_FRAME_SIZE_640, LINK_FRAME_RATE_640);
    if (!link.isOk()) {
        return link.toVoidResult();
    }
    const VoidResult attached = set.setDeviceInterface(transaction, link.value(), std::move(progress));
    if (!attached.isOk()) {
        return attached;
    }
    routes.lastUartPort = port;
    routes.lastEbusDevice.reset();
    routes.lastVezDevice.reset();
    return attached;
}

template <typename Set>
VoidResult connectEbus640(Set& set, LinkRoutes640& routes, const ConnectionState640& transaction,
                          const connection::EbusDevice& device)
{
    if (!routes.ebusPlugin) {
        return connection::gigeNotAccessible();
    }
    const connection::PluginLinkResult link = routes.ebusPlugin->open(device, EBUS_MODE_640, EBUS_CHANNEL_640,
                                                                      LINK_FRAME_SIZE_640, LINK_FRAME_RATE_640);
    if (!link.isOk()) {
        return link.toVoidResult();
    }
    if (!link.value()) {
        // An empty link would be taken for a detach and reported as a connection.
        return pluginGaveNoLink();
    }
    const VoidResult attached = set.setDeviceInterface(transaction, link.value(), ProgressController());
    if (!attached.isOk()) {
        return attached;
    }
    routes.lastUartPort.reset();
    routes.lastVezDevice.reset();
    routes.lastEbusDevice = device;
    return attached;
}

template <typename Set>
VoidResult connectVez640(Set& set, LinkRoutes640& routes, const ConnectionState640& transaction,
                         const connection::VezDevice& device)
{
    if (!routes.devOradiz) {
        return connection::vezNotAccessible();
    }
    const connection::PluginLinkResult link =
        routes.devOradiz->open(device, LINK_FRAME_SIZE_640, LINK_FRAME_RATE_640);
    if (!link.isOk()) {
        return link.toVoidResult();
    }
    if (!link.value()) {
        // An empty link would be taken for a detach and reported as a connection.
        return pluginGaveNoLink();
    }
    const VoidResult attached = set.setDeviceInterface(transaction, link.value(), ProgressController());
    if (!attached.isOk()) {
        return attached;
    }
    routes.lastUartPort.reset();
    routes.lastVezDevice = device;
    routes.lastEbusDevice.reset();
    return attached;
}

} // namespace core
