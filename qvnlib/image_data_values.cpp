/*
 * Checks that a raw frame's byte count matches its width and height for its type, then widens its
 * pixels to 32-bit values. widenImageData runs checkImageData before it resizes anything, so a
 * mismatched frame is refused without allocating. 16-bit and YUYV frames are built from
 * little-endian byte pairs in parallel on the shared pool, and 8-bit frames are copied one byte
 * per value.
 */
#include "qvnlib/image_data_values.h"

#include <boost/iterator/counting_iterator.hpp>

#include "core/base/format.h"
#include "core/base/shared_pool.h"

namespace qvnlib {

core::VoidResult checkImageData(core::ImageData::Type type, std::uint64_t byteCount, core::Size size)
{
    // Read as signed 32-bit, so a dimension of 2^31 or more comes out negative and is refused
    // along with zero.
    if (static_cast<std::int32_t>(size.width) <= 0 || static_cast<std::int32_t>(size.height) <= 0) {
        return core::VoidResult::createError("Invalid image data size!", core::format("{}x{}", size.width, size.height));
    }
    std::uint64_t count = 0;
    switch (type) {
    case core::ImageData::PRE_IGC:
    case core::ImageData::POST_COLORING:
        // Two bytes per value. An odd last byte is dropped by the division, so 7 bytes give 3
        // values.
        count = byteCount / 2;
        break;
    case core::ImageData::POST_IGC:
        count = byteCount;
        break;
    case core::ImageData::POST_COLORING_RGB:
        return core::VoidResult::createError("Not Implemented!", "");
    default:
        return core::VoidResult::createError(
            "Unknown image data type!", core::format("image data type: {}", static_cast<std::int32_t>(type)));
    }
    // In 64 bits: a 32-bit product wraps, so a frame of the wrong size could pass as a small one.
    const std::uint64_t expected = std::uint64_t{size.width} * size.height;
    if (count != expected) {
        return core::VoidResult::createError("Invalid image data size!",
                                             core::format("expected: {} size: {}", expected, count));
    }
    return core::VoidResult::createOk();
}

core::VoidResult widenImageData(const core::ImageData& data, core::Size size, std::vector<std::uint32_t>& values)
{
    // Cleared first, so every failing return leaves values empty.
    values.clear();
    // Checked before anything is widened, so a frame of the wrong size costs no memory.
    if (auto checked = checkImageData(data.type, data.bytes.size(), size); !checked.isOk()) {
        return checked;
    }
    switch (data.type) {
    case core::ImageData::PRE_IGC:
    case core::ImageData::POST_COLORING: {
        values.resize(data.bytes.size() / 2);
        const std::uint8_t* bytes = data.bytes.data();
        std::uint32_t* out = values.data();
        // Each index reads only its own two bytes and writes only its own element, so the parallel
        // calls never write shared state.
        core::parallelForEach(boost::counting_iterator<std::size_t>(0),
                              boost::counting_iterator<std::size_t>(values.size()), [bytes, out](std::size_t i) {
                                  out[i] = static_cast<std::uint32_t>(bytes[2 * i]) |
                                           (static_cast<std::uint32_t>(bytes[2 * i + 1]) << 8);
                              });
        break;
    }
    case core::ImageData::POST_IGC:
        // Each byte becomes one value in 0..255.
        values.assign(data.bytes.begin(), data.bytes.end());
        break;
    default: // refused by the check
        break;
    }
    return core::VoidResult::createOk();
}

} // namespace qvnlib
