// RUDE frames as they arrive from a core: every check and accessor on arbitrary bytes. A check that
// accepts a frame promises the accessors can read it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "core/connection/rude_packet.h"

using core::connection::RUDEPacket;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 5) {
        return 0;
    }
    // The first five bytes choose what the caller expects: address and payload size.
    const std::uint32_t expectedAddress = static_cast<std::uint32_t>(data[0]) | (static_cast<std::uint32_t>(data[1]) << 8) |
                                          (static_cast<std::uint32_t>(data[2]) << 16) |
                                          (static_cast<std::uint32_t>(data[3]) << 24);
    const std::uint8_t expectedSize = data[4];
    const RUDEPacket packet(std::vector<std::uint8_t>(data + 5, data + size));

    (void)packet.getExpectedDataSize();
    (void)packet.validateAsRequest();
    (void)packet.validateAsResponse(expectedAddress);
    (void)packet.validateAsOkResponseMaxSize(expectedAddress, expectedSize);
    (void)packet.toString();
    (void)packet.getPayloadData();
    const bool valid = packet.validate().isOk();
    const bool okResponse = packet.validateAsOkResponse(expectedAddress, expectedSize).isOk();
    try {
        (void)packet.getPacketId();
        (void)packet.getCommand();
        (void)packet.getAddress();
    } catch (const std::out_of_range&) {
        // Documented for frames too short to hold the field; a valid frame never is.
        if (valid) {
            std::abort();
        }
    }
    if (okResponse && packet.getPayloadData().size() != expectedSize) {
        std::abort();
    }
    return 0;
}
