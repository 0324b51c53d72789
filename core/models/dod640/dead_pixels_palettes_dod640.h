#pragma once
// Where the Dod640 keeps its dead-pixel lists, their correction switches, its palette index and its
// sixteen palette slots, each in effect and in flash, and the properties bound to them, in the order
// the property set registers them.

#include <vector>

#include "core/models/common640/adapter_builders_640.h"

namespace core {

// DEAD_PIXELS_FACTORY_CURRENT, _FACTORY_IN_FLASH, DEAD_PIXELS_CURRENT, _IN_FLASH; the factory lists
// are written by the admin only. Their correction switches are ordinary rows of the register map.
std::vector<ValueAdapterPair> makeDeadPixelAdaptersDod640(const BuilderContext640& context);

// PALETTE_INDEX_CURRENT, _IN_FLASH, then per slot 0..15 its palette in effect and in flash. The
// fourteen factory slots are written by the admin only.
std::vector<ValueAdapterPair> makePaletteAdaptersDod640(const BuilderContext640& context);

} // namespace core
