#pragma once
// One entry of a model's trigger table: firing the trigger writes `value` to the register `range`,
// and is allowed only while the connected core runs one of `allowedDeviceTypes`. Copied by value.

#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include "core/base/result.h"

#include "core/types/address_range.h"
#include "core/types/device_type.h"

namespace core {

struct TriggerInfo {
    connection::AddressRange range;
    std::uint32_t value = 0;
    std::set<DeviceType> allowedDeviceTypes;
};

// The entry of a model's trigger table that may be fired now: "Unsupported trigger." when the model
// has no such trigger, "Access denied!" ("unknown device") while no core is identified, "Trigger not
// available." when the connected device type may not fire it.
template <typename Item>
ValueResult<TriggerInfo> resolveTrigger(const std::map<Item, TriggerInfo>& table, Item item,
                                        const std::optional<DeviceType>& deviceType)
{
    const auto entry = table.find(item);
    if (entry == table.end()) {
        return ValueResult<TriggerInfo>::createError("Unsupported trigger.",
                                                     "Trigger is not supported by the active target.");
    }
    if (!deviceType) {
        return ValueResult<TriggerInfo>::createError("Access denied!", "unknown device");
    }
    if (!entry->second.allowedDeviceTypes.contains(*deviceType)) {
        return ValueResult<TriggerInfo>::createError("Trigger not available.",
                                                     "Trigger is not available for the current device type.");
    }
    return entry->second;
}

} // namespace core
