/*
 * Writes a 32-byte zero-padded identity text into both the register and its flash twin, so a load
 * from flash keeps it.
 */
#include "sim/identity_640.h"

#include <vector>

#include "sim/core_dod640.h"

namespace sim {

void setIdentityText640(SimulatedCore& core, std::uint32_t address, const std::string& text)
{
    const std::vector<std::uint8_t> bytes = zeroPaddedText(text, 32);
    core.memory().poke(address, bytes);
    core.memory().poke(flashTwinOf(address), bytes);
}

} // namespace sim
