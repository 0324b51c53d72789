#pragma once
// The simulated core set up as a model chosen by name, for the simulator program's argument and the
// Python tests that serve a core on a thread of their own.

#include <string>

#include "sim/simulated_core.h"

namespace sim {

// "dod640" (main firmware), "dod640-loader" or "zoz1280"; std::invalid_argument for any other name.
void becomeModel(SimulatedCore& core, const std::string& model);

} // namespace sim
