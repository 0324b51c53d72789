/*
 * Turns the connected device type into firmware and mode bits and grants reading or writing when
 * an adapter's flags share a bit with both. createStatusFunction640 captures the model and the
 * four flags in a lambda that the adapter calls with the current device type.
 */
#include "core/models/common640/access_rule_640.h"

namespace core {

namespace {

bool shares(std::uint32_t flags, std::uint32_t bits)
{
    return (flags & bits) != 0;
}

} // namespace

PropertyAdapterBase::Status accessStatus640(const DeviceTypes640& model, const std::optional<DeviceType>& deviceType,
                                            DeviceFlags640 readDevice, ModeFlags640 readMode,
                                            DeviceFlags640 writeDevice, ModeFlags640 writeMode)
{
    auto deviceBits = static_cast<std::uint32_t>(DeviceFlags640::NONE);
    // Without an admin login the mode stays OTHER, so a user or loader device matches mode flags
    // OTHER or ANY.
    auto modeBits = static_cast<std::uint32_t>(ModeFlags640::OTHER);
    if (deviceType) {
        if (*deviceType == model.admin) {
            modeBits = static_cast<std::uint32_t>(ModeFlags640::ADMIN);
        }
        if (*deviceType == model.admin || *deviceType == model.user) {
            deviceBits = static_cast<std::uint32_t>(DeviceFlags640::MAIN);
        } else if (*deviceType == model.loader) {
            deviceBits = static_cast<std::uint32_t>(DeviceFlags640::LOADER);
        }
    }
    // Example: a user device gives firmware bits 1 and mode bits 2; with read pair (MAIN, OTHER)
    // and write pair (MAIN, ADMIN), reading passes and writing fails on the mode, so the result is
    // READ.
    const bool readable = shares(static_cast<std::uint32_t>(readDevice), deviceBits) &&
                          shares(static_cast<std::uint32_t>(readMode), modeBits);
    const bool writable = shares(static_cast<std::uint32_t>(writeDevice), deviceBits) &&
                          shares(static_cast<std::uint32_t>(writeMode), modeBits);
    using Status = PropertyAdapterBase::Status;
    if (readable && writable) {
        return Status::READ_WRITE;
    }
    if (readable) {
        return Status::READ;
    }
    return writable ? Status::WRITE : Status::NONE;
}

PropertyAdapterBase::StatusFunction createStatusFunction640(const DeviceTypes640& model, DeviceFlags640 readDevice,
                                                            ModeFlags640 readMode, DeviceFlags640 writeDevice,
                                                            ModeFlags640 writeMode)
{
    // The model and flags are captured by copy, so the returned function does not depend on the
    // caller's objects staying alive.
    return [model, readDevice, readMode, writeDevice, writeMode](const std::optional<DeviceType>& deviceType) {
        return accessStatus640(model, deviceType, readDevice, readMode, writeDevice, writeMode);
    };
}

} // namespace core
