/*
 * Drops held values a common trigger makes stale; forgetCleanedDeadPixels sees every item, and the
 * preset index is invalidated only for SET_SELECTED_PRESET.
 */
#include "core/properties/trigger_effects.h"

#include "core/properties/dead_pixel_clean.h"
#include "core/types/property_ids.h"

namespace core {

void forgetWhatTheTriggerChanged(const Properties::PropertiesTransaction& transaction, CommonTrigger::Item item)
{
    forgetCleanedDeadPixels(transaction, item);
    if (item == CommonTrigger::SET_SELECTED_PRESET) {
        transaction.invalidateProperty(PropertyIds::CURRENT_PRESET_INDEX);
    }
}

} // namespace core
