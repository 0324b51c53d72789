#pragma once
// The calibration presets of the simulated 1280-class core: the present-preset register 0x900 lists
// them, each has its metadata file, and SET_SELECTED_PRESET (0x8 to the trigger register 0x4) makes
// the selected preset (index in the low four bits of 0x90C) the running one (0x904).

#include <vector>

#include "core/types/preset_id.h"
#include "sim/simulated_core.h"

namespace sim {

// Presets 0 .. n-1 made with these identities for the lens focus token of the article number the core
// holds, served from now on; the core switches to the selected preset when told to.
void servePresetsZoz1280(SimulatedCore& core, const std::vector<core::PresetId>& presets);

} // namespace sim
