#pragma once
// A RUDE frame for Python: builds request and response frames, checks them and takes them apart by
// forwarding to the connection layer's packet, which it holds by value. The public module does not
// register it; a host that wants it calls registerWrapper.

#include <cstdint>
#include <string>
#include <vector>

#include "core/connection/rude_packet.h"
#include "python/instance_guard.h"

namespace python {

class RUDEPacket {
public:
    using Bytes = std::vector<std::uint8_t>;
    using Status = core::connection::RUDEPacket::Status;

    // The bytes as given; nothing is checked until a validate call.
    explicit RUDEPacket(const Bytes& bytes) : packet_(bytes) {}
    RUDEPacket(const core::connection::RUDEPacket& packet) : packet_(packet) {}

    static RUDEPacket createReadRequest(std::uint8_t packetId, std::uint32_t address, std::uint8_t count);
    static RUDEPacket createWriteRequest(std::uint8_t packetId, std::uint32_t address, const Bytes& data);
    static RUDEPacket createFlashBurstStartRequest(std::uint8_t packetId, std::uint32_t address, std::uint32_t size);
    static RUDEPacket createFlashBurstEndRequest(std::uint8_t packetId, std::uint32_t address);
    static RUDEPacket createOkResponse(std::uint8_t packetId, std::uint32_t address, const Bytes& data);
    static RUDEPacket createErrorResponse(std::uint8_t packetId, std::uint32_t address, Status status);

    bool validate() const { return packet_.validate().isOk(); }
    bool validateAsResponse(std::uint32_t address) const { return packet_.validateAsResponse(address).isOk(); }
    bool validateAsOkResponse(std::uint32_t address, std::uint8_t expectedSize) const
    {
        return packet_.validateAsOkResponse(address, expectedSize).isOk();
    }
    bool validateAsRequest() const { return packet_.validateAsRequest().isOk(); }
    // RuntimeError "Invalid packet data!" when the first 7 bytes are no frame header.
    std::uint8_t getExpectedDataSize() const;
    // IndexError on an empty packet.
    std::uint8_t getPacketId() const { return packet_.getPacketId(); }
    // ValueError below 7 bytes, where no payload position exists; empty for exactly 7.
    Bytes getPayloadData() const;
    const Bytes& getPacketData() const { return packet_.getPacketData(); }
    std::string toString() const { return packet_.toString(); }

    // The enum RUDE_STATUS, then the class RUDEPacket; a second call on one module fails.
    static void registerWrapper(const pybind11::module_& module);

private:
    core::connection::RUDEPacket packet_;
};

} // namespace python
