#pragma once
// The dead-pixel lists of the 1280-class core ("/deadpixels.cbor", "/deadpixels_factory.cbor"): a CBOR
// map {"pixels": [[x, y], ...], "version": 1} with x the column and y the row. The list holds
// coordinates only, at most 2048 of them, in file order, duplicates kept.

#include <cstdint>
#include <string>
#include <vector>

#include <boost/json/value.hpp>

#include "core/connection/device_interface.h"
#include "core/types/image_data.h"
#include "core/base/progress_controller.h"
#include "core/base/result.h"

namespace core {

inline constexpr std::size_t ZAV_DEAD_PIXELS_MAX = 2048;
inline constexpr Size ZAV_SENSOR_SIZE{1280, 1024};

// The list the document holds; the first fault found ends decoding with no partial list.
ValueResult<std::vector<PixelCoordinates>> readDeadPixelsCbor(const boost::json::value& document);

// At most 2048 pixels, each inside the 1280 x 1024 sensor.
VoidResult validateDeadPixels(const std::vector<PixelCoordinates>& pixels);

// Reads and decodes the file under a progress sub-task "reading {path}".
ValueResult<std::vector<PixelCoordinates>> readDeadPixelsFile(connection::IDeviceInterface* device,
                                                              const std::string& path, ProgressController progress);

// {"pixels": [[column, row], ...], "version": 1}.
boost::json::value deadPixelsToJson(const std::vector<PixelCoordinates>& pixels);

// Validates the list, then writes it as the whole file under a progress sub-task "writing {path}";
// a failed write is repeated once after the parent directory was made to exist. Nothing is written
// for an invalid list.
VoidResult writeDeadPixelsFile(connection::IDeviceInterface* device, const std::string& path,
                               const std::vector<PixelCoordinates>& pixels, ProgressController progress);

} // namespace core
