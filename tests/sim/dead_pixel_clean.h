#pragma once
// What a core does when the host fires a dead-pixel clean trigger: it empties the list. A 640-class
// core clears the pixel and replacement blocks of the list in memory (CLEAN_DP, 0x8 to the trigger
// register 0x4: the user's list; 0x1 to the admin trigger register 0x8: the factory list); the
// 1280-class core rewrites its factory file as an empty list (0x40000000 to its trigger register 0x4).

#include <cstdint>
#include <span>

#include "sim/sim_memory.h"
#include "sim/simulated_core.h"

namespace sim {

// The blocks of the two lists a 640-class core keeps in memory.
inline constexpr std::uint32_t FACTORY_DEAD_PIXELS_640 = 0x20000000;
inline constexpr std::uint32_t FACTORY_DEAD_PIXEL_REPLACEMENTS_640 = 0x21000000;
inline constexpr std::uint32_t DEAD_PIXELS_640 = 0x22000000;
inline constexpr std::uint32_t DEAD_PIXEL_REPLACEMENTS_640 = 0x23000000;
inline constexpr std::uint32_t DEAD_PIXEL_BLOCK_SIZE_640 = 0x2000;
inline constexpr std::uint32_t DEAD_PIXEL_REPLACEMENT_BLOCK_SIZE_640 = 0x8000;

inline constexpr const char* FACTORY_DEAD_PIXELS_FILE_ZOZ1280 = "/deadpixels_factory.cbor";

// A memory write the core carried out: a clean trigger empties its list. The shape of a write observer.
void cleanDeadPixelsOnTrigger640(SimMemory& memory, std::uint32_t address, std::span<const std::uint8_t> bytes);

// Makes the 1280-class core empty its factory file when the host fires CLEAN_FACTORY_DP.
void cleanDeadPixelsOnTriggerZoz1280(SimulatedCore& core);

} // namespace sim
