#pragma once
// An in-memory link to the simulated core whose fatal-error flag a test raises, as a link reports a
// connection it has lost.

#include <atomic>
#include <cstdint>
#include <span>

#include "sim/in_memory_link.h"
#include "sim/simulated_core.h"

namespace testing_support {

class BreakableLink : public sim::InMemoryLink {
public:
    explicit BreakableLink(sim::SimulatedCore& core)
        : InMemoryLink([&core](std::span<const std::uint8_t> bytes) { return core.receive(bytes); })
    {
    }
    bool hasConnectionError() override { return broken; }
    std::atomic<bool> broken{false};
};

} // namespace testing_support
