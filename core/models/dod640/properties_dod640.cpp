#include "core/models/dod640/properties_dod640.h"

#include <algorithm>
#include <array>

#include "core/base/format.h"
#include "core/base/string_helpers.h"
#include "core/connection/data_link_uart.h"
#include "core/models/common640/identification_640.h"
#include "core/models/common640/login_role_640.h"
#include "core/models/dod640/model_holders_dod640.h"
#include "core/types/bolometer_serial_number.h"
#include "core/types/device_types.h"
#include "core/types/property_ids.h"

namespace core {

namespace {

using Ids = PropertyIds;

const DeviceTypes640& deviceTypes()
{
    static const DeviceTypes640 types{DeviceTypeDod640::USER, DeviceTypeDod640::ADMIN, DeviceTypeDod640::LOADER};
    return types;
}

// The first three identifier bytes of a Dod640; the fourth names the firmware generation this kit
// speaks to.
const std::vector<std::vector<std::uint8_t>>& identifierPrefixes()
{
    static const std::vector<std::vector<std::uint8_t>> prefixes{{0x50, 0x06, 0x4C}, {0x50, 0x06, 0x4D}};
    return prefixes;
}
constexpr std::uint8_t SUPPORTED_GENERATION = 0x06;

// The bolometer's serial number is packed big-endian into one word: 14, 5 and 11 bits from the top,
// the two lowest bits unused.
ValueResult<std::array<unsigned int, 3>> readBolometerSerialNumber(connection::IDeviceInterface* device,
                                                                    const AddressRange& range)
{
    using Serial = std::array<unsigned int, 3>;
    const ValueResult<std::vector<std::uint8_t>> bytes = device->readAddressRange(range, ProgressController());
    if (!bytes.isOk()) {
        return errorAs<Serial>(bytes);
    }
    const std::vector<std::uint8_t>& b = bytes.value();
    if (b.size() < 4) {
        return ValueResult<Serial>::createError("Read error!", format("range: {}", range.toString()));
    }
    const std::uint32_t word = std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
    return Serial{word >> 18, (word >> 13) & 0x1F, (word >> 2) & 0x7FF};
}

} // namespace

PropertiesDod640::PropertiesDod640(std::shared_ptr<DeviceInterfaceDod640> device,
                                   std::shared_ptr<connection::Status> status,
                                   std::shared_ptr<connection::ProtocolInterfaceRUDE> protocol, Mode mode,
                                   std::shared_ptr<IMainThreadIndicator> mainThreadIndicator)
    : Properties(device, mode, std::move(mainThreadIndicator)), device_(std::move(device)), status_(std::move(status)),
      protocol_(std::move(protocol))
{
}

std::shared_ptr<PropertiesDod640> PropertiesDod640::create(Mode mode,
                                                           std::shared_ptr<IMainThreadIndicator> mainThreadIndicator)
{
    auto status = std::make_shared<connection::Status>();
    auto protocol = std::make_shared<connection::ProtocolInterfaceRUDE>(status);
    auto device = std::make_shared<DeviceInterfaceDod640>(0, protocol, MemorySpaceDod640(std::nullopt), status,
                                                          STATUS_RANGE);
    std::shared_ptr<PropertiesDod640> properties(
        new PropertiesDod640(std::move(device), std::move(status), std::move(protocol), mode, std::move(mainThreadIndicator)));
    properties->setWeakSelf(properties);
    properties->createAdapters();
    return properties;
}

PropertyAdapterBase::StatusFunction PropertiesDod640::createStatusFunction(DeviceFlags readDevice, ModeFlags readMode,
                                                                           DeviceFlags writeDevice, ModeFlags writeMode)
{
    return createStatusFunction640(deviceTypes(), readDevice, readMode, writeDevice, writeMode);
}

BuilderContext640 PropertiesDod640::builderContext() const
{
    return {deviceTypes(), AdapterTaskCreator(getWeakSelf())};
}

void PropertiesDod640::registerPair(const ValueAdapterPair& pair)
{
    addValueAdapter(pair.value, pair.adapter);
}

// ---- Static adapters ----

void PropertiesDod640::createAdapters()
{
    auto markVolatile = [this](std::initializer_list<PropertyId> ids) { refresh_.volatileIds.insert(ids); };

    addControlAdapters();
    markVolatile({Ids::STATUS});
    markVolatile({Ids::FPGA_BOARD_TEMPERATURE, Ids::SHUTTER_TEMPERATURE});
    refresh_.groups[0] = {Ids::SHUTTER_COUNTER};
    markVolatile({Ids::TIME_FROM_LAST_NUC_OFFSET_UPDATE, Ids::INTERNAL_SHUTTER_POSITION});
    addEnumDeviceValueSimpleAdapter<BaudrateDod640>(Ids::UART_BAUDRATE_CURRENT, {0x00000400, 0x00000403},
                                                    DeviceFlags::ANY, ModeFlags::ANY, DeviceFlags::ANY, ModeFlags::ANY);
    addEnumDeviceValueSimpleAdapter<BaudrateDod640>(Ids::UART_BAUDRATE_IN_FLASH, {0xD0800400, 0xD0800403},
                                                    DeviceFlags::MAIN, ModeFlags::ANY, DeviceFlags::MAIN,
                                                    ModeFlags::ANY);
    addBoolDeviceValueSimpleAdapter(Ids::BOOT_TO_LOADER_IN_FLASH, {0xD0800000, 0xD0800003}, 0x1, DeviceFlags::LOADER,
                                    ModeFlags::OTHER, DeviceFlags::LOADER, ModeFlags::OTHER);
    refresh_.groups[1] = {Ids::CURRENT_GSK_DAC,
                          Ids::CURRENT_GFID_DAC,
                          Ids::CURRENT_VOFF_DAC,
                          Ids::TEMPERATURE_DRIFT_COMPENSATION_ENABLE_CURRENT,
                          Ids::CURRENT_C_INT,
                          Ids::CURRENT_T_INT};
    markVolatile({Ids::BOLOMETER_TEMPERATURE_ADC});
    markVolatile({Ids::FRAME_BLOCK_MEDIAN_CONBRIGHT_CURRENT});
    refresh_.groups[2] = {Ids::LENS_SERIAL_NUMBER, Ids::LENS_ARTICLE_NUMBER};
    markVolatile({Ids::CURRENT_MF_POSITION});
    refresh_.groups[3] = {Ids::CURRENT_PRESET_INDEX};
    addConnectionConstraints();

    using Serial = std::array<unsigned int, 3>;
    const AddressRange serialRange{0x50000000, 0x50000003};
    addValueAdapter(std::make_shared<PropertyValue<Serial>>(Ids::BOLOMETER_SERIAL_NUMBER, nullptr, bolometerSerialText),
                    std::make_shared<PropertyAdapterValueDeviceSimple<Serial>>(
                        Ids::BOLOMETER_SERIAL_NUMBER,
                        createStatusFunction(DeviceFlags::MAIN, ModeFlags::ANY, DeviceFlags::NONE, ModeFlags::NONE),
                        AdapterTaskCreator(getWeakSelf()), AddressRanges(serialRange),
                        [serialRange](connection::IDeviceInterface* device) {
                            return readBolometerSerialNumber(device, serialRange);
                        },
                        nullptr));
}

void PropertiesDod640::addControlAdapters()
{
    addValueAdapter(std::make_shared<PropertyValue<StatusDod640>>(
                        Ids::STATUS, nullptr, [](const StatusDod640& status) { return status.readyDetail(); }),
                    std::make_shared<PropertyAdapterValueDeviceSimple<StatusDod640>>(
                        Ids::STATUS,
                        createStatusFunction(DeviceFlags::ANY, ModeFlags::ANY, DeviceFlags::NONE, ModeFlags::NONE),
                        AdapterTaskCreator(getWeakSelf()), AddressRanges(STATUS_RANGE),
                        [](connection::IDeviceInterface* device) -> ValueResult<StatusDod640> {
                            const ValueResult<std::uint32_t> word = connection::readWord(device, STATUS_RANGE);
                            if (!word.isOk()) {
                                return errorAs<StatusDod640>(word);
                            }
                            return StatusDod640(word.value());
                        },
                        nullptr));
    registerPair(makeLoginRoleAdapter640<StatusDod640>(
        *this, createStatusFunction(DeviceFlags::ANY, ModeFlags::ANY, DeviceFlags::NONE, ModeFlags::NONE)));
}

void PropertiesDod640::addStatusConstraints()
{
    addConstraint(Ids::STATUS, statusConstraint640<StatusDod640>, {Ids::BOLOMETER_TEMPERATURE_IN_CELSIUS});
}

void PropertiesDod640::addConnectionConstraints()
{
    addConstraint(Ids::PLUGIN_TYPE, uartPluginConstraint640, {Ids::UART_BAUDRATE_CURRENT, Ids::UART_BAUDRATE_IN_FLASH});
}

// ---- Builders ----

void PropertiesDod640::addBoolDeviceValueSimpleAdapter(PropertyId id, const AddressRange& range, std::uint32_t mask,
                                                       DeviceFlags rd, ModeFlags rm, DeviceFlags wd, ModeFlags wm)
{
    registerPair(makeBoolAdapter640(builderContext(), id, range, mask, {rd, rm, wd, wm}));
}

void PropertiesDod640::addUnsignedDeviceValueSimpleAdapter(PropertyId id, const AddressRange& range,
                                                           std::uint32_t mask, DeviceFlags rd, ModeFlags rm,
                                                           DeviceFlags wd, ModeFlags wm, unsigned int minimum,
                                                           unsigned int maximum)
{
    registerPair(makeUnsignedAdapter640(builderContext(), id, range, mask, {rd, rm, wd, wm}, minimum, maximum));
}

void PropertiesDod640::addSignedDeviceValueSimpleAdapter(PropertyId id, const AddressRange& range, DeviceFlags rd,
                                                         ModeFlags rm, DeviceFlags wd, ModeFlags wm, int minimum,
                                                         int maximum)
{
    registerPair(makeSignedAdapter640(builderContext(), id, range, {rd, rm, wd, wm}, minimum, maximum));
}

void PropertiesDod640::addStringDeviceValueSimpleAdapter(PropertyId id, const AddressRange& range, DeviceFlags rd,
                                                         ModeFlags rm, DeviceFlags wd, ModeFlags wm,
                                                         const PropertyValue<std::string>::Validator& validator,
                                                         const RegisterTransform<std::string>& transform)
{
    registerPair(makeStringAdapter640(builderContext(), id, range, {rd, rm, wd, wm}, validator, transform));
}

void PropertiesDod640::addFixedPointMCP9804DeviceValueSimpleAdapter(PropertyId id, const AddressRange& range,
                                                                    DeviceFlags rd, ModeFlags rm, DeviceFlags wd,
                                                                    ModeFlags wm, bool signedFormat,
                                                                    std::optional<double> minimum,
                                                                    std::optional<double> maximum)
{
    registerPair(makeMcp9804Adapter640(builderContext(), id, range, {rd, rm, wd, wm}, signedFormat, minimum, maximum));
}

void PropertiesDod640::addUnsignedFixedPointDeviceValueSimpleAdapter(PropertyId id, const AddressRange& range,
                                                                     DeviceFlags rd, ModeFlags rm, DeviceFlags wd,
                                                                     ModeFlags wm, unsigned fractionBits,
                                                                     unsigned width, unsigned shift, double minimum,
                                                                     double maximum)
{
    registerPair(makeFixedPointAdapter640(builderContext(), id, range, {rd, rm, wd, wm},
                                          FixedPointField640{fractionBits, width, shift}, minimum, maximum));
}

void PropertiesDod640::addVersionAdapter(PropertyId id, const AddressRange& range)
{
    registerPair(makeVersionAdapter640(builderContext(), id, range));
}

// ---- Identification ----

ValueResult<DeviceType> PropertiesDod640::identifyDevice(const ConnectionExclusiveTransaction& transaction,
                                                         ProgressController /*progress*/)
{
    const ValueResult<std::vector<std::uint8_t>> id = transaction.readDataSimpleAndWait<std::uint8_t>(0x0, 4);
    if (!id.isOk()) {
        return errorAs<DeviceType>(id);
    }
    const std::vector<std::uint8_t>& bytes = id.value();
    const bool known = bytes.size() >= 3 && std::any_of(identifierPrefixes().begin(), identifierPrefixes().end(),
                                                        [&](const std::vector<std::uint8_t>& prefix) {
                                                            return std::equal(prefix.begin(), prefix.end(),
                                                                              bytes.begin());
                                                        });
    if (!known) {
        return ValueResult<DeviceType>::createError("Unknown device type!", format("id: [{}]", toHexString(id)));
    }
    if (bytes.back() != SUPPORTED_GENERATION) {
        return ValueResult<DeviceType>::createError("Unsupported firmware version!",
                                                    format("id: [{}]", toHexString(id)));
    }
    return deviceTypeFromStatus640<StatusDod640>(transaction);
}

std::optional<Size> PropertiesDod640::frameSizeForDeviceType(const DeviceType& deviceType)
{
    if (deviceType == DeviceTypeDod640::USER || deviceType == DeviceTypeDod640::ADMIN) {
        return Size{640, 480};
    }
    return std::nullopt;
}

std::string PropertiesDod640::formatComponentResults(const std::vector<std::pair<std::string, VoidResult>>& results)
{
    std::vector<std::string> lines;
    for (const auto& [name, result] : results) {
        lines.push_back(format("{} {}", name, result.isOk() ? "OK" : "Err"));
    }
    return joinStrings(lines, "\n");
}

// ---- Overrides of the property set ----

void PropertiesDod640::readPropertiesIfNeeded(const std::set<PropertyId>& ids,
                                              std::optional<PropertiesTransaction>& transaction)
{
    if (refreshFromStatusWord640<StatusDod640>(*this, *device_, refresh_, ids, transaction) ==
        RefreshOutcome640::DEVICE_LOST) {
        connectionLostEmitted_ = true;
        connectionLost();
    }
}

std::vector<connection::GenericMemoryDescriptor> PropertiesDod640::getMemoryDescriptors(
    const PropertiesTransaction& transaction)
{
    return MemorySpaceDod640(getDeviceType(transaction)).getDescriptors();
}

void PropertiesDod640::onDeviceTypeChanged(const std::optional<DeviceType>& deviceType,
                                           PropertyValues::Transaction& transaction)
{
    Properties::onDeviceTypeChanged(deviceType, transaction);
    frameSize_.reset();
    if (getLastDeviceType()) {
        frameSize_ = frameSizeForDeviceType(*getLastDeviceType());
    }
}

void PropertiesDod640::emitChanges(const TransactionSummary& summary)
{
    Properties::emitChanges(summary);
    const std::shared_ptr<connection::IDataLinkInterface> link = getDataLink();
    if (connectionLostEmitted_ || !link) {
        return;
    }
    if (protocol_->isConnectionLost() || link->hasConnectionError()) {
        announceConnectionLost();
    }
}

void PropertiesDod640::announceConnectionLost()
{
    connectionLostEmitted_ = true;
    connectionLost();
}

const std::map<PropertyId, Version>& PropertiesDod640::getMinimumVersions() const
{
    static const std::map<PropertyId, Version> versions = [] {
        std::map<PropertyId, Version> map;
        const auto add = [&map](std::initializer_list<PropertyId> ids, Version version) {
            for (const PropertyId id : ids) {
                map.emplace(id, version);
            }
        };
        add({Ids::AUXILARY_TRIGGER_MODE_CURRENT, Ids::AUXILARY_TRIGGER_PIN_0_CURRENT,
             Ids::AUXILARY_TRIGGER_PIN_1_CURRENT, Ids::AUXILARY_TRIGGER_PIN_2_CURRENT,
             Ids::AUXILARY_TRIGGER_MODE_IN_FLASH, Ids::AUXILARY_TRIGGER_PIN_0_IN_FLASH,
             Ids::AUXILARY_TRIGGER_PIN_1_IN_FLASH, Ids::AUXILARY_TRIGGER_PIN_2_IN_FLASH},
            Version(2, 1, 28));
        add({Ids::VIDEO_STANDARD_HDMI_CURRENT, Ids::VIDEO_STANDARD_HDMI_IN_FLASH, Ids::VIDEO_STANDARD_CVBS_CURRENT,
             Ids::VIDEO_STANDARD_CVBS_IN_FLASH},
            Version(3, 0, 7));
        add({Ids::DIGITAL_ZOOM_SCALE_CURRENT, Ids::DIGITAL_ZOOM_SCALE_IN_FLASH, Ids::DIGITAL_ZOOM_CENTER_X_CURRENT,
             Ids::DIGITAL_ZOOM_CENTER_X_IN_FLASH, Ids::DIGITAL_ZOOM_CENTER_Y_CURRENT,
             Ids::DIGITAL_ZOOM_CENTER_Y_IN_FLASH},
            Version(3, 1, 13));
        add({Ids::GAMMA_CORRECTION_CURRENT, Ids::GAMMA_CORRECTION_IN_FLASH, Ids::MAX_AMPLIFICATION_CURRENT,
             Ids::MAX_AMPLIFICATION_IN_FLASH, Ids::PLATEAU_SMOOTHING_CURRENT, Ids::PLATEAU_SMOOTHING_IN_FLASH},
            Version(2, 1, 24));
        return map;
    }();
    return versions;
}

// ---- Attach and detach ----

VoidResult PropertiesDod640::setDeviceInterface(const std::shared_ptr<ConnectionStateTransactionData>& transaction,
                                                std::shared_ptr<connection::IDataLinkInterface> link,
                                                ProgressController progress)
{
    transaction->setDeviceType(std::nullopt);
    device_->setMemorySpace(MemorySpaceDod640(std::nullopt));
    connectionLostEmitted_ = false;
    setDataLink(std::move(link));
    removeDynamicPresetAdapters();
    removeAdapter(Ids::USB_PLUGIN_FIRMWARE_VERSION);
    removeAdapter(Ids::USB_PLUGIN_SERIAL_NUMBER);
    if (!getDataLink()) {
        return VoidResult::createOk();
    }
    status_->reset();
    device_->takeStatusWord();
    const ValueResult<DeviceType> identified = [&] {
        const ConnectionExclusiveTransaction exclusive = transaction->getConnectionExclusiveTransaction();
        return identifyDevice(exclusive, std::move(progress));
    }();
    if (!identified.isOk()) {
        connectionLostEmitted_ = false;
        setDataLink(nullptr);
        return identified.toVoidResult();
    }
    transaction->setDeviceType(identified.value());
    device_->setMemorySpace(MemorySpaceDod640(identified.value()));
    return VoidResult::createOk();
}

VoidResult PropertiesDod640::connectUart(const std::shared_ptr<ConnectionStateTransactionData>& transaction,
                                         const connection::SerialPortInfo& port, Baudrate::Item baudrate,
                                         ProgressController progress)
{
    const auto link = connection::DataLinkUart::create(port, baudrate, Size{640, 480}, 60);
    if (!link.isOk()) {
        return link.toVoidResult();
    }
    const VoidResult attached = setDeviceInterface(transaction, link.value(), std::move(progress));
    if (attached.isOk()) {
        lastUartPort_ = port;
        lastEbusDevice_.reset();
    }
    return attached;
}

std::shared_ptr<connection::IDataLinkInterface> PropertiesDod640::getDataLink() const
{
    std::scoped_lock lock(linkMutex_);
    return dataLink_;
}

void PropertiesDod640::setDataLink(std::shared_ptr<connection::IDataLinkInterface> link)
{
    {
        std::scoped_lock lock(linkMutex_);
        dataLink_ = link;
    }
    protocol_->setDataLink(link);
}

void PropertiesDod640::disconnect(const std::shared_ptr<ConnectionStateTransactionData>& transaction)
{
    setDeviceInterface(transaction, nullptr, ProgressController());
}

std::shared_ptr<Properties::ConnectionStateTransactionData> PropertiesDod640::disconnectInNewTransaction()
{
    std::shared_ptr<ConnectionStateTransactionData> transaction = createConnectionStateTransaction();
    disconnect(transaction);
    return transaction;
}

void PropertiesDod640::removeDynamicPresetAdapters()
{
    presetCount_ = 0;
    for (const std::vector<PropertyId>& ids : presetAdapterIds_) {
        for (const PropertyId id : ids) {
            removeAdapter(id);
        }
    }
}

ValueResult<std::shared_ptr<IStream>> PropertiesDod640::getVideoStream()
{
    const std::shared_ptr<connection::IDataLinkInterface> link = getDataLink();
    auto* source = dynamic_cast<IStreamSource*>(link.get());
    if (source == nullptr) {
        return ValueResult<std::shared_ptr<IStream>>::createError("No stream is present!", "");
    }
    return source->getStream();
}

} // namespace core
