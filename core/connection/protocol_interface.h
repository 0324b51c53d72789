#pragma once
// The protocol view of a connected core that the device interfaces use: device memory read and
// written one request at a time, each within its own time-out.

#include <chrono>
#include <cstdint>
#include <span>

#include "core/base/result.h"

namespace core::connection {

class IProtocolInterface {
public:
    virtual ~IProtocolInterface();

    // The largest payload one request or response may carry on the attached link; 0 without a link.
    virtual std::uint32_t maxPayloadSize() = 0;
    // Fills `out` from device memory at `address`.
    virtual VoidResult read(std::span<std::uint8_t> out, std::uint32_t address,
                            const std::chrono::nanoseconds& timeout) = 0;
    // Writes `data` to device memory at `address`.
    virtual VoidResult write(std::span<const std::uint8_t> data, std::uint32_t address,
                             const std::chrono::nanoseconds& timeout) = 0;
};

} // namespace core::connection
