#include "sim/core_zoz1280.h"

#include <optional>

namespace sim {

namespace {

// The registers whose zero a working core never reports (outside the setting's range, or absolute
// zero), with the value a new core holds; every enumerated register is valid at zero on this core.
// Temperatures are kept in centikelvin.
constexpr FactoryWord FACTORY_ZOZ1280[] = {
    {0x100, ZOZ1280_MAIN_RELEASE}, // MAIN_FIRMWARE_VERSION
    {0x108, 30315},                // FPGA_BOARD_TEMPERATURE: 30 degrees
    {0x10C, 30315},                // SHUTTER_TEMPERATURE
    {0x150, 4},                    // LED_R_BRIGHTNESS (1..7)
    {0x154, 4},                    // LED_G_BRIGHTNESS
    {0x158, 4},                    // LED_B_BRIGHTNESS
    {0x310, 600},                  // NUC_MAX_PERIOD: 600 s (120..7200)
    {0x314, 27415},                // NUC_ADAPTIVE_THRESHOLD: 1.0 (0.25..10)
    {0x50C, 30315},                // BOLOMETER_TEMPERATURE: 30 degrees
    {0x51C, 600},                  // CURRENT_T_INT (1..1314)
    {0x52C, 600},                  // MANUAL_T_INT
    {0x71C, 20},                   // CLIP_LIMIT (1..100)
    {0x724, 0x3F800000},           // MAX_AMPLIFICATION: 1.0 as a single-precision number (0.25..4)
    {0x72C, 0x3F800000},           // GAMMA_CORRECTION: 1.0
};

} // namespace

std::vector<MemoryRegion> memoryMapZoz1280()
{
    return {{0x00000000, 0xFFFFFFFF, MemoryRegion::Kind::READ_WRITE, 1, 128, 0x00}};
}

void becomeZoz1280(SimulatedCore& core, std::uint32_t statusWord)
{
    core.memory().setMap(memoryMapZoz1280());
    const std::uint8_t identifier[] = {0x50, 0x06, 0x58, 0x06};
    core.memory().poke(0x0, identifier);
    std::vector<std::uint8_t> word;
    appendLittleEndian32(word, statusWord);
    core.memory().poke(STATUS_WORD_ADDRESS_ZOZ1280, word);
    giveFactoryWords(core, FACTORY_ZOZ1280);
    // The register holds the position of the rate among the three the core offers.
    core.setBaudrateRegister([](std::uint32_t code) -> std::optional<std::uint32_t> {
        constexpr std::uint32_t rates[] = {115200, 921600, 3000000};
        return code < 3 ? std::optional<std::uint32_t>(rates[code]) : std::nullopt;
    });
}

} // namespace sim
