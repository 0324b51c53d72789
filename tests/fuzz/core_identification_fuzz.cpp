// Attaching each model's property set to a core whose identifier and status words come from the
// input, so every identification meets identifiers and status words of any shape.
//
// Input: 4 identifier bytes, then the status word of the 640-class cores (at 0xC) and that of the
// 1280-class core (at 0x8), little-endian; missing bytes are zero.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "core/base/time_source.h"
#include "core/models/dod640/properties_dod640.h"
#include "core/models/red640a2/properties_red640a2.h"
#include "core/models/zoz1280/properties_zoz1280.h"
#include "sim/core_640.h"
#include "sim/core_zoz1280.h"
#include "sim/in_memory_link.h"

namespace {

template <typename Set>
void attach(Set& set, sim::SimulatedCore& core)
{
    set.setDeviceInterface(set.createConnectionStateTransaction(), sim::InMemoryLink::to(core), {});
    set.disconnectInNewTransaction();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static core::ManualTimeSource clock;
    static core::ScopedTimeSource installed{clock};
    static const auto dod640 = core::PropertiesDod640::create(core::Properties::Mode::DIRECT, nullptr);
    static const auto red640a2 = core::PropertiesRed640A2::create(core::Properties::Mode::DIRECT, nullptr);
    static const auto zoz1280 = core::PropertiesZoz1280::create(core::Properties::Mode::DIRECT, nullptr, nullptr);

    std::uint8_t input[12] = {};
    std::copy_n(data, std::min(size, sizeof input), input);
    const std::span<const std::uint8_t> identifier(input, 4);

    sim::SimulatedCore core640;
    sim::become640(core640, sim::Firmware640::USER);
    core640.memory().poke(0x0, identifier);
    core640.memory().poke(sim::STATUS_WORD_ADDRESS_640, std::span<const std::uint8_t>(input + 4, 4));
    attach(*dod640, core640);
    attach(*red640a2, core640);

    sim::SimulatedCore core1280;
    sim::becomeZoz1280(core1280);
    core1280.memory().poke(0x0, identifier);
    core1280.memory().poke(sim::STATUS_WORD_ADDRESS_ZOZ1280, std::span<const std::uint8_t>(input + 8, 4));
    attach(*zoz1280, core1280);
    return 0;
}
