#pragma once
// The simulated core as a 1280-class core: its whole address space answers byte requests of up to
// 128 bytes, its identifier is 50 06 58 06, and its status word at 0x8 reports the device type in
// bit 31 (set: admin, clear: user).

#include <cstdint>
#include <vector>

#include "sim/sim_memory.h"
#include "sim/simulated_core.h"

namespace sim {

inline constexpr std::uint32_t STATUS_WORD_ADDRESS_ZOZ1280 = 0x00000008;
inline constexpr std::uint32_t ADMIN_BIT_ZOZ1280 = 0x80000000;

std::vector<MemoryRegion> memoryMapZoz1280();

// Makes the core a 1280-class core: its map, its identifier and the status word. Stored bytes stay.
void becomeZoz1280(SimulatedCore& core, std::uint32_t statusWord = 0);

} // namespace sim
