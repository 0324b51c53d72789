#pragma once
// One captured thermal image: 16-bit pixels with the sensor, camera and timing values that held when it
// was taken. Made by image capture or by loading a file; shared by reference-counted pointer.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "qvnlib/palette.h"

namespace qvnlib {

struct CoreImage {
    bool valid = false;              // filled completely by a load or by the producer
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint16_t> data; // row after row from the top, width x height values when valid
    Palette palette;                 // no image file stores it
    std::uint64_t timestamp = 0;     // ms since 1970-01-01 00:00 UTC
    std::string sensorName;
    std::string sensorSerial;
    std::array<std::uint32_t, 3> sensorSerialNumber{};
    double sensorFrameRate = 0;
    bool sensorHorizontalFlip = false;
    bool sensorVerticalFlip = false;
    double sensorGain = 0;
    std::uint32_t sensorIntegration = 0;
    std::uint32_t sensorInterframe = 0;
    std::uint32_t sensorInterline = 0;
    bool sensorTSensitivity = false;
    std::uint32_t sensorGfid = 0;
    std::uint32_t sensorGsk = 0;
    std::uint32_t sensorVoff1 = 0;
    std::uint32_t sensorVoff2 = 0;
    double fpaTemperature = 0;
    double shutterTemperature = 0;
    double fpgaTemperature = 0;
    std::uint32_t cameraWidth = 0;
    std::uint32_t cameraHeight = 0;
    std::vector<std::uint32_t> firmwareVersion;
    std::string coreSerialNumber;
    std::string coreArticleNumber;

    // True when the image has pixels and data holds exactly width x height values. An image without
    // pixels is never a whole image: no file format can hold it so that it loads again.
    bool hasCompleteData() const
    {
        return width > 0 && height > 0 && data.size() == std::uint64_t{width} * height;
    }
};

} // namespace qvnlib
