#pragma once
// How the simulated core restarts when the host fires a reset through its trigger register: the write
// is acknowledged, then the core drops off the line for a while and comes back, possibly at another
// line rate (SimulatedCore::setLineRate) and running other firmware.

#include <cstdint>
#include <functional>
#include <optional>

#include "core/base/time_source.h"

namespace sim {

class SimulatedCore;

struct Restart {
    std::uint32_t address = 0x4; // the trigger register
    std::uint32_t word = 0;      // the word (least significant byte first) that restarts the core
    // Silent this long on the time source after the acknowledgement.
    core::DurationNs downTime = 0;
    // The line speed in bit/s the core comes back at; unchanged when empty.
    std::optional<std::uint32_t> bitRateAfter;
    // The state it comes back in (another firmware, another status word); nothing changes when empty.
    std::function<void(SimulatedCore&)> comeBack;
};

} // namespace sim
