#pragma once
// Waiting for a trigger of a 640-class core to finish: the core keeps the trigger-running bit of its
// status word set while it carries a trigger out. Used by the trigger operations of both 640-class
// property sets inside the connection-exclusive transaction that fired the trigger.

#include <cstdint>
#include <functional>

#include "core/base/progress_controller.h"
#include "core/base/result.h"
#include "core/properties/properties.h"

namespace core {

// Polls the status word at the address every 100 ms until the trigger-running bit is clear (success),
// a read fails (its error), or 10 s have passed ("Trigger unfinished!", "timedout: {}[ms]"). The first
// read happens at once. All waiting uses the injectable time source. A cancel of `cancel` ends the
// wait between two requests ("Trigger unfinished!", "User cancelled"); the core goes on with the
// trigger it was given.
VoidResult waitForTriggerEnd(const Properties::ConnectionExclusiveTransaction& transaction,
                             std::uint32_t statusAddress, const ProgressController& cancel = {});
// The same wait for a core whose status word keeps its trigger-running flag elsewhere.
VoidResult waitForTriggerEnd(const Properties::ConnectionExclusiveTransaction& transaction,
                             std::uint32_t statusAddress, const std::function<bool(std::uint32_t)>& isTriggerRunning,
                             const ProgressController& cancel = {});

} // namespace core
