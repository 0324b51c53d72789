#pragma once
// The memory map of the Dod640 for its current device type (see core/models/common640/memory_space_640.h).

#include <optional>

#include "core/models/common640/memory_space_640.h"
#include "core/types/device_types.h"

namespace core {

using MemoryTypeDod640 = MemoryType640;
using MemoryDescriptorDod640 = MemoryDescriptor640;

class MemorySpaceDod640 : public MemorySpace640 {
public:
    explicit MemorySpaceDod640(const std::optional<DeviceType>& deviceType)
        : MemorySpace640(deviceType, DeviceTypeDod640::LOADER)
    {
    }
};

} // namespace core

// The device interface names its memory space from the connection layer.
namespace core::connection {
using core::MemorySpaceDod640;
} // namespace core::connection
