#include "sim/core_zoz1280.h"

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
}

} // namespace sim
