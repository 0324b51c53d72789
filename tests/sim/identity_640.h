#pragma once
// The identity registers of a simulated 640-class core, as zero-padded text: the serial number at
// 0x114 and the article number at 0x134, each 32 bytes, in the live register and in its copy in flash.

#include <cstdint>
#include <string>

#include "sim/simulated_core.h"

namespace sim {

inline constexpr std::uint32_t SERIAL_NUMBER_ADDRESS_640 = 0x114;
inline constexpr std::uint32_t ARTICLE_NUMBER_ADDRESS_640 = 0x134;

void setIdentityText640(SimulatedCore& core, std::uint32_t address, const std::string& text);

} // namespace sim
