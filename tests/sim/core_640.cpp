/*
 * Gives the simulated core its 640-class behaviour: a region table for the loader or the main
 * firmware, a status word whose bits 3 and 4 carry the firmware code, and a baudrate register read
 * as an item number. become640 installs the map, demands complete flash bursts, then pokes the
 * status word at 0xC, which lies in a register region of both maps. It changes only the map and
 * that word; other stored bytes stay as they were.
 */
#include "sim/core_640.h"

#include <optional>

#include "core/types/baudrate.h"

namespace sim {

namespace {

using Kind = MemoryRegion::Kind;

constexpr std::uint32_t DEVICE_TYPE_SHIFT = 3;
// Bits 3 and 4, that is 0x18.
constexpr std::uint32_t DEVICE_TYPE_MASK = 3u << DEVICE_TYPE_SHIFT;

// Registers answer one word per request; erased flash reads as 0xFF.
MemoryRegion registers(std::uint32_t first, std::uint32_t last)
{
    return {first, last, Kind::READ_WRITE, 4, 4, 0x00};
}

MemoryRegion flash(std::uint32_t first, std::uint32_t last)
{
    return {first, last, Kind::FLASH, 4, 252, 0xFF};
}

} // namespace

std::vector<MemoryRegion> memoryMap640(Firmware640 firmware)
{
    // The loader answers only a few register windows besides the two flash regions; the main
    // firmware answers far wider ones.
    if (firmware == Firmware640::LOADER) {
        return {
            registers(0x00000000, 0x00000007), registers(0x0000000C, 0x0000000F),
            registers(0x00000100, 0x00000107), registers(0x00000170, 0x00000173),
            registers(0x00000400, 0x00000403), flash(0xD0000000, 0xDFFFFFFF),
            flash(0x003F0000, 0x007FC543),
        };
    }
    return {
        registers(0x00000000, 0x00000FFF),
        registers(0x20000000, 0x20001FFF),
        registers(0x21000000, 0x21007FFF),
        registers(0x22000000, 0x22001FFF),
        registers(0x23000000, 0x23007FFF),
        registers(0x30000000, 0x300040FF),
        {0x50000000, 0x500000F9, Kind::READ_WRITE, 1, 1, 0x00}, // byte window
        flash(0xD0000000, 0xDFFFFFFF),
        {0xE0000000, 0xFFFFFFFF, Kind::READ_WRITE, 8, 248, 0x00}, // 8-byte units
        flash(0x003F0000, 0x007FC543),
    };
}

std::uint32_t statusWord640(Firmware640 firmware, std::uint32_t flags)
{
    // Firmware bits in `flags` are cleared before the code goes in, for example ADMIN (2) with
    // flags 0x19 gives 0x01 | 0x10 = 0x11.
    return (flags & ~DEVICE_TYPE_MASK) | static_cast<std::uint32_t>(firmware) << DEVICE_TYPE_SHIFT;
}

void become640(SimulatedCore& core, Firmware640 firmware, std::uint32_t statusFlags)
{
    core.memory().setMap(memoryMap640(firmware));
    core.memory().requireCompleteBursts(true);
    std::vector<std::uint8_t> word;
    appendLittleEndian32(word, statusWord640(firmware, statusFlags));
    core.memory().poke(STATUS_WORD_ADDRESS_640, word);
    // The register holds the rate's item number.
    core.setBaudrateRegister([](std::uint32_t item) -> std::optional<std::uint32_t> {
        // Item numbers that baudrateToBitRate maps to zero or below give no rate (nullopt).
        const std::int32_t rate = core::baudrateToBitRate(static_cast<core::Baudrate::Item>(item));
        return rate > 0 ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(rate)) : std::nullopt;
    });
}

} // namespace sim
