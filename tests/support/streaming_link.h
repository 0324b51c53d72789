#pragma once
// An in-memory link that is its own video source, as a serial link carrying the core's video is: it
// hands out the one stream the test made.

#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "core/connection/stream_interface.h"
#include "sim/in_memory_link.h"
#include "sim/simulated_core.h"

namespace testing_support {

class StreamingLink : public sim::InMemoryLink, public core::IStreamSource {
public:
    // A link that carries no requests.
    explicit StreamingLink(std::shared_ptr<core::IStream> stream) : stream_(std::move(stream)) {}
    // A link to the simulated core.
    StreamingLink(sim::SimulatedCore& core, std::shared_ptr<core::IStream> stream)
        : InMemoryLink([&core](std::span<const std::uint8_t> bytes) { return core.receive(bytes); }),
          stream_(std::move(stream))
    {
    }
    core::ValueResult<std::shared_ptr<core::IStream>> getStream() override { return stream_; }
    core::ValueResult<std::shared_ptr<core::IStream>> getCurrentStream() override { return stream_; }

private:
    const std::shared_ptr<core::IStream> stream_;
};

} // namespace testing_support
