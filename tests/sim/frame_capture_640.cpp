/*
 * Simulates the frame recorder of a 640-class core. When a write sets FRAME_CAPTURE_START in the
 * trigger register, recordFramesOnCaptureTrigger640 reads the low byte of the count register.
 * recordFrames640 then fills the frame buffer frame by frame, each pixel a little-endian 16-bit
 * value from recordedPixel640, and stores the buffer's address at 0x704. serveWithFrameCapture640
 * gets the same effect by parsing each request again after the core has handled it, and running
 * the recorder on WRITE requests.
 */
#include "sim/frame_capture_640.h"

#include "core/connection/rude_packet.h"

namespace sim {

namespace {

constexpr std::uint32_t FRAME_CAPTURE_START = 0x40;
constexpr std::uint32_t COUNT_ADDRESS = 0x700;
constexpr std::uint32_t FRAME_ADDRESS_ADDRESS = 0x704;

} // namespace

std::uint16_t recordedPixel640(std::uint32_t frame, std::uint32_t pixel)
{
    // Frame number in bits 12 and up, XORed with the pixel's offset within its 4096 block and with
    // the block index. For example, frame 2, pixel 5 gives 8192 ^ 5 ^ 0 = 8197.
    return static_cast<std::uint16_t>((frame << 12) ^ (pixel & 0x0FFF) ^ (pixel >> 12));
}

void recordFrames640(SimMemory& memory, std::uint32_t count)
{
    constexpr std::uint32_t pixels = FRAME_WIDTH_640 * FRAME_HEIGHT_640;
    std::vector<std::uint8_t> frame(2 * pixels);
    for (std::uint32_t f = 0; f < count; ++f) {
        for (std::uint32_t p = 0; p < pixels; ++p) {
            const std::uint16_t value = recordedPixel640(f, p);
            frame[2 * p] = static_cast<std::uint8_t>(value);
            frame[2 * p + 1] = static_cast<std::uint8_t>(value >> 8);
        }
        // Frames lie back to back, each 2 * 640 * 480 = 614400 bytes.
        memory.poke(FRAME_BUFFER_640 + f * 2 * pixels, frame);
    }
    std::vector<std::uint8_t> address;
    appendLittleEndian32(address, FRAME_BUFFER_640);
    memory.poke(FRAME_ADDRESS_ADDRESS, address);
}

void recordFramesOnCaptureTrigger640(SimMemory& memory, std::uint32_t address, std::span<const std::uint8_t> bytes)
{
    const std::optional<std::uint32_t> trigger = wordWrittenTo(TRIGGER_ADDRESS, address, bytes);
    if (!trigger || (*trigger & FRAME_CAPTURE_START) == 0) {
        return;
    }
    // The core keeps the count in the low byte of its register.
    recordFrames640(memory, readLittleEndian32(memory.peek(COUNT_ADDRESS, 4)) & 0xFF);
}

std::vector<Reply> serveWithFrameCapture640(SimulatedCore& core, std::span<const std::uint8_t> bytes)
{
    using core::connection::RUDEPacket;
    // The core answers first, so the recorder sees the trigger only after the write has reached
    // memory.
    std::vector<Reply> replies = core.receive(bytes);
    const RUDEPacket request(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    if (static_cast<RUDEPacket::Command>(request.getCommand()) == RUDEPacket::Command::WRITE) {
        recordFramesOnCaptureTrigger640(core.memory(), request.getAddress(), request.getPayloadData());
    }
    return replies;
}

} // namespace sim
