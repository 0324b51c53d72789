/*
 * Gives each device error code 0..7 one constant object, so a result can point at a shared object
 * and deviceCodeOf recovers the code by downcasting.
 */
#include "core/connection/result_device_info.h"

namespace core::connection {

namespace {
const ResultDeviceInfo infos[8] = {
    ResultDeviceInfo(0), ResultDeviceInfo(1), ResultDeviceInfo(2), ResultDeviceInfo(3),
    ResultDeviceInfo(4), ResultDeviceInfo(5), ResultDeviceInfo(6), ResultDeviceInfo(7),
};
} // namespace

const ResultDeviceInfo* ResultDeviceInfo::get(std::int32_t code)
{
    // Any code outside 0..7 yields null, and deviceCodeOf then reports -1.
    if (code < 0 || code > 7) {
        return nullptr;
    }
    return &infos[code];
}

VoidResult cancelledError(const char* message)
{
    return VoidResult::createError(message, "User cancelled", ResultDeviceInfo::get(ResultDeviceInfo::CANCELLED));
}

std::int32_t deviceCodeOf(const ResultSpecificInfo* info)
{
    const auto* deviceInfo = dynamic_cast<const ResultDeviceInfo*>(info);
    return deviceInfo ? deviceInfo->code : -1;
}

} // namespace core::connection
