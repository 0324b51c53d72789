#pragma once
// The byte link under the RUDE protocol client: reads an exact number of bytes or writes a whole
// buffer within a time-out, and discards waiting input. The serial link implements it, and so do the
// links that hardware plug-ins hand over; the order of the virtual operations is therefore part of the
// plug-in interface and must not change. Links are shared between the protocol client, the device
// interface and the target.

#include <chrono>
#include <cstdint>
#include <span>

#include "core/result.h"

namespace core::connection {

class IDataLinkInterface {
public:
    virtual ~IDataLinkInterface();

    // The link can transfer bytes now.
    virtual bool isOpen() = 0;
    virtual void disconnect() = 0;
    // The largest number of bytes one protocol frame may occupy on this link.
    virtual std::uint64_t maxPacketSize() = 0;
    // Fills the whole span or fails.
    virtual VoidResult read(std::span<std::uint8_t> data, const std::chrono::nanoseconds& timeout) = 0;
    // Sends the whole span or fails.
    virtual VoidResult write(std::span<const std::uint8_t> data, const std::chrono::nanoseconds& timeout) = 0;
    virtual void dropPendingData() = 0;
    // A fatal error has occurred; the link stays unusable.
    virtual bool hasConnectionError() = 0;
};

} // namespace core::connection
