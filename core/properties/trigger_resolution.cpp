/*
 * Looks up a trigger item in a table for the set's current device type and writes the chosen word
 * as one 32-bit register write. activateTrigger chains the two steps and stops at the first
 * failure.
 */
#include "core/properties/trigger_resolution.h"

#include <cstdint>
#include <span>

namespace core {

ValueResult<TriggerInfo> resolveTrigger(const Properties::ConnectionExclusiveTransaction& transaction, int item,
                                        const TriggerTable& table)
{
    const Properties::PropertiesTransaction& properties = transaction.getPropertiesTransaction();
    // The device type is read through the same properties transaction, so it reflects the state
    // held under the caller's lock.
    return resolveTrigger(table, item, properties.getProperties().getDeviceType(properties));
}

VoidResult writeTrigger(const Properties::ConnectionExclusiveTransaction& transaction, const TriggerInfo& trigger)
{
    // A local copy gives the one-element span something to point at for the length of the call.
    const std::uint32_t word = trigger.value;
    return transaction.writeDataSimpleAndWait<std::uint32_t>(std::span<const std::uint32_t>(&word, 1),
                                                             trigger.range.firstAddress);
}

VoidResult activateTrigger(const Properties::ConnectionExclusiveTransaction& transaction, int item,
                           const TriggerTable& table)
{
    const ValueResult<TriggerInfo> trigger = resolveTrigger(transaction, item, table);
    if (!trigger.isOk()) {
        // A failed lookup returns before anything is written to the device.
        return trigger.toVoidResult();
    }
    return writeTrigger(transaction, trigger.value());
}

} // namespace core
