/*
 * Lays out a 640-class preset table at flash addresses and makes a simulated core serve it.
 * layoutPresetTable640 fills the map of (preset, attribute) pairs to addresses once.
 * servePresetTable640 then captures a copy of that table in a write observer, so later changes to
 * the caller's table never reach the core. The observer answers each four-byte request write with
 * one lookup, and it also handles the select-preset trigger bit.
 */
#include "sim/preset_table_640.h"

#include <vector>

namespace sim {

namespace {

constexpr std::uint32_t PRESETS_BASE = 0xD2000000;
constexpr std::uint32_t SET_SELECTED_PRESET = 0x10;
constexpr std::uint32_t SELECTED_PRESET_INDEX_ADDRESS = 0xA00;
constexpr std::uint32_t CURRENT_PRESET_INDEX_ADDRESS = 0xA04;
constexpr std::uint32_t PRESET_STRIDE = 0x00200000;

// Within a preset's block: the words, the two small tables, then the matrices.
std::uint32_t offsetOf(std::uint8_t attribute)
{
    // Every attribute without its own case is one word, sixteen bytes per attribute number;
    // attribute 2, for example, sits at 0x20 in its preset's block.
    switch (attribute) {
    case 3:
        return 0x00010000; // gain matrix
    case 4:
        return 0x00100000; // ONUC or SNUC matrix
    case 5:
        return 0x00001000; // GSK table
    case 14:
        return 0x00002000; // SNUC scale table
    default:
        return 0x10u * attribute; // one word
    }
}

} // namespace

std::uint32_t PresetTable640::addressOf(std::uint8_t presetIndex, std::uint8_t attribute) const
{
    // Attribute 15 is looked up as 4, so the SNUC matrix answers with the ONUC matrix's address;
    // any pair not in the map answers 0.
    const auto entry = addresses.find({presetIndex, attribute == 15 ? std::uint8_t{4} : attribute});
    return entry == addresses.end() ? 0 : entry->second;
}

PresetTable640 layoutPresetTable640(std::uint8_t attributeCount, std::uint8_t presetCount)
{
    PresetTable640 table{attributeCount, presetCount, {}};
    for (unsigned index = 0; index < presetCount; ++index) {
        // Only attributes 1 to 14 are placed, whatever attributeCount says; attributeCount reaches
        // the host only through the header. Example: preset 1, attribute 3 gives 0xD2000000 +
        // 0x200000 + 0x10000 = 0xD2210000.
        for (std::uint8_t attribute = 1; attribute <= 14; ++attribute) {
            table.addresses[{static_cast<std::uint8_t>(index), attribute}]
                = PRESETS_BASE + PRESET_STRIDE * index + offsetOf(attribute);
        }
    }
    return table;
}

void servePresetTable640(SimulatedCore& core, const PresetTable640& table)
{
    const std::vector<std::uint8_t> header{table.attributeCount, 0, table.presetCount, 0};
    core.memory().poke(PRESET_HEADER_ADDRESS_640, header);
    core.addWriteObserver([table](SimMemory& memory, std::uint32_t address, std::span<const std::uint8_t> bytes) {
        // The trigger is checked first and returns at once, so a trigger write is never taken as a
        // preset request.
        if (const auto trigger = wordWrittenTo(TRIGGER_ADDRESS, address, bytes);
            trigger && (*trigger & SET_SELECTED_PRESET) != 0) {
            memory.poke(CURRENT_PRESET_INDEX_ADDRESS, memory.peek(SELECTED_PRESET_INDEX_ADDRESS, 4));
            return;
        }
        if (address != PRESET_REQUEST_ADDRESS_640 || bytes.size() != 4) {
            return;
        }
        std::vector<std::uint8_t> answer;
        // A request is {attribute, 0, preset index, 0}, so byte 2 picks the preset and byte 0 the
        // attribute.
        appendLittleEndian32(answer, table.addressOf(bytes[2], bytes[0]));
        memory.poke(PRESET_ANSWER_ADDRESS_640, answer);
    });
}

} // namespace sim
