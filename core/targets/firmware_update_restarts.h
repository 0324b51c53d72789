#pragma once
// The restarts the firmware updates run, per model: fire the reset trigger, then find the core again
// on the link the set has attached. Until the model sets have their own reset-and-reconnect, these
// re-identify the core over that link for up to 10 s (every 250 ms); the link stays at the rate it
// runs at.

#include "core/models/dod640/properties_dod640.h"
#include "core/models/red640a2/properties_red640a2.h"
#include "core/models/zoz1280/properties_zoz1280.h"
#include "core/targets/firmware_update_640.h"
#include "core/targets/firmware_update_zoz1280.h"

namespace core {

// The restart of each model's update procedure.
struct FirmwareUpdateRestarts {
    Restart640 dod640;
    Restart640 red640A2;
    RestartZoz1280 zoz1280;
};

// Restarts that reattach the link each set holds when they run.
FirmwareUpdateRestarts reattachingRestarts(PropertiesDod640& dod640, PropertiesRed640A2& red640A2,
                                           PropertiesZoz1280& zoz1280);

} // namespace core
