// The states Python's pickle hands back to the module's value classes, which may come from any file:
// each state's fields as the module's state readers take them out of the tuple, given to the same
// library calls those readers make and to the calls the rebuilt object offers next. Taking the fields
// out of the Python tuple needs the interpreter and is left to the Python tests; everything behind it
// runs here.
//
// Input: byte 0 picks the class, the rest are its state's fields (numbers little-endian, texts as
// [length][bytes], zero once the input is used up; the last field takes the rest of the input):
//   0 Image: width, height, timestamp, sensor name, sensor serial, three serial words, frame rate, the
//     three temperatures, the flip flags, then the 16-bit pixels. Saved in each image format, an image
//     must be refused or load back with its size and pixels (the raw and text formats: a 640 x 480
//     one).
//   1 ImageData: type, width, height (signed), then the frame bytes. The values must be refused or be
//     one per pixel.
//   2 Palette: 768 colour bytes. Saved, it must load back with its colours.
//   3 DeadPixels: [row][column][replacement count][row column ...] per pixel, rows and columns as
//     16-bit numbers. Every pixel the list takes lies on the 640 x 480 sensor with at most two
//     replacements.
//   4 AddressRange: first, last. The range never ends before it starts.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/types/address_range.h"
#include "core/types/image_data.h"
#include "qvnlib/core_image.h"
#include "qvnlib/dead_pixels.h"
#include "qvnlib/image_data_values.h"
#include "qvnlib/image_files.h"
#include "qvnlib/palette.h"
#include "fuzz_input_file.h"
#include "fuzz_require.h"

namespace {

using fuzzing::require;

class Fields {
public:
    explicit Fields(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t left() const { return bytes_.size(); }

    std::uint64_t number(std::size_t bytes)
    {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < bytes; ++i) {
            value |= std::uint64_t{next()} << (8 * i);
        }
        return value;
    }
    std::uint32_t word() { return static_cast<std::uint32_t>(number(4)); }
    double real() { return std::bit_cast<double>(number(8)); }
    std::string text()
    {
        const std::size_t length = std::min<std::size_t>(next(), bytes_.size());
        std::string value(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(length));
        bytes_ = bytes_.subspan(length);
        return value;
    }
    std::vector<std::uint8_t> rest()
    {
        std::vector<std::uint8_t> value(bytes_.begin(), bytes_.end());
        bytes_ = {};
        return value;
    }

private:
    std::uint8_t next()
    {
        if (bytes_.empty()) {
            return 0;
        }
        const std::uint8_t value = bytes_[0];
        bytes_ = bytes_.subspan(1);
        return value;
    }

    std::span<const std::uint8_t> bytes_;
};

std::string pathFor(const std::string& name)
{
    return (fuzzing::scratchDirectory() / name).string();
}

void image(Fields& fields)
{
    qvnlib::CoreImage image;
    image.width = fields.word();
    image.height = fields.word();
    image.timestamp = fields.number(8);
    image.sensorName = fields.text();
    image.sensorSerial = fields.text();
    for (std::uint32_t& word : image.sensorSerialNumber) {
        word = fields.word();
    }
    image.sensorFrameRate = fields.real();
    image.fpaTemperature = fields.real();
    image.shutterTemperature = fields.real();
    image.fpgaTemperature = fields.real();
    const std::uint64_t flips = fields.number(1);
    image.sensorHorizontalFlip = (flips & 1) != 0;
    image.sensorVerticalFlip = (flips & 2) != 0;
    const std::vector<std::uint8_t> pixels = fields.rest();
    for (std::size_t i = 0; i + 1 < pixels.size(); i += 2) {
        image.data.push_back(static_cast<std::uint16_t>(pixels[i] | pixels[i + 1] << 8));
    }
    for (const std::string extension : {".csv", ".tiff", ".duv", ".rbi"}) {
        const std::string path = pathFor("state" + extension);
        if (qvnlib::saveImage(path, image) != qvnlib::IMAGE_FILE_OK) {
            continue;
        }
        require(image.hasCompleteData(), "an image without complete pixels was saved");
        // The raw and text formats hold pixels only and load as a 640 x 480 frame.
        const bool fixedSize = extension == ".rbi" || extension == ".csv";
        if (fixedSize && (image.width != 640 || image.height != 480)) {
            continue;
        }
        qvnlib::CoreImage loaded;
        require(qvnlib::loadImage(path, loaded) == qvnlib::IMAGE_FILE_OK, "a saved image does not load");
        require(loaded.width == image.width && loaded.height == image.height && loaded.data == image.data,
                "a saved image loads back with other pixels");
    }
}

void imageData(Fields& fields)
{
    core::ImageData frame;
    frame.type = static_cast<core::ImageData::Type>(static_cast<std::int32_t>(fields.word()));
    const auto width = static_cast<std::int32_t>(fields.word());
    const auto height = static_cast<std::int32_t>(fields.word());
    frame.bytes = fields.rest();
    // The state reader passes the signed size on as it is.
    const core::Size size{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
    std::vector<std::uint32_t> values;
    const core::VoidResult widened = qvnlib::widenImageData(frame, size, values);
    require(widened.isOk() || !widened.getMessage().empty(), "a refused frame without message");
    require(!widened.isOk() || values.size() == std::uint64_t{size.width} * size.height,
            "a frame's values are not one per pixel");
}

void palette(Fields& fields)
{
    qvnlib::Palette::Table rgb{};
    for (auto& entry : rgb) {
        for (std::uint8_t& colour : entry) {
            colour = static_cast<std::uint8_t>(fields.number(1));
        }
    }
    const qvnlib::Palette stated("state", rgb);
    const std::string path = pathFor("state.txt");
    require(qvnlib::Palette::save(path, stated), "a palette cannot be saved");
    qvnlib::Palette loaded;
    require(qvnlib::Palette::load(path, loaded) && loaded.getRgb() == rgb, "a saved palette loads other colours");
}

core::PixelCoordinates coordinates(Fields& fields)
{
    const auto row = static_cast<std::uint32_t>(fields.number(2));
    return {row, static_cast<std::uint32_t>(fields.number(2))};
}

void deadPixels(Fields& fields)
{
    qvnlib::DeadPixels list;
    while (fields.left() > 0) {
        qvnlib::DeadPixel pixel(coordinates(fields));
        for (std::uint64_t count = fields.number(1); count > 0 && fields.left() > 0; --count) {
            (void)pixel.addReplacement(coordinates(fields));
        }
        const core::VoidResult inserted = list.insertDeadPixel(pixel);
        require(inserted.isOk() || !inserted.getMessage().empty(), "a refused dead pixel without message");
    }
    for (const qvnlib::DeadPixel& pixel : list.getDeadPixels()) {
        require(pixel.coordinates.row < 480 && pixel.coordinates.column < 640, "a dead pixel off the sensor");
        require(pixel.replacements.size() <= qvnlib::DeadPixels::MAX_REPLACEMENTS, "too many replacements");
    }
}

void addressRange(Fields& fields)
{
    const std::uint32_t first = fields.word();
    const std::uint32_t last = fields.word();
    const auto range = core::connection::AddressRange::fromBounds(first, last);
    require(range.firstAddress == first && range.lastAddress >= range.firstAddress, "a range ends before it starts");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    Fields fields(std::span<const std::uint8_t>(data + 1, size - 1));
    switch (data[0] % 5) {
    case 0: image(fields); break;
    case 1: imageData(fields); break;
    case 2: palette(fields); break;
    case 3: deadPixels(fields); break;
    default: addressRange(fields); break;
    }
    return 0;
}
