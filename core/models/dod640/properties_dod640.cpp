/*
 * Builds and runs the property set of the Dod640 core on top of the shared 640-class helpers.
 * create() wires one status object, one protocol and one device interface together. It then
 * registers every static adapter, mostly as rows of the Dod640 register map, and adds refresh
 * groups, volatile ids, constraints and two-property rules between those groups. Attaching a link
 * through setDeviceInterface identifies the core from its identifier bytes and status word, fixes
 * the memory space to that device type, and adds the USB descriptor and per-preset adapters;
 * detaching clears the same state. The data link is read again at the end of every transaction to
 * check for a lost connection, so it sits behind a mutex of its own.
 */
#include "core/models/dod640/properties_dod640.h"

#include <algorithm>
#include <array>

#include "core/base/format.h"
#include "core/base/string_helpers.h"
#include "core/connection/data_link_uart.h"
#include "core/connection/link_access.h"
#include "core/adapters/property_adapter_value_derived.h"
#include "core/base/standard_errors.h"
#include "core/models/common640/baudrate_640.h"
#include "core/models/common640/address_conflicts_640.h"
#include "core/models/common640/bolometer_serial_640.h"
#include "core/models/common640/bolometer_temperature_640.h"
#include "core/models/common640/composite_builders_640.h"
#include "core/models/common640/identification_640.h"
#include "core/models/common640/identity_640.h"
#include "core/models/common640/rules_640.h"
#include "core/models/common640/trigger_wait.h"
#include "core/models/common640/triggers_640.h"
#include "core/models/common640/usb_descriptors_640.h"
#include "core/properties/property_dependency_validator_for2.h"
#include "core/properties/video_format_rule.h"
#include "core/models/common640/login_role_640.h"
#include "core/models/common640/minimum_versions_640.h"
#include "core/models/common640/status_adapter_640.h"
#include "core/models/dod640/dead_pixels_palettes_dod640.h"
#include "core/models/dod640/model_holders_dod640.h"
#include "core/types/bolometer_serial_number.h"
#include "core/types/device_types.h"
#include "core/types/property_ids.h"

namespace core {

namespace {

using Ids = PropertyIds;

// A function-local static, built once on first use. The status functions, builder contexts and
// both trigger tables all read this same three-type list.
const DeviceTypes640& deviceTypesDod640()
{
    static const DeviceTypes640 types{DeviceTypeDod640::USER, DeviceTypeDod640::ADMIN, DeviceTypeDod640::LOADER};
    return types;
}

// The first three identifier bytes of a Dod640; the fourth names the firmware generation this kit
// speaks to.
const std::vector<std::vector<std::uint8_t>>& identifierPrefixes()
{
    // Only the first three bytes of the identifier read in identifyDevice are compared against
    // these entries; a match with either entry makes the core a known Dod640.
    static const std::vector<std::vector<std::uint8_t>> prefixes{{0x50, 0x06, 0x4C}, {0x50, 0x06, 0x4D}};
    return prefixes;
}
// Compared with the last byte of that identifier. A core with a known prefix but another value
// here is rejected as unsupported, not as unknown.
constexpr std::uint8_t SUPPORTED_GENERATION = 0x06;

} // namespace

// The base receives its own copy of the device pointer before device_ takes it by move, because
// the base class is initialised before the members.
PropertiesDod640::PropertiesDod640(std::shared_ptr<DeviceInterfaceDod640> device,
                                   std::shared_ptr<connection::Status> status,
                                   std::shared_ptr<connection::ProtocolInterfaceRUDE> protocol, Mode mode,
                                   std::shared_ptr<IMainThreadIndicator> mainThreadIndicator)
    : Properties(device, mode, std::move(mainThreadIndicator)), device_(std::move(device)), status_(std::move(status)),
      protocol_(std::move(protocol))
{
}

std::shared_ptr<PropertiesDod640> PropertiesDod640::create(Mode mode,
                                                           std::shared_ptr<IMainThreadIndicator> mainThreadIndicator,
                                                           connection::IEbusPlugin* ebusPlugin,
                                                           connection::IDevOradiz* devOradiz)
{
    // This one status object is shared by the protocol, the device interface and the set, so all
    // three hold the same connection status.
    auto status = std::make_shared<connection::Status>();
    auto protocol = std::make_shared<connection::ProtocolInterfaceRUDE>(status);
    // Starts with an untyped memory space (nullopt); setDeviceInterface swaps in the typed one
    // only after identification succeeds.
    auto device = std::make_shared<DeviceInterfaceDod640>(0, protocol, MemorySpaceDod640(std::nullopt), status,
                                                          STATUS_RANGE);
    std::shared_ptr<PropertiesDod640> properties(
        new PropertiesDod640(std::move(device), std::move(status), std::move(protocol), mode, std::move(mainThreadIndicator)));
    // The weak self must be set before createAdapters, because every AdapterTaskCreator and
    // builder context is built from getWeakSelf().
    properties->setWeakSelf(properties);
    // The plug-in routes are stored as given, and may be null, before any adapter is built.
    properties->routes_.ebusPlugin = ebusPlugin;
    properties->routes_.devOradiz = devOradiz;
    // createAdapters runs here, after construction has finished, so a subclass override of the
    // virtual registerPair is reached for every pair.
    properties->createAdapters();
    return properties;
}

PropertyAdapterBase::StatusFunction PropertiesDod640::createStatusFunction(DeviceFlags readDevice, ModeFlags readMode,
                                                                           DeviceFlags writeDevice, ModeFlags writeMode)
{
    // Binds the Dod640 device-type list to the shared 640 status function, so callers pass only
    // the read and write access pairs.
    return createStatusFunction640(deviceTypesDod640(), readDevice, readMode, writeDevice, writeMode);
}

BuilderContext640 PropertiesDod640::builderContext() const
{
    // Each call yields a fresh context that holds the device-type list and a task creator bound to
    // the weak self.
    return {deviceTypesDod640(), AdapterTaskCreator(getWeakSelf())};
}

void PropertiesDod640::registerPair(const ValueAdapterPair& pair)
{
    // Every registration goes through this one place, including the typed builders, the register
    // rows, the preset and the USB descriptor adapters.
    addValueAdapter(pair.value, pair.adapter);
}

// ---- Static adapters ----

void PropertiesDod640::createAdapters()
{
    // Adds ids to the volatile set used by the status-driven refresh, which covers values the core
    // changes by itself.
    auto markVolatile = [this](std::initializer_list<PropertyId> ids) { refresh_.volatileIds.insert(ids); };

    addControlAdapters();
    markVolatile({Ids::STATUS});
    addGeneralAdapters();
    markVolatile({Ids::FPGA_BOARD_TEMPERATURE, Ids::SHUTTER_TEMPERATURE});
    addNUCAdapters();
    // Each refresh group slot and each volatile mark is filled right after the adapters that
    // register its ids, following the order of the register groups.
    refresh_.groups[0] = {Ids::SHUTTER_COUNTER};
    markVolatile({Ids::TIME_FROM_LAST_NUC_OFFSET_UPDATE, Ids::INTERNAL_SHUTTER_POSITION});
    addRegisterRows(RegisterGroup640::LINK);
    addVideoAdapters();
    addBolometerAdapters();
    refresh_.groups[1] = {Ids::CURRENT_GSK_DAC,
                          Ids::CURRENT_GFID_DAC,
                          Ids::CURRENT_VOFF_DAC,
                          Ids::TEMPERATURE_DRIFT_COMPENSATION_ENABLE_CURRENT,
                          Ids::CURRENT_C_INT,
                          Ids::CURRENT_T_INT};
    markVolatile({Ids::BOLOMETER_TEMPERATURE_ADC});
    addFiltersAdapters();
    markVolatile({Ids::FRAME_BLOCK_MEDIAN_CONBRIGHT_CURRENT});
    addDPRAdapters();
    addFocusAdapters();
    refresh_.groups[2] = {Ids::LENS_SERIAL_NUMBER, Ids::LENS_ARTICLE_NUMBER};
    markVolatile({Ids::CURRENT_MF_POSITION});
    addPresetsAdapters();
    refresh_.groups[3] = {Ids::CURRENT_PRESET_INDEX};

    // The constraints come after every adapter, so the controlling ids and dependent ids they name
    // are all registered by then.
    addMotorFocusConstraints();
    addImageFreezeConstraints();
    addConnectionConstraints();
    addStatusConstraints();
    addPluginConstraints();

    // The bolometer serial is registered last. The main firmware can read it in any mode, and it
    // has no write access. Its reader decodes BOLOMETER_SERIAL_RANGE_640, and its text form comes
    // from bolometerSerialText.
    registerPair({std::make_shared<PropertyValue<BolometerSerial640>>(Ids::BOLOMETER_SERIAL_NUMBER, nullptr,
                                                                      bolometerSerialText),
                  std::make_shared<PropertyAdapterValueDeviceSimple<BolometerSerial640>>(
                      Ids::BOLOMETER_SERIAL_NUMBER,
                      createStatusFunction(DeviceFlags::MAIN, ModeFlags::ANY, DeviceFlags::NONE, ModeFlags::NONE),
                      AdapterTaskCreator(getWeakSelf()), AddressRanges(BOLOMETER_SERIAL_RANGE_640),
                      createBolometerSerialReader640(BOLOMETER_SERIAL_RANGE_640), nullptr)});
}

void PropertiesDod640::addControlAdapters()
{
    // Both control properties are readable by any device type in any mode, with no write access.
    registerPair(makeStatusAdapter640<StatusDod640>(
        AdapterTaskCreator(getWeakSelf()),
        createStatusFunction(DeviceFlags::ANY, ModeFlags::ANY, DeviceFlags::NONE, ModeFlags::NONE)));
    registerPair(makeLoginRoleAdapter640<StatusDod640>(
        *this, createStatusFunction(DeviceFlags::ANY, ModeFlags::ANY, DeviceFlags::NONE, ModeFlags::NONE)));
}

void PropertiesDod640::addStatusConstraints()
{
    // Makes BOLOMETER_TEMPERATURE_IN_CELSIUS depend on STATUS through statusConstraint640.
    addConstraint(Ids::STATUS, statusConstraint640<StatusDod640>, {Ids::BOLOMETER_TEMPERATURE_IN_CELSIUS});
}

void PropertiesDod640::addConnectionConstraints()
{
    // Both UART baud-rate copies, the current one and the flash one, depend on PLUGIN_TYPE.
    addConstraint(Ids::PLUGIN_TYPE, uartPluginConstraint640, {Ids::UART_BAUDRATE_CURRENT, Ids::UART_BAUDRATE_IN_FLASH});
}

void PropertiesDod640::addMotorFocusConstraints()
{
    // Both focus constraints key on FOCUS_TYPE_CURRENT: one gates the motor-focus ids, the other
    // gates the lens identification ids.
    addConstraint(Ids::FOCUS_TYPE_CURRENT, motorFocusConstraint640,
                  {Ids::MOTOR_FOCUS_MODE, Ids::CURRENT_MF_POSITION, Ids::TARGET_MF_POSITION, Ids::MAXIMAL_MF_POSITION});
    addConstraint(Ids::FOCUS_TYPE_CURRENT, bayonetConstraint640, {Ids::LENS_SERIAL_NUMBER, Ids::LENS_ARTICLE_NUMBER});
}

void PropertiesDod640::addImageFreezeConstraints()
{
    addConstraint(Ids::IMAGE_FREEZE, imageFreezeConstraint640,
                  {Ids::TEST_PATTERN, Ids::TEMPERATURE_DRIFT_COMPENSATION_ENABLE_CURRENT});
}

void PropertiesDod640::addPluginConstraints()
{
    addConstraint(
        Ids::PLUGIN_TYPE,
        [this](const PropertyValues::Transaction& transaction) {
            // An error result and a null stream both count as not running. For example, a link
            // without a live stream gives running == false, and the current-format constraint is
            // judged on that.
            const ValueResult<std::shared_ptr<IStream>> stream = stopStream();
            const bool running = stream.isOk() && stream.value() && stream.value()->isRunning();
            return videoFormatCurrentConstraint640(transaction, running);
        },
        {Ids::VIDEO_FORMAT_CURRENT});
    // The flash copy of the video format needs no stream state; it is judged only by the
    // transaction.
    addConstraint(Ids::PLUGIN_TYPE, videoFormatInFlashConstraint640, {Ids::VIDEO_FORMAT_IN_FLASH});
    addConstraint(Ids::PLUGIN_TYPE, auxiliaryPinConstraint640,
                  {Ids::AUXILARY_TRIGGER_MODE_CURRENT, Ids::AUXILARY_TRIGGER_MODE_IN_FLASH,
                   Ids::AUXILARY_TRIGGER_PIN_0_CURRENT, Ids::AUXILARY_TRIGGER_PIN_0_IN_FLASH,
                   Ids::AUXILARY_TRIGGER_PIN_1_CURRENT, Ids::AUXILARY_TRIGGER_PIN_1_IN_FLASH});
    addConstraint(Ids::PLUGIN_TYPE, auxiliaryPin2Constraint640,
                  {Ids::AUXILARY_TRIGGER_PIN_2_CURRENT, Ids::AUXILARY_TRIGGER_PIN_2_IN_FLASH});
    // The HDMI and CVBS video standards are gated by a plain plug-in type check, each for both its
    // current copy and its flash copy.
    addConstraint(Ids::PLUGIN_TYPE, PluginTypeConstraint<Plugin::HDMI>(),
                  {Ids::VIDEO_STANDARD_HDMI_CURRENT, Ids::VIDEO_STANDARD_HDMI_IN_FLASH});
    addConstraint(Ids::PLUGIN_TYPE, PluginTypeConstraint<Plugin::CVBS>(),
                  {Ids::VIDEO_STANDARD_CVBS_CURRENT, Ids::VIDEO_STANDARD_CVBS_IN_FLASH});
}

// ---- Register map ----

void PropertiesDod640::addGeneralAdapters()
{
    addRegisterRows(RegisterGroup640::GENERAL);
}

void PropertiesDod640::addNUCAdapters()
{
    addRegisterRows(RegisterGroup640::NUC);
}

void PropertiesDod640::addVideoAdapters()
{
    // The palette row heads the video group; its index and the sixteen slots are built as one block.
    addPalettesAdapters();
    // The lock rule is added after the video rows, because addRule silently skips a rule unless
    // FPS_LOCK and MAX_FRAMERATE_IN_FLASH are both already registered.
    addRegisterRows(RegisterGroup640::VIDEO);
    // The lock keeps the core at its lowest framerate until the flash maximum allows more.
    addRule<bool, Framerate::Item>(Ids::FPS_LOCK, Ids::MAX_FRAMERATE_IN_FLASH, framerateLockValidator);
}

void PropertiesDod640::addBolometerAdapters()
{
    addRegisterRows(RegisterGroup640::BOLOMETER);
}

void PropertiesDod640::addFiltersAdapters()
{
    addRegisterRows(RegisterGroup640::FILTERS);
}

void PropertiesDod640::addDPRAdapters()
{
    // The four lists head the group; the correction switches follow as ordinary register rows.
    for (const ValueAdapterPair& pair : makeDeadPixelAdaptersDod640(builderContext())) {
        registerPair(pair);
    }
    addRegisterRows(RegisterGroup640::DEAD_PIXELS);
}

void PropertiesDod640::addFocusAdapters()
{
    addRegisterRows(RegisterGroup640::FOCUS);
}

void PropertiesDod640::addPresetsAdapters()
{
    // The index rows; the lens-range rows are the derived properties below.
    addRegisterRows(RegisterGroup640::PRESETS);
    // The lens-range adapters are registered after the PRESETS rows. They receive the set itself
    // as well as a builder context.
    for (const ValueAdapterPair& pair : makeLensRangeAdapters640(*this, builderContext())) {
        registerPair(pair);
    }
}

void PropertiesDod640::addRegisterRows(RegisterGroup640 group)
{
    // Every register group comes from the same registerMapDod640() table, and addRegisterRows640
    // picks out only the rows of `group`.
    addRegisterRows640(*this, registerMapDod640(), group);
}

RegisterTransform<std::string> PropertiesDod640::serialNumberTransform()
{
    // An identity transform: the string is stored exactly as read, and the transaction is ignored.
    return [](const std::string& text, const PropertyValues::Transaction&) { return text; };
}

template <typename A, typename B, typename Rule>
void PropertiesDod640::addRule(PropertyId first, PropertyId second, Rule rule)
{
    // The maximal framerates are fields of the article number; without them there is nothing to check.
    if (!getAdapters().contains(first) || !getAdapters().contains(second)) {
        return;
    }
    // The hold flag is passed as a lambda that returns a reference to validatorHold_, so the
    // validator reads the member's current value on every check.
    addDependencyValidator(std::make_shared<PropertyDependencyValidatorFor2<A, B>>(
        first, second, rule, getPropertyValues(), [this]() -> const bool& { return validatorHold_; }));
}

void PropertiesDod640::addFramerateAdapter(PropertyId framerate, const AddressRange& range,
                                           std::optional<PropertyId> maximum)
{
    addEnumDeviceValueSimpleAdapter<Framerate>(framerate, range, DeviceFlags::MAIN, ModeFlags::ANY, DeviceFlags::MAIN,
                                               ModeFlags::ANY);
    // The framerate-to-maximum rule needs `maximum` both to be given and to be registered already.
    // A maximum whose row comes later in the map gets no rule.
    if (maximum) {
        addRule<Framerate::Item, Framerate::Item>(framerate, *maximum, framerateRule);
    }
}

void PropertiesDod640::addVideoFormatAdapter(PropertyId videoFormat, const AddressRange& range,
                                             const AccessPairs640& access)
{
    addEnumDeviceValueSimpleAdapter<VideoFormat>(videoFormat, range, access.readDevice, access.readMode,
                                                 access.writeDevice, access.writeMode);
    // Each video-format property gets a rule against PLUGIN_TYPE, and that rule exists only if
    // PLUGIN_TYPE was registered before this row.
    addRule<Plugin::Item, VideoFormat::Item>(Ids::PLUGIN_TYPE, videoFormat, validatePluginVideoFormat);
}

ValueAdapterPair makeCintAdapterDod640(const BuilderContext640& context, PropertyId id, const AddressRange& range,
                                       bool writable)
{
    using D = DeviceFlags640;
    using M = ModeFlags640;
    // The main firmware can read this in any mode. With `writable` the write pair becomes (MAIN,
    // ADMIN); without it the pair is (NONE, NONE). Every item goes through normalizeSensorCint640
    // as the transform.
    return makeEnumAdapter640<SensorCintDod640>(
        context, id, range,
        {D::MAIN, M::ANY, writable ? D::MAIN : D::NONE, writable ? M::ADMIN : M::NONE}, {},
        [](const SensorCint::Item& item, const PropertyValues::Transaction&) { return normalizeSensorCint640(item); });
}

void PropertiesDod640::addCintAdapter(PropertyId id, const AddressRange& range, bool writable)
{
    registerPair(makeCintAdapterDod640(builderContext(), id, range, writable));
}

// ---- Triggers ----

const TriggerTable& PropertiesDod640::commonTriggerTable()
{
    // Built once, on first use, from the device types; initialising a function-local static is
    // thread-safe in C++11 and later.
    static const TriggerTable table = commonTriggerTable640(deviceTypesDod640());
    return table;
}

const TriggerTable& PropertiesDod640::resetTriggerTable()
{
    static const TriggerTable table = resetTriggerTable640(deviceTypesDod640());
    return table;
}

bool PropertiesDod640::supportsCommonTrigger(CommonTrigger::Item item)
{
    // Supported means only that the item has an entry in the table; device-type permission is
    // checked when the trigger is fired.
    return commonTriggerTable().contains(item);
}

bool PropertiesDod640::supportsResetTrigger(ResetTrigger::Item item)
{
    return resetTriggerTable().contains(item);
}

VoidResult PropertiesDod640::activateCommonTrigger(const ConnectionExclusiveTransaction& transaction,
                                                   CommonTrigger::Item item, const ProgressController& cancel)
{
    // The first address of the status register (0x0000000C) is passed as the register the
    // completion wait reads.
    return activateCommonTrigger640(transaction, item, commonTriggerTable(), STATUS_RANGE.firstAddress, cancel);
}

VoidResult PropertiesDod640::activateResetTrigger(const ConnectionExclusiveTransaction& transaction,
                                                  ResetTrigger::Item item, const ProgressController& cancel)
{
    return activateResetTrigger640(transaction, item, resetTriggerTable(), STATUS_RANGE.firstAddress, cancel);
}

// ---- Memory ranges of calibration properties ----

VoidResult checkAddressRangeConflictsDod640(const Properties& set, const MemorySpace640& memory,
                                            const AddressRange& range, PropertyId id)
{
    // Only the admin and user firmware types are passed in; the loader type is not in this list.
    static const std::array<DeviceType, 2> mainFirmware{DeviceTypeDod640::ADMIN, DeviceTypeDod640::USER};
    return checkAddressRangeConflicts640(set, memory, range, id, mainFirmware);
}

VoidResult PropertiesDod640::checkAddressRangeConflicts(const AddressRange& range, PropertyId id) const
{
    // Uses the memory space the device interface holds at this moment, which stays untyped until
    // an attach identifies the core.
    return checkAddressRangeConflictsDod640(*this, device_->getMemorySpace(), range, id);
}

// ---- Builders ----

void PropertiesDod640::addBoolDeviceValueSimpleAdapter(PropertyId id, const AddressRange& range, std::uint32_t mask,
                                                       DeviceFlags rd, ModeFlags rm, DeviceFlags wd, ModeFlags wm)
{
    // Each typed builder packs its four flags into one access pair and registers through
    // registerPair, so every builder shares one registration path.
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
    // The three integers become a single FixedPointField640 in the order {fractionBits, width,
    // shift}.
    registerPair(makeFixedPointAdapter640(builderContext(), id, range, {rd, rm, wd, wm},
                                          FixedPointField640{fractionBits, width, shift}, minimum, maximum));
}

void PropertiesDod640::addVersionAdapter(PropertyId id, const AddressRange& range)
{
    registerPair(makeVersionAdapter640(builderContext(), id, range));
}

void PropertiesDod640::addPalettesAdapters()
{
    for (const ValueAdapterPair& pair : makePaletteAdaptersDod640(builderContext())) {
        registerPair(pair);
    }
}

// ---- Identification ----

ValueResult<DeviceType> PropertiesDod640::identifyDevice(const ConnectionExclusiveTransaction& transaction,
                                                         ProgressController progress)
{
    // Reads four bytes from address 0 before the status word is touched; a read error is returned
    // as a DeviceType error.
    const ValueResult<std::vector<std::uint8_t>> id = transaction.readDataSimpleAndWait<std::uint8_t>(0x0, 4, progress);
    if (!id.isOk()) {
        return errorAs<DeviceType>(id);
    }
    const std::vector<std::uint8_t>& bytes = id.value();
    // The size check comes first, so std::equal compares a three-byte prefix only against at least
    // three bytes. For example, 0x50 0x06 0x4D 0x06 matches the second prefix.
    const bool known = bytes.size() >= 3 && std::any_of(identifierPrefixes().begin(), identifierPrefixes().end(),
                                                        [&](const std::vector<std::uint8_t>& prefix) {
                                                            return std::equal(prefix.begin(), prefix.end(),
                                                                              bytes.begin());
                                                        });
    if (!known) {
        return ValueResult<DeviceType>::createError("Unknown device type!", format("id: [{}]", toHexString(id)));
    }
    // A known prefix with a different last byte, for example 0x50 0x06 0x4C 0x05, gives
    // "Unsupported firmware version!" instead of "Unknown device type!".
    if (bytes.back() != SUPPORTED_GENERATION) {
        return ValueResult<DeviceType>::createError("Unsupported firmware version!",
                                                    format("id: [{}]", toHexString(id)));
    }
    // The status word is read to pick the device type only when both checks pass.
    return deviceTypeFromStatus640<StatusDod640>(transaction, progress);
}

std::optional<Size> PropertiesDod640::frameSizeForDeviceType(const DeviceType& deviceType)
{
    // The loader type and any unlisted type fall through to std::nullopt.
    if (deviceType == DeviceTypeDod640::USER || deviceType == DeviceTypeDod640::ADMIN) {
        return Size{640, 480};
    }
    return std::nullopt;
}

std::string PropertiesDod640::formatComponentResults(const std::vector<std::pair<std::string, VoidResult>>& results)
{
    return formatComponentResults640(results);
}

// ---- Overrides of the property set ----

void PropertiesDod640::readPropertiesIfNeeded(const std::set<PropertyId>& ids,
                                              std::optional<PropertiesTransaction>& transaction)
{
    // Only the DEVICE_LOST outcome is acted on here; every other outcome leaves the loss report as
    // it was.
    if (refreshFromStatusWord640<StatusDod640>(*this, *device_, refresh_, ids, transaction) ==
        RefreshOutcome640::DEVICE_LOST) {
        connectionLostReported_.announce(connectionLost);
    }
}

std::vector<connection::GenericMemoryDescriptor> PropertiesDod640::getMemoryDescriptors(
    const PropertiesTransaction& transaction)
{
    // A memory space is built from the transaction's device type on every call, so the descriptors
    // follow the current type, including none.
    return MemorySpaceDod640(getDeviceType(transaction)).getDescriptors();
}

void PropertiesDod640::onDeviceTypeChanged(const std::optional<DeviceType>& deviceType,
                                           PropertyValues::Transaction& transaction)
{
    // The base runs first. frameSize_ is then cleared and recomputed from getLastDeviceType(), not
    // from the argument, and stays empty when that is empty.
    Properties::onDeviceTypeChanged(deviceType, transaction);
    frameSize_.reset();
    if (getLastDeviceType()) {
        frameSize_ = frameSizeForDeviceType(*getLastDeviceType());
    }
}

void PropertiesDod640::emitChanges(const TransactionSummary& summary)
{
    // The base signals go out first, and then any loss still pending is announced.
    Properties::emitChanges(summary);
    connectionLostReported_.announcePending(connectionLost);
    const std::shared_ptr<connection::IDataLinkInterface> link = getDataLink();
    // For example, if a link is attached, nothing has been reported yet and
    // link->hasConnectionError() is true, the whole condition is false and announceOnce fires.
    // With no link, or after a report, nothing more is announced.
    if (!link || connectionLostReported_.isReported() ||
        !(protocol_->isConnectionLost() || link->hasConnectionError())) {
        return;
    }
    connectionLostReported_.announceOnce(connectionLost);
}

const std::map<PropertyId, Version>& PropertiesDod640::getMinimumVersions() const
{
    // Built once, on first use, and shared by every instance.
    static const std::map<PropertyId, Version> versions = minimumVersions640(true);
    return versions;
}

// ---- Attach and detach ----

VoidResult PropertiesDod640::setDeviceInterface(const std::shared_ptr<ConnectionStateTransactionData>& transaction,
                                                std::shared_ptr<connection::IDataLinkInterface> link,
                                                ProgressController progress)
{
    // This clearing runs on every call, attach included, so a failed attach ends with no device
    // type, an untyped memory space, and neither preset nor USB plug-in descriptor adapters.
    transaction->setDeviceType(std::nullopt);
    device_->setMemorySpace(MemorySpaceDod640(std::nullopt));
    connectionLostReported_.clear();
    // Both the member and the protocol receive the new link before identification runs.
    setDataLink(std::move(link));
    removeDynamicPresetAdapters();
    removeAdapter(Ids::USB_PLUGIN_FIRMWARE_VERSION);
    removeAdapter(Ids::USB_PLUGIN_SERIAL_NUMBER);
    // A null link means a plain detach, and it succeeds.
    if (!getDataLink()) {
        return VoidResult::createOk();
    }
    const ValueResult<DeviceType> identified =
        identifyNewLink640(transaction, *status_, *device_, &identifyDevice, std::move(progress));
    if (!identified.isOk()) {
        // A failed identification drops the link again and clears any loss report raised in the
        // meantime, then returns the error unchanged.
        connectionLostReported_.clear();
        setDataLink(nullptr);
        return identified.toVoidResult();
    }
    transaction->setDeviceType(identified.value());
    // The type is set first and then the typed memory space, so the descriptors and address checks
    // from here on follow the identified firmware.
    device_->setMemorySpace(MemorySpaceDod640(identified.value()));
    updateUsbDescriptorAdapters(getDataLink());
    // Per-preset adapters are added only for the main firmware; a loader attach leaves them
    // removed.
    if (identified.value() == DeviceTypeDod640::USER || identified.value() == DeviceTypeDod640::ADMIN) {
        addDynamicPresetAdapters(transaction->getConnectionExclusiveTransaction());
    }
    return VoidResult::createOk();
}

void PropertiesDod640::updateUsbDescriptorAdapters(const std::shared_ptr<connection::IDataLinkInterface>& link)
{
    // The USB descriptor adapters are registered through registerPair, like every other adapter,
    // using the provider set at the time of this attach.
    updateUsbDescriptorAdapters640(
        *this, [this](const ValueAdapterPair& pair) { registerPair(pair); }, builderContext(), link,
        usbDescriptorProvider_);
}

VoidResult PropertiesDod640::connectUart(const std::shared_ptr<ConnectionStateTransactionData>& transaction,
                                         const connection::SerialPortInfo& port, Baudrate::Item baudrate,
                                         ProgressController progress)
{
    // All three connect paths hand the shared routes_ to the 640 helpers, which record the route
    // on success.
    return connectUart640(*this, routes_, transaction, port, baudrate, std::move(progress));
}

VoidResult PropertiesDod640::connectEbus(const std::shared_ptr<ConnectionStateTransactionData>& transaction,
                                         const connection::EbusDevice& device)
{
    return connectEbus640(*this, routes_, transaction, device);
}

VoidResult PropertiesDod640::connectVez(const std::shared_ptr<ConnectionStateTransactionData>& transaction,
                                        const connection::VezDevice& device)
{
    return connectVez640(*this, routes_, transaction, device);
}

std::shared_ptr<connection::IDataLinkInterface> PropertiesDod640::getDataLink() const
{
    // Returns a copy of the shared pointer, so the caller keeps the link alive even if a detach
    // replaces dataLink_ afterwards.
    std::scoped_lock lock(linkMutex_);
    return dataLink_;
}

void PropertiesDod640::setDataLink(std::shared_ptr<connection::IDataLinkInterface> link)
{
    {
        // The lock covers only the assignment; protocol_->setDataLink runs after the lock is
        // released.
        std::scoped_lock lock(linkMutex_);
        dataLink_ = link;
    }
    protocol_->setDataLink(link);
}

void PropertiesDod640::disconnect(const std::shared_ptr<ConnectionStateTransactionData>& transaction)
{
    // The result is ignored: with a null link, setDeviceInterface returns OK after clearing the
    // state.
    setDeviceInterface(transaction, nullptr, ProgressController());
}

std::shared_ptr<Properties::ConnectionStateTransactionData> PropertiesDod640::disconnectInNewTransaction()
{
    std::shared_ptr<ConnectionStateTransactionData> transaction = createConnectionStateTransaction();
    // The caller receives the new transaction with the detach already applied.
    disconnect(transaction);
    return transaction;
}

void PropertiesDod640::removeDynamicPresetAdapters()
{
    // Removes every per-preset adapter held in presets_ from this set.
    presets_.removeAll(*this);
}

std::optional<connection::SerialPortInfo> PropertiesDod640::getPortName() const
{
    // Each of these three link queries works on a copy taken through getDataLink(), so none of
    // them holds linkMutex_ while calling out.
    return connection::getLinkPort(getDataLink());
}

ValueResult<std::shared_ptr<IStream>> PropertiesDod640::startStream()
{
    return connection::getLinkStream(getDataLink());
}

ValueResult<std::shared_ptr<IStream>> PropertiesDod640::stopStream()
{
    // Returns only the current stream, which lets the plug-in constraint above ask for the running
    // state.
    return connection::getLinkCurrentStream(getDataLink());
}

std::shared_ptr<Properties::ConnectionStateTransactionData> PropertiesDod640::disconnectInTransaction(
    const ConnectionExclusiveTransaction& transaction)
{
    // Detaches inside the caller's exclusive transaction instead of opening a new one.
    std::shared_ptr<ConnectionStateTransactionData> state = getConnectionStateTransaction(transaction);
    disconnect(state);
    return state;
}

VoidResult PropertiesDod640::setBaudrate(const ConnectionExclusiveTransaction& transaction, Baudrate::Item baudrate)
{
    // Delegates to the shared 640 template, instantiated for this set type.
    return setBaudrate640<PropertiesDod640>(transaction, baudrate);
}

} // namespace core
