#pragma once
// The eight kinds of firmware the supported cores can run, one compile-time constant each, numbered
// 0 to 7 in the order Dod640 USER, ADMIN, LOADER, Red640A2 USER, ADMIN, LOADER, Zoz1280 USER, ADMIN.
// Being constant expressions they exist before any code runs, whatever order the linker gives the
// files, and may be read during static initialisation.

#include <optional>

#include "core/types/device_type.h"
#include "core/types/enumerations.h"

namespace core {

class DeviceTypeDod640 {
public:
    static constexpr DeviceType USER{0};   // main firmware, user login
    static constexpr DeviceType ADMIN{1};  // main firmware, admin login
    static constexpr DeviceType LOADER{2}; // the loader that updates the firmware
};

class DeviceTypeRed640A2 {
public:
    static constexpr DeviceType USER{3};
    static constexpr DeviceType ADMIN{4};
    static constexpr DeviceType LOADER{5};
};

// The 1280-class core has no loader.
class DeviceTypeZoz1280 {
public:
    static constexpr DeviceType USER{6};
    static constexpr DeviceType ADMIN{7};
};

static_assert(DeviceTypeZoz1280::ADMIN.ordinal() + 1 == DeviceType::COUNT);

// The login role a model shows for a device type: USER, ADMIN or LOADER by kind, NONE when no device
// type is known (or, never in practice, one that is not among the eight).
LoginRole::Item loginRoleOf(const std::optional<DeviceType>& deviceType);

} // namespace core
