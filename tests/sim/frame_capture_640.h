#pragma once
// The frame recorder of a simulated 640-class core: when the host fires FRAME_CAPTURE_START (0x40 to
// the trigger register 0x4), the core records as many frames as the count register 0x700 names into
// its frame buffer and reports the buffer's address at 0x704. Each pixel tells its frame and place,
// so a test sees which frame and which words it got back.

#include <cstdint>
#include <span>
#include <vector>

#include "sim/sim_memory.h"
#include "sim/simulated_core.h"

namespace sim {

inline constexpr std::uint32_t FRAME_BUFFER_640 = 0xE0100000;
inline constexpr std::uint32_t FRAME_WIDTH_640 = 640;
inline constexpr std::uint32_t FRAME_HEIGHT_640 = 480;

// The value the recorder stores for pixel `pixel` of frame `frame` (both from 0).
std::uint16_t recordedPixel640(std::uint32_t frame, std::uint32_t pixel);

// Records `count` frames into the frame buffer and reports its address at 0x704.
void recordFrames640(SimMemory& memory, std::uint32_t count);

// A memory write the core carried out: after the frame-capture trigger, the frames 0x700 names are
// recorded. The shape of a write observer of the core.
void recordFramesOnCaptureTrigger640(SimMemory& memory, std::uint32_t address, std::span<const std::uint8_t> bytes);

// For in-memory links: serves the request bytes, then shows the recorder each write the core took.
std::vector<Reply> serveWithFrameCapture640(SimulatedCore& core, std::span<const std::uint8_t> bytes);

} // namespace sim
