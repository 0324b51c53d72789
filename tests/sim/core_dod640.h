#pragma once
// The simulated core as a Dod640: its identifier register, its status word with the bits the host
// reacts to, and its settings registers with their persistent copies in flash (the _IN_FLASH twin of
// the register at a lives at 0xD0800000 + a). At start-up the core loads each register from its twin,
// as the firmware does after a reset. A fresh core holds the settings and firmware releases it
// leaves the factory with.

#include <array>
#include <cstdint>
#include <initializer_list>

#include "sim/core_640.h"
#include "sim/factory_state.h"
#include "sim/simulated_core.h"

namespace sim {

// 0x50 0x06 then 0x4C or 0x4D; the last byte is the firmware generation the host speaks to.
inline constexpr std::array<std::uint8_t, 4> DOD640_IDENTIFIER{0x50, 0x06, 0x4C, 0x06};
inline constexpr std::uint32_t DOD640_FLASH_TWIN_OFFSET = 0xD0800000;

// Bits of the status word (bits 3 and 4 hold the firmware, see statusWord640).
namespace StatusBitsDod640 {
inline constexpr std::uint32_t NUC_ACTIVE = 1u << 0;
inline constexpr std::uint32_t NOT_READY = 1u << 1;
inline constexpr std::uint32_t TRIGGER_ACTIVE = 1u << 2;
inline constexpr std::uint32_t TRIGGER_RUNNING = 1u << 11;
inline constexpr std::uint32_t SHUTTER_COUNTER_CHANGED = 1u << 27;
inline constexpr std::uint32_t BOLOMETER_SETUP_CHANGED = 1u << 28;
inline constexpr std::uint32_t LENS_CHANGED = 1u << 30;
inline constexpr std::uint32_t PRESET_CHANGED = 1u << 31;
} // namespace StatusBitsDod640

// The plug-in board the core reports at 0x104, as its register value: USB (14), which talks to the
// host over the UART, unless a test fits another board.
inline constexpr std::uint32_t DOD640_PLUGIN_TYPE_ADDRESS = 0x104;
inline constexpr std::uint32_t DOD640_PLUGIN_USB = 14;

// The firmware releases a 640-class core ships with, as version words (sim/factory_state.h). The
// main release is new enough for every property the host offers from a minimum version.
struct Releases640 {
    std::uint32_t main = 0;
    std::uint32_t loader = 0;
};
inline constexpr Releases640 DOD640_RELEASES{versionWord(3, 2, 1), versionWord(2, 1, 8)};

// A 640-class core running the firmware, identifying itself with the bytes given, with the USB plug-in.
// Memory never written takes the factory contents (giveFactoryRegisters640) with these releases.
void becomeDod640(SimulatedCore& core, Firmware640 firmware, std::uint32_t statusFlags = 0,
                  std::array<std::uint8_t, 4> identifier = DOD640_IDENTIFIER,
                  Releases640 releases = DOD640_RELEASES);

// What a 640-class core leaves the factory with, in the bytes never written: a valid word in every
// settings register and in its twin, the read-only registers its firmware reports, and the releases.
void giveFactoryRegisters640(SimulatedCore& core, Releases640 releases);

// The status word: the firmware's device-type field with the other bits from `flags`.
void setStatusDod640(SimulatedCore& core, Firmware640 firmware, std::uint32_t flags);

// A 32-bit register, least significant byte first, set or read without the region rules.
void setRegister(SimulatedCore& core, std::uint32_t address, std::uint32_t word);
std::uint32_t registerWord(SimulatedCore& core, std::uint32_t address);

// The persistent copy of a register.
constexpr std::uint32_t flashTwinOf(std::uint32_t address)
{
    return DOD640_FLASH_TWIN_OFFSET + address;
}
void setFlashTwin(SimulatedCore& core, std::uint32_t address, std::uint32_t word);
// The start-up of the firmware: each register takes the value of its twin.
void loadRegistersFromFlash(SimulatedCore& core, std::initializer_list<std::uint32_t> addresses);

} // namespace sim
