#pragma once
// The preset table of a simulated 640-class core: the header at 0xA10 ({attribute count, 0, preset
// count, 0}) and the attribute addresses the firmware answers at 0xA0C after the host wrote
// {attribute, 0, preset index, 0} to 0xA08. An attribute the table does not place answers address 0,
// which lies outside flash, so the host cannot use it.

#include <cstdint>
#include <map>
#include <utility>

#include "sim/simulated_core.h"

namespace sim {

inline constexpr std::uint32_t PRESET_REQUEST_ADDRESS_640 = 0x00000A08;
inline constexpr std::uint32_t PRESET_ANSWER_ADDRESS_640 = 0x00000A0C;
inline constexpr std::uint32_t PRESET_HEADER_ADDRESS_640 = 0x00000A10;

struct PresetTable640 {
    std::uint8_t attributeCount = 15;
    std::uint8_t presetCount = 0;
    // (preset index, attribute as asked) -> address; the SNUC matrix is asked as attribute 4.
    std::map<std::pair<std::uint8_t, std::uint8_t>, std::uint32_t> addresses;

    std::uint32_t addressOf(std::uint8_t presetIndex, std::uint8_t attribute) const;
};

// Presets laid out in flash from 0xD2000000, 2 MiB each, every attribute 1 to 15 at its own place
// (the SNUC matrix shares the ONUC matrix's block).
PresetTable640 layoutPresetTable640(std::uint8_t attributeCount, std::uint8_t presetCount);

// Writes the header and answers the attribute requests from now on. The core then also selects
// presets: SET_SELECTED_PRESET (0x10 to the trigger register 0x4) makes the selected preset index
// (0xA00) the active one (0xA04).
void servePresetTable640(SimulatedCore& core, const PresetTable640& table);

} // namespace sim
