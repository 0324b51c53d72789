#pragma once
// 16-bit pixels as stored in files: two bytes each, least significant byte first, whatever the host's
// byte order.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qvnlib {

std::vector<std::uint8_t> pixelsToBytes(const std::vector<std::uint16_t>& pixels);
// Reads count pixels from 2 x count bytes.
void bytesToPixels(const std::uint8_t* bytes, std::size_t count, std::uint16_t* pixels);

} // namespace qvnlib
