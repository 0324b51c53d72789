/*
 * Keeps the simulated core's memory as a sparse map of 4096-byte pages, each with a per-byte
 * written flag, and judges every host request against the region table before touching it. read
 * and write find the first region holding the whole span, run checkAccess, then go through byteAt
 * and store. Flash writes also need an open burst from startFlashBurst, and endFlashBurst can
 * demand that every byte of that burst was written. poke, pokeUnwritten and peek skip the region
 * rules; setMap drops an open burst but keeps the pages.
 */
#include "sim/sim_memory.h"

#include <algorithm>

namespace sim {

// findRegion tries the entries in order, so the first one covering a span wins. The flash entry
// spans 0x40000 bytes, four FLASH_SECTOR_SIZE sectors, and its 252 is the largest multiple of its
// 4-byte alignment not over 255.
std::vector<MemoryRegion> defaultMemoryMap()
{
    using Kind = MemoryRegion::Kind;
    return {
        {0x00000000, 0x00000FFF, Kind::READ_WRITE, 4, 4, 0x00},   // registers, one word per request
        {0x00001000, 0x00001FFF, Kind::READ_ONLY, 1, 255, 0x00},  // identification block
        {0x10000000, 0x1000FFFF, Kind::READ_WRITE, 1, 255, 0x00}, // byte-wide RAM
        {0x00200000, 0x0023FFFF, Kind::FLASH, 4, 252, 0xFF},      // four flash sectors
    };
}

SimMemory::SimMemory(std::vector<MemoryRegion> map) : map_(std::move(map)) {}

void SimMemory::setMap(std::vector<MemoryRegion> map)
{
    map_ = std::move(map);
    // An open burst was opened against the old table, so it is discarded rather than carried over.
    burst_.reset();
}

const MemoryRegion* SimMemory::findRegion(std::uint32_t address, std::uint32_t count) const
{
    // Computed in 64 bits so the span cannot wrap: address 0xFFFFFFFC with count 8 gives last
    // 0x100000003, which no 32-bit region.last reaches, so nothing is found.
    const std::uint64_t last = std::uint64_t{address} + (count == 0 ? 0 : count - 1);
    for (const MemoryRegion& region : map_) {
        // The whole span must sit inside one region; a span straddling two adjacent regions
        // matches neither and yields null.
        if (address >= region.first && last <= region.last) {
            return &region;
        }
    }
    return nullptr;
}

std::optional<Status> SimMemory::checkAccess(const MemoryRegion* region, std::uint32_t address,
                                             std::uint32_t count) const
{
    // A null region and a misaligned start both give WRONG_ADDRESS, and this comes first, so a
    // request wrong in both address and count reports the address.
    if (region == nullptr || address % region->alignment != 0) {
        return Status::WRONG_ADDRESS;
    }
    // In the register region (alignment 4, at most 4 bytes) only count 4 passes; 0, 2 and 8 are
    // refused.
    if (count == 0 || count % region->alignment != 0 || count > region->maxBytesPerPacket) {
        return Status::WRONG_ARGUMENT_COUNT;
    }
    return std::nullopt;
}

std::uint8_t SimMemory::byteAt(std::uint32_t address, std::uint8_t fill) const
{
    // An absent page and an unwritten byte both give the caller's fill, so erased flash reads 0xFF
    // without any page being created.
    const auto page = pages_.find(address / PAGE_SIZE);
    if (page == pages_.end() || !page->second.written[address % PAGE_SIZE]) {
        return fill;
    }
    return page->second.bytes[address % PAGE_SIZE];
}

void SimMemory::store(std::uint32_t address, std::span<const std::uint8_t> bytes)
{
    // Page by page: a recorder stores hundreds of megabytes at once. A run never passes the end of
    // the address space, whose size is a multiple of the page size.
    for (std::size_t i = 0; i < bytes.size();) {
        const auto at = static_cast<std::uint32_t>(address + i);
        const std::uint32_t offset = at % PAGE_SIZE;
        // Example: 5 bytes at 0x0FFE go as a run of 2 into page 0 at offset 0xFFE, then a run of 3
        // into page 1 at offset 0.
        const std::size_t run = std::min<std::size_t>(PAGE_SIZE - offset, bytes.size() - i);
        // operator[] creates the page on first touch, zero-filled and with no byte marked written.
        Page& page = pages_[at / PAGE_SIZE];
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(i), run,
                    page.bytes.begin() + static_cast<std::ptrdiff_t>(offset));
        const auto written = page.written.begin() + static_cast<std::ptrdiff_t>(offset);
        // The written flag is what makes byteAt return the stored byte instead of the region's
        // fill.
        std::fill(written, written + static_cast<std::ptrdiff_t>(run), true);
        i += run;
    }
}

void SimMemory::poke(std::uint32_t address, std::span<const std::uint8_t> bytes)
{
    // No region kind or burst check, so tests can seed read-only blocks and flash directly.
    store(address, bytes);
}

void SimMemory::pokeUnwritten(std::uint32_t address, std::span<const std::uint8_t> bytes)
{
    // Byte by byte, so only the gaps are filled: poking 4 bytes where byte 2 was already written
    // stores bytes 0, 1 and 3.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto at = static_cast<std::uint32_t>(address + i);
        const auto page = pages_.find(at / PAGE_SIZE);
        if (page == pages_.end() || !page->second.written[at % PAGE_SIZE]) {
            store(at, bytes.subspan(i, 1));
        }
    }
}

std::vector<std::uint8_t> SimMemory::peek(std::uint32_t address, std::size_t count) const
{
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto at = static_cast<std::uint32_t>(address + i);
        // The fill is chosen per byte, so a peek across regions shows each region's own fill, and
        // 0 outside every region.
        const MemoryRegion* region = findRegion(at, 1);
        bytes[i] = byteAt(at, region ? region->fill : 0);
    }
    return bytes;
}

Outcome SimMemory::read(std::uint32_t address, std::uint32_t count) const
{
    const MemoryRegion* region = findRegion(address, count);
    if (const auto refused = checkAccess(region, address, count)) {
        return Outcome::error(*refused);
    }
    std::vector<std::uint8_t> bytes(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        bytes[i] = byteAt(address + i, region->fill);
    }
    return Outcome::ok(std::move(bytes));
}

Outcome SimMemory::write(std::uint32_t address, std::span<const std::uint8_t> data)
{
    const auto count = static_cast<std::uint32_t>(data.size());
    const MemoryRegion* region = findRegion(address, count);
    if (const auto refused = checkAccess(region, address, count)) {
        return Outcome::error(*refused);
    }
    // Checked after checkAccess, so a write to a read-only region at a bad address still reports
    // WRONG_ADDRESS.
    if (region->kind == MemoryRegion::Kind::READ_ONLY) {
        return Outcome::error(Status::OPERATION_UNAVAILABLE);
    }
    // The whole span must fall in [first, end) of the open burst: a burst of 4 units at 0x00200000
    // ends at 0x00200010, so 8 bytes at 0x0020000C are refused.
    if (region->kind == MemoryRegion::Kind::FLASH &&
        (!burst_ || address < burst_->first || address + std::uint64_t{count} > burst_->end)) {
        return Outcome::error(Status::FLASH_BURST_ERROR);
    }
    store(address, data);
    if (region->kind == MemoryRegion::Kind::FLASH) {
        // Marks the bytes, counted from the burst's start, for endFlashBurst's completeness check.
        std::fill_n(burst_->written.begin() + (address - burst_->first), count, true);
    }
    return Outcome::ok();
}

Outcome SimMemory::startFlashBurst(std::uint32_t address, std::uint32_t units)
{
    // Count 0 makes findRegion check only the start address.
    const MemoryRegion* region = findRegion(address, 0);
    if (region == nullptr || region->kind != MemoryRegion::Kind::FLASH || address % region->alignment != 0) {
        return Outcome::error(Status::WRONG_ADDRESS);
    }
    // Units are alignment steps: 4 units in 4-byte-aligned flash are 16 bytes.
    const std::uint64_t end = address + std::uint64_t{units} * region->alignment;
    // Example: at 0x0020FFF0 the sector ends at 0x00210000, so at most 4 units of 4 bytes fit.
    const std::uint64_t sectorEnd = (std::uint64_t{address} / FLASH_SECTOR_SIZE + 1) * FLASH_SECTOR_SIZE;
    // units == 0 is tested first, so end - 1 is used only when the burst has at least one unit.
    if (units == 0 || end - 1 > region->last || end > sectorEnd) {
        return Outcome::error(Status::FLASH_BURST_ERROR);
    }
    // Replaces any open burst together with its written flags.
    burst_ = Burst{address, end, std::vector<bool>(end - address, false)};
    return Outcome::ok();
}

Outcome SimMemory::endFlashBurst(std::uint32_t address)
{
    // Only the burst's start address closes it, not an address inside it.
    if (!burst_ || burst_->first != address) {
        return Outcome::error(Status::FLASH_BURST_ERROR);
    }
    // Checked only after requireCompleteBursts(true); a refused burst stays open, so the host can
    // still write the missing bytes.
    if (completeBurstsRequired_ && std::find(burst_->written.begin(), burst_->written.end(), false) !=
                                       burst_->written.end()) {
        return Outcome::error(Status::FLASH_BURST_ERROR);
    }
    burst_.reset();
    return Outcome::ok();
}

} // namespace sim
