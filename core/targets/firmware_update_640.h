#pragma once
// Updating the firmware of a 640-class core from a ".vezi" package through its loader: the core is
// restarted into the loader and held there, each firmware part is written to its flash address and
// read back for comparison, and the core is restarted into the new main firmware. Every restart is
// a reset trigger followed by a reconnect that brings the serial link back to the rate it had before
// the update.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/base/progress_controller.h"
#include "core/base/result.h"
#include "core/connection/data_link_interface.h"
#include "core/models/dod640/properties_dod640.h"
#include "core/models/red640a2/properties_red640a2.h"
#include "core/properties/properties.h"
#include "core/targets/vezi_package.h"
#include "core/types/device_type.h"
#include "core/types/enumerations.h"
#include "core/types/version.h"

namespace core {

// Fires the reset trigger and reconnects over the set's last link, switching the link to the baud rate
// given (none: as found); the text names the restart's first progress step. Runs in the update's
// transaction, which stays valid across the reattachment.
using Restart640 = std::function<VoidResult(ResetTrigger::Item, const std::string& text,
                                            std::optional<Baudrate::Item> baudrate, ProgressController,
                                            const Properties::ConnectionExclusiveTransaction&)>;

// From this loader version on the loader wants one more restart after an update of every plug-in's
// firmware at once.
inline constexpr Version LOADER_EXTRA_RESTART_VERSION{2, 1, 8};

// Fails with "Camera is in use by another application. Close it to update firmware!" when the core
// sends its video over the USB plug-in on this serial link and the video device answers busy, and with
// the device's own error when it cannot be opened for another reason; every other case passes without
// a test.
VoidResult checkCameraNotInUse(const Properties::ConnectionExclusiveTransaction& transaction,
                               const std::shared_ptr<connection::IDataLinkInterface>& link, ProgressController progress);

// The names of the progress steps that write a part and read it back; each model warns of what can
// break its update.
struct UpdateStepTexts640 {
    const char* writing;
    const char* checking;
};

// The update from the loader on: hold the loader, check that it runs, write and verify each part, the
// extra restart when the loader wants it, and the restart into the main firmware. `inLoader` says
// whether the core already ran the loader when the update began (no restart into it then).
VoidResult updateThroughLoader640(const Properties::ConnectionExclusiveTransaction& transaction,
                                  const FirmwareDod640& package, ProgressController progress, bool inLoader,
                                  const DeviceType& loaderType, const UpdateStepTexts640& texts,
                                  std::optional<Baudrate::Item> baudrate, const Restart640& restart);

// The whole update of each model.
VoidResult updateFirmwareDod640(PropertiesDod640& set, const FirmwareDod640& package, ProgressController progress,
                                const Restart640& restart);
// The same without the camera-in-use test; the baud rate and device type are taken before the update
// transaction is opened.
VoidResult updateFirmwareRed640A2(PropertiesRed640A2& set, const FirmwareDod640& package,
                                  ProgressController progress, const Restart640& restart);

} // namespace core
