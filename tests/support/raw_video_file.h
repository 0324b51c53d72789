#pragma once
// Video files written by tests, for the video stream to open in place of a capture device: frames of
// raw pixels in a NUT container, whose header carries size and pixel format as a device reports them.

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct RawVideo {
    std::string pixelFormat;                       // FFmpeg's name, e.g. "gray16le", "yuyv422"
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::vector<std::uint8_t>> frames; // each frame's bytes, one packet each
    // Another codec than raw video (by FFmpeg's codec name), for a stream nothing decodes.
    std::string codec = "rawvideo";
};

// Writes the file; throws std::runtime_error when FFmpeg refuses.
void writeRawVideoFile(const std::string& path, const RawVideo& video);

} // namespace testing_support
