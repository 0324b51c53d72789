/*
 * Picks one of three fixed address tables by device type, then answers range lookups and lists the
 * regions in model-neutral form from that table. Lookups scan in table order and take the first
 * region that holds the whole range, so order decides between overlapping rows.
 */
#include "core/models/common640/memory_space_640.h"

#include "core/base/format.h"

namespace core {

namespace {

constexpr auto REG = MemoryType640::REGISTERS;
constexpr auto BYTE = MemoryType640::BYTE_WINDOW;
constexpr auto FLASH = MemoryType640::FLASH;
constexpr auto UNIT8 = MemoryType640::UNITS_OF_8;

// Before identification only the identification word and the status word are reachable.
constexpr MemoryDescriptor640 noDeviceTypeTable[] = {
    {0x00000000, 0x00000003, REG, 4, 4},
    {0x0000000C, 0x0000000F, REG, 4, 4},
};

// The loader reaches single 4-byte registers plus two flash regions written in 4-byte-aligned
// packets of up to 252 bytes; no two rows overlap, so the order of the rows changes nothing.
constexpr MemoryDescriptor640 loaderTable[] = {
    {0x00000000, 0x00000003, REG, 4, 4},
    {0x00000004, 0x00000007, REG, 4, 4},
    {0x0000000C, 0x0000000F, REG, 4, 4},
    {0x00000100, 0x00000103, REG, 4, 4},
    {0x00000170, 0x00000173, REG, 4, 4},
    {0x00000104, 0x00000107, REG, 4, 4},
    {0x00000400, 0x00000403, REG, 4, 4},
    {0xD0000000, 0xDFFFFFFF, FLASH, 4, 252},
    {0x003F0000, 0x007FC543, FLASH, 4, 252},
};

// The flash at 0xD0000000 is listed twice, as the device reports it; a lookup always stops at the
// first of the two.
constexpr MemoryDescriptor640 mainTable[] = {
    {0x00000000, 0x00000FFF, REG, 4, 4},
    {0x20000000, 0x20001FFF, REG, 4, 4},
    {0x21000000, 0x21007FFF, REG, 4, 4},
    {0x22000000, 0x22001FFF, REG, 4, 4},
    {0x23000000, 0x23007FFF, REG, 4, 4},
    {0x30000000, 0x300040FF, REG, 4, 4},
    {0x50000000, 0x500000F9, BYTE, 1, 1},
    {0xD0000000, 0xDFFFFFFF, FLASH, 4, 252},
    {0xE0000000, 0xFFFFFFFF, UNIT8, 8, 248},
    {0xD0000000, 0xDFFFFFFF, FLASH, 4, 252},
    {0x003F0000, 0x007FC543, FLASH, 4, 252},
};

// REGISTERS, and any value outside the named kinds, falls through to PLAIN.
std::uint32_t genericKindOf(MemoryType640 type)
{
    switch (type) {
    case BYTE:
        return connection::GenericMemoryDescriptor::BYTE_WINDOW;
    case FLASH:
        return connection::GenericMemoryDescriptor::FLASH;
    case UNIT8:
        return connection::GenericMemoryDescriptor::UNITS_OF_8;
    default:
        return connection::GenericMemoryDescriptor::PLAIN;
    }
}

} // namespace

// No device type selects the identification words, a type equal to loader selects the loader map,
// and anything else selects the main map; the span refers to static tables, so copies of the space
// share them.
MemorySpace640::MemorySpace640(const std::optional<DeviceType>& deviceType, const DeviceType& loader)
    : table_(!deviceType ? std::span<const MemoryDescriptor640>(noDeviceTypeTable)
             : *deviceType == loader ? std::span<const MemoryDescriptor640>(loaderTable)
                                     : std::span<const MemoryDescriptor640>(mainTable))
{
}

ValueResult<MemoryDescriptor640> MemorySpace640::findDescriptor(const AddressRange& range) const
{
    for (const MemoryDescriptor640& descriptor : table_) {
        // Both ends must lie inside one region: for example, the range 0x0FFC–0x1003 runs past
        // 0x0FFF at the end of the first main-table row, and no row covers it, so the result is
        // "Invalid address!". Alignment and packet size are not checked here.
        if (range.firstAddress >= descriptor.first && range.lastAddress <= descriptor.last) {
            return descriptor;
        }
    }
    return ValueResult<MemoryDescriptor640>::createError("Invalid address!",
                                                         core::format("range: {}", range.toString()));
}

std::vector<connection::GenericMemoryDescriptor> MemorySpace640::getDescriptors() const
{
    std::vector<connection::GenericMemoryDescriptor> generic;
    generic.reserve(table_.size());
    for (const MemoryDescriptor640& descriptor : table_) {
        // Range, alignment and packet limit pass through unchanged; only the memory kind is
        // translated.
        generic.push_back(
            {descriptor.range(), genericKindOf(descriptor.type), descriptor.alignment, descriptor.maxBytesPerPacket});
    }
    return generic;
}

} // namespace core
