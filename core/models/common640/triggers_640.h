#pragma once
// The trigger tables and trigger operations both 640-class cores share: the same registers and words,
// told apart only by each model's own device types. The model sets call these from their trigger
// operations inside the connection-exclusive transaction the caller holds.

#include <cstdint>

#include "core/base/progress_controller.h"
#include "core/base/result.h"
#include "core/models/common640/access_rule_640.h"
#include "core/properties/properties.h"
#include "core/properties/trigger_resolution.h"
#include "core/types/enumerations.h"

namespace core {

// NUC offset update, dead-pixel clean, preset selection and frame capture for the main firmware at
// 0x4; the two admin commands at 0x8.
TriggerTable commonTriggerTable640(const DeviceTypes640& types);
// The loader and the main firmware read the same words at 0x4 as different commands.
TriggerTable resetTriggerTable640(const DeviceTypes640& types);

// Fires the item and waits until the status word at statusAddress reports it done, or `cancel` is
// cancelled (see waitForTriggerEnd). Cleaning a dead-pixel list drops the list held in the
// transaction, so the next read fetches it from the core.
VoidResult activateCommonTrigger640(const Properties::ConnectionExclusiveTransaction& transaction,
                                    CommonTrigger::Item item, const TriggerTable& table, std::uint32_t statusAddress,
                                    const ProgressController& cancel = {});
// Fires the item; the core restarts, so how the wait ends (a cancel included) does not count.
VoidResult activateResetTrigger640(const Properties::ConnectionExclusiveTransaction& transaction,
                                   ResetTrigger::Item item, const TriggerTable& table, std::uint32_t statusAddress,
                                   const ProgressController& cancel = {});

} // namespace core
