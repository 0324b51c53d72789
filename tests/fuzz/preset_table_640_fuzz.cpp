// A 640-class core's preset table against arbitrary answers: the attach reads the header, asks for
// every attribute's address and registers the per-preset properties; then the lens ranges and every
// preset identifier are read.
//
// Input: bytes 0-3 the header ({attribute count, -, preset count, -}); the rest, eight bytes at a time,
// the address the core answers to each attribute request in turn (0 once the input is used up) and
// the word stored there, which identifiers and time stamps read. The attach
// must succeed whatever the table says, serve at most 16 presets, give every served preset its
// identifier, and leave the lens ranges readable.
//
// One property set serves the whole run and is attached to each input's core in turn, as the target
// object keeps its set across connections: building a set per input took most of the time and
// buried each input's coverage under the builders'.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/models/dod640/properties_dod640.h"
#include "core/types/property_ids.h"
#include "sim/core_dod640.h"
#include "sim/in_memory_link.h"
#include "sim/preset_table_640.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4) {
        return 0;
    }
    using Ids = core::PropertyIds;
    sim::SimulatedCore simulated;
    sim::becomeDod640(simulated, sim::Firmware640::USER);
    simulated.memory().poke(sim::PRESET_HEADER_ADDRESS_640, std::vector<std::uint8_t>(data, data + 4));
    std::size_t next = 4;
    simulated.addWriteObserver([&](sim::SimMemory& memory, std::uint32_t address, std::span<const std::uint8_t>) {
        if (address != sim::PRESET_REQUEST_ADDRESS_640) {
            return;
        }
        std::vector<std::uint8_t> answer(4, 0);
        std::vector<std::uint8_t> stored(4, 0);
        if (next + 8 <= size) {
            answer.assign(data + next, data + next + 4);
            stored.assign(data + next + 4, data + next + 8);
            next += 8;
        }
        memory.poke(sim::PRESET_ANSWER_ADDRESS_640, answer);
        const std::uint32_t placed = std::uint32_t{answer[0]} | std::uint32_t{answer[1]} << 8
            | std::uint32_t{answer[2]} << 16 | std::uint32_t{answer[3]} << 24;
        if (placed <= 0xFFFFFFFC) {
            memory.poke(placed, stored);
        }
    });
    auto link = std::make_shared<sim::InMemoryLink>(
        [&simulated](std::span<const std::uint8_t> bytes) { return simulated.receive(bytes); });
    static const auto properties = core::PropertiesDod640::create(core::Properties::Mode::DIRECT, nullptr);
    if (!properties->setDeviceInterface(properties->createConnectionStateTransaction(), link, {}).isOk()) {
        throw std::logic_error("attach failed");
    }
    const unsigned presets = properties->getPresetCount();
    if (presets > Ids::PRESET_COUNT) {
        throw std::logic_error("more presets than identifiers");
    }
    {
        const auto transaction = properties->createTransaction();
        for (unsigned index = 0; index < presets; ++index) {
            if (!properties->getAdapters().contains(Ids::presetPresetId(index))) {
                throw std::logic_error("a served preset without identifier");
            }
            transaction.getValue<core::PresetId>(Ids::presetPresetId(index));
            transaction.getPropertyValueAsString(Ids::presetTimestamp(index));
        }
        const auto all = transaction.getValue<std::vector<core::PresetId>>(Ids::ALL_VALID_LENS_RANGES);
        if (all && all->isOk() && all->value().size() > presets) {
            throw std::logic_error("more lens ranges than presets");
        }
        transaction.getValue<core::PresetId>(Ids::ACTIVE_LENS_RANGE);
    }
    // The core and its link end with the input.
    if (!properties->setDeviceInterface(properties->createConnectionStateTransaction(), nullptr, {}).isOk()) {
        throw std::logic_error("detach failed");
    }
    return 0;
}
