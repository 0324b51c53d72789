#pragma once
// The memory maps of the 640-class cores: which address regions may be read or written over RUDE,
// and with which rules (memory kind, alignment, largest request). Both 640-class models hold the same
// three tables and differ only in which device type is their loader, so the tables and the lookup live
// here once; each model names its own space (MemorySpaceDod640, MemorySpaceRed640A2) in its folder.
// A memory space is a value: the device interface keeps a copy of the current one.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/types/address_range.h"
#include "core/connection/generic_memory_descriptor.h"
#include "core/types/device_type.h"
#include "core/base/result.h"

namespace core {

// The kinds of memory; the values are bits, as the device documents them.
enum class MemoryType640 : std::uint32_t {
    REGISTERS = 1,   // 4-byte words, one word per request
    BYTE_WINDOW = 4, // read and written one byte per request
    FLASH = 8,       // written through flash bursts
    UNITS_OF_8 = 16, // 8-byte units, up to 248 bytes per request
};

struct MemoryDescriptor640 {
    std::uint32_t first = 0; // first and last address, both included
    std::uint32_t last = 0;
    MemoryType640 type = MemoryType640::REGISTERS;
    std::uint32_t alignment = 1; // start and length of every access are multiples of it
    std::uint32_t maxBytesPerPacket = 0;

    AddressRange range() const { return {first, last}; }

    friend bool operator==(const MemoryDescriptor640&, const MemoryDescriptor640&) = default;
};

class MemorySpace640 {
public:
    // No device type: only the identification words; the loader type: the loader's map; any other
    // device type: the main firmware's map.
    MemorySpace640(const std::optional<DeviceType>& deviceType, const DeviceType& loader);

    // The first region, in table order, that contains the whole range; "Invalid address!" otherwise.
    ValueResult<MemoryDescriptor640> findDescriptor(const AddressRange& range) const;
    // Every region in table order, duplicates included, in the model-neutral form.
    std::vector<connection::GenericMemoryDescriptor> getDescriptors() const;

    std::span<const MemoryDescriptor640> descriptors() const { return table_; }

private:
    std::span<const MemoryDescriptor640> table_;
};

} // namespace core
