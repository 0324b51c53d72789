#pragma once
// One video frame as the core and the streams hand it out: the data kind and the raw bytes. The
// frame's size travels beside it as a core::Size.

#include <cstdint>
#include <string>
#include <vector>

namespace core {

// A sensor or frame size in pixels.
struct Size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    friend bool operator==(const Size&, const Size&) = default;
};

// One pixel, zero-based; ordered by row, then column (the sensor's scan order).
struct PixelCoordinates {
    std::uint32_t row = 0;
    std::uint32_t column = 0;

    // Position in a row-major frame of the given width.
    std::uint64_t toIndex(std::uint32_t width) const { return std::uint64_t{row} * width + column; }
    // "[r:3, c:17]"
    std::string toString() const;

    friend auto operator<=>(const PixelCoordinates&, const PixelCoordinates&) = default;
};

struct ImageData {
    enum Type : std::int32_t {
        PRE_IGC = 0,           // 16-bit little-endian grey values
        POST_IGC = 1,          // 8-bit grey values
        POST_COLORING = 2,     // YUYV 4:2:2
        POST_COLORING_RGB = 3, // 24-bit RGB
    };

    Type type = PRE_IGC;
    std::vector<std::uint8_t> bytes;

    friend bool operator==(const ImageData&, const ImageData&) = default;
};

} // namespace core
