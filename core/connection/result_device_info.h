#pragma once
// Classification of errors from device communication. The retry logic of the connection layer and the
// read-again decision of the property adapters are driven by the device code.

#include <cstdint>

#include "core/base/result.h"

namespace core::connection {

class ResultDeviceInfo : public ResultSpecificInfo {
public:
    enum Code : std::int32_t {
        NO_CONNECTION = 0,
        NO_RESPONSE = 1,
        TRANSFER_ERROR = 2,
        BUSY = 3,
        WRONG_ADDRESS = 4,
        INCORRECT_VALUE = 5,
        OPERATION_UNAVAILABLE = 6,
        CANCELLED = 7, // transfer failed or cancelled through the progress controller
    };

    // Only constant objects of static storage duration are made; results point to them.
    explicit constexpr ResultDeviceInfo(std::int32_t c) : code(c) {}

    const std::int32_t code;

    // The shared constant object of a code 0..7; null for any other code.
    static const ResultDeviceInfo* get(std::int32_t code);
};

// The device code an error carries, or -1 when its info is absent or of another kind.
std::int32_t deviceCodeOf(const ResultSpecificInfo* info);
inline std::int32_t deviceCodeOf(const VoidResult& result)
{
    return deviceCodeOf(result.getSpecificInfo());
}

// The failure of a transfer that the user cancelled through its progress controller.
VoidResult cancelledError(const char* message);

} // namespace core::connection
