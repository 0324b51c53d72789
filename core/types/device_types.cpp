#include "core/types/device_types.h"

namespace core {

// The order of these definitions is the order of the ordinals.
const DeviceType DeviceTypeDod640::USER = DeviceType::create();
const DeviceType DeviceTypeDod640::ADMIN = DeviceType::create();
const DeviceType DeviceTypeDod640::LOADER = DeviceType::create();
const DeviceType DeviceTypeRed640A2::USER = DeviceType::create();
const DeviceType DeviceTypeRed640A2::ADMIN = DeviceType::create();
const DeviceType DeviceTypeRed640A2::LOADER = DeviceType::create();
const DeviceType DeviceTypeZoz1280::USER = DeviceType::create();
const DeviceType DeviceTypeZoz1280::ADMIN = DeviceType::create();

LoginRole::Item loginRoleOf(const std::optional<DeviceType>& deviceType)
{
    if (!deviceType) {
        return LoginRole::NONE;
    }
    const DeviceType& type = *deviceType;
    if (type == DeviceTypeDod640::LOADER || type == DeviceTypeRed640A2::LOADER) {
        return LoginRole::LOADER;
    }
    if (type == DeviceTypeDod640::ADMIN || type == DeviceTypeRed640A2::ADMIN || type == DeviceTypeZoz1280::ADMIN) {
        return LoginRole::ADMIN;
    }
    if (type == DeviceTypeDod640::USER || type == DeviceTypeRed640A2::USER || type == DeviceTypeZoz1280::USER) {
        return LoginRole::USER;
    }
    return LoginRole::NONE;
}

} // namespace core
