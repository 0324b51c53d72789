// The CBOR files a 1280-class core keeps on its file system: dead-pixel lists, palettes and preset
// metadata, each decoded from the same document.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/base/cbor_document.h"
#include "core/models/zoz1280/dead_pixels_file.h"
#include "core/models/zoz1280/palette_file.h"
#include "core/models/zoz1280/preset_metadata_value.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto document = core::parseCbor(std::span<const std::uint8_t>(data, size));
    if (!document.isOk()) {
        return 0;
    }
    const auto pixels = core::readDeadPixelsCbor(document.value());
    if (pixels.isOk()) {
        (void)core::validateDeadPixels(pixels.value());
    }
    (void)core::readPaletteCbor(document.value());
    if (const auto* object = document.value().if_object()) {
        for (const auto& [key, value] : *object) {
            (void)value;
            (void)core::readPresetMetadataValue<unsigned int>(*object, key);
            (void)core::readPresetMetadataValue<std::uint64_t>(*object, key);
            (void)core::readPresetMetadataValue<std::string>(*object, key);
        }
    }
    return 0;
}
