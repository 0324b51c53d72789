#pragma once
// Short builders for dead-pixel lists in tests.

#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "qvnlib/dead_pixels.h"

namespace testing_support {

inline core::PixelCoordinates rc(std::uint32_t row, std::uint32_t column)
{
    return core::PixelCoordinates{row, column};
}

// A dead pixel with exactly these replacements, in this order (unchecked).
inline core::DeadPixel dead(core::PixelCoordinates at, std::vector<core::PixelCoordinates> replacements = {})
{
    core::DeadPixel pixel(at);
    pixel.replacements = std::move(replacements);
    return pixel;
}

// A 640 × 480 list built through insertDeadPixel; every insert must succeed.
inline core::DeadPixels listOf(const std::vector<core::DeadPixel>& pixels)
{
    core::DeadPixels list;
    for (const core::DeadPixel& pixel : pixels) {
        EXPECT_TRUE(list.insertDeadPixel(pixel).isOk()) << pixel.coordinates.toString();
    }
    return list;
}

} // namespace testing_support
