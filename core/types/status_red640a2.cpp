/*
 * Returns the Red640A2 status word's device type through deviceTypeOf for DeviceTypeRed640A2.
 */
#include "core/types/status_red640a2.h"

#include "core/types/device_types.h"

namespace core {

std::optional<DeviceType> StatusRed640A2::getDeviceType() const
{
    return deviceTypeOf<DeviceTypeRed640A2>();
}

} // namespace core
