#pragma once
// The access rule of the 640-class cores. Every adapter names, for reading and for writing, which
// firmware may reach it (DeviceFlags640) and in which login mode (ModeFlags640); the connected device
// type decides. Both 640-class models use the rule with their own three device types.

#include <cstdint>
#include <optional>

#include "core/properties/property_adapter_base.h"
#include "core/types/device_type.h"

namespace core {

// Which firmware runs. Combinations are the bitwise or: 3 means either.
enum class DeviceFlags640 : std::uint32_t {
    NONE = 0,
    MAIN = 1,   // the main firmware, with a user or an admin login
    LOADER = 2, // the loader
    ANY = 3,
};

// The login mode. ADMIN is the admin device type; OTHER every other state (user, loader, no device).
enum class ModeFlags640 : std::uint32_t {
    NONE = 0,
    ADMIN = 1,
    OTHER = 2,
    ANY = 3,
};

// The three device types of one 640-class model.
struct DeviceTypes640 {
    DeviceType user;
    DeviceType admin;
    DeviceType loader;
};

// The adapter status of an access pair for a device type: readable when the read flags share a bit
// with the device's firmware and mode bits, writable likewise with the write flags. No device type, or
// one of another model, has no firmware bits, so nothing is available then.
PropertyAdapterBase::Status accessStatus640(const DeviceTypes640& model, const std::optional<DeviceType>& deviceType,
                                            DeviceFlags640 readDevice, ModeFlags640 readMode,
                                            DeviceFlags640 writeDevice, ModeFlags640 writeMode);

// The status function of an adapter of the model, keeping its two access pairs.
PropertyAdapterBase::StatusFunction createStatusFunction640(const DeviceTypes640& model, DeviceFlags640 readDevice,
                                                            ModeFlags640 readMode, DeviceFlags640 writeDevice,
                                                            ModeFlags640 writeMode);

} // namespace core
