#pragma once
// Moving a 640-class core and the host's serial port to another bit rate together: the core is told
// its new rate through its baud-rate register, the host port follows, and the core is looked for at
// the new rate by identifying it again until it answers or 5 s pass.
//
// `Set` is the model's property set, with getDataLink and a static identifyDevice.

#include <array>
#include <cstdint>
#include <span>

#include "core/base/format.h"
#include "core/base/result.h"
#include "core/base/time_source.h"
#include "core/base/timeout.h"
#include "core/connection/data_link_uart.h"
#include "core/properties/properties.h"
#include "core/types/property_ids.h"

namespace core {

inline constexpr std::uint32_t UART_BAUDRATE_ADDRESS_640 = 0x400;
inline constexpr DurationNs BAUDRATE_SEARCH_TIME_640 = milliseconds(5000);
inline constexpr DurationNs BAUDRATE_SEARCH_PAUSE_640 = milliseconds(100);

template <typename Set>
VoidResult changeUartBaudrate640(const Properties::ConnectionExclusiveTransaction& transaction, Baudrate::Item baudrate)
{
    const Properties::PropertiesTransaction& properties = transaction.getPropertiesTransaction();
    auto* set = dynamic_cast<Set*>(&properties.getProperties());
    const std::shared_ptr<connection::IDataLinkInterface> link = set != nullptr ? set->getDataLink() : nullptr;
    auto* uart = dynamic_cast<connection::DataLinkUart*>(link.get());
    if (uart == nullptr) {
        return VoidResult::createError("Unable to set baudrate - no uart connection!", "");
    }
    const ValueResult<Baudrate::Item> current = uart->getBaudrate();
    if (current.isOk() && current.value() == baudrate) {
        properties.invalidateProperty(PropertyIds::UART_BAUDRATE_CURRENT);
        return VoidResult::createOk();
    }
    const std::array<std::uint8_t, 4> word{static_cast<std::uint8_t>(baudrate), 0, 0, 0};
    const VoidResult written =
        transaction.writeDataSimpleAndWait<std::uint8_t>(std::span<const std::uint8_t>(word), UART_BAUDRATE_ADDRESS_640);
    if (!written.isOk()) {
        return written;
    }
    const VoidResult switched = uart->setBaudrate(baudrate);
    if (!switched.isOk()) {
        return switched;
    }
    const Timeout deadline(BAUDRATE_SEARCH_TIME_640);
    while (!deadline.isExpired()) {
        timeSource().sleepFor(BAUDRATE_SEARCH_PAUSE_640);
        if (Set::identifyDevice(transaction, ProgressController()).isOk()) {
            properties.invalidateProperty(PropertyIds::UART_BAUDRATE_CURRENT);
            return VoidResult::createOk();
        }
    }
    return VoidResult::createError("Set baudrate failed!",
                                   format("baudrate: {} - invalid device type", baudrateToBitRate(baudrate)));
}

} // namespace core
