#pragma once
// The RUDE protocol client: carries one request and its matching response at a time over a data link,
// for device memory, device files, the register bus and flash bursts. Each model property set owns one
// client and attaches a link to it when a connection opens. The client has no thread of its own; every
// exchange runs on the caller's thread under the client's exchange lock.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/connection/connection_status.h"
#include "core/connection/data_link_interface.h"
#include "core/connection/protocol_interface.h"
#include "core/connection/rude_packet.h"
#include "core/base/timeout.h"
#include "core/base/tracked_timed_mutex.h"

namespace core::connection {

class ProtocolInterfaceRUDE : public IProtocolInterface {
public:
    explicit ProtocolInterfaceRUDE(std::shared_ptr<Status> status);

    // Attaches a link (an empty pointer detaches) and starts a fresh connection-loss count. Packet ids
    // run on across attachments.
    void setDataLink(const std::shared_ptr<IDataLinkInterface>& link);

    // min(link's maxPacketSize - 8, 255); 0 without a link or for a link that cannot carry a frame.
    std::uint32_t maxPayloadSize() override;
    // `out` must fit one payload; a larger span is refused without sending anything.
    VoidResult read(std::span<std::uint8_t> out, std::uint32_t address,
                    const std::chrono::nanoseconds& timeout) override;
    // `data` must fit one payload; a larger span is refused without sending anything.
    VoidResult write(std::span<const std::uint8_t> data, std::uint32_t address,
                     const std::chrono::nanoseconds& timeout) override;

    // Raised by three receive time-outs in a row (or by setConnectionLost); cleared only by setDataLink.
    bool isConnectionLost() const { return connectionLost_.load(); }
    void setConnectionLost();

    // Device files. Close, read and write act on the file the device opened last; the open answers
    // with the size of the opened content.
    ValueResult<std::uint32_t> openFile(std::uint32_t mode, std::span<const std::uint8_t> path,
                                        const std::chrono::nanoseconds& timeout);
    VoidResult closeFile(const std::chrono::nanoseconds& timeout);
    // Up to `count` bytes; fewer at the end of the file.
    ValueResult<std::vector<std::uint8_t>> readFile(std::uint8_t count, const std::chrono::nanoseconds& timeout);
    VoidResult writeFile(std::span<const std::uint8_t> data, const std::chrono::nanoseconds& timeout);
    VoidResult removeFile(std::span<const std::uint8_t> path, const std::chrono::nanoseconds& timeout);
    VoidResult createDirectory(std::span<const std::uint8_t> path, const std::chrono::nanoseconds& timeout);
    // The two numbers of the statistics response, in payload order.
    ValueResult<std::pair<std::uint32_t, std::uint32_t>> getFileSystemStat(const std::chrono::nanoseconds& timeout);

    // Register bus.
    ValueResult<std::vector<std::uint8_t>> readBus(std::uint32_t address, std::span<const std::uint8_t> registerAddress,
                                                   std::uint8_t count, const std::chrono::nanoseconds& timeout);
    VoidResult writeBus(std::uint32_t address, std::span<const std::uint8_t> registerAddress,
                        std::span<const std::uint8_t> data, const std::chrono::nanoseconds& timeout);

    // Flash bursts: `size` is the burst length in the flash region's alignment units.
    VoidResult startFlashBurst(std::uint32_t address, std::uint32_t size, const std::chrono::nanoseconds& timeout);
    VoidResult endFlashBurst(std::uint32_t address, const std::chrono::nanoseconds& timeout);

private:
    using PacketBuilder = std::function<RUDEPacket(std::uint8_t packetId)>;

    // What a request whose response carries data expects of that response.
    struct ReadShape {
        const char* operation;           // "Read", "File open", ...: names the errors and log lines
        const char* noConnectionMessage; // when the link went away before the exchange started
        std::uint32_t address;           // the address field the response must echo
        std::uint32_t dataSize;          // the payload size expected (or the maximum)
        bool allowShorter;
    };

    // One exchange whose response carries data; takes the exchange lock itself.
    ValueResult<RUDEPacket> readTransaction(const ReadShape& shape, const PacketBuilder& build,
                                            const std::chrono::nanoseconds& timeout);
    // One exchange whose response has an empty payload; takes the exchange lock itself.
    VoidResult writeShaped(const char* noConnectionMessage, std::uint32_t address, const PacketBuilder& build,
                           const std::chrono::nanoseconds& timeout);
    // Sends a built request and waits for its empty OK response; the caller holds the exchange lock.
    VoidResult writeTransaction(IDataLinkInterface& link, const RUDEPacket& packet, std::uint32_t address,
                                const std::chrono::nanoseconds& timeout);
    ValueResult<RUDEPacket> waitForResponse(IDataLinkInterface& link, std::uint8_t packetId, std::uint32_t address,
                                            std::uint32_t dataSize, core::DurationNs remaining,
                                            const std::string& operation, bool allowShorter);
    ValueResult<RUDEPacket> receivePacket(IDataLinkInterface& link, const core::Timeout& deadline,
                                          const std::string& operation);
    // After a failed read or a bad frame the rest of the deadline is slept out and waiting input
    // dropped, so a late answer cannot be taken for the response to the next request.
    void sleepOutAndDrain(IDataLinkInterface& link, const core::Timeout& deadline);
    // Adds 1 to the counter and builds the request with it; the counter then holds the frame's id.
    RUDEPacket buildWithNextId(const PacketBuilder& build);

    std::atomic<std::shared_ptr<IDataLinkInterface>> dataLink_;
    std::shared_ptr<Status> status_;
    std::uint8_t packetId_ = 0;
    std::uint64_t noResponseCount_ = 0;
    std::atomic<bool> connectionLost_{false};
    core::TrackedTimedMutex exchangeMutex_;
};

// "{operation} error!" with the detail and info of the failure.
ValueResult<RUDEPacket> makeOperationError(const std::string& operation, std::string detail,
                                           const ResultSpecificInfo* info);

} // namespace core::connection
