#pragma once
// The device interface of the 640-class cores: a RUDE device interface whose writes into flash go
// as flash bursts, one per 64 KiB sector, under the exclusive connection lock. Writes to any other
// region are the plain writes of RudeDeviceInterfaceBase. FLASH_TYPE is the memory type value that
// marks flash in the model's map.

#include <cstdint>
#include <type_traits>

#include "core/connection/rude_device_interface.h"

namespace core::connection {

template <typename MemorySpace, typename MemoryDescriptor, typename MemoryType, std::uint32_t FLASH_TYPE>
class RudeFlashDeviceInterfaceBase : public RudeDeviceInterfaceBase<MemorySpace, MemoryDescriptor> {
    static_assert(std::is_same_v<decltype(MemoryDescriptor::type), MemoryType>);
    using Base = RudeDeviceInterfaceBase<MemorySpace, MemoryDescriptor>;

public:
    using Base::Base;

    VoidResult write(std::span<const std::uint8_t> data, std::uint32_t address, ProgressController progress) override
    {
        const auto access = this->checkMemoryAccess(address, data.size(), Base::WRITE_ERROR);
        if (!access.isOk()) {
            return access.toVoidResult();
        }
        const MemoryDescriptor& region = access.value().descriptor;
        if (static_cast<std::uint32_t>(region.type) != FLASH_TYPE) {
            return this->writePlain(data, address, access.value().chunkSize, progress);
        }
        return this->writeFlash(data, address, region.alignment, access.value().chunkSize, progress);
    }
};

} // namespace core::connection
