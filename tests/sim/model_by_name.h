#pragma once
// The simulated core set up as a model chosen by name, for the simulator program's argument and the
// Python tests that serve a core on a thread of their own.

#include <string>

#include "sim/simulated_core.h"

namespace sim {

// "dod640" (main firmware), "dod640-loader", "red640a2" or "zoz1280", each with an identity (serial
// and article number) except the loader; std::invalid_argument for any other name.
void becomeModel(SimulatedCore& core, const std::string& model);

} // namespace sim
