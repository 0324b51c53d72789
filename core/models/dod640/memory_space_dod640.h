#pragma once
// The memory map of the Dod640 for its current device type (see core/connection/memory_space_640.h).

#include <optional>

#include "core/connection/memory_space_640.h"
#include "core/models/device_types.h"

namespace core::connection {

using MemoryTypeDod640 = MemoryType640;
using MemoryDescriptorDod640 = MemoryDescriptor640;

class MemorySpaceDod640 : public MemorySpace640 {
public:
    explicit MemorySpaceDod640(const std::optional<DeviceType>& deviceType)
        : MemorySpace640(deviceType, DeviceTypeDod640::LOADER)
    {
    }
};

} // namespace core::connection
