#pragma once
// The eight kinds of firmware the supported cores can run, one constant each, created while the
// library loads. All eight are defined in one source file, in the order Dod640 USER, ADMIN, LOADER,
// Red640A2 USER, ADMIN, LOADER, Zoz1280 USER, ADMIN, so their ordinals are 0 to 7 whatever order the
// linker gives the files. Code that runs during static initialisation must not read them; tables
// that hold them are built on first use.

#include <optional>

#include "core/types/device_type.h"
#include "core/types/enumerations.h"

namespace core {

class DeviceTypeDod640 {
public:
    static const DeviceType USER;   // main firmware, user login
    static const DeviceType ADMIN;  // main firmware, admin login
    static const DeviceType LOADER; // the loader that updates the firmware
};

class DeviceTypeRed640A2 {
public:
    static const DeviceType USER;
    static const DeviceType ADMIN;
    static const DeviceType LOADER;
};

// The 1280-class core has no loader.
class DeviceTypeZoz1280 {
public:
    static const DeviceType USER;
    static const DeviceType ADMIN;
};

// The login role a model shows for a device type: USER, ADMIN or LOADER by kind, NONE when no device
// type is known (or, never in practice, one that is not among the eight).
LoginRole::Item loginRoleOf(const std::optional<DeviceType>& deviceType);

} // namespace core
