/*
 * Holds the two fixed region tables of the Zoz1280 and picks one at construction, by whether a
 * device type is known. findDescriptor scans the chosen table in order. getDescriptors converts
 * every row to the generic form. table_ only refers to the static arrays, so copies of a memory
 * space stay valid.
 */
#include "core/models/zoz1280/memory_space_zoz1280.h"

#include "core/base/format.h"

namespace core {

namespace {

constexpr MemoryDescriptorZoz1280 noDeviceTypeTableZoz1280[] = {
    {0x00000000, 0x00000003, 1, 1, 128}, // identifier
    {0x00000004, 0x00000007, 1, 1, 128}, // trigger
    {0x00000008, 0x0000000B, 1, 1, 128}, // status word
};

// The two regions meet at 0xB07/0xB08 and together cover every 32-bit address.
constexpr MemoryDescriptorZoz1280 mainTableZoz1280[] = {
    {0x00000000, 0x00000B07, 1, 1, 128},
    {0x00000B08, 0xFFFFFFFF, 1, 1, 128},
};

} // namespace

MemorySpaceZoz1280::MemorySpaceZoz1280(const std::optional<DeviceType>& deviceType)
    : table_(deviceType ? std::span<const MemoryDescriptorZoz1280>(mainTableZoz1280)
                        : std::span<const MemoryDescriptorZoz1280>(noDeviceTypeTableZoz1280))
{
}

ValueResult<MemoryDescriptorZoz1280> MemorySpaceZoz1280::findDescriptor(const AddressRange& range) const
{
    for (const MemoryDescriptorZoz1280& descriptor : table_) {
        // The whole range must lie inside one region. For example, {0xB00, 0xB10} crosses the main
        // split and fails. Before identification, {0x0, 0x7} spans two control words and fails
        // too.
        if (range.firstAddress >= descriptor.first && range.lastAddress <= descriptor.last) {
            return descriptor;
        }
    }
    return ValueResult<MemoryDescriptorZoz1280>::createError("Invalid address!",
                                                             core::format("range: {}", range.toString()));
}

std::vector<connection::GenericMemoryDescriptor> MemorySpaceZoz1280::getDescriptors() const
{
    std::vector<connection::GenericMemoryDescriptor> generic;
    generic.reserve(table_.size());
    for (const MemoryDescriptorZoz1280& descriptor : table_) {
        // The region's type is dropped, and every entry becomes PLAIN with its alignment and
        // packet limit.
        generic.push_back({descriptor.range(), connection::GenericMemoryDescriptor::PLAIN, descriptor.alignment,
                           descriptor.maxBytesPerPacket});
    }
    return generic;
}

} // namespace core
