/*
 * Converts palettes between qvnlib::Palette and the CBOR map stored for each index under
 * "/palettes", and moves them to and from a device. Reading goes readPaletteFile →
 * readDeviceCborFile → readPaletteCbor, which wraps decodePalette so that any thrown
 * std::exception becomes the same "Invalid ZAV palette CBOR!" error. Writing goes validatePalette
 * → paletteToJson → writeDeviceCborFileCreatingDirectory. On the device each colour takes four
 * bytes: red, green, blue and a padding byte that is written as 0 and must read back as 0.
 */
#include "core/models/zoz1280/palette_file.h"

#include <exception>
#include <vector>

#include "core/base/cbor_document.h"
#include "core/connection/file_system_device_interface.h"
#include "core/base/format.h"
#include "core/models/zoz1280/device_directories.h"
#include "core/models/zoz1280/preset_metadata_value.h"

namespace core {

namespace {

constexpr const char* INVALID_PALETTE_CBOR = "Invalid ZAV palette CBOR!";
constexpr std::size_t BYTES_PER_COLOUR = 4;
// The exact byte length "data" must have. decodePalette refuses any other size before it indexes,
// so the loop below never reads past the buffer.
constexpr std::size_t DATA_SIZE = qvnlib::Palette::ENTRY_COUNT * BYTES_PER_COLOUR;

ValueResult<qvnlib::Palette> invalidPalette(std::string detail)
{
    return ValueResult<qvnlib::Palette>::createError(INVALID_PALETTE_CBOR, std::move(detail));
}

ValueResult<qvnlib::Palette> decodePalette(const boost::json::value& document)
{
    if (!document.is_object()) {
        return invalidPalette("root is not an object");
    }
    const boost::json::object& root = document.get_object();
    const ValueResult<std::string> name = readPresetMetadataValue<std::string>(root, "name");
    if (!name.isOk()) {
        return errorAs<qvnlib::Palette>(name);
    }
    // An empty name is refused here just as in validatePalette, so any palette read in always
    // passes the check that writePaletteFile runs.
    if (name.value().empty()) {
        return invalidPalette("name is empty");
    }
    // Any version is read; the value is not used.
    if (const auto version = readPresetMetadataValue<std::uint64_t>(root, "version"); !version.isOk()) {
        return errorAs<qvnlib::Palette>(version);
    }
    const boost::json::value* data = root.if_contains("data");
    if (data == nullptr) {
        return invalidPalette("missing key: data");
    }
    const ValueResult<std::vector<std::uint8_t>> bytes = readJsonBufferKey(*data, INVALID_PALETTE_CBOR, "data");
    if (!bytes.isOk()) {
        return errorAs<qvnlib::Palette>(bytes);
    }
    if (bytes.value().size() != DATA_SIZE) {
        return invalidPalette(core::format("data size: {} expected: {}", bytes.value().size(), DATA_SIZE));
    }
    qvnlib::Palette::Table rgb{};
    for (std::size_t i = 0; i < qvnlib::Palette::ENTRY_COUNT; ++i) {
        // Colour i starts at byte i*4. For example, index 2 uses bytes 8, 9 and 10 as red, green
        // and blue, and byte 11 as padding.
        const std::uint8_t* colour = &bytes.value()[i * BYTES_PER_COLOUR];
        // A nonzero padding byte rejects the whole palette rather than being dropped, and the
        // error names the first index where it occurs.
        if (colour[3] != 0) {
            return invalidPalette(core::format("nonzero padding byte at color index {}", i));
        }
        rgb[i] = {colour[0], colour[1], colour[2]};
    }
    return qvnlib::Palette(name.value(), rgb);
}

} // namespace

std::string palettePath(std::uint32_t index)
{
    return core::format("/palettes/{}.cbor", index);
}

ValueResult<qvnlib::Palette> readPaletteCbor(const boost::json::value& document)
{
    try {
        return decodePalette(document);
    } catch (const std::exception& error) {
        // Any std::exception thrown while decoding becomes an ordinary error result with the
        // exception text as detail, so callers never see a throw.
        return invalidPalette(error.what());
    }
}

ValueResult<qvnlib::Palette> readPaletteFile(connection::IDeviceInterface* device, std::uint32_t index,
                                             ProgressController progress)
{
    const std::string path = palettePath(index);
    const ValueResult<boost::json::value> document = connection::readDeviceCborFile(device, path, std::move(progress));
    if (!document.isOk()) {
        return errorAs<qvnlib::Palette>(document);
    }
    return readPaletteCbor(document.value());
}

VoidResult validatePalette(const qvnlib::Palette& palette)
{
    if (palette.getName().empty()) {
        return VoidResult::createError("Invalid ZAV palette!", "name is empty");
    }
    return VoidResult::createOk();
}

boost::json::value paletteToJson(const qvnlib::Palette& palette)
{
    std::vector<std::uint8_t> data;
    // Each colour gets four bytes with the fourth always 0, the same layout that decodePalette
    // reads.
    data.reserve(DATA_SIZE);
    for (const auto& colour : palette.getRgb()) {
        data.insert(data.end(), {colour[0], colour[1], colour[2], 0});
    }
    // The version is always written as 0. Reading only checks that the version is an unsigned
    // number.
    return boost::json::object{
        {"data", binaryToJsonBuffer(data)}, {"name", palette.getName()}, {"version", std::uint64_t{0}}};
}

VoidResult writePaletteFile(connection::IDeviceInterface* device, std::uint32_t index, const qvnlib::Palette& palette,
                            ProgressController progress)
{
    // Validation runs before the progress sub-task or the file system interface is touched, so a
    // palette without a name never reaches the device.
    if (const VoidResult valid = validatePalette(palette); !valid.isOk()) {
        return valid;
    }
    const std::string path = palettePath(index);
    const ProgressController writing = progress.createSubTask(core::format("writing {}", path), false);
    const ValueResult<connection::IFileSystemDeviceInterface*> files = connection::getFileSystemInterface(device);
    if (!files.isOk()) {
        return files.toVoidResult();
    }
    return writeDeviceCborFileCreatingDirectory(*files.value(), path, paletteToJson(palette), writing);
}

} // namespace core
