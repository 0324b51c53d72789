#include "core/models/red640a2/properties_red640a2.h"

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
#include "core/types/device_types.h"
#include "core/types/property_ids.h"

namespace core {

namespace {

using Ids = PropertyIds;
using D = DeviceFlags640;
using M = ModeFlags640;

const DeviceTypes640& deviceTypes()
{
    static const DeviceTypes640 types{DeviceTypeRed640A2::USER, DeviceTypeRed640A2::ADMIN, DeviceTypeRed640A2::LOADER};
    return types;
}

// The access pairs of the register map (read pair, then write pair).
constexpr AccessPairs640 READ_ANY{D::ANY, M::ANY, D::NONE, M::NONE};      // 3/3, 0/0
constexpr AccessPairs640 READ_MAIN{D::MAIN, M::ANY, D::NONE, M::NONE};    // 1/3, 0/0
constexpr AccessPairs640 WRITE_MAIN{D::MAIN, M::ANY, D::MAIN, M::ANY};    // 1/3, 1/3
constexpr AccessPairs640 WRITE_ADMIN{D::MAIN, M::ANY, D::MAIN, M::ADMIN}; // 1/3, 1/1
constexpr AccessPairs640 WRITE_ANY{D::ANY, M::ANY, D::ANY, M::ANY};       // 3/3, 3/3
constexpr AccessPairs640 LOADER_ONLY{D::LOADER, M::OTHER, D::LOADER, M::OTHER}; // 2/2, 2/2

// A register word below 0x1000 and its start-up copy in flash.
constexpr AddressRange word(std::uint32_t address)
{
    return {address, address + 3};
}
constexpr AddressRange flashWord(std::uint32_t address)
{
    return word(PropertiesRed640A2::FLASH_TWIN_OFFSET + address);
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
    auto status = std::make_shared<connection::Status>();
    auto protocol = std::make_shared<connection::ProtocolInterfaceRUDE>(status);
    // The core's registers are little-endian words: the device interface never swaps them.
    auto device = std::make_shared<DeviceInterfaceRed640A2>(0, protocol, MemorySpaceRed640A2(std::nullopt), status,
                                                            STATUS_RANGE);
    std::shared_ptr<PropertiesRed640A2> properties(new PropertiesRed640A2(
        std::move(device), std::move(status), std::move(protocol), mode, std::move(mainThreadIndicator)));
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
    return createStatusFunction640(deviceTypes(), readDevice, readMode, writeDevice, writeMode);
}

Size PropertiesRed640A2::frameSizeForDeviceType(const DeviceType& deviceType)
{
    if (deviceType == DeviceTypeRed640A2::USER || deviceType == DeviceTypeRed640A2::ADMIN) {
        return Size{640, 480};
    }
    return Size{0, 0};
}

BuilderContext640 PropertiesRed640A2::builderContext() const
{
    return {deviceTypes(), AdapterTaskCreator(getWeakSelf())};
}

void PropertiesRed640A2::registerPair(const ValueAdapterPair& pair)
{
    addValueAdapter(pair.value, pair.adapter);
}

void PropertiesRed640A2::registerPairs(const std::vector<ValueAdapterPair>& pairs)
{
    for (const ValueAdapterPair& pair : pairs) {
        registerPair(pair);
    }
}

// ---- Static adapters ----

void PropertiesRed640A2::createAdapters()
{
    auto markVolatile = [this](std::initializer_list<PropertyId> ids) { refresh_.volatileIds.insert(ids); };

    addControlAdapters();
    markVolatile({Ids::STATUS});
    addGeneralAdapters();
    markVolatile({Ids::FPGA_BOARD_TEMPERATURE, Ids::SHUTTER_TEMPERATURE});
    addNUCAdapters();
    refresh_.groups[0] = {Ids::SHUTTER_COUNTER, Ids::INTERNAL_SHUTTER_POSITION};
    markVolatile({Ids::TIME_FROM_LAST_NUC_OFFSET_UPDATE});
    addConnectionAdapters();
    addVideoAdapters();
    addBolometerAdapters();
    refresh_.groups[1] = {Ids::CURRENT_GSK_DAC, Ids::CURRENT_GFID_DAC, Ids::CURRENT_VOFF_DAC, Ids::CURRENT_C_INT,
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
    addConstraints();
    addBolometerSerialNumberAdapter();
}

void PropertiesRed640A2::addControlAdapters()
{
    const AccessPairs640& access = READ_ANY;
    registerPair(makeStatusAdapter640<StatusRed640A2>(AdapterTaskCreator(getWeakSelf()),
                                                      builderContext().statusFunction(access)));
    registerPair(makeLoginRoleAdapter640<StatusRed640A2>(*this, builderContext().statusFunction(access)));
}

void PropertiesRed640A2::addGeneralAdapters()
{
    addVersionAdapter(Ids::MAIN_FIRMWARE_VERSION, word(0x100));
    addVersionAdapter(Ids::LOADER_FIRMWARE_VERSION, word(0x170));
    addEnumDeviceValueSimpleAdapter<Plugin>(Ids::PLUGIN_TYPE, word(0x104), D::ANY, M::ANY, D::NONE, M::NONE);
    addEnumDeviceValueSimpleAdapter<FirmwareType>(Ids::MAIN_FIRMWARE_TYPE, word(0x108), D::MAIN, M::ANY, D::NONE,
                                                  M::NONE);
    const auto temperature = [this](PropertyId id, std::uint32_t address) {
        addFixedPointMCP9804DeviceValueSimpleAdapter(id, word(address), D::MAIN, M::ANY, D::NONE, M::NONE, true,
                                                     std::nullopt, std::nullopt);
    };
    temperature(Ids::FPGA_BOARD_TEMPERATURE, 0x10C);
    temperature(Ids::SHUTTER_TEMPERATURE, 0x110);
    addIdentityAdapters();

    const auto led = [this](PropertyId current, PropertyId flash, std::uint32_t address, unsigned minimum) {
        addUnsignedDeviceValueSimpleAdapter(current, word(address), 0x7, D::MAIN, M::ANY, D::MAIN, M::ANY, minimum, 7);
        addUnsignedDeviceValueSimpleAdapter(flash, flashWord(address), 0x7, D::MAIN, M::ANY, D::MAIN, M::ANY, minimum,
                                            7);
    };
    led(Ids::LED_R_BRIGHTNESS_CURRENT, Ids::LED_R_BRIGHTNESS_IN_FLASH, 0x164, 1);
    led(Ids::LED_G_BRIGHTNESS_CURRENT, Ids::LED_G_BRIGHTNESS_IN_FLASH, 0x168, 0);
    led(Ids::LED_B_BRIGHTNESS_CURRENT, Ids::LED_B_BRIGHTNESS_IN_FLASH, 0x16C, 0);

    addEnumDeviceValueSimpleAdapter<AuxilaryPinTriggerMode>(Ids::AUXILARY_TRIGGER_MODE_CURRENT, word(0x174), D::MAIN,
                                                            M::ANY, D::MAIN, M::ANY);
    addEnumDeviceValueSimpleAdapter<AuxilaryPinTriggerMode>(Ids::AUXILARY_TRIGGER_MODE_IN_FLASH, flashWord(0x174),
                                                            D::MAIN, M::ANY, D::MAIN, M::ANY);
    addAuxiliaryPinAdapter(Ids::AUXILARY_TRIGGER_PIN_0_CURRENT, word(0x178), Ids::AUXILARY_TRIGGER_PIN_0_IN_FLASH,
                           flashWord(0x178));
    addAuxiliaryPinAdapter(Ids::AUXILARY_TRIGGER_PIN_1_CURRENT, word(0x17C), Ids::AUXILARY_TRIGGER_PIN_1_IN_FLASH,
                           flashWord(0x17C));
    addAuxiliaryPinAdapter(Ids::AUXILARY_TRIGGER_PIN_2_CURRENT, word(0x180), Ids::AUXILARY_TRIGGER_PIN_2_IN_FLASH,
                           flashWord(0x180));
}

void PropertiesRed640A2::addAuxiliaryPinAdapter(PropertyId currentId, const AddressRange& currentRange,
                                                PropertyId flashId, const AddressRange& flashRange)
{
    addEnumDeviceValueSimpleAdapter<AuxilaryPinTriggerState>(currentId, currentRange, D::MAIN, M::ANY, D::MAIN,
                                                             M::ANY);
    addEnumDeviceValueSimpleAdapter<AuxilaryPinTriggerState>(flashId, flashRange, D::MAIN, M::ANY, D::MAIN, M::ANY);
}

void PropertiesRed640A2::addNUCAdapters()
{
    addUnsignedDeviceValueSimpleAdapter(Ids::SHUTTER_COUNTER, word(0x300), 0xFFFFFFFF, D::MAIN, M::ANY, D::NONE,
                                        M::NONE, 0, 0xFFFFFFFF);
    addUnsignedDeviceValueSimpleAdapter(Ids::TIME_FROM_LAST_NUC_OFFSET_UPDATE, word(0x304), 0x7FF, D::MAIN, M::ANY,
                                        D::NONE, M::NONE, 0, 2047);
    addEnumDeviceValueSimpleAdapter<ShutterUpdateMode>(Ids::NUC_UPDATE_MODE_CURRENT, word(0x308), D::MAIN, M::ANY,
                                                       D::MAIN, M::ANY);
    addEnumDeviceValueSimpleAdapter<ShutterUpdateMode>(Ids::NUC_UPDATE_MODE_IN_FLASH, flashWord(0x308), D::MAIN,
                                                       M::ANY, D::MAIN, M::ANY);
    addBoolDeviceValueSimpleAdapter(Ids::NUC_ENABLE, word(0x30C), 0x1, D::MAIN, M::ANY, D::MAIN, M::ADMIN);
    addEnumDeviceValueSimpleAdapter<InternalShutterState>(Ids::INTERNAL_SHUTTER_POSITION, word(0x314), D::MAIN,
                                                          M::ANY, D::MAIN, M::ANY);
    addEnumDeviceValueSimpleAdapter<OnucState>(Ids::SNUC_ENABLE, word(0x318), D::MAIN, M::ANY, D::MAIN, M::ADMIN);
    addUnsignedDeviceValueSimpleAdapter(Ids::NUC_MAX_PERIOD_CURRENT, word(0x320), 0xFFFF, D::MAIN, M::ANY, D::MAIN,
                                        M::ANY, 120, 7200);
    addUnsignedDeviceValueSimpleAdapter(Ids::NUC_MAX_PERIOD_IN_FLASH, flashWord(0x320), 0xFFFF, D::MAIN, M::ANY,
                                        D::MAIN, M::ANY, 120, 7200);
    addBoolDeviceValueSimpleAdapter(Ids::NUC_UPDATE_MODE_ENABLE, word(0x310), 0x1, D::MAIN, M::ANY, D::MAIN,
                                    M::ADMIN);
    addFixedPointMCP9804DeviceValueSimpleAdapter(Ids::NUC_ADAPTIVE_THRESHOLD_CURRENT, word(0x324), D::MAIN, M::ANY,
                                                 D::MAIN, M::ANY, false, 0.25, 10.0);
    addFixedPointMCP9804DeviceValueSimpleAdapter(Ids::NUC_ADAPTIVE_THRESHOLD_IN_FLASH, flashWord(0x324), D::MAIN,
                                                 M::ANY, D::MAIN, M::ANY, false, 0.25, 10.0);
}

void PropertiesRed640A2::addConnectionAdapters()
{
    // The loader speaks over the UART too, so the live baud rate stays reachable there.
    addEnumDeviceValueSimpleAdapter<BaudrateRed640A2>(Ids::UART_BAUDRATE_CURRENT, word(0x400), D::ANY, M::ANY, D::ANY,
                                                      M::ANY);
    addEnumDeviceValueSimpleAdapter<BaudrateRed640A2>(Ids::UART_BAUDRATE_IN_FLASH, flashWord(0x400), D::MAIN, M::ANY,
                                                      D::MAIN, M::ANY);
    addBoolDeviceValueSimpleAdapter(Ids::BOOT_TO_LOADER_IN_FLASH, flashWord(0x000), 0x1, D::LOADER, M::OTHER,
                                    D::LOADER, M::OTHER);
}

void PropertiesRed640A2::addVideoAdapters()
{
    addPalettesAdapters();
    addBoolDeviceValueSimpleAdapter(Ids::FPS_LOCK, word(0x220), 0x1, D::MAIN, M::ANY, D::NONE, M::NONE);
    addEnumDeviceValueSimpleAdapter<Framerate>(Ids::FRAMERATE_CURRENT, word(0x204), D::MAIN, M::ANY, D::MAIN, M::ANY);
    addEnumDeviceValueSimpleAdapter<Framerate>(Ids::FRAMERATE_IN_FLASH, flashWord(0x204), D::MAIN, M::ANY, D::MAIN,
                                               M::ANY);
    addImageFlipAdapters(Ids::IMAGE_FLIP_CURRENT, Ids::FLIP_IMAGE_HORIZONTALLY_CURRENT,
                         Ids::FLIP_IMAGE_VERTICALLY_CURRENT, word(0x208));
    addImageFlipAdapters(Ids::IMAGE_FLIP_IN_FLASH, Ids::FLIP_IMAGE_HORIZONTALLY_IN_FLASH,
                         Ids::FLIP_IMAGE_VERTICALLY_IN_FLASH, flashWord(0x208));
    addBoolDeviceValueSimpleAdapter(Ids::IMAGE_FREEZE, word(0x20C), 0x1, D::MAIN, M::ANY, D::MAIN, M::ANY);
    // Gamma in quarter steps in bits 2-6; the maximal amplification in eighth steps in bits 0-5.
    for (const auto& [id, range] : {std::pair{Ids::GAMMA_CORRECTION_CURRENT, word(0x634)},
                                    std::pair{Ids::GAMMA_CORRECTION_IN_FLASH, flashWord(0x634)}}) {
        addUnsignedFixedPointDeviceValueSimpleAdapter(id, range, D::MAIN, M::ANY, D::MAIN, M::ANY, 2, 5, 2, 0.25, 4.0);
    }
    for (const auto& [id, range] : {std::pair{Ids::MAX_AMPLIFICATION_CURRENT, word(0x638)},
                                    std::pair{Ids::MAX_AMPLIFICATION_IN_FLASH, flashWord(0x638)}}) {
        addUnsignedFixedPointDeviceValueSimpleAdapter(id, range, D::MAIN, M::ANY, D::MAIN, M::ANY, 3, 6, 0, 0.25, 4.0);
    }
    addEnumDeviceValueSimpleAdapter<ImageGenerator>(
        Ids::TEST_PATTERN, word(0x214), D::MAIN, M::ANY, D::MAIN, M::ANY, [this](const ImageGenerator::Item& item) {
            return checkTestPattern640(item, getLastDeviceType(), DeviceTypeRed640A2::ADMIN);
        });
    addEnumDeviceValueSimpleAdapter<VideoFormat>(Ids::VIDEO_FORMAT_CURRENT, word(0x210), D::MAIN, M::ANY, D::MAIN,
                                                 M::ANY);
    addEnumDeviceValueSimpleAdapter<VideoFormat>(Ids::VIDEO_FORMAT_IN_FLASH, flashWord(0x210), D::MAIN, M::ANY,
                                                 D::MAIN, M::ANY);
    addEnumDeviceValueSimpleAdapter<VideoStandartHdmi>(Ids::VIDEO_STANDARD_HDMI_CURRENT, word(0x240), D::MAIN, M::ANY,
                                                       D::MAIN, M::ANY);
    addEnumDeviceValueSimpleAdapter<VideoStandartHdmi>(Ids::VIDEO_STANDARD_HDMI_IN_FLASH, flashWord(0x240), D::MAIN,
                                                       M::ANY, D::MAIN, M::ANY);
    addEnumDeviceValueSimpleAdapter<VideoStandartCvbs>(Ids::VIDEO_STANDARD_CVBS_CURRENT, word(0x244), D::MAIN, M::ANY,
                                                       D::MAIN, M::ANY);
    addEnumDeviceValueSimpleAdapter<VideoStandartCvbs>(Ids::VIDEO_STANDARD_CVBS_IN_FLASH, flashWord(0x244), D::MAIN,
                                                       M::ANY, D::MAIN, M::ANY);
    addEnumDeviceValueSimpleAdapter<ReticleMode>(Ids::RETICLE_MODE_CURRENT, word(0x234), D::MAIN, M::ANY, D::MAIN,
                                                 M::ANY);
    addEnumDeviceValueSimpleAdapter<ReticleMode>(Ids::RETICLE_MODE_IN_FLASH, flashWord(0x234), D::MAIN, M::ANY,
                                                 D::MAIN, M::ANY);
    const auto shift = [this](PropertyId current, PropertyId flash, std::uint32_t address, int limit) {
        addSignedDeviceValueSimpleAdapter(current, word(address), D::MAIN, M::ANY, D::MAIN, M::ANY, -limit, limit);
        addSignedDeviceValueSimpleAdapter(flash, flashWord(address), D::MAIN, M::ANY, D::MAIN, M::ANY, -limit, limit);
    };
    shift(Ids::RETICLE_SHIFT_X_AXIS_CURRENT, Ids::RETICLE_SHIFT_X_AXIS_IN_FLASH, 0x238, 200);
    shift(Ids::RETICLE_SHIFT_Y_AXIS_CURRENT, Ids::RETICLE_SHIFT_Y_AXIS_IN_FLASH, 0x23C, 100);
    addVideoRules();
}

void PropertiesRed640A2::addPalettesAdapters()
{
    addUnsignedDeviceValueSimpleAdapter(Ids::PALETTE_INDEX_CURRENT, word(0x200), 0xF, D::MAIN, M::ANY, D::MAIN, M::ANY,
                                        0, 15);
    addUnsignedDeviceValueSimpleAdapter(Ids::PALETTE_INDEX_IN_FLASH, flashWord(0x200), 0xF, D::MAIN, M::ANY, D::MAIN,
                                        M::ANY, 0, 15);
    addPaletteSlotAdapters();
}

void PropertiesRed640A2::addImageFlipAdapters(PropertyId composite, PropertyId horizontal, PropertyId vertical,
                                              const AddressRange& range)
{
    registerPairs(
        makeImageFlipAdapters640(builderContext(), getPropertyValues(), composite, horizontal, vertical, range, WRITE_MAIN));
}

void PropertiesRed640A2::addConbrightAdapters(PropertyId composite, PropertyId contrast, PropertyId brightness,
                                              const AddressRange& range, const AccessPairs640& access)
{
    registerPairs(
        makeConbrightAdapters640(builderContext(), getPropertyValues(), composite, contrast, brightness, range, access));
}

void PropertiesRed640A2::addBolometerAdapters()
{
    struct Dac {
        PropertyId id;
        std::uint32_t address;
        bool writable; // the manual settings, with their start-up copy; an admin login writes them
        unsigned minimum;
        unsigned maximum;
    };
    const Dac dacs[] = {
        {Ids::BOLOMETER_TEMPERATURE_ADC, 0x500, false, 0, 65535},
        {Ids::CURRENT_GSK_DAC, 0x504, false, 7647, 16193},
        {Ids::MANUAL_GSK_DAC_CURRENT, 0x51C, true, 7647, 16193},
        {Ids::MANUAL_GSK_DAC_IN_FLASH, FLASH_TWIN_OFFSET + 0x51C, true, 7647, 16193},
        {Ids::CURRENT_GFID_DAC, 0x508, false, 4499, 13044},
        {Ids::MANUAL_GFID_DAC_CURRENT, 0x520, true, 4499, 13044},
        {Ids::MANUAL_GFID_DAC_IN_FLASH, FLASH_TWIN_OFFSET + 0x520, true, 4499, 13044},
        {Ids::CURRENT_VOFF_DAC, 0x50C, false, 0, 16383},
        {Ids::MANUAL_VOFF_DAC_CURRENT, 0x524, true, 0, 16383},
        {Ids::MANUAL_VOFF_DAC_IN_FLASH, FLASH_TWIN_OFFSET + 0x524, true, 0, 16383},
        {Ids::MANUAL_T_INT_CURRENT, 0x52C, true, 1, 650},
        {Ids::MANUAL_T_INT_IN_FLASH, FLASH_TWIN_OFFSET + 0x52C, true, 1, 650},
        {Ids::CURRENT_T_INT, 0x518, false, 1, 650},
    };
    for (const Dac& dac : dacs) {
        const AccessPairs640& access = dac.writable ? WRITE_ADMIN : READ_MAIN;
        addUnsignedDeviceValueSimpleAdapter(dac.id, word(dac.address), 0xFFFF, access.readDevice, access.readMode,
                                            access.writeDevice, access.writeMode, dac.minimum, dac.maximum);
    }
    addCintAdapter(Ids::MANUAL_C_INT_CURRENT, word(0x528), true);
    addCintAdapter(Ids::MANUAL_C_INT_IN_FLASH, flashWord(0x528), true);
    addCintAdapter(Ids::CURRENT_C_INT, word(0x514), false);

    registerPair(makeBolometerTemperatureAdapter640(*this, builderContext().statusFunction(READ_MAIN)));
    addBoolDeviceValueSimpleAdapter(Ids::TEMPERATURE_DRIFT_COMPENSATION_ENABLE_CURRENT, word(0x510), 0x1, D::MAIN,
                                    M::ANY, D::MAIN, M::ADMIN);
}

void PropertiesRed640A2::addFiltersAdapters()
{
    addEnumDeviceValueSimpleAdapter<TimeDomainAveraging>(Ids::TIME_DOMAIN_AVERAGE_CURRENT, word(0x600), D::MAIN,
                                                         M::ANY, D::MAIN, M::ANY);
    addEnumDeviceValueSimpleAdapter<TimeDomainAveraging>(Ids::TIME_DOMAIN_AVERAGE_IN_FLASH, flashWord(0x600), D::MAIN,
                                                         M::ANY, D::MAIN, M::ANY);
    addEnumDeviceValueSimpleAdapter<ImageEqualizationTypeRed640A2>(Ids::IMAGE_EQUALIZATION_TYPE_CURRENT, word(0x604),
                                                                   D::MAIN, M::ANY, D::MAIN, M::ANY);
    addEnumDeviceValueSimpleAdapter<ImageEqualizationTypeRed640A2>(Ids::IMAGE_EQUALIZATION_TYPE_IN_FLASH,
                                                                   flashWord(0x604), D::MAIN, M::ANY, D::MAIN, M::ANY);
    struct Field {
        PropertyId current;
        PropertyId flash;
        std::uint32_t address;
        std::uint32_t mask;
        unsigned minimum;
        unsigned maximum;
    };
    const Field fields[] = {
        {Ids::LINEAR_GAIN_WEIGHT_CURRENT, Ids::LINEAR_GAIN_WEIGHT_IN_FLASH, 0x620, 0xF, 0, 10},
        {Ids::CLIP_LIMIT_CURRENT, Ids::CLIP_LIMIT_IN_FLASH, 0x624, 0x7F, 1, 100},
        {Ids::PLATEAU_TAIL_REJECTION_CURRENT, Ids::PLATEAU_TAIL_REJECTION_IN_FLASH, 0x628, 0x3F, 0, 49},
        {Ids::SMART_MEDIAN_THRESHOLD_CURRENT, Ids::SMART_MEDIAN_THRESHOLD_IN_FLASH, 0x630, 0x1F, 0, 31},
        {Ids::SMART_TIME_DOMAIN_AVERAGE_THRESHOLD_CURRENT, Ids::SMART_TIME_DOMAIN_AVERAGE_THRESHOLD_IN_FLASH, 0x62C,
         0x1F, 0, 31},
        {Ids::AGC_NH_SMOOTHING_CURRENT, Ids::AGC_NH_SMOOTHING_IN_FLASH, 0x610, 0x7, 0, 4},
        {Ids::PLATEAU_SMOOTHING_CURRENT, Ids::PLATEAU_SMOOTHING_IN_FLASH, 0x63C, 0x7F, 0, 100},
    };
    for (const Field& field : fields) {
        addUnsignedDeviceValueSimpleAdapter(field.current, word(field.address), field.mask, D::MAIN, M::ANY, D::MAIN,
                                            M::ANY, field.minimum, field.maximum);
        addUnsignedDeviceValueSimpleAdapter(field.flash, flashWord(field.address), field.mask, D::MAIN, M::ANY,
                                            D::MAIN, M::ANY, field.minimum, field.maximum);
    }
    addConbrightAdapters(Ids::MGC_CONTRAST_BRIGHTNESS_CURRENT, Ids::MGC_CONTRAST_CURRENT, Ids::MGC_BRIGHTNESS_CURRENT,
                         word(0x608), WRITE_MAIN);
    addConbrightAdapters(Ids::MGC_CONTRAST_BRIGHTNESS_IN_FLASH, Ids::MGC_CONTRAST_IN_FLASH, Ids::MGC_BRIGHTNESS_IN_FLASH,
                         flashWord(0x608), WRITE_MAIN);
    addConbrightAdapters(Ids::FRAME_BLOCK_MEDIAN_CONBRIGHT_CURRENT, Ids::FRAME_BLOCK_MEDIAN_CONTRAST_CURRENT,
                         Ids::FRAME_BLOCK_MEDIAN_BRIGHTNESS_CURRENT, word(0x60C), READ_MAIN);
    addBoolDeviceValueSimpleAdapter(Ids::SPATIAL_MEDIAN_FILTER_ENABLE_CURRENT, word(0x614), 0x1, D::MAIN, M::ANY,
                                    D::MAIN, M::ANY);
    addBoolDeviceValueSimpleAdapter(Ids::SPATIAL_MEDIAN_FILTER_ENABLE_IN_FLASH, flashWord(0x614), 0x1, D::MAIN,
                                    M::ANY, D::MAIN, M::ANY);
}

void PropertiesRed640A2::addDPRAdapters()
{
    addDeadPixelsAdapters();
    addBoolDeviceValueSimpleAdapter(Ids::DEAD_PIXELS_CORRECTION_ENABLED_FACTORY_CURRENT, word(0x804), 0x1, D::MAIN,
                                    M::ANY, D::MAIN, M::ADMIN);
    addBoolDeviceValueSimpleAdapter(Ids::DEAD_PIXELS_CORRECTION_ENABLED_CURRENT, word(0x800), 0x1, D::MAIN, M::ANY,
                                    D::MAIN, M::ANY);
    addBoolDeviceValueSimpleAdapter(Ids::DEAD_PIXELS_CORRECTION_ENABLED_IN_FLASH, flashWord(0x800), 0x1, D::MAIN,
                                    M::ANY, D::MAIN, M::ANY);
}

void PropertiesRed640A2::addFocusAdapters()
{
    addEnumDeviceValueSimpleAdapter<MotorFocusMode>(Ids::MOTOR_FOCUS_MODE, word(0x900), D::MAIN, M::ANY, D::MAIN,
                                                    M::ANY);
    addUnsignedDeviceValueSimpleAdapter(Ids::CURRENT_MF_POSITION, word(0x904), 0xFFF, D::MAIN, M::ANY, D::NONE,
                                        M::NONE, 0, 3000);
    addUnsignedDeviceValueSimpleAdapter(Ids::TARGET_MF_POSITION, word(0x908), 0xFFF, D::MAIN, M::ANY, D::MAIN, M::ANY,
                                        0, 3000);
    addUnsignedDeviceValueSimpleAdapter(Ids::MAXIMAL_MF_POSITION, word(0x90C), 0xFFF, D::MAIN, M::ANY, D::MAIN,
                                        M::ADMIN, 0, 3000);
    addLensIdentityAdapters();
}

void PropertiesRed640A2::addPresetsAdapters()
{
    addUnsignedDeviceValueSimpleAdapter(Ids::SELECTED_PRESET_INDEX_CURRENT, word(0xA00), 0xFF, D::MAIN, M::ANY,
                                        D::MAIN, M::ANY, 0, 255);
    addUnsignedDeviceValueSimpleAdapter(Ids::SELECTED_PRESET_INDEX_IN_FLASH, flashWord(0xA00), 0xFF, D::MAIN, M::ANY,
                                        D::MAIN, M::ANY, 0, 255);
    addUnsignedDeviceValueSimpleAdapter(Ids::CURRENT_PRESET_INDEX, word(0xA04), 0xFF, D::MAIN, M::ANY, D::NONE,
                                        M::NONE, 0, 255);
    registerPairs(makeLensRangeAdapters640(*this, builderContext()));
}

void PropertiesRed640A2::addConstraints()
{
    // Sources that are not registered yet (the focus type comes with the article number) leave
    // their targets uncapped.
    addConstraint(Ids::FOCUS_TYPE_CURRENT, motorFocusCapRed640A2,
                  {Ids::MOTOR_FOCUS_MODE, Ids::CURRENT_MF_POSITION, Ids::TARGET_MF_POSITION, Ids::MAXIMAL_MF_POSITION});
    addConstraint(Ids::FOCUS_TYPE_CURRENT, lensBayonetCapRed640A2, {Ids::LENS_SERIAL_NUMBER, Ids::LENS_ARTICLE_NUMBER});
    addConstraint(Ids::IMAGE_FREEZE, imageFreezeCapRed640A2,
                  {Ids::TEST_PATTERN, Ids::TEMPERATURE_DRIFT_COMPENSATION_ENABLE_CURRENT});
    addConstraint(Ids::PLUGIN_TYPE, uartPluginConstraint640, {Ids::UART_BAUDRATE_CURRENT, Ids::UART_BAUDRATE_IN_FLASH});
    addConstraint(Ids::STATUS, statusConstraint640<StatusRed640A2>, {Ids::BOLOMETER_TEMPERATURE_IN_CELSIUS});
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
    addValueAdapter(std::make_shared<PropertyValue<BolometerSerial640>>(Ids::BOLOMETER_SERIAL_NUMBER, nullptr,
                                                                        bolometerSerialText),
                    std::make_shared<PropertyAdapterValueDeviceSimple<BolometerSerial640>>(
                        Ids::BOLOMETER_SERIAL_NUMBER, builderContext().statusFunction(READ_MAIN),
                        AdapterTaskCreator(getWeakSelf()), AddressRanges(BOLOMETER_SERIAL_RANGE_640),
                        createBolometerSerialReader640(BOLOMETER_SERIAL_RANGE_640), nullptr));
}

// ---- Typed builders ----

void PropertiesRed640A2::addBoolDeviceValueSimpleAdapter(PropertyId id, const AddressRange& range, std::uint32_t mask,
                                                         DeviceFlags rd, ModeFlags rm, DeviceFlags wd, ModeFlags wm)
{
    registerPair(makeBoolAdapter640(builderContext(), id, range, mask, {rd, rm, wd, wm}));
}

void PropertiesRed640A2::addUnsignedDeviceValueSimpleAdapter(PropertyId id, const AddressRange& range,
                                                             std::uint32_t mask, DeviceFlags rd, ModeFlags rm,
                                                             DeviceFlags wd, ModeFlags wm, unsigned int minimum,
                                                             unsigned int maximum)
{
    registerPair(makeUnsignedAdapter640(builderContext(), id, range, mask, {rd, rm, wd, wm}, minimum, maximum));
}

void PropertiesRed640A2::addSignedDeviceValueSimpleAdapter(PropertyId id, const AddressRange& range, DeviceFlags rd,
                                                           ModeFlags rm, DeviceFlags wd, ModeFlags wm, int minimum,
                                                           int maximum)
{
    registerPair(makeSignedAdapter640(builderContext(), id, range, {rd, rm, wd, wm}, minimum, maximum));
}

void PropertiesRed640A2::addStringDeviceValueSimpleAdapter(PropertyId id, const AddressRange& range, DeviceFlags rd,
                                                           ModeFlags rm, DeviceFlags wd, ModeFlags wm,
                                                           const PropertyValue<std::string>::Validator& validator,
                                                           const RegisterTransform<std::string>& transform)
{
    registerPair(makeStringAdapter640(builderContext(), id, range, {rd, rm, wd, wm}, validator, transform));
}

void PropertiesRed640A2::addFixedPointMCP9804DeviceValueSimpleAdapter(PropertyId id, const AddressRange& range,
                                                                      DeviceFlags rd, ModeFlags rm, DeviceFlags wd,
                                                                      ModeFlags wm, bool signedFormat,
                                                                      std::optional<double> minimum,
                                                                      std::optional<double> maximum)
{
    registerPair(makeMcp9804Adapter640(builderContext(), id, range, {rd, rm, wd, wm}, signedFormat, minimum, maximum));
}

void PropertiesRed640A2::addUnsignedFixedPointDeviceValueSimpleAdapter(PropertyId id, const AddressRange& range,
                                                                       DeviceFlags rd, ModeFlags rm, DeviceFlags wd,
                                                                       ModeFlags wm, unsigned fractionBits,
                                                                       unsigned width, unsigned shift, double minimum,
                                                                       double maximum)
{
    registerPair(makeFixedPointAdapter640(builderContext(), id, range, {rd, rm, wd, wm},
                                          FixedPointField640{fractionBits, width, shift}, minimum, maximum));
}

void PropertiesRed640A2::addVersionAdapter(PropertyId id, const AddressRange& range)
{
    registerPair(makeVersionAdapter640(builderContext(), id, range));
}

void PropertiesRed640A2::addCintAdapter(PropertyId id, const AddressRange& range, bool writable)
{
    const DeviceFlags writeDevice = writable ? D::MAIN : D::NONE;
    const ModeFlags writeMode = writable ? M::ADMIN : M::NONE;
    addEnumDeviceValueSimpleAdapter<SensorCintRed640A2>(
        id, range, D::MAIN, M::ANY, writeDevice, writeMode, {},
        [](const SensorCint::Item& cint, const PropertyValues::Transaction&) { return normalizeSensorCint640(cint); });
}

// ---- Overrides of the property set ----

void PropertiesRed640A2::readPropertiesIfNeeded(const std::set<PropertyId>& ids,
                                                std::optional<PropertiesTransaction>& transaction)
{
    if (refreshFromStatusWord640<StatusRed640A2>(*this, *device_, refresh_, ids, transaction) ==
        RefreshOutcome640::DEVICE_LOST) {
        connectionLostReported_ = true;
        connectionLost();
    }
}

std::vector<connection::GenericMemoryDescriptor> PropertiesRed640A2::getMemoryDescriptors(
    const PropertiesTransaction& transaction)
{
    return MemorySpaceRed640A2(getDeviceType(transaction)).getDescriptors();
}

void PropertiesRed640A2::onDeviceTypeChanged(const std::optional<DeviceType>& deviceType,
                                             PropertyValues::Transaction& transaction)
{
    Properties::onDeviceTypeChanged(deviceType, transaction);
    frameSize_.reset();
    if (getLastDeviceType()) {
        frameSize_ = frameSizeForDeviceType(*getLastDeviceType());
    }
}

void PropertiesRed640A2::emitChanges(const TransactionSummary& summary)
{
    Properties::emitChanges(summary);
    const std::shared_ptr<connection::IDataLinkInterface> link = getDataLink();
    if (!link || connectionLostReported_ || !(protocol_->isConnectionLost() || link->hasConnectionError())) {
        return;
    }
    // Transactions may end on several threads at once: only one of them announces the loss.
    if (!connectionLostReported_.exchange(true)) {
        connectionLost();
    }
}

std::optional<PropertyId> PropertiesRed640A2::resolveRequestedProperty(PropertyId id) const
{
    const auto& adapters = getAdapters();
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
    static const std::map<PropertyId, Version> versions = minimumVersions640(false);
    return versions;
}

// ---- The attached link ----

std::shared_ptr<connection::IDataLinkInterface> PropertiesRed640A2::getDataLink() const
{
    std::scoped_lock lock(linkMutex_);
    return dataLink_;
}

void PropertiesRed640A2::setDataLink(std::shared_ptr<connection::IDataLinkInterface> link)
{
    {
        std::scoped_lock lock(linkMutex_);
        dataLink_ = link;
    }
    connectionLostReported_ = false;
    protocol_->setDataLink(link);
}

ValueResult<std::shared_ptr<IStream>> PropertiesRed640A2::getVideoStream()
{
    return connection::getLinkStream(getDataLink());
}

} // namespace core
