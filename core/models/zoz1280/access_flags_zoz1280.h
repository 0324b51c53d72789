#pragma once
// Short names for the access pairs of the 1280-class registers, so the builders read like the
// register tables they come from: read 1/3 is (MAIN, BOTH), write 1/1 is (MAIN, ADMIN), 0/0 is
// (NO, NEVER).

#include "core/models/zoz1280/properties_zoz1280.h"

namespace core::access_zoz1280 {

inline constexpr PropertiesZoz1280::DeviceFlags MAIN = PropertiesZoz1280::DeviceFlags::MAIN_FIRMWARE;
inline constexpr PropertiesZoz1280::DeviceFlags NO = PropertiesZoz1280::DeviceFlags::NONE;
inline constexpr PropertiesZoz1280::ModeFlags BOTH = PropertiesZoz1280::ModeFlags::ADMIN_AND_USER;
inline constexpr PropertiesZoz1280::ModeFlags ADMIN = PropertiesZoz1280::ModeFlags::ADMIN;
inline constexpr PropertiesZoz1280::ModeFlags NEVER = PropertiesZoz1280::ModeFlags::NONE;

} // namespace core::access_zoz1280
