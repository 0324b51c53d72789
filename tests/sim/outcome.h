#pragma once
// What one request does on the simulated core: the status it answers with and, for an OK answer, the
// payload it sends back.

#include <cstdint>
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

} // namespace sim
