#pragma once
// The frame recorder of a simulated 640-class core: when the host fires FRAME_CAPTURE_START (0x40 to
// the trigger register 0x4), the core records as many frames as the count register 0x700 names into
// its frame buffer and reports the buffer's address at 0x704. Each pixel tells its frame and place,
// so a test sees which frame and which words it got back. Installed by become640.

#include <cstdint>

#include "core/connection/rude_packet.h"
#include "sim/simulated_core.h"

namespace sim {

inline constexpr std::uint32_t FRAME_BUFFER_640 = 0xE0100000;
inline constexpr std::uint32_t FRAME_WIDTH_640 = 640;
inline constexpr std::uint32_t FRAME_HEIGHT_640 = 480;

// The value the recorder stores for pixel `pixel` of frame `frame` (both from 0).
std::uint16_t recordedPixel640(std::uint32_t frame, std::uint32_t pixel);

// The request observer of a 640-class core: records the frames after a frame-capture trigger.
void recordFramesOnCaptureTrigger640(SimulatedCore& core, const core::connection::RUDEPacket& request);

} // namespace sim
