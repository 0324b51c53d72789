#pragma once
// The simulated core as a Red640A2: a 640-class core (status word at 0xC, firmware in bits 3 and 4)
// that identifies itself with 50 06 52 06, reports the USB plug-in board and ships with its own
// firmware releases.

#include <array>
#include <cstdint>

#include "sim/core_640.h"
#include "sim/core_dod640.h"
#include "sim/simulated_core.h"

namespace sim {

inline constexpr std::array<std::uint8_t, 4> RED640A2_IDENTIFIER{0x50, 0x06, 0x52, 0x06};
// It has no digital zoom, so a main release below the Dod640's serves every property it offers.
inline constexpr Releases640 RED640A2_RELEASES{versionWord(3, 1, 2), versionWord(2, 1, 8)};

// A Red640A2 running the firmware, identifying itself with the bytes given.
void becomeRed640A2(SimulatedCore& core, Firmware640 firmware, std::uint32_t statusFlags = 0,
                    std::array<std::uint8_t, 4> identifier = RED640A2_IDENTIFIER);

} // namespace sim
