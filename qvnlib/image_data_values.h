#pragma once
// The pixel values of a raw video frame, each widened to 32 bits, as callers that read single pixels
// (the Python image data class) see them.

#include <cstdint>
#include <vector>

#include "core/base/result.h"
#include "core/types/image_data.h"

namespace qvnlib {

// Fills `values` with one value per pixel, row after row. 16-bit frames (PRE_IGC) and YUYV frames
// (POST_COLORING, one little-endian word of luma and chroma per pixel) give one value per two bytes, a
// last odd byte ignored; 8-bit frames (POST_IGC) one per byte. Fails with "Invalid image data size!" for a width or height that is not positive as a signed
// 32-bit number or a value count other than width x height, "Unknown image data type!" for a type
// outside the enumeration, and "Not Implemented!" for RGB frames; `values` is then unspecified.
core::VoidResult widenImageData(const core::ImageData& data, core::Size size, std::vector<std::uint32_t>& values);

// The checks of widenImageData, in its order, for a frame of that type, byte count and size: what a
// caller holding the bytes elsewhere (not yet copied into a core::ImageData) asks before copying them.
// widenImageData makes them before it allocates anything.
core::VoidResult checkImageData(core::ImageData::Type type, std::uint64_t byteCount, core::Size size);

} // namespace qvnlib
