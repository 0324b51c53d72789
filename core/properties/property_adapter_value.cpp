#include "core/properties/property_adapter_value_impl.h"

#include <algorithm>
#include <array>

#include "core/connection/result_device_info.h"

namespace core {

namespace {

using connection::ResultDeviceInfo;

// The device codes after which reading again may succeed: the core did not answer, the bytes were
// damaged, the core was busy, or the transfer was cut short. A missing connection, a refused address
// or value, or an operation the core lacks stays as it is until something else changes.
constexpr std::array<std::int32_t, 4> RETRYABLE_CODES = {
    ResultDeviceInfo::NO_RESPONSE,
    ResultDeviceInfo::TRANSFER_ERROR,
    ResultDeviceInfo::BUSY,
    ResultDeviceInfo::CANCELLED,
};

} // namespace

HeldResult classifyError(const ResultSpecificInfo* info)
{
    const std::int32_t code = connection::deviceCodeOf(info);
    return std::ranges::find(RETRYABLE_CODES, code) != RETRYABLE_CODES.end() ? HeldResult::RETRYABLE_ERROR
                                                                             : HeldResult::LASTING_ERROR;
}

} // namespace core
