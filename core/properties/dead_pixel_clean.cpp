/*
 * Maps each clean trigger to the dead-pixel list it empties, in both directions, and drops that
 * list from a transaction once the trigger has run.
 */
#include "core/properties/dead_pixel_clean.h"

#include <array>
#include <utility>

#include "core/types/property_ids.h"

namespace core {

namespace {

// Built once on first use. Both lookups scan these same pairs, so a trigger drops every list
// paired with it.
const std::array<std::pair<CommonTrigger::Item, PropertyId>, 2>& cleanedLists()
{
    static const std::array<std::pair<CommonTrigger::Item, PropertyId>, 2> pairs{{
        {CommonTrigger::CLEAN_DP, PropertyIds::DEAD_PIXELS_CURRENT},
        {CommonTrigger::CLEAN_FACTORY_DP, PropertyIds::DEAD_PIXELS_FACTORY_CURRENT},
    }};
    return pairs;
}

} // namespace

std::optional<CommonTrigger::Item> cleanTriggerOf(PropertyId list)
{
    for (const auto& [trigger, id] : cleanedLists()) {
        if (id == list) {
            return trigger;
        }
    }
    return std::nullopt;
}

void forgetCleanedDeadPixels(const Properties::PropertiesTransaction& transaction, CommonTrigger::Item item)
{
    for (const auto& [trigger, id] : cleanedLists()) {
        if (trigger == item) {
            transaction.invalidateProperty(id);
        }
    }
}

} // namespace core
