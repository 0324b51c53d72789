#pragma once
// The device interface of the cores reached over RUDE. Every access is checked against the model's
// memory map, cut into requests that fit one payload and the region's limit, and sent through the
// protocol client; failed requests are repeated by one retry policy (transfer errors up to a limit, a
// busy core waited out), progress is reported per request and a cancel request stops the transfer.
// Reads that cover the device status word collect it for the property set.
//
// RudeDeviceInterfaceCommon holds everything that does not depend on the memory map;
// RudeDeviceInterfaceBase adds the map of one model. A model's property set owns its device interface
// through a shared pointer.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <vector>

#include "core/types/address_range.h"
#include "core/connection/connection_status.h"
#include "core/connection/device_interface.h"
#include "core/connection/protocol_interface_rude.h"
#include "core/base/time_source.h"
#include "core/base/tracked_timed_mutex.h"

namespace core::connection {

class RudeDeviceInterfaceCommon : public IDeviceInterface {
public:
    // The OR of every status word read since the last call; empty when none was read. The property
    // set takes it when it evaluates a finished transaction.
    std::optional<std::uint32_t> takeStatusWord();

protected:
    static constexpr const char* READ_ERROR = "Read error!";
    static constexpr const char* WRITE_ERROR = "Write error!";
    static constexpr std::chrono::nanoseconds REQUEST_TIMEOUT{1'000'000'000};

    RudeDeviceInterfaceCommon(std::int32_t byteOrder, std::shared_ptr<ProtocolInterfaceRUDE> protocol,
                              std::shared_ptr<Status> status, AddressRange statusRange);

    // The checks before the map lookup: a protocol client with a link, a count that is not 0 and does
    // not run past the address space. Gives the payload size of one request.
    ValueResult<std::uint32_t> checkTransfer(std::uint32_t address, std::optional<std::uint64_t> count,
                                             const char* message);
    // The checks against the region found: alignment of address and count, and a request size that is
    // not 0. Gives the request size: the payload rounded down to the alignment, capped by the region.
    static ValueResult<std::uint32_t> checkRegionAccess(std::uint32_t address, std::optional<std::uint64_t> count,
                                                        std::uint32_t alignment, std::uint32_t maxBytesPerPacket,
                                                        std::uint32_t payloadSize, const char* message);

    // The request loops; the caller holds connectionMutex_. A write takes its time-out and retry
    // counters from the caller, because a flash write shares them across its sectors.
    VoidResult readChunked(std::span<std::uint8_t> buffer, std::uint32_t address, std::uint32_t chunkSize,
                           const ProgressController& progress);
    VoidResult writeChunked(std::span<const std::uint8_t> data, std::uint32_t address,
                            std::chrono::nanoseconds timeout, std::uint32_t chunkSize, DurationNs& busyTotal,
                            unsigned& errorHistory, const ProgressController& progress);
    // Success means: send the failed request again.
    VoidResult retryAfterDeviceError(const VoidResult& failed, unsigned& errorHistory, DurationNs& busyTotal,
                                     const char* message);

    // A write outside flash: one request per chunk with a 1 s time-out.
    VoidResult writePlain(std::span<const std::uint8_t> data, std::uint32_t address, std::uint32_t chunkSize,
                          const ProgressController& progress);
    // A write into flash, sector by sector in bursts; `alignment` is the unit of the burst size.
    VoidResult writeFlash(std::span<const std::uint8_t> data, std::uint32_t address, std::uint32_t alignment,
                          std::uint32_t chunkSize, const ProgressController& progress);

    const std::shared_ptr<ProtocolInterfaceRUDE> protocol_;
    // Shared for memory reads and writes, exclusive for flash writes and device files.
    std::shared_mutex connectionMutex_;

private:
    // One burst start or end, repeated as the retry policy allows.
    VoidResult sendBurstRequest(const std::function<VoidResult()>& send, unsigned& errorHistory,
                                DurationNs& busyTotal, const ProgressController& progress);
    // ORs the bytes of the status word that lie in the received chunk into statusWord_.
    void collectStatusWord(std::span<const std::uint8_t> chunk, std::uint32_t address);

    const std::shared_ptr<Status> status_;
    const AddressRange statusRange_;
    std::optional<std::uint32_t> statusWord_;
    TrackedTimedMutex statusMutex_;
};

// The device interface over one model's memory space. MemorySpace offers
// findDescriptor(AddressRange) -> ValueResult<MemoryDescriptor>; a descriptor has first, last, type,
// alignment and maxBytesPerPacket.
template <typename MemorySpace, typename MemoryDescriptor>
class RudeDeviceInterfaceBase : public RudeDeviceInterfaceCommon {
public:
    RudeDeviceInterfaceBase(std::int32_t byteOrder, std::shared_ptr<ProtocolInterfaceRUDE> protocol,
                            MemorySpace memorySpace, std::shared_ptr<Status> status, AddressRange statusRange)
        : RudeDeviceInterfaceCommon(byteOrder, std::move(protocol), std::move(status), statusRange),
          memorySpace_(std::move(memorySpace))
    {
    }

    VoidResult read(std::span<std::uint8_t> data, std::uint32_t address, ProgressController progress) override
    {
        const ValueResult<Access> access = checkMemoryAccess(address, data.size(), READ_ERROR);
        if (!access.isOk()) {
            return access.toVoidResult();
        }
        std::shared_lock lock(connectionMutex_);
        return readChunked(data, address, access.value().chunkSize, progress);
    }

    VoidResult write(std::span<const std::uint8_t> data, std::uint32_t address, ProgressController progress) override
    {
        const ValueResult<Access> access = checkMemoryAccess(address, data.size(), WRITE_ERROR);
        if (!access.isOk()) {
            return access.toVoidResult();
        }
        return writePlain(data, address, access.value().chunkSize, progress);
    }

    ValueResult<std::vector<std::uint8_t>> readChunk(std::uint32_t address, ProgressController progress) override
    {
        using Bytes = std::vector<std::uint8_t>;
        const ValueResult<Access> access = checkMemoryAccess(address, std::nullopt, READ_ERROR);
        if (!access.isOk()) {
            return errorAs<Bytes>(access);
        }
        // Counted in 64 bits: a region reaching 0xFFFFFFFF from address 0 holds 2^32 bytes.
        const std::uint64_t toRegionEnd = std::uint64_t{access.value().descriptor.last} - address + 1;
        Bytes bytes(static_cast<std::size_t>(std::min<std::uint64_t>(toRegionEnd, access.value().chunkSize)));
        std::shared_lock lock(connectionMutex_);
        const VoidResult result = readChunked(bytes, address, static_cast<std::uint32_t>(bytes.size()), progress);
        if (!result.isOk()) {
            return errorAs<Bytes>(result);
        }
        return bytes;
    }

    // Installs the map for the device type just identified (or for none).
    void setMemorySpace(MemorySpace memorySpace)
    {
        std::scoped_lock lock(memorySpaceMutex_);
        memorySpace_ = std::move(memorySpace);
    }

    MemorySpace getMemorySpace() const
    {
        std::scoped_lock lock(memorySpaceMutex_);
        return memorySpace_;
    }

protected:
    struct Access {
        MemoryDescriptor descriptor;
        std::uint32_t chunkSize; // bytes per request in this region
    };

    // The region an access lies in, with its request size. Failures carry the caller's message.
    ValueResult<Access> checkMemoryAccess(std::uint32_t address, std::optional<std::uint64_t> count,
                                          const char* message)
    {
        const ValueResult<std::uint32_t> payload = checkTransfer(address, count, message);
        if (!payload.isOk()) {
            return ValueResult<Access>::createError(payload.getMessage(), payload.getDetail());
        }
        const AddressRange range{address, count ? static_cast<std::uint32_t>(address + *count - 1) : address};
        const ValueResult<MemoryDescriptor> found = [&] {
            std::scoped_lock lock(memorySpaceMutex_);
            return memorySpace_.findDescriptor(range);
        }();
        if (!found.isOk()) {
            return ValueResult<Access>::createError(message, found.getDetail());
        }
        const MemoryDescriptor& descriptor = found.value();
        const ValueResult<std::uint32_t> chunk = checkRegionAccess(
            address, count, descriptor.alignment, descriptor.maxBytesPerPacket, payload.value(), message);
        if (!chunk.isOk()) {
            return ValueResult<Access>::createError(chunk.getMessage(), chunk.getDetail());
        }
        return Access{descriptor, chunk.value()};
    }

private:
    // Replaced while the property set attaches a link, possibly while another thread reads.
    mutable std::mutex memorySpaceMutex_;
    MemorySpace memorySpace_;
};

} // namespace core::connection
