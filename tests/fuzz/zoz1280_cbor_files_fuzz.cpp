// The 1280-class dead-pixel and palette files against hostile content. The first input byte chooses
// the reader (even: dead-pixel list, odd: palette); the rest is the file. A decoded value is written
// back into a document, as a later write of the property would.

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/base/cbor_document.h"
#include "core/models/zoz1280/dead_pixels_file.h"
#include "core/models/zoz1280/palette_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const auto decoded = core::parseCbor(std::span<const std::uint8_t>(data + 1, size - 1));
    if (!decoded.isOk()) {
        return 0;
    }
    if (data[0] % 2 == 0) {
        const auto pixels = core::readDeadPixelsCbor(decoded.value());
        if (pixels.isOk()) {
            (void)core::encodeCbor(core::deadPixelsToJson(pixels.value()));
        }
    } else {
        const auto palette = core::readPaletteCbor(decoded.value());
        if (palette.isOk()) {
            (void)core::encodeCbor(core::paletteToJson(palette.value()));
        }
    }
    return 0;
}
