#pragma once
// The dead-pixel lists a core empties on command: CLEAN_DP empties the user's list and
// CLEAN_FACTORY_DP the factory list. Every model's trigger operation and the list write of the target
// object look the pairs up here, so the two directions cannot drift apart.

#include <optional>

#include "core/properties/properties.h"
#include "core/types/enumerations.h"
#include "core/types/property_id.h"

namespace core {

// The trigger that empties the list on the core; nothing for any other property.
std::optional<CommonTrigger::Item> cleanTriggerOf(PropertyId list);

// After the core carried out a clean trigger its list is empty: the list held in the transaction is
// dropped, so the next read fetches it and the next write is always sent, even one of the list that
// was held. Any other item leaves everything as it is.
void forgetCleanedDeadPixels(const Properties::PropertiesTransaction& transaction, CommonTrigger::Item item);

} // namespace core
