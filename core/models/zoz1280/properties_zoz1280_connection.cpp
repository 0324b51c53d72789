// Identification, attach and detach of the 1280-class core's property set, and its status-driven
// refresh of volatile properties.

#include <algorithm>
#include <array>

#include "core/connection/data_link_uart.h"
#include "core/models/common640/usb_descriptors_640.h"
#include "core/models/zoz1280/preset_metadata_cache.h"
#include "core/models/zoz1280/properties_zoz1280.h"
#include "core/properties/uart_baudrate_change.h"
#include "core/types/property_ids.h"

namespace core {

namespace {

// These are the bytes identifyDevice expects at IDENTIFIER_ADDRESS. The read must return these
// four, in this order.
constexpr std::array<std::uint8_t, 4> ZOZ1280_IDENTIFIER{0x50, 0x06, 0x58, 0x06};
// The status bit a refresh takes as "core lost"; the other not-ready bit (0) only matters when
// identifying.
constexpr std::uint32_t LOST_BIT = 1u << 1;

// Read again when the status word reports the shutter counter or the bolometer set-up changed.
constexpr PropertyId SHUTTER_CHANGE_IDS[] = {PropertyIds::SHUTTER_COUNTER,
                                             PropertyIds::TIME_FROM_LAST_NUC_OFFSET_UPDATE};
// Only the read-only CURRENT set-up values are listed; the MANUAL ones are not.
constexpr PropertyId BOLOMETER_CHANGE_IDS[] = {PropertyIds::CURRENT_GSK_DAC, PropertyIds::CURRENT_GFID_DAC,
                                               PropertyIds::CURRENT_C_INT, PropertyIds::CURRENT_T_INT};

// Reads one 32-bit word inside the exclusive transaction. A result holding any count other than
// one becomes a read error instead of taking the first word.
ValueResult<std::uint32_t> readControlWord(const Properties::ConnectionExclusiveTransaction& transaction,
                                           std::uint32_t address, const ProgressController& progress = {})
{
    const ValueResult<std::vector<std::uint32_t>> words =
        transaction.readDataSimpleAndWait<std::uint32_t>(address, 1, progress);
    if (!words.isOk()) {
        return errorAs<std::uint32_t>(words);
    }
    if (words.value().size() != 1) {
        return ValueResult<std::uint32_t>::createError("Read error!", "unexpected word count");
    }
    return words.value().front();
}

} // namespace

// Reads the status register directly through the exclusive transaction and wraps the raw word.
ValueResult<StatusZoz1280> PropertiesZoz1280::readStatus(const ConnectionExclusiveTransaction& transaction)
{
    const ValueResult<std::uint32_t> word = readControlWord(transaction, STATUS_ADDRESS);
    if (!word.isOk()) {
        return errorAs<StatusZoz1280>(word);
    }
    return StatusZoz1280(word.value());
}

ValueResult<std::uint32_t> PropertiesZoz1280::readUpdateStatus(const ConnectionExclusiveTransaction& transaction)
{
    return readControlWord(transaction, UPDATE_STATUS_ADDRESS);
}

ValueResult<DeviceType> PropertiesZoz1280::identifyDevice(const ConnectionExclusiveTransaction& transaction,
                                                          ProgressController progress)
{
    // A port scan tries many links that never answer: each read gives up between its requests once
    // the caller cancelled.
    const ValueResult<std::vector<std::uint8_t>> identifier =
        transaction.readDataSimpleAndWait<std::uint8_t>(IDENTIFIER_ADDRESS, ZOZ1280_IDENTIFIER.size(), progress);
    if (!identifier.isOk()) {
        return errorAs<DeviceType>(identifier);
    }
    // The identifier must match byte for byte and in length. A link that returns anything else
    // fails here, before the status word is read.
    if (!std::ranges::equal(identifier.value(), ZOZ1280_IDENTIFIER)) {
        return ValueResult<DeviceType>::createError("Invalid device!", "Unexpected ZOZ1280 device identifier");
    }
    // The status word is read only after the identifier matches. It is read with the same progress
    // controller, so a cancel still stops it.
    const ValueResult<std::uint32_t> word = readControlWord(transaction, STATUS_ADDRESS, progress);
    if (!word.isOk()) {
        return errorAs<DeviceType>(word);
    }
    const StatusZoz1280 status(word.value());
    // A core that is not ready fails identification with the status word's own detail text.
    if (status.isNotReady()) {
        return ValueResult<DeviceType>::createError("Device not ready!", status.readyDetail());
    }
    return *status.getDeviceType();
}

VoidResult PropertiesZoz1280::setDeviceInterface(const ConnectionState& transaction,
                                                 const std::shared_ptr<connection::IDataLinkInterface>& link,
                                                 ProgressController progress)
{
    // Device type and memory space are cleared before any other step, so nothing below runs
    // against the previous core's layout. After a failed identify they stay cleared.
    transaction->setDeviceType(std::nullopt);
    graph_.device->setMemorySpace(MemorySpaceZoz1280(std::nullopt));
    // Files read over an earlier link may have changed since.
    presetMetadata_->clear();
    connectionLostReported.clear();
    dataLink = link;
    graph_.protocol->setDataLink(dataLink);
    // The USB descriptor adapters are first rebuilt with no link. They are rebuilt again with
    // dataLink once the core is identified.
    const auto registerPair = [this](const ValueAdapterPair& pair) { addValueAdapter(pair.value, pair.adapter); };
    const StatusFunction readOnly = createStatusFunction(DeviceFlags::MAIN_FIRMWARE, ModeFlags::ADMIN_AND_USER,
                                                         DeviceFlags::NONE, ModeFlags::NONE);
    updateUsbDescriptorAdapters(*this, registerPair, readOnly, taskCreator(), nullptr, usbDescriptorProvider_);
    // A null link is the disconnect path: after the resets above it returns success without
    // identifying.
    if (!link) {
        return VoidResult::createOk();
    }

    graph_.status->reset();
    // A word recorded on an earlier link says nothing about this one.
    (void)graph_.device->takeStatusWord();

    const ValueResult<DeviceType> identified =
        identifyDevice(transaction->getConnectionExclusiveTransaction(), std::move(progress));
    // On failure the link is dropped again and the protocol is detached, so a failed attach leaves
    // the set disconnected.
    if (!identified.isOk()) {
        connectionLostReported.clear();
        dataLink.reset();
        graph_.protocol->setDataLink(dataLink);
        return identified.toVoidResult();
    }
    transaction->setDeviceType(identified.value());
    graph_.device->setMemorySpace(MemorySpaceZoz1280(identified.value()));
    updateUsbDescriptorAdapters(*this, registerPair, readOnly, taskCreator(), dataLink, usbDescriptorProvider_);
    return VoidResult::createOk();
}

// The result is dropped, since with a null link setDeviceInterface only returns success.
void PropertiesZoz1280::disconnect(const ConnectionState& transaction)
{
    (void)setDeviceInterface(transaction, nullptr, ProgressController());
}

// Returns the state so the caller keeps the transaction the disconnect ran in.
PropertiesZoz1280::ConnectionState PropertiesZoz1280::disconnectInTransaction(
    const ConnectionExclusiveTransaction& transaction)
{
    ConnectionState state = getConnectionStateTransaction(transaction);
    disconnect(state);
    return state;
}

PropertiesZoz1280::ConnectionState PropertiesZoz1280::disconnectInNewTransaction()
{
    ConnectionState state = createConnectionStateTransaction();
    disconnect(state);
    return state;
}

// Opens a UART link with the core's frame size and rate, then attaches it. A link that fails to
// open returns before any state changes.
VoidResult PropertiesZoz1280::connectUart(const ConnectionState& transaction, const connection::SerialPortInfo& port,
                                          Baudrate::Item baudrate, ProgressController progress)
{
    const ValueResult<std::shared_ptr<connection::DataLinkUart>> link =
        connection::DataLinkUart::create(port, baudrate, FRAME_SIZE, FRAME_RATE);
    if (!link.isOk()) {
        return link.toVoidResult();
    }
    const VoidResult attached = setDeviceInterface(transaction, link.value(), std::move(progress));
    if (!attached.isOk()) {
        // The last working route stays what a reconnect opens.
        return attached;
    }
    // Only a successful attach records the port and clears the other route, so a reconnect opens
    // this UART port.
    lastUartPort = port;
    lastVezDevice.reset();
    return attached;
}

// Base changes are emitted first, then any pending loss announcement. A new announcement is made
// only when a link exists, nothing was reported yet, and the protocol or the link reports a loss.
void PropertiesZoz1280::emitChanges(const TransactionSummary& summary)
{
    Properties::emitChanges(summary);
    connectionLostReported.announcePending(connectionLost);
    if (!dataLink || connectionLostReported.isReported() ||
        !(graph_.protocol->isConnectionLost() || dataLink->hasConnectionError())) {
        return;
    }
    connectionLostReported.announceOnce(connectionLost);
}

void PropertiesZoz1280::readPropertiesIfNeeded(const std::set<PropertyId>& ids,
                                               std::optional<PropertiesTransaction>& transaction)
{
    // If the transaction is missing or belongs to another property set, it is dropped and nothing
    // is read.
    if (!transaction || &transaction->getProperties() != this) {
        transaction.reset();
        return;
    }
    // Without an identified device type, nothing is read at all.
    const std::optional<DeviceType> deviceType = getDeviceType(*transaction);
    if (!deviceType) {
        return;
    }

    // STATUS is read on every refresh. The reread set starts from the volatile ids and grows with
    // what the taken status word reports.
    transaction->forceReadProperty(PropertyIds::STATUS);
    std::set<PropertyId> reread = volatilePropertyIds;
    if (const std::optional<std::uint32_t> word = graph_.device->takeStatusWord()) {
        const StatusZoz1280 status(*word);
        // A set lost bit or a device type other than the identified one ends the refresh. For
        // example, a word of 0x2 drops the transaction and announces the loss.
        if ((*word & LOST_BIT) != 0 || status.getDeviceType() != deviceType) {
            transaction.reset();
            connectionLostReported.announce(connectionLost);
            return;
        }
        if (status.isShutterCounterChanged()) {
            reread.insert(std::begin(SHUTTER_CHANGE_IDS), std::end(SHUTTER_CHANGE_IDS));
        }
        if (status.isBolometerSetupChanged()) {
            reread.insert(std::begin(BOLOMETER_CHANGE_IDS), std::end(BOLOMETER_CHANGE_IDS));
        }
    }

    // A requested id that is in reread is reread itself. Otherwise each of its source ids that is
    // in reread is reread. Ids without an adapter are skipped.
    for (const PropertyId id : ids) {
        PropertyAdapterBase* adapter = transaction->getAdapter(id);
        if (adapter == nullptr) {
            continue;
        }
        if (reread.contains(id)) {
            transaction->rereadPropertyIfPresent(id);
            continue;
        }
        for (const PropertyId source : adapter->getSourcePropertyIds()) {
            if (reread.contains(source)) {
                transaction->rereadPropertyIfPresent(source);
            }
        }
    }
    // Reading happens only after all reread marks are set, so readPropertyIfNeeded sees them.
    for (const PropertyId id : ids) {
        transaction->readPropertyIfNeeded(id);
    }
}

VoidResult PropertiesZoz1280::setBaudrate(const ConnectionExclusiveTransaction& transaction, Baudrate::Item baudrate)
{
    // This is null when the transaction belongs to another property set, and the link passed on is
    // then nullptr.
    auto* set = dynamic_cast<PropertiesZoz1280*>(&transaction.getPropertiesTransaction().getProperties());
    const auto writeCode = [](const ConnectionExclusiveTransaction& exclusive, Baudrate::Item item) {
        // at() throws std::out_of_range for an item the table lacks. offers reports whether the
        // table has it.
        const std::uint32_t code = BaudrateZoz1280::nameTable.at(item).deviceValue;
        return exclusive.writeDataSimpleAndWait<std::uint32_t>(std::span<const std::uint32_t>(&code, 1),
                                                               UART_BAUDRATE_ADDRESS);
    };
    const auto offers = [](Baudrate::Item item) { return BaudrateZoz1280::nameTable.contains(item); };
    const auto detach = [set](const ConnectionExclusiveTransaction& exclusive) { detachAsLost(*set, exclusive); };
    return changeUartBaudrate(transaction, set ? set->dataLink : nullptr, baudrate, offers, writeCode,
                              &identifyDevice, detach);
}

} // namespace core
