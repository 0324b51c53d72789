#pragma once
// The memory map of the Red640A2 for its current device type (see core/connection/memory_space_640.h).
// Only its own loader constant selects the loader map.

#include <optional>

#include "core/connection/memory_space_640.h"
#include "core/models/device_types.h"

namespace core::connection {

using MemoryTypeRed640A2 = MemoryType640;
using MemoryDescriptorRed640A2 = MemoryDescriptor640;

class MemorySpaceRed640A2 : public MemorySpace640 {
public:
    explicit MemorySpaceRed640A2(const std::optional<DeviceType>& deviceType)
        : MemorySpace640(deviceType, DeviceTypeRed640A2::LOADER)
    {
    }
};

} // namespace core::connection
