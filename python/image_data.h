#pragma once
// A raw video frame for Python: its data kind, raw bytes and size, with the pixel values widened to 32
// bits for reading. Made by the stream reader, by property reads and by unpickling; colourisation
// takes the raw frame back.

#include <cstdint>
#include <vector>

#include "core/types/image_data.h"
#include "python/instance_guard.h"
#include "python/pixel_coordinates.h"

namespace python {

class ImageData {
public:
    // The checks and widening of qvnlib::widenImageData; a failure throws std::runtime_error with its
    // message. The first form takes the 640 x 480 frame size.
    explicit ImageData(const core::ImageData& imageData);
    ImageData(const core::ImageData& imageData, core::Size size);

    core::ImageData::Type getDataType() const { return imageData_.type; }
    const std::vector<std::uint32_t>& data() const { return values_; }
    std::uint32_t width() const { return size_.width; }
    std::uint32_t height() const { return size_.height; }
    // std::out_of_range "invalid vector subscript" beyond the last value; the column is not compared
    // with the width, so x past the row's end reads into the next row.
    std::uint32_t getPixelValue(const PixelCoordinates& coordinates) const;
    const core::ImageData& imageData() const { return imageData_; }

    // The enum ImageDataType, then the class ImageData.
    static void registerWrapper(const pybind11::module_& module);

private:
    core::ImageData imageData_;
    core::Size size_;
    std::vector<std::uint32_t> values_;
};

} // namespace python
