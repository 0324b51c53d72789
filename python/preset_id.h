#pragma once
// The Python class "PresetId": a calibration preset's lens, lens variant, preset version and range,
// held by value. The enum classes of the four parts must exist before it is registered.

#include "python/instance_guard.h"

namespace python {

// Registers the class once in the module.
void registerPresetIdClass(const pybind11::module_& module);

} // namespace python
