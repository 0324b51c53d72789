#pragma once
// The memory map of the Red640A2 for its current device type (see core/models/common640/memory_space_640.h).
// Only its own loader constant selects the loader map.

#include <optional>

#include "core/models/common640/memory_space_640.h"
#include "core/types/device_types.h"

namespace core {

using MemoryTypeRed640A2 = MemoryType640;
using MemoryDescriptorRed640A2 = MemoryDescriptor640;

class MemorySpaceRed640A2 : public MemorySpace640 {
public:
    explicit MemorySpaceRed640A2(const std::optional<DeviceType>& deviceType)
        : MemorySpace640(deviceType, DeviceTypeRed640A2::LOADER)
    {
    }
};

} // namespace core

// The device interface names its memory space from the connection layer.
namespace core::connection {
using core::MemorySpaceRed640A2;
} // namespace core::connection
