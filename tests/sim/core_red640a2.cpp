#include "sim/core_red640a2.h"

namespace sim {

void becomeRed640A2(SimulatedCore& core, Firmware640 firmware, std::uint32_t statusFlags,
                    std::array<std::uint8_t, 4> identifier)
{
    // Both 640-class cores share the control registers and the plug-in register; only the
    // identifier and the firmware releases tell them apart.
    becomeDod640(core, firmware, statusFlags, identifier, RED640A2_RELEASES);
}

} // namespace sim
