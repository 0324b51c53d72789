#include "sim/core_zoz1280.h"

#include <optional>

namespace sim {

std::vector<MemoryRegion> memoryMapZoz1280()
{
    return {{0x00000000, 0xFFFFFFFF, MemoryRegion::Kind::READ_WRITE, 1, 128, 0x00}};
}

void becomeZoz1280(SimulatedCore& core, std::uint32_t statusWord)
{
    core.memory().setMap(memoryMapZoz1280());
    const std::uint8_t identifier[] = {0x50, 0x06, 0x58, 0x06};
    core.memory().poke(0x0, identifier);
    std::vector<std::uint8_t> word;
    appendLittleEndian32(word, statusWord);
    core.memory().poke(STATUS_WORD_ADDRESS_ZOZ1280, word);
    // The register holds the position of the rate among the three the core offers.
    core.setBaudrateRegister([](std::uint32_t code) -> std::optional<std::uint32_t> {
        constexpr std::uint32_t rates[] = {115200, 921600, 3000000};
        return code < 3 ? std::optional<std::uint32_t>(rates[code]) : std::nullopt;
    });
}

} // namespace sim
