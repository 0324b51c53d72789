#pragma once
// The Zoz1280's model holders and tables. This core keeps each enumerated setting in the low bits
// (`registerMask`) of a register whose other bits it preserves on writing, numbers several items
// differently from the 640-class cores, and offers items the shared tables lack.

#include <cstdint>
#include <functional>
#include <map>

#include "core/types/enumerations.h"
#include "core/base/format.h"
#include "core/base/progress_controller.h"
#include "core/base/result.h"
#include "core/types/trigger_info.h"

namespace core {

// The register holds the position of the rate (0, 1, 2), not the core::Baudrate item.
class BaudrateZoz1280 {
public:
    using Item = Baudrate::Item;
    static constexpr std::uint32_t registerMask = 0x3;
    static constexpr auto nameTable = enumTable<Item, EnumDeviceEntry>({
        modelRow(BaudrateCommon::nameTable, Baudrate::B_115200, 0),
        modelRow(BaudrateCommon::nameTable, Baudrate::B_921600, 1),
        modelRow(BaudrateCommon::nameTable, Baudrate::B_3000000, 2),
    });
};

// Register values are the reverse of the 640-class ones.
class ImageEqualizationTypeZoz1280 {
public:
    using Item = ImageEqualizationType::Item;
    static constexpr std::uint32_t registerMask = 0x1;
    static constexpr auto nameTable = enumTable<Item, EnumDeviceEntry>({
        modelRow(ImageEqualizationType::nameTable, ImageEqualizationType::AUTO_GAIN_CONTROL, 1),
        modelRow(ImageEqualizationType::nameTable, ImageEqualizationType::MANUAL_GAIN_CONTROL, 0),
    });
};

class ImageGeneratorZoz1280 {
public:
    using Item = ImageGenerator::Item;
    static constexpr std::uint32_t registerMask = 0x7;
    static constexpr auto nameTable = enumTable<Item, EnumDeviceEntry>({
        modelRow(ImageGenerator::nameTable, ImageGenerator::SENSOR, 0),
        modelRow(ImageGenerator::nameTable, ImageGenerator::ADC_1, 1),
        {ImageGenerator::ADC_2, {"ADC test pattern 2", "ADC_2", 2}},
        modelRow(ImageGenerator::nameTable, ImageGenerator::TEST_PATTERN_DYNAMIC, 3),
        {ImageGenerator::TEST_PATTERN_STATIC, {"Internal static test pattern", "TEST_PATTERN_STATIC", 4}},
    });
};

// VEZ is not offered; register value 2 means SDI on this core.
class PluginZoz1280 {
public:
    using Item = Plugin::Item;
    static constexpr std::uint32_t registerMask = 0xF;
    static constexpr auto nameTable = enumTable<Item, EnumDeviceEntry>({
        modelRow(Plugin::nameTable, Plugin::ONVIF, 0),
        modelRow(Plugin::nameTable, Plugin::HDMI, 1),
        modelRow(Plugin::nameTable, Plugin::CVBS, 3),
        modelRow(Plugin::nameTable, Plugin::GIGE, 7),
        modelRow(Plugin::nameTable, Plugin::ORMB, 11),
        modelRow(Plugin::nameTable, Plugin::USB, 14),
        modelRow(Plugin::nameTable, Plugin::CMOS, 15),
        {Plugin::SDI, {"SDI", "SDI", 2}},
        {Plugin::MIPI, {"MIPI", "MIPI", 5}},
        {Plugin::PLEORA_USB, {"Pleora USB", "PLEORA_USB", 9}},
    });
};

// The display texts give the gain with one decimal, the identifiers with two.
class SensorCintZoz1280 {
public:
    using Item = SensorCint::Item;
    static constexpr std::uint32_t registerMask = 0x7;
    static constexpr auto nameTable = enumTable<Item, EnumDeviceEntry>({
        {SensorCint::CINT_1_0_GAIN_6_00, {"1.0 pF (6.0x)", "CINT_1_0_GAIN_6_00", 0}},
        {SensorCint::CINT_2_0_GAIN_3_00, {"2.0 pF (3.0x)", "CINT_2_0_GAIN_3_00", 1}},
        {SensorCint::CINT_3_0_GAIN_2_00, {"3.0 pF (2.0x)", "CINT_3_0_GAIN_2_00", 2}},
        {SensorCint::CINT_4_0_GAIN_1_50, {"4.0 pF (1.5x)", "CINT_4_0_GAIN_1_50", 3}},
        {SensorCint::CINT_5_0_GAIN_1_20, {"5.0 pF (1.2x)", "CINT_5_0_GAIN_1_20", 4}},
        {SensorCint::CINT_6_0_GAIN_1_00, {"6.0 pF (1.0x)", "CINT_6_0_GAIN_1_00", 5}},
    });
};

// The shared table has the register values 1 and 2.
class ShutterUpdateModeZoz1280 {
public:
    using Item = ShutterUpdateMode::Item;
    static constexpr std::uint32_t registerMask = 0x3;
    static constexpr auto nameTable = enumTable<Item, EnumDeviceEntry>({
        modelRow(ShutterUpdateMode::nameTable, ShutterUpdateMode::PERIODIC, 0),
        modelRow(ShutterUpdateMode::nameTable, ShutterUpdateMode::ADAPTIVE, 1),
    });
};

// The bits of the dirty-flags and save-trigger registers that belong to each persistence group:
// group n of GENERAL..PALETTE is bit n, ALL is every bit.
inline constexpr auto persistenceGroupMasks = enumTable<PersistenceGroup::Item, std::uint32_t>({
    {PersistenceGroup::GENERAL, 1u << 0},
    {PersistenceGroup::VIDEO, 1u << 1},
    {PersistenceGroup::NUC, 1u << 2},
    {PersistenceGroup::CONNECTION, 1u << 3},
    {PersistenceGroup::BOLOMETER, 1u << 4},
    {PersistenceGroup::FILTERS, 1u << 5},
    {PersistenceGroup::IGC, 1u << 6},
    {PersistenceGroup::PIXEL_REPLACEMENT, 1u << 7},
    {PersistenceGroup::PRESETS, 1u << 8},
    {PersistenceGroup::CAPTURE, 1u << 9},
    {PersistenceGroup::PALETTE, 1u << 10},
    {PersistenceGroup::ALL, 0xFFFFFFFFu},
});

// Requests of the firmware-update procedure, the keys of updateTriggerTableZoz1280().
enum UpdateRequestZoz1280 : std::int32_t {
    APPLY_UPDATE = 0,      // apply the uploaded firmware update
    ENTER_UPDATE_MODE = 1, // enter firmware-update mode
    LEAVE_UPDATE_MODE = 2, // leave firmware-update mode
};

// The update triggers: each writes its value to the trigger register 0x4..0x7 and is allowed for both
// device types of the model. Built on first use, after the device-type constants exist.
const std::map<std::int32_t, TriggerInfo>& updateTriggerTableZoz1280();

// The bits of its register that an enumerated setting occupies on this core. The model holders name
// their own; the shared enumerations this core uses with their general tables get theirs here.
template <typename Holder>
inline constexpr std::uint32_t fieldMaskZoz1280 = Holder::registerMask;
template <>
inline constexpr std::uint32_t fieldMaskZoz1280<Framerate> = 0x3;
template <>
inline constexpr std::uint32_t fieldMaskZoz1280<VideoFormat> = 0x3;
template <>
inline constexpr std::uint32_t fieldMaskZoz1280<InternalShutterState> = 0x1;

// Reading and writing one register word of the connected core; the caller binds the address.
using ReadRegisterWord = std::function<ValueResult<std::uint32_t>()>;
using WriteRegisterWord = std::function<VoidResult(std::uint32_t)>;

// An enumerated setting in the low bits (fieldMaskZoz1280) of a register. A field value that is no register value of
// the holder fails with "Unknown enum value!" and the field value alone as detail; a failed read is
// returned unchanged.
template <typename Holder>
ValueResult<typename Holder::Item> readEnumFieldZoz1280(const ReadRegisterWord& readWord)
{
    using Item = typename Holder::Item;
    const ValueResult<std::uint32_t> word = readWord();
    if (!word.isOk()) {
        return errorAs<Item>(word);
    }
    const std::uint32_t field = word.value() & fieldMaskZoz1280<Holder>;
    if (const auto item = findItemByDeviceValue(Holder::nameTable, field)) {
        return *item;
    }
    return ValueResult<Item>::createError("Unknown enum value!", format("{}", field));
}

// Replaces the setting's bits of the register and keeps all others (read, modify, write). An item
// outside the holder fails with "Value is not valid for this device!" ("value: {}") before the
// register is touched; a failed read is returned and nothing is written.
template <typename Holder>
VoidResult writeEnumFieldZoz1280(typename Holder::Item item, const ReadRegisterWord& readWord,
                                 const WriteRegisterWord& writeWord)
{
    const ValueResult<std::uint32_t> code =
        deviceValueOf(Holder::nameTable, item, "Value is not valid for this device!");
    if (!code.isOk()) {
        return code.toVoidResult();
    }
    const ValueResult<std::uint32_t> word = readWord();
    if (!word.isOk()) {
        return word.toVoidResult();
    }
    constexpr std::uint32_t mask = fieldMaskZoz1280<Holder>;
    return writeWord((word.value() & ~mask) | (code.value() & mask));
}

// The capacitance of a preset as stored in its metadata ("cint", a register value of
// SensorCintZoz1280). Unknown codes fail with "Unknown ZAV CINT value!" and the code as detail.
ValueResult<SensorCint::Item> presetCintFromCodeZoz1280(std::uint32_t code);
// An item outside SensorCintZoz1280 fails with "CINT value is not valid for ZAV!" ("value: {}").
ValueResult<std::uint32_t> presetCintToCodeZoz1280(SensorCint::Item cint);

// Saves a persistence group: writes the group's mask to the save trigger, then reads the dirty flags
// every 100 ms until none of the mask's bits is set. Gives up after 10 s with "Group save unfinished!"
// ("timedout: {}[ms]", the time waited); the trigger word stays written. A group without a mask fails
// with "Value is not valid for this device!" ("value: {}"); failed reads and writes are returned.
// A cancel of `cancel` ends the wait between two reads ("Group save unfinished!", "User cancelled");
// the core goes on saving. Waits on the injectable time source.
VoidResult saveGroupZoz1280(PersistenceGroup::Item group, const WriteRegisterWord& writeSaveTrigger,
                            const ReadRegisterWord& readDirtyFlags, const ProgressController& cancel = {});

} // namespace core
