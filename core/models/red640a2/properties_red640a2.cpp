/*
 * Builds and runs the Red640A2 property set. create wires a shared status into the protocol and
 * the device interface, sets the weak self pointer, and then calls createAdapters, which registers
 * the static adapters group by group and records volatile ids and refresh groups for
 * refreshFromStatusWord640. The overrides handle the rest: device-type changes reset the frame
 * size, change emission reports a lost connection once, requests resolve through aliases, and
 * minimum versions are fixed per set. The data link sits under linkMutex_ and is set only through
 * setDataLink, which also forwards it to the protocol.
 */
#include "core/models/red640a2/properties_red640a2.h"

#include "core/base/string_helpers.h"
#include "core/models/common640/bolometer_serial_640.h"
#include "core/models/common640/bolometer_temperature_640.h"
#include "core/models/common640/composite_builders_640.h"
#include "core/models/common640/constraints_640.h"
#include "core/connection/link_access.h"
#include "core/models/common640/login_role_640.h"
#include "core/models/common640/minimum_versions_640.h"
#include "core/models/common640/rules_640.h"
#include "core/models/common640/status_adapter_640.h"
#include "core/models/red640a2/constraints_red640a2.h"
#include "core/models/red640a2/model_holders_red640a2.h"
#include "core/models/red640a2/register_map_red640a2.h"
#include "core/properties/property_dependency_validator_for2.h"
#include "core/properties/video_format_rule.h"
#include "core/types/device_types.h"
#include "core/types/property_ids.h"

namespace core {

namespace {

using Ids = PropertyIds;
using D = DeviceFlags640;
using M = ModeFlags640;

const DeviceTypes640& deviceTypesRed640A2()
{
    // This list of device types is what both createStatusFunction640 and builderContext match
    // access flags against.
    static const DeviceTypes640 types{DeviceTypeRed640A2::USER, DeviceTypeRed640A2::ADMIN, DeviceTypeRed640A2::LOADER};
    return types;
}

} // namespace

PropertiesRed640A2::PropertiesRed640A2(std::shared_ptr<DeviceInterfaceRed640A2> device,
                                       std::shared_ptr<connection::Status> status,
                                       std::shared_ptr<connection::ProtocolInterfaceRUDE> protocol, Mode mode,
                                       std::shared_ptr<IMainThreadIndicator> mainThreadIndicator)
    : Properties(device, mode, std::move(mainThreadIndicator)), device_(std::move(device)), status_(std::move(status)),
      protocol_(std::move(protocol))
{
}

std::shared_ptr<PropertiesRed640A2> PropertiesRed640A2::create(Mode mode,
                                                               std::shared_ptr<IMainThreadIndicator> mainThreadIndicator,
                                                               connection::IEbusPlugin* ebusPlugin,
                                                               connection::IDevOradiz* devOradiz)
{
    // One status object is shared by the protocol and the device interface.
    auto status = std::make_shared<connection::Status>();
    auto protocol = std::make_shared<connection::ProtocolInterfaceRUDE>(status);
    // The core's registers are little-endian words: the device interface never swaps them.
    auto device = std::make_shared<DeviceInterfaceRed640A2>(0, protocol, MemorySpaceRed640A2(std::nullopt), status,
                                                            STATUS_RANGE);
    std::shared_ptr<PropertiesRed640A2> properties(new PropertiesRed640A2(
        std::move(device), std::move(status), std::move(protocol), mode, std::move(mainThreadIndicator)));
    // Must come before createAdapters: builderContext and AdapterTaskCreator both take
    // getWeakSelf.
    properties->setWeakSelf(properties);
    properties->routes_.ebusPlugin = ebusPlugin;
    properties->routes_.devOradiz = devOradiz;
    properties->createAdapters();
    return properties;
}

PropertyAdapterBase::StatusFunction PropertiesRed640A2::createStatusFunction(DeviceFlags readDevice,
                                                                             ModeFlags readMode,
                                                                             DeviceFlags writeDevice,
                                                                             ModeFlags writeMode)
{
    return createStatusFunction640(deviceTypesRed640A2(), readDevice, readMode, writeDevice, writeMode);
}

Size PropertiesRed640A2::frameSizeForDeviceType(const DeviceType& deviceType)
{
    // Only user and admin firmware deliver 640x480 frames; every other type, the loader included,
    // gives 0x0.
    if (deviceType == DeviceTypeRed640A2::USER || deviceType == DeviceTypeRed640A2::ADMIN) {
        return Size{640, 480};
    }
    return Size{0, 0};
}

BuilderContext640 PropertiesRed640A2::builderContext() const
{
    return {deviceTypesRed640A2(), AdapterTaskCreator(getWeakSelf())};
}

void PropertiesRed640A2::registerPair(const ValueAdapterPair& pair)
{
    addValueAdapter(pair.value, pair.adapter);
}

// ---- Static adapters ----

void PropertiesRed640A2::createAdapters()
{
    using G = RegisterGroup640;
    // Each call adds ids to refresh_.volatileIds and is placed right after the group that
    // registers them.
    auto markVolatile = [this](std::initializer_list<PropertyId> ids) { refresh_.volatileIds.insert(ids); };

    addControlAdapters();
    markVolatile({Ids::STATUS});
    addRegisterRows(G::GENERAL);
    markVolatile({Ids::FPGA_BOARD_TEMPERATURE, Ids::SHUTTER_TEMPERATURE});
    addRegisterRows(G::NUC);
    // refresh_.groups has slots 0 to 3, each a set of ids kept together for
    // refreshFromStatusWord640.
    refresh_.groups[0] = {Ids::SHUTTER_COUNTER, Ids::INTERNAL_SHUTTER_POSITION};
    markVolatile({Ids::TIME_FROM_LAST_NUC_OFFSET_UPDATE});
    addRegisterRows(G::LINK);
    addRegisterRows(G::VIDEO);
    addPaletteSlotAdapters();
    addVideoRules();
    addRegisterRows(G::BOLOMETER);
    refresh_.groups[1] = {Ids::CURRENT_GSK_DAC, Ids::CURRENT_GFID_DAC, Ids::CURRENT_VOFF_DAC, Ids::CURRENT_C_INT,
                          Ids::CURRENT_T_INT};
    markVolatile({Ids::BOLOMETER_TEMPERATURE_ADC});
    addRegisterRows(G::FILTERS);
    markVolatile({Ids::FRAME_BLOCK_MEDIAN_CONBRIGHT_CURRENT});
    addDeadPixelsAdapters();
    addRegisterRows(G::DEAD_PIXELS);
    addRegisterRows(G::FOCUS);
    refresh_.groups[2] = {Ids::LENS_SERIAL_NUMBER, Ids::LENS_ARTICLE_NUMBER};
    markVolatile({Ids::CURRENT_MF_POSITION});
    addRegisterRows(G::PRESETS);
    // The lens range adapters follow the PRESETS rows.
    for (const ValueAdapterPair& pair : makeLensRangeAdapters640(*this, builderContext())) {
        registerPair(pair);
    }
    refresh_.groups[3] = {Ids::CURRENT_PRESET_INDEX};
    // Constraints come after every register group, so nearly all of their targets and sources are
    // already registered.
    addConstraints();
    addBolometerSerialNumberAdapter();
}

void PropertiesRed640A2::addControlAdapters()
{
    // The status and login role adapters are readable on any device type and in any mode.
    const AccessPairs640& access = rows640::ANY_READ;
    registerPair(makeStatusAdapter640<StatusRed640A2>(AdapterTaskCreator(getWeakSelf()),
                                                      builderContext().statusFunction(access)));
    registerPair(makeLoginRoleAdapter640<StatusRed640A2>(*this, builderContext().statusFunction(access)));
}

void PropertiesRed640A2::addRegisterRows(RegisterGroup640 group)
{
    addRegisterRows640(*this, registerMapRed640A2(), group);
}

void PropertiesRed640A2::addConstraints()
{
    // Sources that are not registered yet (the focus type comes with the article number) leave
    // their targets uncapped.
    addConstraint(Ids::FOCUS_TYPE_CURRENT, motorFocusCapRed640A2,
                  {Ids::MOTOR_FOCUS_MODE, Ids::CURRENT_MF_POSITION, Ids::TARGET_MF_POSITION, Ids::MAXIMAL_MF_POSITION});
    // Both caps below read FOCUS_TYPE_CURRENT, each for its own targets.
    addConstraint(Ids::FOCUS_TYPE_CURRENT, lensBayonetCapRed640A2, {Ids::LENS_SERIAL_NUMBER, Ids::LENS_ARTICLE_NUMBER});
    addConstraint(Ids::IMAGE_FREEZE, imageFreezeCapRed640A2,
                  {Ids::TEST_PATTERN, Ids::TEMPERATURE_DRIFT_COMPENSATION_ENABLE_CURRENT});
    addConstraint(Ids::PLUGIN_TYPE, uartPluginConstraint640, {Ids::UART_BAUDRATE_CURRENT, Ids::UART_BAUDRATE_IN_FLASH});
    // The bolometer temperature in Celsius is capped by the status word.
    addConstraint(Ids::STATUS, statusConstraint640<StatusRed640A2>, {Ids::BOLOMETER_TEMPERATURE_IN_CELSIUS});
    // The lambda reads the link on every call, so the cap sees links attached after construction.
    addConstraint(Ids::PLUGIN_TYPE, makeVideoFormatCurrentCapRed640A2([this] { return getDataLink(); }),
                  {Ids::VIDEO_FORMAT_CURRENT});
    addConstraint(Ids::PLUGIN_TYPE, videoFormatInFlashCapRed640A2, {Ids::VIDEO_FORMAT_IN_FLASH});
    addConstraint(Ids::PLUGIN_TYPE, auxiliaryTriggerCapRed640A2,
                  {Ids::AUXILARY_TRIGGER_MODE_CURRENT, Ids::AUXILARY_TRIGGER_MODE_IN_FLASH,
                   Ids::AUXILARY_TRIGGER_PIN_0_CURRENT, Ids::AUXILARY_TRIGGER_PIN_0_IN_FLASH,
                   Ids::AUXILARY_TRIGGER_PIN_1_CURRENT, Ids::AUXILARY_TRIGGER_PIN_1_IN_FLASH});
    addConstraint(Ids::PLUGIN_TYPE, auxiliaryPin2CapRed640A2,
                  {Ids::AUXILARY_TRIGGER_PIN_2_CURRENT, Ids::AUXILARY_TRIGGER_PIN_2_IN_FLASH});
    addConstraint(Ids::PLUGIN_TYPE, pluginBoardCapRed640A2<Plugin::HDMI>,
                  {Ids::VIDEO_STANDARD_HDMI_CURRENT, Ids::VIDEO_STANDARD_HDMI_IN_FLASH});
    addConstraint(Ids::PLUGIN_TYPE, pluginBoardCapRed640A2<Plugin::CVBS>,
                  {Ids::VIDEO_STANDARD_CVBS_CURRENT, Ids::VIDEO_STANDARD_CVBS_IN_FLASH});
}

void PropertiesRed640A2::addBolometerSerialNumberAdapter()
{
    // The bolometer serial number is read from BOLOMETER_SERIAL_RANGE_640 with its own reader and
    // shown through bolometerSerialText.
    addValueAdapter(std::make_shared<PropertyValue<BolometerSerial640>>(Ids::BOLOMETER_SERIAL_NUMBER, nullptr,
                                                                        bolometerSerialText),
                    std::make_shared<PropertyAdapterValueDeviceSimple<BolometerSerial640>>(
                        Ids::BOLOMETER_SERIAL_NUMBER, builderContext().statusFunction(rows640::MAIN_READ),
                        AdapterTaskCreator(getWeakSelf()), AddressRanges(BOLOMETER_SERIAL_RANGE_640),
                        createBolometerSerialReader640(BOLOMETER_SERIAL_RANGE_640), nullptr));
}

// ---- The builders the register table asks for ----

void PropertiesRed640A2::addCintAdapter(PropertyId id, const AddressRange& range, bool writable)
{
    // Writable gives {MAIN, ANY, MAIN, ADMIN}, so main firmware can write with an admin login;
    // otherwise {MAIN, ANY, NONE, NONE}, which nothing can write.
    const AccessPairs640 access{D::MAIN, M::ANY, writable ? D::MAIN : D::NONE, writable ? M::ADMIN : M::NONE};
    registerPair(makeEnumAdapter640<SensorCintRed640A2>(
        builderContext(), id, range, access, {},
        [](const SensorCint::Item& cint, const PropertyValues::Transaction&) { return normalizeSensorCint640(cint); }));
}

void PropertiesRed640A2::addFramerateAdapter(PropertyId framerate, const AddressRange& range,
                                             std::optional<PropertyId> maximum)
{
    registerPair(makeEnumAdapter640<Framerate>(builderContext(), framerate, range, rows640::MAIN_RW, {}, {}));
    // The dependency validator is added only when a maximum id is given, and it checks the pair
    // with framerateRule; while isFpsLockValidationSuspended is true, the check is held off.
    if (maximum) {
        addDependencyValidator(std::make_shared<PropertyDependencyValidatorFor2<Framerate::Item, Framerate::Item>>(
            framerate, *maximum, framerateRule, getPropertyValues(),
            [this]() -> const bool& { return isFpsLockValidationSuspended(); }));
    }
}

void PropertiesRed640A2::addVideoFormatAdapter(PropertyId videoFormat, const AddressRange& range,
                                               const AccessPairs640& access)
{
    registerPair(makeVideoFormatAdapter640(this, builderContext(), videoFormat, range, access, {}, {}));
    // Every video format gets a validator against PLUGIN_TYPE through validatePluginVideoFormat.
    addDependencyValidator(std::make_shared<PropertyDependencyValidatorFor2<Plugin::Item, VideoFormat::Item>>(
        Ids::PLUGIN_TYPE, videoFormat, validatePluginVideoFormat, getPropertyValues(),
        [this]() -> const bool& { return isFpsLockValidationSuspended(); }));
}

RegisterTransform<std::string> PropertiesRed640A2::serialNumberTransform()
{
    return [](const std::string& text, const PropertyValues::Transaction&) { return toPrintableUpper(text); };
}

// ---- Overrides of the property set ----

void PropertiesRed640A2::readPropertiesIfNeeded(const std::set<PropertyId>& ids,
                                                std::optional<PropertiesTransaction>& transaction)
{
    // Only a DEVICE_LOST outcome is acted on here, by announcing connectionLost.
    if (refreshFromStatusWord640<StatusRed640A2>(*this, *device_, refresh_, ids, transaction) ==
        RefreshOutcome640::DEVICE_LOST) {
        connectionLostReported_.announce(connectionLost);
    }
}

std::vector<connection::GenericMemoryDescriptor> PropertiesRed640A2::getMemoryDescriptors(
    const PropertiesTransaction& transaction)
{
    // Each call builds a new memory space from the transaction's device type.
    return MemorySpaceRed640A2(getDeviceType(transaction)).getDescriptors();
}

void PropertiesRed640A2::onDeviceTypeChanged(const std::optional<DeviceType>& deviceType,
                                             PropertyValues::Transaction& transaction)
{
    // The base handler runs first. The frame size is then cleared and set again only if
    // getLastDeviceType holds a type.
    Properties::onDeviceTypeChanged(deviceType, transaction);
    frameSize_.reset();
    if (getLastDeviceType()) {
        frameSize_ = frameSizeForDeviceType(*getLastDeviceType());
    }
}

void PropertiesRed640A2::emitChanges(const TransactionSummary& summary)
{
    // Pending announcements go out first. A loss is then reported once, and only with a link
    // attached, no loss reported yet, and an error from the protocol or the link.
    Properties::emitChanges(summary);
    connectionLostReported_.announcePending(connectionLost);
    const std::shared_ptr<connection::IDataLinkInterface> link = getDataLink();
    if (!link || connectionLostReported_.isReported() ||
        !(protocol_->isConnectionLost() || link->hasConnectionError())) {
        return;
    }
    connectionLostReported_.announceOnce(connectionLost);
}

std::optional<PropertyId> PropertiesRed640A2::resolveRequestedProperty(PropertyId id) const
{
    const auto& adapters = getAdapters();
    // The exact id wins. Otherwise the aliases are tried in order, and the first one registered is
    // returned.
    if (adapters.contains(id)) {
        return id;
    }
    for (const PropertyId alias : id.getAliasIds()) {
        if (adapters.contains(alias)) {
            return alias;
        }
    }
    return std::nullopt;
}

const std::map<PropertyId, Version>& PropertiesRed640A2::getMinimumVersions() const
{
    // Computed once and shared by every call.
    static const std::map<PropertyId, Version> versions = minimumVersions640(false);
    return versions;
}

// ---- The attached link ----

std::shared_ptr<connection::IDataLinkInterface> PropertiesRed640A2::getDataLink() const
{
    // Returns a copy of the pointer taken under the lock.
    std::scoped_lock lock(linkMutex_);
    return dataLink_;
}

void PropertiesRed640A2::setDataLink(std::shared_ptr<connection::IDataLinkInterface> link)
{
    {
        std::scoped_lock lock(linkMutex_);
        dataLink_ = link;
    }
    // Every link change clears the loss report, so a new link can report its own loss.
    connectionLostReported_.clear();
    protocol_->setDataLink(link);
}

ValueResult<std::shared_ptr<IStream>> PropertiesRed640A2::getVideoStream()
{
    return connection::getLinkStream(getDataLink());
}

} // namespace core
