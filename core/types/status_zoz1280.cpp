/*
 * Formats the Zoz1280 status word's ready flag as text and maps bit 31 to its ADMIN or USER device
 * type.
 */
#include "core/types/status_zoz1280.h"

#include "core/base/format.h"
#include "core/types/device_types.h"

namespace core {

std::string StatusZoz1280::readyDetail() const
{
    return format("isReady: {}", bit(0) ? "N" : "Y");
}

std::optional<DeviceType> StatusZoz1280::getDeviceType() const
{
    return bit(31) ? DeviceTypeZoz1280::ADMIN : DeviceTypeZoz1280::USER;
}

} // namespace core
