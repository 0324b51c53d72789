/*
 * Connects, identifies and disconnects the Red640A2. setDeviceInterface does the central work: it
 * resets the device type, memory map, loss report, preset adapters and USB plug-in adapters,
 * attaches the new link, and, when a link is present, identifies the device through
 * identifyNewLink640 with identifyDevice as the probe. After a successful identification it
 * installs the matching memory map and the USB descriptor adapters, and for user or admin firmware
 * it also adds the preset adapters. The UART, eBUS and VEZ connects hand off to shared 640-class
 * routines with routes_. Each disconnect ends in setDeviceInterface with a null link.
 */
#include <algorithm>
#include <array>
#include <cstdint>

#include "core/base/format.h"
#include "core/models/common640/baudrate_640.h"
#include "core/models/common640/identification_640.h"
#include "core/models/common640/usb_descriptors_640.h"
#include "core/models/red640a2/properties_red640a2.h"
#include "core/types/property_ids.h"

namespace core {

namespace {

// Both identifiers a Red640A2 answers with; the first is also a Dod640's, which is tried first.
const std::array<std::array<std::uint8_t, 4>, 2>& acceptedIdentifiers()
{
    // Each identifier is four bytes, the same length identifyDevice reads from the device.
    static const std::array<std::array<std::uint8_t, 4>, 2> identifiers{{{0x50, 0x06, 0x4C, 0x06},
                                                                         {0x50, 0x06, 0x52, 0x06}}};
    return identifiers;
}

} // namespace

ValueResult<DeviceType> PropertiesRed640A2::identifyDevice(const ConnectionExclusiveTransaction& transaction,
                                                           ProgressController progress)
{
    // Reads four bytes at address 0; a failed read is returned unchanged as a DeviceType error.
    const ValueResult<std::vector<std::uint8_t>> id = transaction.readDataSimpleAndWait<std::uint8_t>(0x0, 4, progress);
    if (!id.isOk()) {
        return errorAs<DeviceType>(id);
    }
    const std::vector<std::uint8_t>& bytes = id.value();
    // The four-iterator std::equal also compares lengths, so a reply shorter or longer than four
    // bytes matches no accepted identifier.
    const bool known = std::any_of(acceptedIdentifiers().begin(), acceptedIdentifiers().end(),
                                   [&](const std::array<std::uint8_t, 4>& accepted) {
                                       return std::equal(bytes.begin(), bytes.end(), accepted.begin(),
                                                         accepted.end());
                                   });
    if (!known) {
        // The error detail carries the bytes that were read, in hex.
        return ValueResult<DeviceType>::createError("Unknown device type!", format("id: [{}]", toHexString(id)));
    }
    // A matching identifier only admits the device; the type returned is the one
    // deviceTypeFromStatus640 derives over the same transaction.
    return deviceTypeFromStatus640<StatusRed640A2>(transaction, progress);
}

VoidResult PropertiesRed640A2::setDeviceInterface(const std::shared_ptr<ConnectionStateTransactionData>& transaction,
                                                  std::shared_ptr<connection::IDataLinkInterface> link,
                                                  ProgressController progress)
{
    // The stale state is cleared before the new link is attached, so a null link or a failed
    // identification leaves no old device type, memory map or preset adapters behind.
    transaction->setDeviceType(std::nullopt);
    device_->setMemorySpace(MemorySpaceRed640A2(std::nullopt));
    connectionLostReported_.clear();
    setDataLink(std::move(link));
    removeDynamicPresetAdapters();
    // These two USB plug-in adapters are registered again only by updateUsbDescriptorAdapters,
    // after a successful identification.
    removeAdapter(PropertyIds::USB_PLUGIN_FIRMWARE_VERSION);
    removeAdapter(PropertyIds::USB_PLUGIN_SERIAL_NUMBER);
    // A null link, as passed by disconnect, stops here with success and leaves the set in its
    // reset state.
    if (!getDataLink()) {
        return VoidResult::createOk();
    }
    const ValueResult<DeviceType> identified =
        identifyNewLink640(transaction, *status_, *device_, &identifyDevice, std::move(progress));
    // On failure the link is detached again, so a set that failed identification holds no link.
    if (!identified.isOk()) {
        connectionLostReported_.clear();
        setDataLink(nullptr);
        return identified.toVoidResult();
    }
    transaction->setDeviceType(identified.value());
    device_->setMemorySpace(MemorySpaceRed640A2(identified.value()));
    updateUsbDescriptorAdapters(getDataLink());
    // Only user and admin firmware get preset adapters; any other identified type, such as the
    // loader, gets none.
    if (identified.value() == DeviceTypeRed640A2::USER || identified.value() == DeviceTypeRed640A2::ADMIN) {
        addDynamicPresetAdapters(transaction->getConnectionExclusiveTransaction());
    }
    return VoidResult::createOk();
}

void PropertiesRed640A2::updateUsbDescriptorAdapters(const std::shared_ptr<connection::IDataLinkInterface>& link)
{
    // Each descriptor pair goes through registerPair, so it lands in this set's adapter table.
    updateUsbDescriptorAdapters640(
        *this, [this](const ValueAdapterPair& pair) { registerPair(pair); }, builderContext(), link,
        usbDescriptorProvider_);
}

VoidResult PropertiesRed640A2::connectUart(const std::shared_ptr<ConnectionStateTransactionData>& transaction,
                                           const connection::SerialPortInfo& port, Baudrate::Item baudrate,
                                           ProgressController progress)
{
    return connectUart640(*this, routes_, transaction, port, baudrate, std::move(progress));
}

VoidResult PropertiesRed640A2::connectEbus(const std::shared_ptr<ConnectionStateTransactionData>& transaction,
                                           const connection::EbusDevice& device)
{
    return connectEbus640(*this, routes_, transaction, device);
}

VoidResult PropertiesRed640A2::connectVez(const std::shared_ptr<ConnectionStateTransactionData>& transaction,
                                          const connection::VezDevice& device)
{
    return connectVez640(*this, routes_, transaction, device);
}

void PropertiesRed640A2::disconnect(const std::shared_ptr<ConnectionStateTransactionData>& transaction)
{
    // Disconnecting reuses the reset path of setDeviceInterface with an empty progress controller.
    setDeviceInterface(transaction, nullptr, ProgressController());
}

std::shared_ptr<Properties::ConnectionStateTransactionData> PropertiesRed640A2::disconnectInNewTransaction()
{
    // Opens a fresh connection-state transaction, disconnects in it and hands it to the caller.
    std::shared_ptr<ConnectionStateTransactionData> transaction = createConnectionStateTransaction();
    disconnect(transaction);
    return transaction;
}

std::shared_ptr<Properties::ConnectionStateTransactionData> PropertiesRed640A2::disconnectInTransaction(
    const ConnectionExclusiveTransaction& transaction)
{
    // Uses the state bound to the caller's exclusive transaction instead of opening a new one.
    std::shared_ptr<ConnectionStateTransactionData> state = getConnectionStateTransaction(transaction);
    disconnect(state);
    return state;
}

VoidResult PropertiesRed640A2::setBaudrate(const ConnectionExclusiveTransaction& transaction, Baudrate::Item baudrate)
{
    return setBaudrate640<PropertiesRed640A2>(transaction, baudrate);
}

} // namespace core
