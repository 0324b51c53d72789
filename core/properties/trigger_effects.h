#pragma once
// What a core changes by itself while it carries out a common trigger. The held values of those
// properties no longer tell what the core holds, so every model's trigger operation drops them: the
// next read fetches them again and a decision taken on them (a write skipped as unchanged, a preset
// taken as already active) sees the core's state.

#include "core/properties/properties.h"
#include "core/types/enumerations.h"

namespace core {

// CLEAN_DP and CLEAN_FACTORY_DP empty their dead-pixel list; SET_SELECTED_PRESET makes the selected
// preset the running one, so the index of the running preset (and the active lens range derived from
// it) changes. Any other item leaves everything as it is.
void forgetWhatTheTriggerChanged(const Properties::PropertiesTransaction& transaction, CommonTrigger::Item item);

} // namespace core
