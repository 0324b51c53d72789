#pragma once
// The simulated core as a 1280-class core: its whole address space answers byte requests of up to
// 128 bytes, its identifier is 50 06 58 06, and its status word at 0x8 reports the device type in
// bit 31 (set: admin, clear: user). A fresh core holds the settings and firmware release it leaves the
// factory with.

#include <cstdint>
#include <vector>

#include "sim/factory_state.h"
#include "sim/sim_memory.h"
#include "sim/simulated_core.h"

namespace sim {

inline constexpr std::uint32_t STATUS_WORD_ADDRESS_ZOZ1280 = 0x00000008;
inline constexpr std::uint32_t ADMIN_BIT_ZOZ1280 = 0x80000000;
// New enough for every property the host offers from a minimum version.
inline constexpr std::uint32_t ZOZ1280_MAIN_RELEASE = versionWord(0, 2, 3);
inline constexpr std::uint32_t SERIAL_NUMBER_ADDRESS_ZOZ1280 = 0x110;
inline constexpr std::uint32_t ARTICLE_NUMBER_ADDRESS_ZOZ1280 = 0x130;

std::vector<MemoryRegion> memoryMapZoz1280();

// Makes the core a 1280-class core: its map, its identifier and the status word; memory never written
// takes the factory contents. Stored bytes stay.
void becomeZoz1280(SimulatedCore& core, std::uint32_t statusWord = 0);

} // namespace sim
