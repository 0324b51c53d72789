#pragma once
// A dead-pixel list in the memory of a 640-class core: a block of pixel numbers ended by a zero word
// and a block of replacement records ended by a zero record (the byte images are qvnlib's). The reader
// takes items a few bytes at a time from buffered device chunks and stops at the end marks; the
// writer encodes and checks everything before it sends the encoded bytes only.

#include <functional>
#include <string>

#include "core/adapters/property_adapter_value_device.h"
#include "core/base/result.h"
#include "core/models/common640/adapter_builders_640.h"
#include "core/types/address_range.h"
#include "qvnlib/dead_pixels.h"

namespace core {

// Where one list lives: its pixel block and its replacement block.
struct DeadPixelBlocks640 {
    AddressRange pixels;
    AddressRange replacements;
};

// "Unable to write dead pixels" with the detail.
VoidResult makeDeadPixelsWriteError(std::string detail);

// Decodes at the frame size of the 640-class cores (that of a default list).
PropertyAdapterValueDevice<DeadPixels>::ProgressReader createDeadPixelsReader640(const DeadPixelBlocks640& blocks);
// Whether the blocks can take the list, under "Unable to write dead pixels": refused are a list of
// another frame size (the reader could not decode what it wrote), more pixels than the pixel block
// holds with its end mark, encodings larger than their blocks, and a list that fails its consistency
// check.
VoidResult checkDeadPixelsFit640(const DeadPixelBlocks640& blocks, const DeadPixels& list);
// Refuses what checkDeadPixelsFit640 refuses, before anything is written. Then the pixel bytes, then
// the replacement bytes; a failed write keeps its detail under "Unable to write dead pixels".
PropertyAdapterValueDevice<DeadPixels>::ProgressWriter createDeadPixelsWriter640(const DeadPixelBlocks640& blocks);

// "Dead pixels size: <count>".
std::string deadPixelsText(const DeadPixels& list);

// One list property: a value that refuses what the blocks cannot take (checkDeadPixelsFit640), and the
// progress adapter over the two blocks.
ValueAdapterPair makeDeadPixelsAdapter640(const BuilderContext640& context, PropertyId id,
                                          const DeadPixelBlocks640& blocks, const AccessPairs640& access);

} // namespace core
