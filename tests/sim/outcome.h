#pragma once
// What one request does on the simulated core: the status it answers with and, for an OK answer, the
// payload it sends back.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/connection/rude_packet.h"

namespace sim {

using Status = core::connection::RUDEPacket::Status;

struct Outcome {
    Status status = Status::OK;
    std::vector<std::uint8_t> data;

    static Outcome ok(std::vector<std::uint8_t> data = {}) { return {Status::OK, std::move(data)}; }
    static Outcome error(Status status) { return {status, {}}; }
};

// 32-bit numbers in the device's byte order (least significant byte first).
inline void appendLittleEndian32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}
// The number in the first four bytes, which the caller has checked are there.
inline std::uint32_t readLittleEndian32(std::span<const std::uint8_t> bytes)
{
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

// The trigger register of every model: a written bit starts the action it stands for.
inline constexpr std::uint32_t TRIGGER_ADDRESS = 0x4;

// For a write observer: the word a write put into the register at `registerAddress`; nothing for a
// write elsewhere or of less than a word.
inline std::optional<std::uint32_t> wordWrittenTo(std::uint32_t registerAddress, std::uint32_t address,
                                                  std::span<const std::uint8_t> bytes)
{
    if (address != registerAddress || bytes.size() < 4) {
        return std::nullopt;
    }
    return readLittleEndian32(bytes);
}

} // namespace sim
