#pragma once
// The byte link under the RUDE protocol client: reads an exact number of bytes or writes a whole
// buffer within a time-out, and discards waiting input. The serial link implements these interfaces,
// and so do the links that hardware plug-ins hand over; the order of the virtual operations is
// therefore part of the plug-in interface and must not change. Links are shared between the protocol
// client, the device interface and the target.

#include <chrono>
#include <cstdint>
#include <span>

#include "core/types/baudrate.h"
#include "core/base/result.h"
#include "core/connection/stream_interface.h"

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

// A link over a serial port, whose bit rate can be read back and changed.
class IDataLinkWithBaudrate : public IDataLinkInterface {
public:
    virtual ValueResult<Baudrate::Item> getBaudrate() = 0;
    virtual VoidResult setBaudrate(Baudrate::Item baudrate) = 0;
};

// A serial link that also carries the core's video. The link is the primary base, so the target finds
// the stream source of any link by a dynamic cast.
class IDataLinkWithBaudrateAndStreamSource : public IDataLinkWithBaudrate, public IStreamSource {};

} // namespace core::connection

namespace core {
using connection::IDataLinkWithBaudrateAndStreamSource;
} // namespace core
