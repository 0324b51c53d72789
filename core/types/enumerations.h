/*
 * Declares one holder class per setting, each with an enum of items and a constexpr nameTable
 * built by enumTable. The holders have no state and are used only through their static members.
 * Tables built with EnumDeviceEntry carry a register number beside the display text and
 * identifier, while those built with EnumNameEntry carry only the two texts. An item number is not
 * always its register value: FirmwareType, MotorFocusMode, Plugin and ShutterUpdateMode store
 * other numbers, so a register word has to be matched against the table rather than cast to Item.
 * A table may also leave out items that its enum can hold.
 */
#pragma once
// The enumeration holders shared by every core model: each names its items with display text and
// identifier (core/types/enum_holder.h), and the ones whose values live in a device register also give the
// register value. Model-specific selections and register numbers are in the model holders under
// core/models/.

#include <cstdint>

#include "core/types/baudrate.h"
#include "core/types/enum_holder.h"

namespace core {

// ---- Settings stored in device registers ----

class AuxilaryPinTriggerMode {
public:
    // Register values match the item numbers one for one, so a register word of 2 names
    // EXTERNAL_ONE_SHOT_TRIGGER.
    enum Item : std::int32_t {
        INTERNAL_TRIGGER = 0,
        EXTERNAL_CONTINUOUS_TRIGGER = 1,
        EXTERNAL_ONE_SHOT_TRIGGER = 2,
    };
    static constexpr auto nameTable = enumTable<Item, EnumDeviceEntry>({
        {INTERNAL_TRIGGER, {"Internal Trigger", "INTERNAL_TRIGGER", 0}},
        {EXTERNAL_CONTINUOUS_TRIGGER, {"External Continuous Trigger", "EXTERNAL_CONTINUOUS_TRIGGER", 1}},
        {EXTERNAL_ONE_SHOT_TRIGGER, {"External One-Shot Trigger", "EXTERNAL_ONE_SHOT_TRIGGER", 2}},
    });
};

class AuxilaryPinTriggerState {
public:
    // Seven states, 0 to 6. Each row's register value repeats its item number, so converting
    // between item and register value changes no number.
    enum Item : std::int32_t {
        HIGH_IMPEDANCE = 0,
        HIGH_LOGIC_LEVEL = 1,
        LOW_LOGIC_LEVEL = 2,
        INTERNAL_TRIGGER_OUTPUT = 3,
        EXTERNAL_TRIGGER_INPUT = 4,
        NUC_OFFSET_UPDATE_TRIGGER_OUTPUT = 5,
        NUC_OFFSET_UPDATE_REQUEST_INPUT = 6,
    };
    static constexpr auto nameTable = enumTable<Item, EnumDeviceEntry>({
        {HIGH_IMPEDANCE, {"High Impedance", "HIGH_IMPEDANCE", 0}},
        {HIGH_LOGIC_LEVEL, {"High Logic Level", "HIGH_LOGIC_LEVEL", 1}},
        {LOW_LOGIC_LEVEL, {"Low Logic Level", "LOW_LOGIC_LEVEL", 2}},
        {INTERNAL_TRIGGER_OUTPUT, {"Internal Trigger Output", "INTERNAL_TRIGGER_OUTPUT", 3}},
        {EXTERNAL_TRIGGER_INPUT, {"External Trigger Input", "EXTERNAL_TRIGGER_INPUT", 4}},
        {NUC_OFFSET_UPDATE_TRIGGER_OUTPUT,
         {"NUC Offset Update Trigger Output", "NUC_OFFSET_UPDATE_TRIGGER_OUTPUT", 5}},
        {NUC_OFFSET_UPDATE_REQUEST_INPUT,
         {"NUC Offset Update Request Input", "NUC_OFFSET_UPDATE_REQUEST_INPUT", 6}},
    });
};

class FirmwareType {
public:
    // Item numbers run 0 to 4, but the table stores other register values: CMOS_GIGE is 15, ANALOG
    // is 3, USB is 14 and ALL is 0. Casting a register word of 15 to Item would give no enumerator
    // at all.
    enum Item : std::int32_t {
        CMOS_GIGE = 0,
        HDMI = 1,
        ANALOG = 2,
        USB = 3,
        ALL = 4,
    };
    // HDMI is the only row whose register value equals its item number (1). ALL takes register
    // value 0, which is CMOS_GIGE's item number.
    static constexpr auto nameTable = enumTable<Item, EnumDeviceEntry>({
        {CMOS_GIGE, {"CMOS/GigE", "CMOS_GIGE", 15}},
        {HDMI, {"HDMI", "HDMI", 1}},
        {ANALOG, {"Analog", "ANALOG", 3}},
        {USB, {"USB", "USB", 14}},
        {ALL, {"ALL", "ALL", 0}},
    });
};

class Framerate {
public:
    // Register values match item numbers, so FPS_30 is both item 1 and register value 1.
    enum Item : std::int32_t {
        FPS_8_57 = 0,
        FPS_30 = 1,
        FPS_60 = 2,
    };
    static constexpr auto nameTable = enumTable<Item, EnumDeviceEntry>({
        {FPS_8_57, {"8.57 fps", "FPS_8_57", 0}},
        {FPS_30, {"30 fps", "FPS_30", 1}},
        {FPS_60, {"60 fps", "FPS_60", 2}},
    });
};

// Items 2 and 4 exist only on the 1280-class core, whose holder names them; this table has no row
// for them.
class ImageGenerator {
public:
    // The rows that exist keep register value equal to item number. TEST_PATTERN_DYNAMIC is
    // therefore register value 3, not its position 2 in the table.
    enum Item : std::int32_t {
        SENSOR = 0,
        ADC_1 = 1,
        ADC_2 = 2,
        TEST_PATTERN_DYNAMIC = 3,
        TEST_PATTERN_STATIC = 4,
    };
    static constexpr auto nameTable = enumTable<Item, EnumDeviceEntry>({
        {SENSOR, {"Infrared detector", "SENSOR", 0}},
        {ADC_1, {"Static test pattern", "ADC_1", 1}},
        {TEST_PATTERN_DYNAMIC, {"Dynamic test pattern", "TEST_PATTERN_DYNAMIC", 3}},
    });
};

class InternalShutterState {
public:
    // OPEN is 0 and CLOSED is 1, both as items and as register values.
    enum Item : std::int32_t {
        OPEN = 0,
        CLOSED = 1,
    };
    static constexpr auto nameTable = enumTable<Item, EnumDeviceEntry>({
        {OPEN, {"Open", "OPEN", 0}},
        {CLOSED, {"Closed", "CLOSED", 1}},
    });
};

class MotorFocusMode {
public:
    // Each register value is the item number plus one: MANUAL_FOCUS (item 0) is stored as 1 and
    // MFD (item 4) as 5. No row has register value 0.
    enum Item : std::int32_t {
        MANUAL_FOCUS = 0,
        REMOTE_FOCUS = 1,
        IFD = 2,
        NFD = 3,
        MFD = 4,
    };
    static constexpr auto nameTable = enumTable<Item, EnumDeviceEntry>({
        {MANUAL_FOCUS, {"Manual focus", "MANUAL_FOCUS", 1}},
        {REMOTE_FOCUS, {"Remote focus", "REMOTE_FOCUS", 2}},
        {IFD, {"IFD", "IFD", 3}},
        {NFD, {"NFD", "NFD", 4}},
        {MFD, {"MFD", "MFD", 5}},
    });
};

class OnucState {
public:
    // One-byte underlying type; items and register values coincide at 0 to 3.
    enum Item : std::uint8_t {
        OFF = 0,
        ONUC = 1,
        SNUC = 2,
        AUTO_DETECT = 3,
    };
    static constexpr auto nameTable = enumTable<Item, EnumDeviceEntry>({
        {OFF, {"OFF", "OFF", 0}},
        {ONUC, {"ONUC", "ONUC", 1}},
        {SNUC, {"SNUC", "SNUC", 2}},
        {AUTO_DETECT, {"AUTO_DETECT", "AUTO_DETECT", 3}},
    });
};

// Items 8 to 10 exist only on the 1280-class core, whose holder names them.
class Plugin {
public:
    // Items run 0 to 10 without gaps, while the register values in the table jump. ONVIF to CVBS
    // keep 0 to 3, but GIGE (item 4) is 7, ORMB (5) is 11, USB (6) is 14 and CMOS (7) is 15.
    enum Item : std::int32_t {
        ONVIF = 0,
        HDMI = 1,
        VEZ = 2,
        CVBS = 3,
        GIGE = 4,
        ORMB = 5,
        USB = 6,
        CMOS = 7,
        SDI = 8,
        MIPI = 9,
        PLEORA_USB = 10,
    };
    // HDMI, USB and CMOS use register values 1, 14 and 15, the same as FirmwareType's HDMI, USB
    // and CMOS_GIGE. For USB and CMOS the item numbers differ between the two enums (6 against 3,
    // and 7 against 0).
    static constexpr auto nameTable = enumTable<Item, EnumDeviceEntry>({
        {ONVIF, {"ONVIF", "ONVIF", 0}},
        {HDMI, {"HDMI", "HDMI", 1}},
        {VEZ, {"VEZ", "VEZ", 2}},
        {CVBS, {"CVBS", "CVBS", 3}},
        {GIGE, {"GigE", "GIGE", 7}},
        {ORMB, {"ORMB", "ORMB", 11}},
        {USB, {"USB", "USB", 14}},
        {CMOS, {"CMOS", "CMOS", 15}},
    });
};

class ReticleMode {
public:
    // Five modes with register value equal to item number; DISABLED is 0.
    enum Item : std::int32_t {
        DISABLED = 0,
        DARK = 1,
        BRIGHT = 2,
        AUTO = 3,
        INVERTED = 4,
    };
    static constexpr auto nameTable = enumTable<Item, EnumDeviceEntry>({
        {DISABLED, {"Disabled", "DISABLED", 0}},
        {DARK, {"Dark", "DARK", 1}},
        {BRIGHT, {"Bright", "BRIGHT", 2}},
        {AUTO, {"Auto", "AUTO", 3}},
        {INVERTED, {"Inverted", "INVERTED", 4}},
    });
};

class ShutterUpdateMode {
public:
    // Register values are offset by one: PERIODIC (item 0) is stored as 1 and ADAPTIVE (item 1) as
    // 2. A register word of 0 matches no row.
    enum Item : std::int32_t {
        PERIODIC = 0,
        ADAPTIVE = 1,
    };
    static constexpr auto nameTable = enumTable<Item, EnumDeviceEntry>({
        {PERIODIC, {"Periodic", "PERIODIC", 1}},
        {ADAPTIVE, {"Adaptive", "ADAPTIVE", 2}},
    });
};

class TimeDomainAveraging {
public:
    // Item numbers count steps, not frames, so FRAMES_4 is item and register value 2.
    enum Item : std::int32_t {
        OFF = 0,
        FRAMES_2 = 1,
        FRAMES_4 = 2,
    };
    static constexpr auto nameTable = enumTable<Item, EnumDeviceEntry>({
        {OFF, {"Off", "OFF", 0}},
        {FRAMES_2, {"2-frames", "FRAMES_2", 1}},
        {FRAMES_4, {"4-frames", "FRAMES_4", 2}},
    });
};

class VideoFormat {
public:
    // These match the first three numbers of ImageData::Type (PRE_IGC 0, POST_IGC 1, POST_COLORING
    // 2). ImageData::Type adds POST_COLORING_RGB at 3, which has no item here.
    enum Item : std::int32_t {
        PRE_IGC = 0,
        POST_IGC = 1,
        POST_COLORING = 2,
    };
    static constexpr auto nameTable = enumTable<Item, EnumDeviceEntry>({
        {PRE_IGC, {"Pre IGC", "PRE_IGC", 0}},
        {POST_IGC, {"Post IGC", "POST_IGC", 1}},
        {POST_COLORING, {"Post Coloring", "POST_COLORING", 2}},
    });
};

class VideoStandartCvbs {
public:
    // Register value equals item number for all four standards.
    enum Item : std::int32_t {
        NTSC_BT601 = 0,
        NTSC_SQ = 1,
        PAL_BT601 = 2,
        PAL_SQ = 3,
    };
    static constexpr auto nameTable = enumTable<Item, EnumDeviceEntry>({
        {NTSC_BT601, {"NTSC BT601", "NTSC_BT601", 0}},
        {NTSC_SQ, {"NTSC SQ", "NTSC_SQ", 1}},
        {PAL_BT601, {"PAL BT601", "PAL_BT601", 2}},
        {PAL_SQ, {"PAL SQ", "PAL_SQ", 3}},
    });
};

class VideoStandartHdmi {
public:
    // VGA is 0 and HD is 1, both as item and as register value.
    enum Item : std::int32_t {
        VGA = 0,
        HD = 1,
    };
    static constexpr auto nameTable = enumTable<Item, EnumDeviceEntry>({
        {VGA, {"VGA", "VGA", 0}},
        {HD, {"HD", "HD", 1}},
    });
};

// ---- Enumerations without register values ----

// The baud rates every core model supports, as offered to Python and tried by the port scan. The
// display texts are the bit rates in decimal digits (core::baudrateToBitRate).
class BaudrateCommon {
public:
    using Item = Baudrate::Item;
    // Only three of Baudrate's items get rows here. EnumNameEntry carries no register value, so
    // each row holds just the display text and the identifier.
    static constexpr auto nameTable = enumTable<Item, EnumNameEntry>({
        {Baudrate::B_115200, {"115200", "B_115200"}},
        {Baudrate::B_921600, {"921600", "B_921600"}},
        {Baudrate::B_3000000, {"3000000", "B_3000000"}},
    });
};

// Each named trigger uses the same string for its display text and its identifier.
class CommonTrigger {
public:
    // Items 4 and 5 have no row: they are fired by the kit itself or only by number, never named.
    enum Item : std::int32_t {
        NUC_OFFSET_UPDATE = 0,
        CLEAN_DP = 1,
        SET_SELECTED_PRESET = 2,
        FRAME_CAPTURE_START = 3,
        CLEAN_FACTORY_DP = 4,
        ADMIN_TRIGGER_BIT1 = 5,
    };
    static constexpr auto nameTable = enumTable<Item, EnumNameEntry>({
        {NUC_OFFSET_UPDATE, {"NUC_OFFSET_UPDATE", "NUC_OFFSET_UPDATE"}},
        {CLEAN_DP, {"CLEAN_DP", "CLEAN_DP"}},
        {SET_SELECTED_PRESET, {"SET_SELECTED_PRESET", "SET_SELECTED_PRESET"}},
        {FRAME_CAPTURE_START, {"FRAME_CAPTURE_START", "FRAME_CAPTURE_START"}},
    });
};

// Core type field of an article number.
class Core {
public:
    // Display texts lead with one letter, R or N, before the wording in parentheses; identifiers
    // are the enumerator names.
    enum Item : std::int32_t {
        RADIOMETRIC = 0,
        NON_RADIOMETRIC = 1,
    };
    static constexpr auto nameTable = enumTable<Item, EnumNameEntry>({
        {RADIOMETRIC, {"R (radiometric)", "RADIOMETRIC"}},
        {NON_RADIOMETRIC, {"N (non-radiometric)", "NON_RADIOMETRIC"}},
    });
};

class DetectorSensitivity {
public:
    // Two items share the 30mK figure in their texts, so the item, not the NETd value, tells
    // SUPERIOR from ULTIMATE.
    enum Item : std::int32_t {
        PERFORMANCE_NETD_50MK = 0,
        SUPERIOR_NETD_30MK = 1,
        ULTIMATE_NETD_30MK = 2,
    };
    static constexpr auto nameTable = enumTable<Item, EnumNameEntry>({
        {PERFORMANCE_NETD_50MK, {"P (performance NETd 50mK)(HG + LG)", "PERFORMANCE_NETD_50MK"}},
        {SUPERIOR_NETD_30MK, {"S (superior NETd 30mK)(LG + HG)", "SUPERIOR_NETD_30MK"}},
        {ULTIMATE_NETD_30MK, {"U (ultimate NETd 30mK)(HG + SG)", "ULTIMATE_NETD_30MK"}},
    });
};

// Focus system field of an article number.
class Focus {
public:
    // isMotoric and hasBayonet test item numbers. The manual items must stay at 0 and 1, the motor
    // items at 2 to 5, and the bayonet ones at 4 and 5; inserting an item in between changes their
    // answers.
    enum Item : std::int32_t {
        MANUAL_H25 = 0,
        MANUAL_H34 = 1,
        MOTORIC_E25 = 2,
        MOTORIC_E34 = 3,
        MOTORIC_WITH_BAYONET_B25 = 4,
        MOTORIC_WITH_BAYONET_B34 = 5,
    };
    static constexpr auto nameTable = enumTable<Item, EnumNameEntry>({
        {MANUAL_H25, {"H25 (Non-motoric, manual focusable lens, 25mm screw)", "MANUAL_H25"}},
        {MANUAL_H34, {"H34 (Non-motoric, manual focusable lens, 34mm screw)", "MANUAL_H34"}},
        {MOTORIC_E25, {"E25 (Motor focus system, 25mm lens screw)", "MOTORIC_E25"}},
        {MOTORIC_E34, {"E34 (Motor focus system, 34mm lens screw)", "MOTORIC_E34"}},
        {MOTORIC_WITH_BAYONET_B25,
         {"B25 (Motor focus system, bayonet lens interface M25)", "MOTORIC_WITH_BAYONET_B25"}},
        {MOTORIC_WITH_BAYONET_B34,
         {"B34 (Motor focus system, bayonet lens interface M34)", "MOTORIC_WITH_BAYONET_B34"}},
    });

    // A motor drives the focus (false for manual lenses and for values outside the table).
    static constexpr bool isMotoric(Item item)
    {
        // Range test over 2 to 5: MANUAL_H34 (1) gives false, while MOTORIC_E34 (3) and
        // MOTORIC_WITH_BAYONET_B25 (4) give true.
        return item >= MOTORIC_E25 && item <= MOTORIC_WITH_BAYONET_B34;
    }
    // The lens sits in a bayonet mount.
    static constexpr bool hasBayonet(Item item)
    {
        // Only items 4 and 5 qualify, and both lie inside isMotoric's range, so every bayonet item
        // is also motoric. MOTORIC_E25 (2) is motoric without a bayonet.
        return item == MOTORIC_WITH_BAYONET_B25 || item == MOTORIC_WITH_BAYONET_B34;
    }
};

class ImageEqualizationType {
public:
    // One-byte underlying type: automatic gain is 0, manual gain is 1.
    enum Item : std::uint8_t {
        AUTO_GAIN_CONTROL = 0,
        MANUAL_GAIN_CONTROL = 1,
    };
    static constexpr auto nameTable = enumTable<Item, EnumNameEntry>({
        {AUTO_GAIN_CONTROL, {"Automatic", "AUTO_GAIN_CONTROL"}},
        {MANUAL_GAIN_CONTROL, {"Manual", "MANUAL_GAIN_CONTROL"}},
    });
};

// Lens component of a preset identifier. Items 14 to 18 are the 1280-class lenses.
class Lens {
public:
    // NOT_DEFINED is 0, so a zero lens component reads as Undefined. Items 1 to 18 follow without
    // gaps, and each has a row.
    enum Item : std::int32_t {
        NOT_DEFINED = 0,
        VAZ_35 = 1,
        VAZ_25 = 2,
        VAZ_14 = 3,
        VAZ_7_5 = 4,
        VAZ_50 = 5,
        VAZ_7 = 6,
        VAZ_73 = 7,
        VAZ_13 = 8,
        VAZ_19 = 9,
        VAZ_60 = 10,
        VAZ_100 = 11,
        VAZ_35_105 = 12,
        VAZ_50_150 = 13,
        ZAV_9 = 14,
        ZAV_19 = 15,
        ZAV_35 = 16,
        ZAV_50 = 17,
        ZAV_75 = 18,
    };
    static constexpr auto nameTable = enumTable<Item, EnumNameEntry>({
        {NOT_DEFINED, {"Undefined", "NOT_DEFINED"}},
        {VAZ_35, {"35 mm f/1.10", "VAZ_35"}},
        {VAZ_25, {"25 mm f/1.20", "VAZ_25"}},
        {VAZ_14, {"14 mm f/1.20", "VAZ_14"}},
        {VAZ_7_5, {"7.5 mm f/1.20", "VAZ_7_5"}},
        {VAZ_50, {"50 mm f/1.20", "VAZ_50"}},
        {VAZ_7, {"7 mm f/1.00", "VAZ_7"}},
        {VAZ_73, {"73.1 mm f/1.15", "VAZ_73"}},
        {VAZ_13, {"13 mm f/1.00", "VAZ_13"}},
        {VAZ_19, {"19 mm f/1.00", "VAZ_19"}},
        {VAZ_60, {"60 mm f/1.00", "VAZ_60"}},
        {VAZ_100, {"100 mm f/1.00", "VAZ_100"}},
        {VAZ_35_105, {"35-105 mm f/1.60", "VAZ_35_105"}},
        {VAZ_50_150, {"50-150 mm f/1.60", "VAZ_50_150"}},
        {ZAV_9, {"35 mm f/1.05 ZAV", "ZAV_9"}},
        {ZAV_19, {"35 mm f/1.00 ZAV", "ZAV_19"}},
        {ZAV_35, {"35 mm f/1.10 ZAV", "ZAV_35"}},
        {ZAV_50, {"50 mm f/1.05 ZAV", "ZAV_50"}},
        {ZAV_75, {"50 mm f/0.90 ZAV", "ZAV_75"}},
    });
};

class LensVariant {
public:
    // UNDEFINED is 0, as NOT_DEFINED is in Lens and Range and PRESET_VERSION_NOT_DEFINED is in
    // PresetVersion. A PresetId built from all zeros therefore has every component undefined.
    enum Item : std::int32_t {
        UNDEFINED = 0,
        A = 1,
        B = 2,
        C = 3,
    };
    static constexpr auto nameTable = enumTable<Item, EnumNameEntry>({
        {UNDEFINED, {"Undefined", "Undefined"}},
        {A, {"A", "A"}},
        {B, {"B", "B"}},
        {C, {"C", "C"}},
    });
};

// Login of the connected core, derived from the kind of firmware its status word reports.
class LoginRole {
public:
    enum Item : std::int32_t {
        NONE = 0,
        LOADER = 1,
        ADMIN = 2,
        USER = 3,
    };
    static constexpr auto nameTable = enumTable<Item, EnumNameEntry>({
        {NONE, {"None", "NONE"}},
        {LOADER, {"Loader", "LOADER"}},
        {ADMIN, {"Admin", "ADMIN"}},
        {USER, {"User", "USER"}},
    });
};

// Where the 1280-class core takes its bolometer configuration from: set by hand or from the active
// preset. The register keeps other bits beside it, hence the mask.
class BolometerConfigurationSelectZoz1280 {
public:
    // Both items fit in bit 0, so each row's register value is exactly the bit that registerMask
    // keeps.
    enum Item : std::uint8_t {
        MANUAL = 0,
        PRESET = 1,
    };
    // ANDed with a register word, the mask keeps bit 0 alone, whatever the other bits hold: a word
    // of 0x7 gives 1 (PRESET) and 0x6 gives 0 (MANUAL).
    static constexpr std::uint32_t registerMask = 0x1;
    static constexpr auto nameTable = enumTable<Item, EnumDeviceEntry>({
        {MANUAL, {"Manual", "MANUAL", 0}},
        {PRESET, {"Preset", "PRESET", 1}},
    });
};

// Groups of settings the 1280-class core saves to flash together.
class PersistenceGroup {
public:
    // ALL is a group number of its own, 11, one past the last single group, PALETTE (10).
    enum Item : std::uint8_t {
        GENERAL = 0,
        VIDEO = 1,
        NUC = 2,
        CONNECTION = 3,
        BOLOMETER = 4,
        FILTERS = 5,
        IGC = 6,
        PIXEL_REPLACEMENT = 7,
        PRESETS = 8,
        CAPTURE = 9,
        PALETTE = 10,
        ALL = 11,
    };
    static constexpr auto nameTable = enumTable<Item, EnumNameEntry>({
        {GENERAL, {"General", "GENERAL"}},
        {VIDEO, {"Video", "VIDEO"}},
        {NUC, {"NUC", "NUC"}},
        {CONNECTION, {"Connection", "CONNECTION"}},
        {BOLOMETER, {"Bolometer", "BOLOMETER"}},
        {FILTERS, {"Filters", "FILTERS"}},
        {IGC, {"IGC", "IGC"}},
        {PIXEL_REPLACEMENT, {"Pixel replacement", "PIXEL_REPLACEMENT"}},
        {PRESETS, {"Presets", "PRESETS"}},
        {CAPTURE, {"Capture", "CAPTURE"}},
        {PALETTE, {"Palette", "PALETTE"}},
        {ALL, {"All", "ALL"}},
    });
};

class PresetVersion {
public:
    // The display texts for 1 and 2 show only SNUC or ONUC, while the identifiers keep the full
    // enumerator names.
    enum Item : std::int32_t {
        PRESET_VERSION_NOT_DEFINED = 0,
        PRESET_VERSION_WITH_SNUC = 1,
        PRESET_VERSION_WITH_ONUC = 2,
    };
    static constexpr auto nameTable = enumTable<Item, EnumNameEntry>({
        {PRESET_VERSION_NOT_DEFINED, {"PRESET_VERSION_NOT_DEFINED", "PRESET_VERSION_NOT_DEFINED"}},
        {PRESET_VERSION_WITH_SNUC, {"SNUC", "PRESET_VERSION_WITH_SNUC"}},
        {PRESET_VERSION_WITH_ONUC, {"ONUC", "PRESET_VERSION_WITH_ONUC"}},
    });
};

// Temperature range component of a preset identifier. The degree signs are UTF-8 (0xC2 0xB0).
class Range {
public:
    // R1 to R3 are temperature spans and 4 to 6 are gain settings. Both kinds share one enum, so a
    // range component holds one kind or the other.
    enum Item : std::int32_t {
        NOT_DEFINED = 0,
        R1 = 1,
        R2 = 2,
        R3 = 3,
        HIGH_GAIN = 4,
        LOW_GAIN = 5,
        SUPER_GAIN = 6,
    };
    // Each degree sign ends its own string literal before the C. A hex escape takes every hex
    // digit that follows, and C is one, so writing them together would form a single escape past
    // the byte range.
    static constexpr auto nameTable = enumTable<Item, EnumNameEntry>({
        {NOT_DEFINED, {"Undefined", "NOT_DEFINED"}},
        {R1, {"-50 \xC2\xB0" "C ... +160 \xC2\xB0" "C", "R1"}},
        {R2, {"-50 \xC2\xB0" "C ... +600 \xC2\xB0" "C", "R2"}},
        {R3, {"+300 \xC2\xB0" "C ... +1500 \xC2\xB0" "C", "R3"}},
        {HIGH_GAIN, {"High gain", "HIGH_GAIN"}},
        {LOW_GAIN, {"Low gain", "LOW_GAIN"}},
        {SUPER_GAIN, {"Super gain", "SUPER_GAIN"}},
    });
};

class ResetTrigger {
public:
    // Item 5 has no row: it is used only by number.
    enum Item : std::int32_t {
        // The named items 0 to 4 use identical strings for display text and identifier.
        RESET_FROM_LOADER = 0,
        STAY_IN_LOADER = 1,
        SOFTWARE_RESET = 2,
        RESET_TO_LOADER = 3,
        RESET_TO_FACTORY_DEFAULT = 4,
        RESET_TRIGGER_BIT31 = 5,
    };
    static constexpr auto nameTable = enumTable<Item, EnumNameEntry>({
        {RESET_FROM_LOADER, {"RESET_FROM_LOADER", "RESET_FROM_LOADER"}},
        {STAY_IN_LOADER, {"STAY_IN_LOADER", "STAY_IN_LOADER"}},
        {SOFTWARE_RESET, {"SOFTWARE_RESET", "SOFTWARE_RESET"}},
        {RESET_TO_LOADER, {"RESET_TO_LOADER", "RESET_TO_LOADER"}},
        {RESET_TO_FACTORY_DEFAULT, {"RESET_TO_FACTORY_DEFAULT", "RESET_TO_FACTORY_DEFAULT"}},
    });
};

// Sensor field of an article number.
class Sensor {
public:
    // DOD640 is 0 and ZOZ1280 is 1; display text and identifier are identical.
    enum Item : std::int32_t {
        DOD640 = 0,
        ZOZ1280 = 1,
    };
    static constexpr auto nameTable = enumTable<Item, EnumNameEntry>({
        {DOD640, {"DOD640", "DOD640"}},
        {ZOZ1280, {"ZOZ1280", "ZOZ1280"}},
    });
};

// The detector's integration capacitance (C_INT). No table of its own: the 640-class cores offer
// items 0 to 5, the 1280-class core items 6 to 11 (their model holders name them).
class SensorCint {
public:
    // One-byte items. The 640-class range 0 to 5 and the 1280-class range 6 to 11 do not overlap,
    // so the item alone tells which model's list it belongs to.
    enum Item : std::uint8_t {
        CINT_6_5_GAIN_1_00 = 0,
        CINT_5_5_GAIN_1_18 = 1,
        CINT_4_5_GAIN_1_44 = 2,
        CINT_3_5_GAIN_1_86 = 3,
        CINT_2_5_GAIN_2_60 = 4,
        CINT_1_5_GAIN_4_30 = 5,
        CINT_1_0_GAIN_6_00 = 6,
        CINT_2_0_GAIN_3_00 = 7,
        CINT_3_0_GAIN_2_00 = 8,
        CINT_4_0_GAIN_1_50 = 9,
        CINT_5_0_GAIN_1_20 = 10,
        CINT_6_0_GAIN_1_00 = 11,
    };
};

} // namespace core
