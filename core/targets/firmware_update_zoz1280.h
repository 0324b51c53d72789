#pragma once
// Updating the firmware of the 1280-class core from a ".rerez" package. The host does not look inside
// the package: it puts the core into firmware-update mode, stores the package as "/update.rerez" on
// the core's file system, asks the core to apply it, watches UPDATE_STATUS until the core reports an
// outcome, waits for the core to leave update mode and restarts it. Every wait runs on the injectable
// time source, on the calling thread.

#include <functional>
#include <string>

#include "core/base/progress_controller.h"
#include "core/base/result.h"
#include "core/models/zoz1280/properties_zoz1280.h"
#include "core/targets/rerez_package.h"
#include "core/types/enumerations.h"

namespace core {

inline constexpr const char* UPDATE_FILE_PATH_ZOZ1280 = "/update.rerez";

// Restarts the core with the reset trigger and connects to it again; the text names the restart's
// first progress step. The update calls it after releasing its own transaction.
using RestartZoz1280 = std::function<VoidResult(ResetTrigger::Item, const std::string& text, ProgressController)>;

// The whole update: enter update mode, upload, apply, leave the transaction, restart.
VoidResult updateFirmwareZoz1280(PropertiesZoz1280& set, const FirmwareZoz1280& package, ProgressController progress,
                                 const RestartZoz1280& restart);

// One update request. Enter and leave: the trigger, the end of the trigger, the wanted update mode.
// Apply: the UPDATE_STATUS watch, then the end of the trigger and the core out of update mode.
VoidResult runUpdateTriggerZoz1280(const Properties::ConnectionExclusiveTransaction& transaction,
                                   UpdateRequestZoz1280 request, ProgressController progress);

// Polls status bit 5 every 100 ms until it equals the wanted state; a failed read ends the wait, and
// 10 s without the wanted state give "Firmware update mode change timed out!". A cancel of `progress`
// ends it between polls.
VoidResult waitForUpdateModeZoz1280(const Properties::ConnectionExclusiveTransaction& transaction,
                                    bool inUpdateMode, const ProgressController& progress = {});

} // namespace core
