/*
 * Builds and checks RUDE frames. A frame holds the sync nibble and packet id in byte 0, a command
 * or status in byte 1, a little-endian address in bytes 2 to 5, the payload length in byte 6, the
 * payload, and a checksum that is the low 8 bits of the sum of all earlier bytes. Every factory
 * goes through createPacket. validate checks the frame alone; the request, response and
 * OK-response checks add one side's rules on top, returning errors with device info where one
 * applies, while the field accessors throw on frames too short for their field.
 */
#include "core/connection/rude_packet.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "core/types/address_range.h"
#include "core/connection/rude_tables.h"
#include "core/base/format.h"

namespace core::connection {

namespace {

using Code = ResultDeviceInfo::Code;

bool isKnownStatus(std::uint8_t status)
{
    return findRudeStatus(status) != nullptr;
}

// Example for BUS_READ: a 2-byte register address gives payload [2, r0, r1, count], so the size
// must be 2 + 2 = 4; BUS_WRITE allows any number of data bytes after the register address.
bool payloadFits(const RudeCommandRow& rule, std::span<const std::uint8_t> payload)
{
    const std::size_t p = payload.size();
    switch (rule.rule) {
    case RudePayloadRule::EXACTLY:
        return p == rule.size;
    case RudePayloadRule::AT_LEAST:
        return p >= rule.size;
    case RudePayloadRule::BUS_WRITE:
        return p >= 1 && p >= std::size_t{payload[0]} + 1;
    case RudePayloadRule::BUS_READ:
        return p >= 1 && p == std::size_t{payload[0]} + 2;
    }
    // Reached only for a rule value outside the switch, which is refused.
    return false;
}

// Byte 1 is a request command or a response status.
bool isKnownCode(std::uint8_t code)
{
    // validate accepts either, so a frame can be checked before it is known to be a request or a
    // response; the side-specific checks narrow it.
    return RUDEPacket::isValidCommand(code) || isKnownStatus(code);
}

std::string hexByte(std::uint8_t value)
{
    return toHexDigits(value, true);
}

std::uint8_t checksumOf(std::span<const std::uint8_t> bytes)
{
    // Summed as unsigned and cut to 8 bits: bytes adding up to 0x1F0 give 0xF0.
    return static_cast<std::uint8_t>(std::accumulate(bytes.begin(), bytes.end(), 0u));
}

std::span<const std::uint8_t> asBytes(const std::uint8_t& value)
{
    // The span points at value, so value must outlive it; the callers pass a parameter straight
    // into createPacket.
    return {&value, 1};
}

std::vector<std::uint8_t> lengthPrefixed(std::span<const std::uint8_t> registerAddress,
                                         std::span<const std::uint8_t> tail)
{
    std::vector<std::uint8_t> payload;
    payload.reserve(1 + registerAddress.size() + tail.size());
    // The leading length byte is what the bus payload rules read as payload[0].
    payload.push_back(static_cast<std::uint8_t>(registerAddress.size()));
    payload.insert(payload.end(), registerAddress.begin(), registerAddress.end());
    payload.insert(payload.end(), tail.begin(), tail.end());
    return payload;
}

const ResultDeviceInfo* transferError()
{
    return ResultDeviceInfo::get(Code::TRANSFER_ERROR);
}

} // namespace

RUDEPacket RUDEPacket::createPacket(std::uint8_t code, std::uint8_t packetId, std::uint32_t address,
                                    std::span<const std::uint8_t> payload)
{
    // Zero-filled, so only the fields set below need writing.
    std::vector<std::uint8_t> bytes(payload.size() + FRAME_OVERHEAD, 0);
    // Only the low 4 bits of packetId are kept: id 0x13 becomes 3, giving byte 0xA3.
    bytes[0] = static_cast<std::uint8_t>(0xA0 | (packetId & 0x0F));
    bytes[1] = code;
    // Least significant byte first: address 0x12345678 is written as 78 56 34 12.
    for (int i = 0; i < 4; ++i) {
        bytes[2 + i] = static_cast<std::uint8_t>(address >> (8 * i));
    }
    bytes[6] = static_cast<std::uint8_t>(payload.size());
    std::copy(payload.begin(), payload.end(), bytes.begin() + 7);
    // Computed last, over every byte already placed, the length included.
    bytes.back() = checksumOf(std::span(bytes).first(bytes.size() - 1));
    return RUDEPacket(std::move(bytes));
}

RUDEPacket RUDEPacket::createReadRequest(std::uint8_t packetId, std::uint32_t address, std::uint8_t count)
{
    return createPacket(static_cast<std::uint8_t>(Command::READ), packetId, address, asBytes(count));
}

RUDEPacket RUDEPacket::createWriteRequest(std::uint8_t packetId, std::uint32_t address,
                                          std::span<const std::uint8_t> data)
{
    return createPacket(static_cast<std::uint8_t>(Command::WRITE), packetId, address, data);
}

RUDEPacket RUDEPacket::createFlashBurstStartRequest(std::uint8_t packetId, std::uint32_t address, std::uint32_t size)
{
    // Unlike the header address, the burst size is big-endian: 0x00010000 becomes 00 01 00 00.
    const std::uint8_t bigEndian[4] = {static_cast<std::uint8_t>(size >> 24), static_cast<std::uint8_t>(size >> 16),
                                       static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)};
    return createPacket(static_cast<std::uint8_t>(Command::FLASH_BURST_START), packetId, address, bigEndian);
}

RUDEPacket RUDEPacket::createFlashBurstEndRequest(std::uint8_t packetId, std::uint32_t address)
{
    return createPacket(static_cast<std::uint8_t>(Command::FLASH_BURST_END), packetId, address, {});
}

RUDEPacket RUDEPacket::createFileOpenRequest(std::uint8_t packetId, std::uint32_t mode,
                                             std::span<const std::uint8_t> path)
{
    // The address field carries the open mode.
    return createPacket(static_cast<std::uint8_t>(Command::FILE_OPEN), packetId, mode, path);
}

RUDEPacket RUDEPacket::createFileCloseRequest(std::uint8_t packetId)
{
    return createPacket(static_cast<std::uint8_t>(Command::FILE_CLOSE), packetId, 0, {});
}

RUDEPacket RUDEPacket::createFileReadRequest(std::uint8_t packetId, std::uint8_t count)
{
    return createPacket(static_cast<std::uint8_t>(Command::FILE_READ), packetId, 0, asBytes(count));
}

RUDEPacket RUDEPacket::createFileWriteRequest(std::uint8_t packetId, std::span<const std::uint8_t> data)
{
    return createPacket(static_cast<std::uint8_t>(Command::FILE_WRITE), packetId, 0, data);
}

RUDEPacket RUDEPacket::createFileRemoveRequest(std::uint8_t packetId, std::span<const std::uint8_t> path)
{
    return createPacket(static_cast<std::uint8_t>(Command::FILE_REMOVE), packetId, 0, path);
}

RUDEPacket RUDEPacket::createMakeDirectoryRequest(std::uint8_t packetId, std::span<const std::uint8_t> path)
{
    return createPacket(static_cast<std::uint8_t>(Command::MAKE_DIRECTORY), packetId, 0, path);
}

RUDEPacket RUDEPacket::createFileSystemStatRequest(std::uint8_t packetId)
{
    return createPacket(static_cast<std::uint8_t>(Command::FILE_SYSTEM_STAT), packetId, 0, {});
}

RUDEPacket RUDEPacket::createBusWriteRequest(std::uint8_t packetId, std::uint32_t address,
                                            std::span<const std::uint8_t> registerAddress,
                                            std::span<const std::uint8_t> data)
{
    return createPacket(static_cast<std::uint8_t>(Command::BUS_WRITE), packetId, address,
                        lengthPrefixed(registerAddress, data));
}

RUDEPacket RUDEPacket::createBusReadRequest(std::uint8_t packetId, std::uint32_t address,
                                           std::span<const std::uint8_t> registerAddress, std::uint8_t count)
{
    // The count is the single byte after the register address, as the BUS_READ rule requires.
    return createPacket(static_cast<std::uint8_t>(Command::BUS_READ), packetId, address,
                        lengthPrefixed(registerAddress, asBytes(count)));
}

RUDEPacket RUDEPacket::createOkResponse(std::uint8_t packetId, std::uint32_t address,
                                        std::span<const std::uint8_t> data)
{
    return createPacket(static_cast<std::uint8_t>(Status::OK), packetId, address, data);
}

RUDEPacket RUDEPacket::createErrorResponse(std::uint8_t packetId, std::uint32_t address, Status status)
{
    return createPacket(static_cast<std::uint8_t>(status), packetId, address, {});
}

std::uint8_t RUDEPacket::getPacketId() const
{
    if (data_.empty()) {
        throw std::out_of_range("RUDE packet is empty");
    }
    return data_[0] & 0x0F;
}

std::uint8_t RUDEPacket::getCommand() const
{
    if (data_.size() < 2) {
        throw std::out_of_range("RUDE packet has no command byte");
    }
    return data_[1];
}

std::span<const std::uint8_t> RUDEPacket::getPayloadData() const
{
    // A frame always has its 7 header bytes and the checksum; anything shorter has no payload.
    if (data_.size() < FRAME_OVERHEAD) {
        return {};
    }
    // Skips the 7 header bytes and the trailing checksum: a 10-byte frame yields bytes 7 and 8.
    return std::span(data_).subspan(7, data_.size() - FRAME_OVERHEAD);
}

bool RUDEPacket::isValidCommand(std::uint8_t code)
{
    return findRudeCommand(code) != nullptr;
}

std::uint32_t RUDEPacket::getAddress() const
{
    if (data_.size() < 6) {
        throw std::out_of_range("RUDE packet has no address field");
    }
    return std::uint32_t{data_[2]} | std::uint32_t{data_[3]} << 8 | std::uint32_t{data_[4]} << 16 |
           std::uint32_t{data_[5]} << 24;
}

ValueResult<std::uint8_t> RUDEPacket::getExpectedDataSize() const
{
    // Needs only the 7 header bytes, so the length can be read from a header alone; the frame's
    // total size and checksum are not checked.
    if (data_.size() <= 6) {
        return makeInvalidPacketDataError(core::format("not enough data - size: {}", data_.size()));
    }
    if ((data_[0] & 0xF0) != 0xA0) {
        return makeInvalidPacketDataError(core::format("invalid synchronization value: {} expected: {}",
                                                       hexByte(data_[0] & 0xF0), hexByte(0xA0)));
    }
    if (!isKnownCode(data_[1])) {
        return makeInvalidPacketDataError(core::format("invalid command/status: {}", hexByte(data_[1])));
    }
    return data_[6];
}

VoidResult RUDEPacket::validate() const
{
    // At least 8 bytes: the 7 header bytes and the checksum of an empty payload.
    if (data_.size() <= 7) {
        return makeInvalidPacketError(core::format("invalid size: {}", data_.size()));
    }
    if ((data_[0] & 0xF0) != 0xA0) {
        return makeInvalidPacketError(core::format("invalid synchronization value: {} expected: {}",
                                                   hexByte(data_[0] & 0xF0), hexByte(0xA0)));
    }
    if (!isKnownCode(data_[1])) {
        return makeInvalidPacketError(core::format("invalid command/status: {}", hexByte(data_[1])));
    }
    const std::size_t payloadSize = data_.size() - FRAME_OVERHEAD;
    // Example: a 12-byte frame has a 4-byte payload, so byte 6 must be 4.
    if (data_[6] != payloadSize) {
        return makeInvalidPacketError(core::format("invalid count value: {} current data size: {}",
                                                   unsigned{data_[6]}, payloadSize));
    }
    // Checked after the length, so a frame cut short reports its size rather than a checksum
    // mismatch.
    const std::uint8_t calculated = checksumOf(std::span(data_).first(data_.size() - 1));
    if (calculated != data_.back()) {
        return makeInvalidPacketError(core::format("invalid checksum: {} calculated: {}", unsigned{data_.back()},
                                                   unsigned{calculated}));
    }
    return VoidResult::createOk();
}

VoidResult RUDEPacket::validateAsRequest() const
{
    const VoidResult valid = validate();
    if (!valid.isOk()) {
        // Keeps the frame error's detail but drops its device info; request errors carry none.
        return makeRequestError(valid.getDetail());
    }
    const RudeCommandRow* rule = findRudeCommand(data_[1]);
    // Reached when byte 1 is a status: the frame is well formed but is a response.
    if (rule == nullptr) {
        return makeRequestError(core::format("invalid RUDE - invalid request command: {} address: {}",
                                             hexByte(data_[1]), toHexString(getAddress())));
    }
    const std::span<const std::uint8_t> payload = getPayloadData();
    if (!payloadFits(*rule, payload)) {
        // The table row's detail is a pattern taking the payload size and the address.
        return makeRequestError(core::format(rule->detail, payload.size(), toHexString(getAddress())));
    }
    return VoidResult::createOk();
}

VoidResult RUDEPacket::validateAsResponse(std::uint32_t expectedAddress) const
{
    const VoidResult valid = validate();
    if (!valid.isOk()) {
        // Unlike the request side, the frame error's transfer-error info is kept.
        return makeResponseError(valid.getDetail(), valid.getSpecificInfo());
    }
    // A command in byte 1 passes validate but is refused here.
    if (!isKnownStatus(data_[1])) {
        return makeResponseError(core::format("invalid RUDE - invalid response status: {} address: {}",
                                              hexByte(data_[1]), toHexString(getAddress())),
                                 transferError());
    }
    // The response must carry the expected address; a mismatch counts as a transfer error.
    if (getAddress() != expectedAddress) {
        return makeResponseError(core::format("invalid RUDE - response address: {} expected: {}",
                                              toHexString(getAddress()), toHexString(expectedAddress)),
                                 transferError());
    }
    return VoidResult::createOk();
}

VoidResult RUDEPacket::validateOkResponse(std::uint32_t expectedAddress, std::uint8_t size, bool atMost) const
{
    const VoidResult valid = validateAsResponse(expectedAddress);
    if (!valid.isOk()) {
        return valid;
    }
    const auto status = static_cast<Status>(data_[1]);
    // findRudeStatus cannot return null here, since validateAsResponse already required a known
    // status.
    if (status != Status::OK) {
        return makeResponseError(core::format("RUDE response error code: {} - {} address: {}", hexByte(data_[1]),
                                              findRudeStatus(data_[1])->text, toHexString(getAddress())),
                                 rudeStatusToDeviceInfo(status));
    }
    const std::size_t payloadSize = data_.size() - FRAME_OVERHEAD;
    // Example: with size 4, a 3-byte payload passes when atMost and fails otherwise; a 5-byte
    // payload fails both.
    if (atMost ? payloadSize > size : payloadSize != size) {
        const char* pattern = atMost ? "RUDE response data size: {} expected max: {} address: {}"
                                     : "RUDE response data size: {} expected: {} address: {}";
        return makeResponseError(core::format(pattern, payloadSize, unsigned{size}, toHexString(getAddress())),
                                 transferError());
    }
    return VoidResult::createOk();
}

VoidResult RUDEPacket::validateAsOkResponse(std::uint32_t expectedAddress, std::uint8_t expectedSize) const
{
    return validateOkResponse(expectedAddress, expectedSize, false);
}

VoidResult RUDEPacket::validateAsOkResponseMaxSize(std::uint32_t expectedAddress, std::uint8_t maxSize) const
{
    return validateOkResponse(expectedAddress, maxSize, true);
}

std::string RUDEPacket::toString() const
{
    std::string text;
    text.reserve(data_.size() * 5);
    // Every byte, the last included, is followed by a space.
    for (const std::uint8_t byte : data_) {
        text += hexByte(byte);
        text += ' ';
    }
    return text;
}

const ResultDeviceInfo* rudeStatusToDeviceInfo(RUDEPacket::Status status)
{
    const RudeStatusRow* row = findRudeStatus(static_cast<std::uint8_t>(status));
    // An unknown status maps to no device info rather than a default.
    return row == nullptr ? nullptr : ResultDeviceInfo::get(row->deviceCode);
}

ValueResult<std::uint8_t> makeInvalidPacketDataError(std::string detail)
{
    return ValueResult<std::uint8_t>::createError("Invalid packet data!", std::move(detail), transferError());
}

VoidResult makeInvalidPacketError(std::string detail)
{
    return VoidResult::createError("Invalid packet!", std::move(detail), transferError());
}

VoidResult makeRequestError(std::string detail)
{
    return VoidResult::createError("Request error!", std::move(detail), nullptr);
}

VoidResult makeResponseError(std::string detail, const ResultSpecificInfo* info)
{
    return VoidResult::createError("Response error!", std::move(detail), info);
}

} // namespace core::connection
