#pragma once
// Fixed facts of the Duv image file: its magic and the size limits a reader accepts. The file is the
// magic, a size-prefixed header, size-prefixed frames one after another and a size-prefixed index.

#include <cstdint>

#include "qvnlib/image_file_magic.h"

namespace qvnlib {

namespace duv_layout {

inline constexpr std::uint64_t HEADER_OFFSET = imageFileMagic.size(); // the header's size field
inline constexpr std::uint32_t SIZE_FIELD_LENGTH = 4;
// A header including its size field stays below 1024 bytes, so it is read in one piece.
inline constexpr std::uint32_t MAX_HEADER_SIZE = 1019;
// A frame including its size field stays below 2^30 bytes.
inline constexpr std::uint32_t MAX_FRAME_SIZE = 1'073'741'819;
// The most bytes a frame written by this system holds beside its pixel bytes (the image format, the
// sensor values, their tables, offsets and padding): an image whose pixel bytes and these stay within
// MAX_FRAME_SIZE makes a frame every reader takes.
inline constexpr std::uint32_t MAX_FRAME_OVERHEAD = 256;
// Any buffer (size field included) holds at least its size field and a root offset.
inline constexpr std::uint32_t MIN_BUFFER_LENGTH = 8;
// Largest index or index entry (size field included) a reader allocates for.
inline constexpr std::uint32_t MAX_BUFFER_LENGTH = 1u << 30;

// The code every index entry carries.
inline constexpr std::uint32_t INDEX_ENTRY_CODE = 1;

// Little-endian u32 as stored in the size fields.
inline std::uint32_t readSizeField(const std::uint8_t* bytes)
{
    return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[2]} << 16) |
           (std::uint32_t{bytes[3]} << 24);
}

} // namespace duv_layout
} // namespace qvnlib
