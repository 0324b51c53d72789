#pragma once
// What the identification of a 640-class core shares: the identifier register's text in error
// details, and the reading of the status word that decides whether the identified core may be used.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/connection/connection_status.h"
#include "core/connection/rude_device_interface.h"
#include "core/properties/properties.h"
#include "core/types/device_type.h"

namespace core {

// Every byte as "0x" and two upper-case digits, separated by blanks: "0x50 0x06 0x4C 0x07". Only for a
// successful read.
std::string toHexString(const ValueResult<std::vector<std::uint8_t>>& bytes);

// The status word at 0xC of an identified core: the read's error; "Device not ready!" while bit 1 is
// set; "Invalid device type!" when bits 3-4 select none; else the device type they select. The read
// gives up between its requests once `progress` is cancelled.
template <typename StatusWord>
ValueResult<DeviceType> deviceTypeFromStatus640(const Properties::ConnectionExclusiveTransaction& transaction,
                                                const ProgressController& progress)
{
    const ValueResult<std::vector<std::uint32_t>> words =
        transaction.readDataSimpleAndWait<std::uint32_t>(0xC, 1, progress);
    if (!words.isOk()) {
        return errorAs<DeviceType>(words);
    }
    const StatusWord status(words.value().front());
    if (status.isNotReady()) {
        return ValueResult<DeviceType>::createError("Device not ready!", "");
    }
    const std::optional<DeviceType> deviceType = status.getDeviceType();
    if (!deviceType) {
        return ValueResult<DeviceType>::createError("Invalid device type!", "");
    }
    return *deviceType;
}

// What attaching a link does to find out what lies at its other end: the connection statistics and
// the status word recorded on an earlier link say nothing about this one and are dropped, then the
// model's identification runs in the exclusive transaction of the connection-state transaction.
template <typename Identify>
ValueResult<DeviceType> identifyNewLink640(const std::shared_ptr<Properties::ConnectionStateTransactionData>& transaction,
                                           connection::Status& status, connection::RudeDeviceInterfaceCommon& device,
                                           const Identify& identify, ProgressController progress)
{
    status.reset();
    device.takeStatusWord();
    const Properties::ConnectionExclusiveTransaction exclusive = transaction->getConnectionExclusiveTransaction();
    return identify(exclusive, std::move(progress));
}

} // namespace core
