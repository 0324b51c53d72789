#pragma once
// The model-neutral description of one memory region, as a property set lists its current memory map
// (core::Properties::getMemoryDescriptors). Each model's memory space converts its own records to it.

#include <cstdint>

#include "core/types/address_range.h"

namespace core::connection {

struct GenericMemoryDescriptor {
    // 0 plain memory; 1 byte window, 2 flash, 3 region of 8-byte units (the special kinds of the
    // 640-class cores).
    enum Kind : std::uint32_t {
        PLAIN = 0,
        BYTE_WINDOW = 1,
        FLASH = 2,
        UNITS_OF_8 = 3,
    };

    AddressRange range;
    std::uint32_t kind = PLAIN;
    std::uint32_t alignment = 1;
    std::uint32_t maxBytesPerPacket = 0;

    friend bool operator==(const GenericMemoryDescriptor&, const GenericMemoryDescriptor&) = default;
};

} // namespace core::connection
