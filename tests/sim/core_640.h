#pragma once
// The simulated core as a 640-class core: the regions its loader or main firmware answers (every
// other address answers WRONG ADDRESS), flash written only in complete bursts within one 64 KiB
// sector, and the status word at 0xC whose bits 3 and 4 report the running firmware.

#include <cstdint>
#include <vector>

#include "sim/sim_memory.h"
#include "sim/simulated_core.h"

namespace sim {

// The firmware a 640-class core runs, as bits 3 and 4 of its status word report it.
enum class Firmware640 : std::uint32_t {
    USER = 1,
    ADMIN = 2,
    LOADER = 3,
};

inline constexpr std::uint32_t STATUS_WORD_ADDRESS_640 = 0x0000000C;

// The regions the firmware answers.
std::vector<MemoryRegion> memoryMap640(Firmware640 firmware);

// The status word reporting the firmware, with the other bits taken from `flags`.
std::uint32_t statusWord640(Firmware640 firmware, std::uint32_t flags = 0);

// Makes the core a 640-class core running the firmware: its map, complete flash bursts, and the
// status word with the given flags. Stored bytes stay.
void become640(SimulatedCore& core, Firmware640 firmware, std::uint32_t statusFlags = 0);

} // namespace sim
