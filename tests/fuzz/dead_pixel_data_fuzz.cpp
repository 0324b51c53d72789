// The dead-pixel areas of a 640-class core: the list of pixel numbers and the replacement table, read
// as a device hands them out, then assembled into one list.
//
// Input: two bytes (little-endian) giving the length of the list area, the list area, then the table.

#include <cstddef>
#include <cstdint>
#include <span>

#include "qvnlib/dead_pixels.h"

namespace {

using View = core::ValueResult<std::span<const std::uint8_t>>;

// Hands out an area piece by piece and fails, as a device read does, past its end.
qvnlib::DeadPixelByteSource areaSource(std::span<const std::uint8_t> area, std::size_t& offset)
{
    return [area, &offset](std::size_t count) -> View {
        if (count > area.size() - offset) {
            return View::createError("Read error!", "end of area");
        }
        const std::span<const std::uint8_t> piece = area.subspan(offset, count);
        offset += count;
        return View(piece);
    };
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    const std::size_t listLength = std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
    const std::span<const std::uint8_t> list(data + 2, listLength);
    const std::span<const std::uint8_t> table(data + 2 + listLength, size - 2 - listLength);
    const core::Size sensor{640, 480};

    std::size_t listOffset = 0;
    std::size_t tableOffset = 0;
    const auto pixels = qvnlib::DeadPixels::readPixelNumbers(areaSource(list, listOffset), sensor, {});
    const auto records = qvnlib::DeadPixels::readReplacementTable(areaSource(table, tableOffset), sensor, {});
    if (pixels.isOk() && records.isOk()) {
        const auto assembled = qvnlib::DeadPixels::fromDeviceData(pixels.value(), records.value());
        if (assembled.isOk()) {
            // What was read from a device can be written back.
            (void)assembled.value().serializePixels();
            (void)assembled.value().serializeReplacements();
        }
    }
    return 0;
}
