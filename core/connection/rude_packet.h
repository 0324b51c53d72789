#pragma once
// One RUDE frame: the request and response builders, the header and frame checks, and the text form
// used in log lines. A packet is a plain value; the protocol client and the Python packet class own
// their packets.
//
// Frame layout (n = payload length, the frame is n + 8 bytes):
//   byte 0      0xA0 | packet id (0..15)
//   byte 1      command (request) or status (response)
//   bytes 2..5  address, little-endian
//   byte 6      n
//   bytes 7..   payload
//   last byte   sum of all preceding bytes, modulo 256

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/connection/result_device_info.h"
#include "core/connection/rude_wire_lists.h"
#include "core/base/result.h"

namespace core::connection {

class RUDEPacket {
public:
    // The request commands and response statuses; their rules, texts and device codes are the rows
    // of rude_tables.h, made from the same lists.
#define ZIRUDE_RUDE_ENUMERATOR(name, code, ...) name = code,
    enum class Command : std::uint8_t { ZIRUDE_RUDE_COMMANDS(ZIRUDE_RUDE_ENUMERATOR) };
    enum class Status : std::uint8_t { ZIRUDE_RUDE_STATUSES(ZIRUDE_RUDE_ENUMERATOR) };
#undef ZIRUDE_RUDE_ENUMERATOR

    static constexpr std::size_t HEADER_SIZE = 8; // the bytes read before the payload length is known
    static constexpr std::size_t FRAME_OVERHEAD = 8;
    static constexpr std::size_t MAX_PAYLOAD_SIZE = 255;

    RUDEPacket() = default;
    // Takes the bytes as they are; the checks below say whether they form a frame.
    explicit RUDEPacket(std::vector<std::uint8_t> bytes) : data_(std::move(bytes)) {}

    // Any frame. Only the low 4 bits of the packet id are used. Payloads above 255 bytes give a frame
    // whose length byte disagrees with its size, which validate() rejects; builders never make one.
    static RUDEPacket createPacket(std::uint8_t code, std::uint8_t packetId, std::uint32_t address,
                                   std::span<const std::uint8_t> payload);

    static RUDEPacket createReadRequest(std::uint8_t packetId, std::uint32_t address, std::uint8_t count);
    static RUDEPacket createWriteRequest(std::uint8_t packetId, std::uint32_t address,
                                         std::span<const std::uint8_t> data);
    // The burst size travels big-endian, unlike the address.
    static RUDEPacket createFlashBurstStartRequest(std::uint8_t packetId, std::uint32_t address, std::uint32_t size);
    static RUDEPacket createFlashBurstEndRequest(std::uint8_t packetId, std::uint32_t address);
    static RUDEPacket createFileOpenRequest(std::uint8_t packetId, std::uint32_t mode,
                                            std::span<const std::uint8_t> path);
    static RUDEPacket createFileCloseRequest(std::uint8_t packetId);
    static RUDEPacket createFileReadRequest(std::uint8_t packetId, std::uint8_t count);
    static RUDEPacket createFileWriteRequest(std::uint8_t packetId, std::span<const std::uint8_t> data);
    static RUDEPacket createFileRemoveRequest(std::uint8_t packetId, std::span<const std::uint8_t> path);
    static RUDEPacket createMakeDirectoryRequest(std::uint8_t packetId, std::span<const std::uint8_t> path);
    static RUDEPacket createFileSystemStatRequest(std::uint8_t packetId);
    // Payload: register-address length (low 8 bits), the register address, then the data.
    static RUDEPacket createBusWriteRequest(std::uint8_t packetId, std::uint32_t address,
                                           std::span<const std::uint8_t> registerAddress,
                                           std::span<const std::uint8_t> data);
    // Payload: register-address length, the register address, then the count.
    static RUDEPacket createBusReadRequest(std::uint8_t packetId, std::uint32_t address,
                                          std::span<const std::uint8_t> registerAddress, std::uint8_t count);
    static RUDEPacket createOkResponse(std::uint8_t packetId, std::uint32_t address,
                                       std::span<const std::uint8_t> data);
    static RUDEPacket createErrorResponse(std::uint8_t packetId, std::uint32_t address, Status status);

    // Low 4 bits of byte 0; throws std::out_of_range on an empty packet.
    std::uint8_t getPacketId() const;
    // Byte 1 (command or status); throws std::out_of_range below 2 bytes.
    std::uint8_t getCommand() const;
    // Bytes 2..5, little-endian; throws std::out_of_range below 6 bytes.
    std::uint32_t getAddress() const;
    // Bytes 7 .. size - 2; empty for a packet shorter than a whole empty frame.
    std::span<const std::uint8_t> getPayloadData() const;
    const std::vector<std::uint8_t>& getPacketData() const { return data_; }

    static bool isValidCommand(std::uint8_t code);

    // The payload length a received header announces: the bytes still to read after the first 8.
    ValueResult<std::uint8_t> getExpectedDataSize() const;
    VoidResult validate() const;
    VoidResult validateAsRequest() const;
    VoidResult validateAsResponse(std::uint32_t expectedAddress) const;
    VoidResult validateAsOkResponse(std::uint32_t expectedAddress, std::uint8_t expectedSize) const;
    // For file reads, where the device may answer with fewer bytes than asked for.
    VoidResult validateAsOkResponseMaxSize(std::uint32_t expectedAddress, std::uint8_t maxSize) const;

    // Every byte as "0xHH" followed by a blank.
    std::string toString() const;

    friend bool operator==(const RUDEPacket&, const RUDEPacket&) = default;

private:
    VoidResult validateOkResponse(std::uint32_t expectedAddress, std::uint8_t size, bool atMost) const;

    std::vector<std::uint8_t> data_;
};

// The device code an error status carries; null for OK and for values outside the status table.
const ResultDeviceInfo* rudeStatusToDeviceInfo(RUDEPacket::Status status);

ValueResult<std::uint8_t> makeInvalidPacketDataError(std::string detail);
VoidResult makeInvalidPacketError(std::string detail);
VoidResult makeRequestError(std::string detail);
VoidResult makeResponseError(std::string detail, const ResultSpecificInfo* info);

} // namespace core::connection
