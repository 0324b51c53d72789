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
inline qvnlib::DeadPixel dead(core::PixelCoordinates at, std::vector<core::PixelCoordinates> replacements = {})
{
    qvnlib::DeadPixel pixel(at);
    pixel.replacements = std::move(replacements);
    return pixel;
}

// A 640 × 480 list built through insertDeadPixel; every insert must succeed.
inline qvnlib::DeadPixels listOf(const std::vector<qvnlib::DeadPixel>& pixels)
{
    qvnlib::DeadPixels list;
    for (const qvnlib::DeadPixel& pixel : pixels) {
        EXPECT_TRUE(list.insertDeadPixel(pixel).isOk()) << pixel.coordinates.toString();
    }
    return list;
}

} // namespace testing_support
