// The properties of the 1280-class core whose values are files on its own file system, and the file
// helpers the preset properties share.

#include "core/adapters/property_adapter_value_device_file.h"
#include "core/base/format.h"
#include "core/models/zoz1280/dead_pixels_file.h"
#include "core/models/zoz1280/palette_file.h"
#include "core/models/zoz1280/preset_identity.h"
#include "core/models/zoz1280/preset_metadata_file.h"
#include "core/models/zoz1280/properties_zoz1280.h"
#include "core/properties/property_value.h"
#include "core/types/property_ids.h"

namespace core {

namespace {

using Flags = PropertiesZoz1280::DeviceFlags;
using Modes = PropertiesZoz1280::ModeFlags;
using Pixels = std::vector<PixelCoordinates>;

// Sixteen palettes, with indices 0 to 15. The palette index register's mask of 15 keeps four bits.
constexpr std::uint32_t PALETTE_COUNT = 16;

} // namespace

std::string PropertiesZoz1280::palettePath(std::uint32_t index)
{
    // The core:: prefix is required: an unqualified name here would find this member first and
    // call itself.
    return core::palettePath(index);
}

std::string PropertiesZoz1280::presetMetadataPath(std::uint32_t presetIndex)
{
    return core::presetMetadataPath(presetIndex);
}

ValueResult<std::string> PropertiesZoz1280::focusTokenFromArticleNumber(const std::string& articleNumber)
{
    return core::focusTokenFromArticleNumber(articleNumber);
}

ValueResult<std::string> PropertiesZoz1280::readLensFocusToken(connection::IDeviceInterface* device)
{
    // A read error is returned as is; otherwise the token comes from the article-number text.
    const ValueResult<std::string> articleNumber = readDeviceString(device, ARTICLE_NUMBER_RANGE);
    if (!articleNumber.isOk()) {
        return articleNumber;
    }
    return focusTokenFromArticleNumber(articleNumber.value());
}

void PropertiesZoz1280::addDPRAdapters()
{
    constexpr Flags MAIN = Flags::MAIN_FIRMWARE;
    constexpr Modes BOTH = Modes::ADMIN_AND_USER;
    constexpr Modes ADMIN = Modes::ADMIN;
    // Read and write use the same modes, so a list readable only as administrator is also writable
    // only as administrator. Both file functions capture the path.
    const auto addList = [this](PropertyId id, const char* path, Modes modes) {
        auto adapter = std::make_shared<PropertyAdapterValueDeviceFile<Pixels>>(
            id, createStatusFunction(Flags::MAIN_FIRMWARE, modes, Flags::MAIN_FIRMWARE, modes), taskCreator(), path,
            [path](connection::IDeviceInterface* device, ProgressController progress) {
                return readDeadPixelsFile(device, path, std::move(progress));
            },
            [path](connection::IDeviceInterface* device, const Pixels& pixels, ProgressController progress) {
                return writeDeadPixelsFile(device, path, pixels, std::move(progress));
            });
        // Each list is checked with validateDeadPixels. The display text gives the count, for
        // example Dead pixels size: 3.
        auto value = std::make_shared<PropertyValue<Pixels>>(id, validateDeadPixels, [](const Pixels& pixels) {
            return core::format("Dead pixels size: {}", pixels.size());
        });
        addValueAdapter(value, adapter);
    };
    // The factory list exists only for the device type with administrator rights.
    addList(PropertyIds::DEAD_PIXELS_FACTORY_CURRENT, "/deadpixels_factory.cbor", ADMIN);
    addList(PropertyIds::DEAD_PIXELS_CURRENT, "/deadpixels.cbor", BOTH);
    addBoolDeviceValueSimpleAdapter(PropertyIds::DEAD_PIXELS_CORRECTION_ENABLED_CURRENT, {0x800, 0x803}, 0x1, MAIN,
                                    BOTH, MAIN, BOTH);
    // The factory correction switch can be read in both modes, but only an administrator may write
    // it.
    addBoolDeviceValueSimpleAdapter(PropertyIds::DEAD_PIXELS_CORRECTION_ENABLED_FACTORY_CURRENT, {0x804, 0x807}, 0x1,
                                    MAIN, BOTH, MAIN, ADMIN);
}

void PropertiesZoz1280::addPalettesAdapters()
{
    constexpr Flags MAIN = Flags::MAIN_FIRMWARE;
    constexpr Modes BOTH = Modes::ADMIN_AND_USER;
    // The index can be written in both modes and is bounded to 0 to PALETTE_COUNT - 1, which is
    // 15.
    addUnsignedDeviceValueSimpleAdapter(PropertyIds::PALETTE_INDEX_CURRENT, {0x20C, 0x20F}, 15, MAIN, BOTH, MAIN, BOTH,
                                        0, PALETTE_COUNT - 1);
    // One file property per palette. Each reader and writer captures its index, and the file path
    // comes from palettePath(index).
    for (std::uint32_t index = 0; index < PALETTE_COUNT; ++index) {
        const PropertyId id = PropertyIds::paletteCurrent(index);
        auto adapter = std::make_shared<PropertyAdapterValueDeviceFile<qvnlib::Palette>>(
            id, createStatusFunction(MAIN, BOTH, MAIN, BOTH), taskCreator(), palettePath(index),
            [index](connection::IDeviceInterface* device, ProgressController progress) {
                return readPaletteFile(device, index, std::move(progress));
            },
            [index](connection::IDeviceInterface* device, const qvnlib::Palette& palette, ProgressController progress) {
                return writePaletteFile(device, index, palette, std::move(progress));
            });
        // Palettes are checked with validatePalette and shown by name.
        auto value = std::make_shared<PropertyValue<qvnlib::Palette>>(
            id, validatePalette,
            [](const qvnlib::Palette& palette) { return core::format("Palette: {}", palette.getName()); });
        addValueAdapter(value, adapter);
    }
}

} // namespace core
