#include "core/properties/trigger_resolution.h"

#include <cstdint>
#include <span>

namespace core {

ValueResult<TriggerInfo> resolveTrigger(const Properties::ConnectionExclusiveTransaction& transaction, int item,
                                        const TriggerTable& table)
{
    const auto entry = table.find(item);
    if (entry == table.end()) {
        return ValueResult<TriggerInfo>::createError("Unsupported trigger.",
                                                     "Trigger is not supported by the active target.");
    }
    const Properties::PropertiesTransaction& properties = transaction.getPropertiesTransaction();
    const std::optional<DeviceType>& deviceType = properties.getProperties().getDeviceType(properties);
    if (!deviceType) {
        return ValueResult<TriggerInfo>::createError("Access denied!", "unknown device");
    }
    if (!entry->second.allowedDeviceTypes.contains(*deviceType)) {
        return ValueResult<TriggerInfo>::createError("Trigger not available.",
                                                     "Trigger is not available for the current device type.");
    }
    return entry->second;
}

VoidResult writeTrigger(const Properties::ConnectionExclusiveTransaction& transaction, const TriggerInfo& trigger)
{
    const std::uint32_t word = trigger.value;
    return transaction.writeDataSimpleAndWait<std::uint32_t>(std::span<const std::uint32_t>(&word, 1),
                                                             trigger.range.firstAddress);
}

VoidResult activateTrigger(const Properties::ConnectionExclusiveTransaction& transaction, int item,
                           const TriggerTable& table)
{
    const ValueResult<TriggerInfo> trigger = resolveTrigger(transaction, item, table);
    if (!trigger.isOk()) {
        return trigger.toVoidResult();
    }
    return writeTrigger(transaction, trigger.value());
}

} // namespace core
