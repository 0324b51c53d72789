#pragma once
// A captured thermal image for Python: a handle on a shared core image with its pixels and the sensor
// values recorded with it. Copies share the image; nothing here changes an image once it is made.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "python/instance_guard.h"
#include "python/pixel_coordinates.h"
#include "qvnlib/core_image.h"

namespace python {

class Image {
public:
    explicit Image(const std::shared_ptr<qvnlib::CoreImage>& image) : image_(image) {}

    const std::vector<std::uint16_t>& data() const { return image_->data; }
    std::uint32_t width() const { return image_->width; }
    std::uint32_t height() const { return image_->height; }
    // std::out_of_range "invalid vector subscript" beyond the last pixel; the column is not compared
    // with the width, so x past the row's end reads into the next row.
    std::uint16_t getPixelValue(const PixelCoordinates& coordinates) const;
    // The format follows the extension (.duv, .rbi, .csv, .tiff, any letter case). std::runtime_error
    // "Save failed" when the image library refuses, which it does before writing anything for an image
    // whose pixel count is not width x height or is more than its format's load reads back.
    void save(const std::filesystem::path& path) const;
    // std::runtime_error "Load failed" when the file cannot be read as an image.
    static Image load(const std::filesystem::path& path);

    std::uint64_t getTimestamp() const { return image_->timestamp; }
    std::string getSensorName() const { return image_->sensorName; }
    std::string getSensorSerial() const { return image_->sensorSerial; }
    std::array<std::uint32_t, 3> getSensorSerialNumber() const { return image_->sensorSerialNumber; }
    double getSensorFrameRate() const { return image_->sensorFrameRate; }
    bool getSensorHorizontalFlip() const { return image_->sensorHorizontalFlip; }
    bool getSensorVerticalFlip() const { return image_->sensorVerticalFlip; }
    double getFpaTemperature() const { return image_->fpaTemperature; }
    double getShutterTemperature() const { return image_->shutterTemperature; }
    double getFpgaTemperature() const { return image_->fpgaTemperature; }
    double getSensorGain() const { return image_->sensorGain; }
    std::uint32_t getSensorIntegration() const { return image_->sensorIntegration; }
    std::uint32_t getSensorInterframe() const { return image_->sensorInterframe; }
    std::uint32_t getSensorInterline() const { return image_->sensorInterline; }
    bool getSensorTSensitivity() const { return image_->sensorTSensitivity; }
    std::uint32_t getSensorGfid() const { return image_->sensorGfid; }
    std::uint32_t getSensorGsk() const { return image_->sensorGsk; }
    std::uint32_t getSensorVoff1() const { return image_->sensorVoff1; }
    std::uint32_t getSensorVoff2() const { return image_->sensorVoff2; }

    static void registerWrapper(const pybind11::module_& module);

private:
    std::shared_ptr<qvnlib::CoreImage> image_;
};

} // namespace python
