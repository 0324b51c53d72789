/*
 * Converts dead-pixel lists between the 1280-class core's CBOR files and vectors of
 * PixelCoordinates. Reading runs readDeadPixelsFile, then readDeviceCborFile, then
 * readDeadPixelsCbor and decodeDeadPixels. decodeDeadPixels checks the version, the shape of each
 * entry and the sensor bounds, then calls validateDeadPixels for the count limit. Writing
 * validates first, builds the document with deadPixelsToJson and hands it to
 * writeDeviceCborFileCreatingDirectory. Files store [column, row] pairs.
 */
#include "core/models/zoz1280/dead_pixels_file.h"

#include <exception>

#include <boost/json/value_to.hpp>
#include <boost/system/system_error.hpp>

#include "core/connection/file_system_device_interface.h"
#include "core/base/format.h"
#include "core/models/zoz1280/device_directories.h"
#include "core/models/zoz1280/preset_metadata_value.h"

namespace core {

namespace {

using Pixels = std::vector<PixelCoordinates>;

constexpr const char* INVALID_DEAD_PIXELS_CBOR = "Invalid ZAV dead pixels CBOR!";
constexpr const char* INVALID_COORDINATES = "Invalid ZAV dead pixel coordinates!";
constexpr std::uint64_t SUPPORTED_VERSION = 1;

// Every shape fault shares this one error title; only the detail says which check failed.
ValueResult<Pixels> invalidDeadPixels(std::string detail)
{
    return ValueResult<Pixels>::createError(INVALID_DEAD_PIXELS_CBOR, std::move(detail));
}

// The detail names the rejected pair and the sensor bounds, for example "x: 1280 y: 5 width: 1280
// height: 1024".
std::string coordinatesDetail(std::uint64_t x, std::uint64_t y)
{
    return core::format("x: {} y: {} width: {} height: {}", x, y, ZAV_SENSOR_SIZE.width, ZAV_SENSOR_SIZE.height);
}

ValueResult<Pixels> decodeDeadPixels(const boost::json::value& document)
{
    if (!document.is_object()) {
        return invalidDeadPixels("root is not an object");
    }
    const boost::json::object& root = document.get_object();
    // Any failure to read "version" is returned unchanged, re-typed for the pixel list.
    const ValueResult<std::uint64_t> version = readPresetMetadataValue<std::uint64_t>(root, "version");
    if (!version.isOk()) {
        return errorAs<Pixels>(version);
    }
    // Only version 1 is decoded; any other number fails with both versions in the detail.
    if (version.value() != SUPPORTED_VERSION) {
        return ValueResult<Pixels>::createError(
            "Unsupported ZAV dead pixels CBOR version!",
            core::format("version: {} supported: {}", version.value(), SUPPORTED_VERSION));
    }
    const boost::json::value* entries = root.if_contains("pixels");
    if (entries == nullptr) {
        return invalidDeadPixels("missing key: pixels");
    }
    if (!entries->is_array()) {
        return invalidDeadPixels("pixels is not an array");
    }
    Pixels pixels;
    const boost::json::array& list = entries->get_array();
    // Indexes in the details count from 0, in file order.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!list[i].is_array()) {
            return invalidDeadPixels(core::format("pixel {} is not an array", i));
        }
        const boost::json::array& pair = list[i].get_array();
        if (pair.size() != 2) {
            return invalidDeadPixels(core::format("pixel {} coordinate count: {}", i, pair.size()));
        }
        std::uint64_t x = 0;
        std::uint64_t y = 0;
        try {
            // A value that cannot be converted to an unsigned 64-bit number throws. The error
            // code's message becomes the detail.
            x = boost::json::value_to<std::uint64_t>(pair[0]);
            y = boost::json::value_to<std::uint64_t>(pair[1]);
        } catch (const boost::system::system_error& error) {
            return invalidDeadPixels(error.code().message());
        }
        // Bounds are checked before the narrowing casts below, so those casts never drop bits. x =
        // 1279 passes and x = 1280 fails.
        if (x >= ZAV_SENSOR_SIZE.width || y >= ZAV_SENSOR_SIZE.height) {
            return ValueResult<Pixels>::createError(INVALID_COORDINATES, coordinatesDetail(x, y));
        }
        // The struct is filled row first, so the file's [x, y] becomes {y, x}.
        pixels.push_back(PixelCoordinates{static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(x)});
    }
    // The 2048-pixel limit is applied only after every entry has decoded.
    if (const VoidResult valid = validateDeadPixels(pixels); !valid.isOk()) {
        return errorAs<Pixels>(valid);
    }
    return pixels;
}

} // namespace

ValueResult<std::vector<PixelCoordinates>> readDeadPixelsCbor(const boost::json::value& document)
{
    try {
        // Any other standard exception thrown while decoding becomes the shape-fault error, with
        // its what() text as detail.
        return decodeDeadPixels(document);
    } catch (const std::exception& error) {
        return invalidDeadPixels(error.what());
    }
}

VoidResult validateDeadPixels(const std::vector<PixelCoordinates>& pixels)
{
    // For example, 2049 pixels fail with "size: 2049 max: 2048".
    if (pixels.size() > ZAV_DEAD_PIXELS_MAX) {
        return VoidResult::createError("Too many ZAV dead pixels!",
                                       core::format("size: {} max: {}", pixels.size(), ZAV_DEAD_PIXELS_MAX));
    }
    // The first pixel outside the sensor ends the check and is the one reported.
    for (const PixelCoordinates& pixel : pixels) {
        if (pixel.column >= ZAV_SENSOR_SIZE.width || pixel.row >= ZAV_SENSOR_SIZE.height) {
            return VoidResult::createError(INVALID_COORDINATES, coordinatesDetail(pixel.column, pixel.row));
        }
    }
    return VoidResult::createOk();
}

ValueResult<std::vector<PixelCoordinates>> readDeadPixelsFile(connection::IDeviceInterface* device,
                                                              const std::string& path, ProgressController progress)
{
    // A failed device read is returned re-typed, and nothing is decoded.
    const ValueResult<boost::json::value> document = connection::readDeviceCborFile(device, path, std::move(progress));
    if (!document.isOk()) {
        return errorAs<Pixels>(document);
    }
    return readDeadPixelsCbor(document.value());
}

boost::json::value deadPixelsToJson(const std::vector<PixelCoordinates>& pixels)
{
    boost::json::array list;
    list.reserve(pixels.size());
    for (const PixelCoordinates& pixel : pixels) {
        // Each pixel is written column first, the reverse of the struct's fill order in
        // decodeDeadPixels.
        list.push_back(boost::json::array{std::uint64_t{pixel.column}, std::uint64_t{pixel.row}});
    }
    return boost::json::object{{"pixels", std::move(list)}, {"version", SUPPORTED_VERSION}};
}

VoidResult writeDeadPixelsFile(connection::IDeviceInterface* device, const std::string& path,
                               const std::vector<PixelCoordinates>& pixels, ProgressController progress)
{
    // Validating first means an invalid list never reaches the device.
    if (const VoidResult valid = validateDeadPixels(pixels); !valid.isOk()) {
        return valid;
    }
    // The sub-task is created before the file-system lookup, so it exists even when that lookup
    // fails.
    const ProgressController writing = progress.createSubTask(core::format("writing {}", path), false);
    // A device without a file-system interface fails here, and its error is returned as a
    // VoidResult.
    const ValueResult<connection::IFileSystemDeviceInterface*> files = connection::getFileSystemInterface(device);
    if (!files.isOk()) {
        return files.toVoidResult();
    }
    return writeDeviceCborFileCreatingDirectory(*files.value(), path, deadPixelsToJson(pixels), writing);
}

} // namespace core
