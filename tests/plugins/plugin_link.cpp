/*
 * Opens the serial link to the given port at 3,000,000 baud and returns it wrapped in a forwarding
 * link, or an error result carrying the failed open's message and detail.
 */
#include "plugin_link.h"

#include "core/connection/data_link_uart.h"
#include "core/connection/serial_port_info.h"
#include "support/forwarding_link.h"

namespace fake_plugins {

core::connection::PluginLinkResult openPtyLink(const std::string& portPath, core::Size frameSize,
                                               std::int32_t frameRate)
{
    auto uart = core::connection::DataLinkUart::create(core::connection::getSerialPortInfo(portPath),
                                                       core::Baudrate::B_3000000, frameSize,
                                                       static_cast<std::uint32_t>(frameRate));
    if (!uart.isOk()) {
        return core::connection::PluginLinkResult::createError(uart.getMessage(), uart.getDetail());
    }
    // The wrapper is held as an IDataLinkInterface, so callers reach it only through that
    // interface, not the UART's own calls.
    return core::connection::PluginLinkResult(
        std::shared_ptr<core::connection::IDataLinkInterface>(std::make_shared<testing_support::ForwardingLink<>>(uart.value())));
}

} // namespace fake_plugins
