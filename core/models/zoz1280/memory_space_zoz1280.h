#pragma once
// The memory map of the Zoz1280. Before identification only its three control words (identifier,
// trigger, status) can be reached; once a device type is known the whole 32-bit address space, split
// into two regions at 0xB08. Every region allows byte access and at most 128 bytes per request. A
// memory space is a value: the device interface keeps a copy of the current one.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/base/result.h"
#include "core/connection/generic_memory_descriptor.h"
#include "core/types/address_range.h"
#include "core/types/device_type.h"

namespace core {

struct MemoryDescriptorZoz1280 {
    std::uint32_t first = 0; // first and last address, both included
    std::uint32_t last = 0;
    std::uint32_t type = 1; // the model's own region kind; every region of this core has kind 1
    std::uint32_t alignment = 1;
    std::uint32_t maxBytesPerPacket = 0;

    AddressRange range() const { return {first, last}; }

    friend bool operator==(const MemoryDescriptorZoz1280&, const MemoryDescriptorZoz1280&) = default;
};

class MemorySpaceZoz1280 {
public:
    // No device type: the three control words; either device type: the whole address space.
    explicit MemorySpaceZoz1280(const std::optional<DeviceType>& deviceType);

    // The first region that contains the whole range; "Invalid address!" otherwise.
    ValueResult<MemoryDescriptorZoz1280> findDescriptor(const AddressRange& range) const;
    // Every region in order, in the model-neutral form; the model's own kind is not carried over, all
    // are plain memory.
    std::vector<connection::GenericMemoryDescriptor> getDescriptors() const;

    std::span<const MemoryDescriptorZoz1280> descriptors() const { return table_; }

private:
    std::span<const MemoryDescriptorZoz1280> table_;
};

} // namespace core

// The device interface names its memory space from the connection layer.
namespace core::connection {
using core::MemoryDescriptorZoz1280;
using core::MemorySpaceZoz1280;
} // namespace core::connection
