#pragma once
// For readers of formats whose frame size is fixed by the file format rather than stored in it: the
// input's first byte picks a small frame, width 1..16 from its low four bits and height 1..16 from its
// high four, and the bytes after it are the frame's contents. Every path of such a parser is reached
// with a few dozen pixels, where the format's own frame would make each input parse a whole sensor.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace fuzzing {

struct SmallFrame {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::span<const std::uint8_t> contents;
};

inline std::optional<SmallFrame> smallFrame(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return std::nullopt;
    }
    return SmallFrame{1u + (data[0] & 0x0Fu), 1u + (data[0] >> 4), {data + 1, size - 1}};
}

// The byte in front of a frame's contents that makes smallFrame pick width x height.
inline std::uint8_t smallFrameByte(std::uint32_t width, std::uint32_t height)
{
    return static_cast<std::uint8_t>(((height - 1) << 4) | (width - 1));
}

} // namespace fuzzing
