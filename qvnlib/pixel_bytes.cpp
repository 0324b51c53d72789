/*
 * Converts 16-bit pixels to and from their stored two-byte form, low byte first. On a
 * little-endian host the memory layout already matches, so a plain copy is enough; on any other
 * host each byte is placed explicitly.
 */
#include "qvnlib/pixel_bytes.h"

#include <bit>
#include <cstring>

namespace qvnlib {

std::vector<std::uint8_t> pixelsToBytes(const std::vector<std::uint16_t>& pixels)
{
    std::vector<std::uint8_t> bytes(pixels.size() * 2);
    if constexpr (std::endian::native == std::endian::little) {
        // An empty vector's data() may be null, and memcpy is undefined with a null pointer even
        // when the size is zero.
        if (!pixels.empty()) {
            std::memcpy(bytes.data(), pixels.data(), bytes.size());
        }
    } else {
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            bytes[2 * i] = static_cast<std::uint8_t>(pixels[i] & 0xFF);
            bytes[2 * i + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
        }
    }
    return bytes;
}

void bytesToPixels(const std::uint8_t* bytes, std::size_t count, std::uint16_t* pixels)
{
    if constexpr (std::endian::native == std::endian::little) {
        if (count > 0) {
            std::memcpy(pixels, bytes, count * 2);
        }
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            // The bytes (0x34, 0x12) give the pixel 0x1234.
            pixels[i] = static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        }
    }
}

} // namespace qvnlib
