#pragma once
// The two layouts in which the colourisation calls hand packed pixels to Python. The colour
// conversion calls a packer with (red, green, blue, alpha); the values reach Python little-endian, so
// packBgra gives the bytes B, G, R, A and packArgb the bytes A, R, G, B. Each component keeps its low
// 8 bits. Called on pool threads, so both are plain functions of their arguments.

#include <cstdint>

namespace python {

constexpr std::uint32_t packBgra(int first, int second, int third, int alpha)
{
    return (std::uint32_t(alpha & 0xFF) << 24) | (std::uint32_t(first & 0xFF) << 16) |
           (std::uint32_t(second & 0xFF) << 8) | std::uint32_t(third & 0xFF);
}

constexpr std::uint32_t packArgb(int first, int second, int third, int alpha)
{
    return (std::uint32_t(third & 0xFF) << 24) | (std::uint32_t(second & 0xFF) << 16) |
           (std::uint32_t(first & 0xFF) << 8) | std::uint32_t(alpha & 0xFF);
}

} // namespace python
