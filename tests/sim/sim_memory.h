#pragma once
// The memory of the simulated core: a sparse byte store behind a table of regions, each with its own
// rules (alignment, largest request, read-only, flash written through bursts). A later model map is
// just another region table handed to setMap.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "sim/outcome.h"

namespace sim {

struct MemoryRegion {
    enum class Kind {
        READ_WRITE,
        READ_ONLY,
        FLASH, // written only inside an open flash burst
    };

    std::uint32_t first = 0;
    std::uint32_t last = 0;
    Kind kind = Kind::READ_WRITE;
    std::uint32_t alignment = 1;           // address and count must be multiples of it
    std::uint32_t maxBytesPerPacket = 255; // the largest count of one request
    std::uint8_t fill = 0;                 // the value of bytes never written (0xFF for erased flash)
};

// A map for tests that need no model: registers, a read-only block, byte-wide RAM and flash.
std::vector<MemoryRegion> defaultMemoryMap();

class SimMemory {
public:
    // Flash bursts never cross a sector boundary.
    static constexpr std::uint32_t FLASH_SECTOR_SIZE = 0x10000;

    explicit SimMemory(std::vector<MemoryRegion> map = defaultMemoryMap());

    // Installs another region table; stored bytes stay where they are.
    void setMap(std::vector<MemoryRegion> map);
    const std::vector<MemoryRegion>& map() const { return map_; }

    // Direct access for test set-up and checks, without the region rules; unwritten bytes read as
    // their region's fill value (0 outside every region).
    void poke(std::uint32_t address, std::span<const std::uint8_t> bytes);
    // The contents a core leaves the factory with: only bytes never written take them, so what the
    // host or a test stored stays when a model's set-up runs again (after a restart, say).
    void pokeUnwritten(std::uint32_t address, std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> peek(std::uint32_t address, std::size_t count) const;
    // The little-endian word of the four bytes at `address`.
    std::uint32_t peekWord(std::uint32_t address) const { return readLittleEndian32(peek(address, 4)); }

    // The memory requests, with the region rules:
    // outside every region or misaligned address -> WRONG ADDRESS; misaligned or too large count ->
    // WRONG ARGUMENT COUNT; write to a read-only region -> OPERATION_UNAVAILABLE; flash write
    // outside the open burst -> FLASH BURST ERROR.
    Outcome read(std::uint32_t address, std::uint32_t count) const;
    Outcome write(std::uint32_t address, std::span<const std::uint8_t> data);
    // Opens a burst of `units` alignment units at a flash address (replacing any open burst).
    Outcome startFlashBurst(std::uint32_t address, std::uint32_t units);
    // Closes the burst that starts at the address. With complete bursts required, a burst some of
    // whose announced bytes were never written is refused (FLASH BURST ERROR) and stays open.
    Outcome endFlashBurst(std::uint32_t address);
    bool isFlashBurstOpen() const { return burst_.has_value(); }
    void requireCompleteBursts(bool required) { completeBurstsRequired_ = required; }

private:
    static constexpr std::uint32_t PAGE_SIZE = 4096;

    struct Page {
        std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(PAGE_SIZE, 0);
        std::vector<bool> written = std::vector<bool>(PAGE_SIZE, false);
    };
    struct Burst {
        std::uint32_t first;
        std::uint64_t end;         // one past the last byte
        std::vector<bool> written; // per byte of the burst
    };

    // The first region holding [address, address + count - 1] (the single address for count 0).
    const MemoryRegion* findRegion(std::uint32_t address, std::uint32_t count) const;
    std::optional<Status> checkAccess(const MemoryRegion* region, std::uint32_t address, std::uint32_t count) const;
    std::uint8_t byteAt(std::uint32_t address, std::uint8_t fill) const;
    void store(std::uint32_t address, std::span<const std::uint8_t> bytes);

    std::vector<MemoryRegion> map_;
    std::map<std::uint32_t, Page> pages_;
    std::optional<Burst> burst_;
    bool completeBurstsRequired_ = false;
};

} // namespace sim
