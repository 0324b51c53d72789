#pragma once
// A palette slot in the memory of a 640-class core: a 16-byte name block (the name cut or padded
// with zero bytes) and a 1024-byte colour table of 256 entries (0, Y, Cb, Cr). Both blocks are read
// and written whole, counting bytes on one sub-task.

#include <cstdint>
#include <string>

#include "core/adapters/property_adapter_value_device.h"
#include "core/base/result.h"
#include "core/models/common640/adapter_builders_640.h"
#include "core/types/address_range.h"
#include "qvnlib/palette.h"

namespace core {

struct PaletteBlocks640 {
    AddressRange name;
    AddressRange table;
};

// The name without control bytes, the colours from the YCbCr entries (byte 0 of each ignored).
PropertyAdapterValueDevice<qvnlib::Palette>::ProgressReader createPaletteReader640(const PaletteBlocks640& blocks,
                                                                                  const std::string& progressName);
// The name block, then the table block with 0xFF wherever no entry lies.
PropertyAdapterValueDevice<qvnlib::Palette>::ProgressWriter createPaletteWriter640(const PaletteBlocks640& blocks,
                                                                                  const std::string& progressName);

// "Invalid name!" / "name is empty" for a palette without name; every other palette passes.
VoidResult validatePaletteName(const qvnlib::Palette& palette);
// "Palette: <name>".
std::string paletteText(const qvnlib::Palette& palette);

// Both 640-class cores keep 16 palette slots, the first 14 written at the factory, in RAM and in a
// copy in flash at fixed places.
inline constexpr std::uint32_t PALETTE_SLOTS_640 = 16;
inline constexpr std::uint32_t FACTORY_PALETTE_SLOTS_640 = 14;
// The blocks of slot `slot` (from 0) in RAM, or in its flash copy.
PaletteBlocks640 paletteSlotBlocks640(std::uint32_t slot, bool inFlash);

ValueAdapterPair makePaletteAdapter640(const BuilderContext640& context, PropertyId id, const PaletteBlocks640& blocks,
                                       const std::string& progressName, const AccessPairs640& access);

} // namespace core
