#include "sim/core_dod640.h"

#include <iterator>
#include <vector>

namespace sim {

namespace {

std::vector<std::uint8_t> littleEndian(std::uint32_t word)
{
    std::vector<std::uint8_t> bytes;
    appendLittleEndian32(bytes, word);
    return bytes;
}

// The settings registers, each with a twin in flash holding the same word. Most settings are valid at
// zero; the others hold the value noted, inside their range.
constexpr FactoryWord SETTINGS_640[] = {
    {0x164, 4},     // LED_R_BRIGHTNESS (1..7)
    {0x168, 4},     // LED_G_BRIGHTNESS
    {0x16C, 4},     // LED_B_BRIGHTNESS
    {0x174, 0},     // AUXILARY_TRIGGER_MODE: internal trigger
    {0x178, 0},     // AUXILARY_TRIGGER_PIN_0: high impedance
    {0x17C, 0},     // AUXILARY_TRIGGER_PIN_1
    {0x180, 0},     // AUXILARY_TRIGGER_PIN_2
    {0x200, 0},     // PALETTE_INDEX
    {0x204, 0},     // FRAMERATE: 8.57 fps
    {0x208, 0},     // IMAGE_FLIP: neither axis
    {0x210, 0},     // VIDEO_FORMAT: pre IGC
    {0x224, 480},   // DIGITAL_ZOOM_SCALE: the whole frame (32..480)
    {0x228, 320},   // DIGITAL_ZOOM_CENTER_X (1..640)
    {0x22C, 240},   // DIGITAL_ZOOM_CENTER_Y (1..480)
    {0x234, 0},     // RETICLE_MODE: disabled
    {0x238, 0},     // RETICLE_SHIFT_X_AXIS
    {0x23C, 0},     // RETICLE_SHIFT_Y_AXIS
    {0x240, 0},     // VIDEO_STANDARD_HDMI: VGA
    {0x244, 0},     // VIDEO_STANDARD_CVBS: NTSC BT601
    {0x308, 1},     // NUC_UPDATE_MODE: periodic (codes 1 and 2)
    {0x320, 600},   // NUC_MAX_PERIOD: 600 s (120..7200)
    {0x324, 0x10},  // NUC_ADAPTIVE_THRESHOLD: 1.0 degree in sixteenths (0.25..10)
    {0x400, 4},     // UART_BAUDRATE: 115200 bit/s (codes 4, 7 and 9)
    {0x51C, 12000}, // MANUAL_GSK_DAC (7647..16193)
    {0x520, 8000},  // MANUAL_GFID_DAC (4499..13044)
    {0x524, 8000},  // MANUAL_VOFF_DAC (0..16383)
    {0x528, 0},     // MANUAL_C_INT: 1.5 pF
    {0x52C, 100},   // MANUAL_T_INT (1..650)
    {0x600, 0},     // TIME_DOMAIN_AVERAGE: off
    {0x604, 0},     // IMAGE_EQUALIZATION_TYPE: automatic gain control
    {0x608, 0},     // MGC_CONTRAST_BRIGHTNESS
    {0x610, 0},     // AGC_NH_SMOOTHING
    {0x614, 0},     // SPATIAL_MEDIAN_FILTER_ENABLE
    {0x620, 0},     // LINEAR_GAIN_WEIGHT
    {0x624, 20},    // CLIP_LIMIT (1..100)
    {0x628, 0},     // PLATEAU_TAIL_REJECTION
    {0x62C, 0},     // SMART_TIME_DOMAIN_AVERAGE_THRESHOLD
    {0x630, 0},     // SMART_MEDIAN_THRESHOLD
    {0x634, 0x10},  // GAMMA_CORRECTION: 1.0, two fraction bits from bit 2 (0.25..4)
    {0x638, 0x08},  // MAX_AMPLIFICATION: 1.0, three fraction bits (0.25..4)
    {0x63C, 0},     // PLATEAU_SMOOTHING
    {0x800, 0},     // DEAD_PIXELS_CORRECTION_ENABLED
    {0xA00, 0},     // SELECTED_PRESET_INDEX
};

// Registers without a twin: what the running firmware reports, and the flash word with no register.
constexpr FactoryWord REPORTS_640[] = {
    {0x504, 12000},      // CURRENT_GSK_DAC: the manual value (7647..16193)
    {0x508, 8000},       // CURRENT_GFID_DAC (4499..13044)
    {0x50C, 8000},       // CURRENT_VOFF_DAC
    {0x518, 100},        // CURRENT_T_INT (1..650)
    {0x900, 1},          // MOTOR_FOCUS_MODE: manual focus (codes 1..5)
    {0xD0800000, 0},     // BOOT_TO_LOADER_IN_FLASH: start the main firmware
};

} // namespace

void becomeDod640(SimulatedCore& core, Firmware640 firmware, std::uint32_t statusFlags,
                  std::array<std::uint8_t, 4> identifier, Releases640 releases)
{
    become640(core, firmware, statusFlags);
    giveFactoryRegisters640(core, releases);
    core.memory().poke(0x0, identifier);
    setRegister(core, DOD640_PLUGIN_TYPE_ADDRESS, DOD640_PLUGIN_USB);
}

void giveFactoryRegisters640(SimulatedCore& core, Releases640 releases)
{
    std::vector<FactoryWord> words(std::begin(SETTINGS_640), std::end(SETTINGS_640));
    for (const FactoryWord& setting : SETTINGS_640) {
        words.push_back({flashTwinOf(setting.address), setting.word});
    }
    words.insert(words.end(), std::begin(REPORTS_640), std::end(REPORTS_640));
    words.push_back({0x100, releases.main});   // MAIN_FIRMWARE_VERSION
    words.push_back({0x170, releases.loader}); // LOADER_FIRMWARE_VERSION
    giveFactoryWords(core, words);
}

void setStatusDod640(SimulatedCore& core, Firmware640 firmware, std::uint32_t flags)
{
    core.memory().poke(STATUS_WORD_ADDRESS_640, littleEndian(statusWord640(firmware, flags)));
}

void setRegister(SimulatedCore& core, std::uint32_t address, std::uint32_t word)
{
    core.memory().poke(address, littleEndian(word));
}

std::uint32_t registerWord(SimulatedCore& core, std::uint32_t address)
{
    return core.memory().peekWord(address);
}

void setFlashTwin(SimulatedCore& core, std::uint32_t address, std::uint32_t word)
{
    setRegister(core, flashTwinOf(address), word);
}

void loadRegistersFromFlash(SimulatedCore& core, std::initializer_list<std::uint32_t> addresses)
{
    for (const std::uint32_t address : addresses) {
        setRegister(core, address, registerWord(core, flashTwinOf(address)));
    }
}

} // namespace sim
