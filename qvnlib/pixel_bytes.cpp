#include "qvnlib/pixel_bytes.h"

namespace qvnlib {

std::vector<std::uint8_t> pixelsToBytes(const std::vector<std::uint16_t>& pixels)
{
    std::vector<std::uint8_t> bytes(pixels.size() * 2);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(pixels[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
    }
    return bytes;
}

void bytesToPixels(const std::uint8_t* bytes, std::size_t count, std::uint16_t* pixels)
{
    for (std::size_t i = 0; i < count; ++i) {
        pixels[i] = static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
}

} // namespace qvnlib
