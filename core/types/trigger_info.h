#pragma once
// One entry of a model's trigger table: firing the trigger writes `value` to the register `range`,
// and is allowed only while the connected core runs one of `allowedDeviceTypes`. Copied by value.

#include <cstdint>
#include <set>

#include "core/types/address_range.h"
#include "core/types/device_type.h"

namespace core {

struct TriggerInfo {
    connection::AddressRange range;
    std::uint32_t value = 0;
    std::set<DeviceType> allowedDeviceTypes;
};

} // namespace core
