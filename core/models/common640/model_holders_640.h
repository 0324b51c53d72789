#pragma once
// The holders both 640-class cores share: which items of a shared enumeration these cores offer and
// the number that stands for each item in their registers. Each model names them under its own class
// names (core/models/dod640/model_holders_dod640.h, core/models/red640a2/model_holders_red640a2.h);
// the tables are identical row for row, so they are written once here. `registerMask` is the field of
// the register word that holds the setting.

#include <cstdint>

#include "core/types/enumerations.h"
#include "core/types/preset_id.h"
#include "core/base/result.h"

namespace core {

// The baud-rate register holds the core::Baudrate item number itself.
class Baudrate640 {
public:
    using Item = Baudrate::Item;
    static constexpr std::uint32_t registerMask = 0xF;
    static constexpr auto nameTable = enumTable<Item, EnumDeviceEntry>({
        modelRow(BaudrateCommon::nameTable, Baudrate::B_115200, 4),
        modelRow(BaudrateCommon::nameTable, Baudrate::B_921600, 7),
        modelRow(BaudrateCommon::nameTable, Baudrate::B_3000000, 9),
    });
};

class ImageEqualizationType640 {
public:
    using Item = ImageEqualizationType::Item;
    static constexpr std::uint32_t registerMask = 0x1;
    static constexpr auto nameTable = enumTable<Item, EnumDeviceEntry>({
        modelRow(ImageEqualizationType::nameTable, ImageEqualizationType::AUTO_GAIN_CONTROL, 0),
        modelRow(ImageEqualizationType::nameTable, ImageEqualizationType::MANUAL_GAIN_CONTROL, 1),
    });
};

// Register values run opposite to the items.
class SensorCint640 {
public:
    using Item = SensorCint::Item;
    static constexpr std::uint32_t registerMask = 0x7;
    static constexpr auto nameTable = enumTable<Item, EnumDeviceEntry>({
        {SensorCint::CINT_6_5_GAIN_1_00, {"6.5 pF (1.00x)", "CINT_6_5_GAIN_1_00", 5}},
        {SensorCint::CINT_5_5_GAIN_1_18, {"5.5 pF (1.18x)", "CINT_5_5_GAIN_1_18", 4}},
        {SensorCint::CINT_4_5_GAIN_1_44, {"4.5 pF (1.44x)", "CINT_4_5_GAIN_1_44", 3}},
        {SensorCint::CINT_3_5_GAIN_1_86, {"3.5 pF (1.86x)", "CINT_3_5_GAIN_1_86", 2}},
        {SensorCint::CINT_2_5_GAIN_2_60, {"2.5 pF (2.60x)", "CINT_2_5_GAIN_2_60", 1}},
        {SensorCint::CINT_1_5_GAIN_4_30, {"1.5 pF (4.30x)", "CINT_1_5_GAIN_4_30", 0}},
    });
};

// The preset identifier word: one 32-bit register value whose fields are the codes below, each
// already in its bit position (range bits 0-3, lens 4-7, preset version 12-15, lens variant 24-31;
// bits 8-11 and 16-23 are written as zero and ignored when read). The undefined item of each table
// has the all-ones field. The 1280-class lenses (items 14 to 18) have no code here.
class Lens640 {
public:
    using Item = Lens::Item;
    static constexpr std::uint32_t registerMask = 0x000000F0;
    static constexpr auto nameTable = enumTable<Item, EnumDeviceEntry>({
        modelRow(Lens::nameTable, Lens::NOT_DEFINED, 0xF0),
        modelRow(Lens::nameTable, Lens::VAZ_35, 0x00),
        modelRow(Lens::nameTable, Lens::VAZ_25, 0x10),
        modelRow(Lens::nameTable, Lens::VAZ_14, 0x20),
        modelRow(Lens::nameTable, Lens::VAZ_7_5, 0x30),
        modelRow(Lens::nameTable, Lens::VAZ_50, 0x40),
        modelRow(Lens::nameTable, Lens::VAZ_7, 0x50),
        modelRow(Lens::nameTable, Lens::VAZ_73, 0x60),
        modelRow(Lens::nameTable, Lens::VAZ_13, 0x70),
        modelRow(Lens::nameTable, Lens::VAZ_19, 0x80),
        modelRow(Lens::nameTable, Lens::VAZ_60, 0x90),
        modelRow(Lens::nameTable, Lens::VAZ_100, 0xA0),
        modelRow(Lens::nameTable, Lens::VAZ_35_105, 0xB0),
        modelRow(Lens::nameTable, Lens::VAZ_50_150, 0xC0),
    });
};

class LensVariant640 {
public:
    using Item = LensVariant::Item;
    static constexpr std::uint32_t registerMask = 0xFF000000;
    static constexpr auto nameTable = enumTable<Item, EnumDeviceEntry>({
        modelRow(LensVariant::nameTable, LensVariant::UNDEFINED, 0xFF000000),
        modelRow(LensVariant::nameTable, LensVariant::A, 0x00000000),
        modelRow(LensVariant::nameTable, LensVariant::B, 0x01000000),
        modelRow(LensVariant::nameTable, LensVariant::C, 0x02000000),
    });
};

class PresetVersion640 {
public:
    using Item = PresetVersion::Item;
    static constexpr std::uint32_t registerMask = 0x0000F000;
    static constexpr auto nameTable = enumTable<Item, EnumDeviceEntry>({
        modelRow(PresetVersion::nameTable, PresetVersion::PRESET_VERSION_NOT_DEFINED, 0xF000),
        modelRow(PresetVersion::nameTable, PresetVersion::PRESET_VERSION_WITH_SNUC, 0x1000),
        modelRow(PresetVersion::nameTable, PresetVersion::PRESET_VERSION_WITH_ONUC, 0x0000),
    });
};

class Range640 {
public:
    using Item = Range::Item;
    static constexpr std::uint32_t registerMask = 0x0000000F;
    static constexpr auto nameTable = enumTable<Item, EnumDeviceEntry>({
        modelRow(Range::nameTable, Range::NOT_DEFINED, 15),
        modelRow(Range::nameTable, Range::R1, 0),
        modelRow(Range::nameTable, Range::R2, 1),
        modelRow(Range::nameTable, Range::R3, 2),
        modelRow(Range::nameTable, Range::HIGH_GAIN, 7),
        modelRow(Range::nameTable, Range::LOW_GAIN, 8),
        modelRow(Range::nameTable, Range::SUPER_GAIN, 9),
    });
};

// The value transform of the C_INT properties: a capacitance these cores do not offer (one of the
// 1280-class items) becomes CINT_6_5_GAIN_1_00; an offered one passes unchanged.
SensorCint::Item normalizeSensorCint640(SensorCint::Item cint);

// The preset identifier word of a preset identifier. A component without a code on these cores
// (a 1280-class lens, say) throws std::out_of_range ("invalid map<K, T> key"): nothing is written.
std::uint32_t presetIdToWord640(const PresetId& presetId);

// The preset identifier of a word, its fields decoded in the order range, lens, lens variant, preset
// version. The first field without an item fails with "Value out of range!" and the whole word as
// detail ("value: {}").
ValueResult<PresetId> presetIdFromWord640(std::uint32_t word);

} // namespace core
