#include "sim/core_dod640.h"

#include <vector>

namespace sim {

namespace {

std::vector<std::uint8_t> littleEndian(std::uint32_t word)
{
    std::vector<std::uint8_t> bytes;
    appendLittleEndian32(bytes, word);
    return bytes;
}

std::uint32_t wordAt(SimulatedCore& core, std::uint32_t address)
{
    const std::vector<std::uint8_t> bytes = core.memory().peek(address, 4);
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

} // namespace

void becomeDod640(SimulatedCore& core, Firmware640 firmware, std::uint32_t statusFlags,
                  std::array<std::uint8_t, 4> identifier)
{
    become640(core, firmware, statusFlags);
    core.memory().poke(0x0, identifier);
    setRegister(core, DOD640_PLUGIN_TYPE_ADDRESS, DOD640_PLUGIN_USB);
}

void setStatusDod640(SimulatedCore& core, Firmware640 firmware, std::uint32_t flags)
{
    core.memory().poke(STATUS_WORD_ADDRESS_640, littleEndian(statusWord640(firmware, flags)));
}

void setRegister(SimulatedCore& core, std::uint32_t address, std::uint32_t word)
{
    core.memory().poke(address, littleEndian(word));
}

std::uint32_t registerWord(SimulatedCore& core, std::uint32_t address)
{
    return wordAt(core, address);
}

void setFlashTwin(SimulatedCore& core, std::uint32_t address, std::uint32_t word)
{
    setRegister(core, flashTwinOf(address), word);
}

void loadRegistersFromFlash(SimulatedCore& core, std::initializer_list<std::uint32_t> addresses)
{
    for (const std::uint32_t address : addresses) {
        setRegister(core, address, registerWord(core, flashTwinOf(address)));
    }
}

} // namespace sim
