/*
 * Maps a known device type to the login role it implies.
 */
#include "core/types/device_types.h"

namespace core {

LoginRole::Item loginRoleOf(const std::optional<DeviceType>& deviceType)
{
    if (!deviceType) {
        return LoginRole::NONE;
    }
    const DeviceType& type = *deviceType;
    // Types are tested as loader, then admin, then user; each constant belongs to one group only,
    // so the order does not change the result.
    if (type == DeviceTypeDod640::LOADER || type == DeviceTypeRed640A2::LOADER) {
        return LoginRole::LOADER;
    }
    if (type == DeviceTypeDod640::ADMIN || type == DeviceTypeRed640A2::ADMIN || type == DeviceTypeZoz1280::ADMIN) {
        return LoginRole::ADMIN;
    }
    if (type == DeviceTypeDod640::USER || type == DeviceTypeRed640A2::USER || type == DeviceTypeZoz1280::USER) {
        return LoginRole::USER;
    }
    // None of the eight constants reaches this line.
    return LoginRole::NONE;
}

} // namespace core
