#pragma once
// The restarts the firmware updates run, per model: each model set's own reset-and-reconnect, so an
// update finds the core again on the route it was reached by and puts the serial rate back.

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

// Restarts through the sets' activateResetTriggerAndReconnect.
FirmwareUpdateRestarts modelRestarts(PropertiesDod640& dod640, PropertiesRed640A2& red640A2, PropertiesZoz1280& zoz1280);

} // namespace core
