#pragma once
// Firing a trigger of a model's trigger table: the table names, per trigger item, the register and
// word to write and the device types that may fire it. Serves the trigger operations of every model
// set, inside the connection-exclusive transaction the caller holds.

#include <map>

#include "core/base/result.h"
#include "core/properties/properties.h"
#include "core/types/trigger_info.h"

namespace core {

using TriggerTable = std::map<int, TriggerInfo>;

// The item's entry for the set's device type in this transaction (the checks of the table form in
// core/types/trigger_info.h).
ValueResult<TriggerInfo> resolveTrigger(const Properties::ConnectionExclusiveTransaction& transaction, int item,
                                        const TriggerTable& table);

// Writes the entry's word to the first address of its register; the result is the write's. Does not
// wait for the core to carry the trigger out.
VoidResult writeTrigger(const Properties::ConnectionExclusiveTransaction& transaction, const TriggerInfo& trigger);

// Resolves and writes, without waiting.
VoidResult activateTrigger(const Properties::ConnectionExclusiveTransaction& transaction, int item,
                           const TriggerTable& table);

} // namespace core
