/*
 * Returns the Dod640 status word's device type through deviceTypeOf for DeviceTypeDod640.
 */
#include "core/types/status_dod640.h"

#include "core/types/device_types.h"

namespace core {

std::optional<DeviceType> StatusDod640::getDeviceType() const
{
    return deviceTypeOf<DeviceTypeDod640>();
}

} // namespace core
