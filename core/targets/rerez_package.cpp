/*
 * Reads a ".rerez" package into FirmwareZoz1280. The whole file is first loaded into `data` as it
 * is. The same path is then opened again as a zip archive, and only "manifest.cbor" is read from
 * it; its CBOR map must hold string entries "device" and "version". readManifest bounds that read
 * both by MAX_MANIFEST_SIZE and by the member's declared size. Every failure returns an error and
 * no partial package. checkDevice compares the manifest's device with a model's name.
 */
#include "core/targets/rerez_package.h"

#include <filesystem>
#include <limits>

#include <boost/json.hpp>
#include <zip.h>

#include "core/base/cbor_document.h"
#include "core/base/format.h"
#include "core/base/regular_file.h"
#include "core/targets/zip_handles.h"
#include "core/targets/zip_member_bytes.h"

namespace core {

namespace {

const char* const OPEN_ERROR = "Failed to open firmware update.";
const char* const INVALID_ERROR = "Invalid firmware update.";
const char* const MANIFEST_NAME = "manifest.cbor";

ValueResult<FirmwareZoz1280> invalid(std::string detail)
{
    return ValueResult<FirmwareZoz1280>::createError(INVALID_ERROR, std::move(detail));
}

// The manifest member's bytes, read by what the member really yields, never more than the cap. A
// member that yields a count other than its declared size cannot be read completely.
ValueResult<std::vector<std::uint8_t>> readManifest(zip_t* archive)
{
    using Result = ValueResult<std::vector<std::uint8_t>>;
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The member is looked up by its exact name; a missing one is reported as a missing manifest.
    if (zip_stat(archive, MANIFEST_NAME, 0, &stat) != 0) {
        return Result::createError(INVALID_ERROR, "manifest.cbor is missing.");
    }
    // A declared size above the cap is refused before a byte is inflated; a member with no
    // declared size is left for the read's own cap.
    if ((stat.valid & ZIP_STAT_SIZE) != 0 && stat.size > MAX_MANIFEST_SIZE) {
        return Result::createError(
            INVALID_ERROR, format("manifest.cbor is too large: {} bytes, at most {}", stat.size, MAX_MANIFEST_SIZE));
    }
    ZipMemberBytes manifest = readZipMember(archive, stat.index, MAX_MANIFEST_SIZE);
    if (manifest.outcome == ZipMemberBytes::Outcome::OPEN_FAILED) {
        return Result::createError(INVALID_ERROR, "Unable to open manifest.cbor.");
    }
    // With no declared size, `declared` is 0, so any non-empty read mismatches. Example: a member
    // declaring 300 bytes that yields 200 is refused as unreadable.
    const std::size_t declared = (stat.valid & ZIP_STAT_SIZE) != 0 ? static_cast<std::size_t>(stat.size) : 0;
    if (manifest.outcome != ZipMemberBytes::Outcome::READ || manifest.bytes.size() != declared) {
        return Result::createError(INVALID_ERROR, "Unable to read manifest.cbor.");
    }
    return std::move(manifest.bytes);
}

} // namespace

VoidResult FirmwareZoz1280::checkDevice(std::string_view expectedDevice) const
{
    // The comparison is exact byte for byte: "ZOZ1280" and "zoz1280" differ.
    if (device == expectedDevice) {
        return VoidResult::createOk();
    }
    return VoidResult::createError("Invalid device type!",
                      format("device type in manifest: {} expected: {}", device, expectedDevice));
}

ValueResult<FirmwareZoz1280> readVadoUpdatePackage(const std::string& path)
{
    // The extension is checked here too, so a direct caller is held to the same rule as the
    // dispatcher.
    if (!path.ends_with(".rerez")) {
        return ValueResult<FirmwareZoz1280>::createError("File is not .rerez!", "");
    }
    FirmwareZoz1280 firmware;
    std::error_code ignored;
    // The error code is ignored: a path whose status cannot be read is not taken for a folder and
    // is left to readRegularFile.
    if (std::filesystem::is_directory(path, ignored)) {
        return ValueResult<FirmwareZoz1280>::createError(OPEN_ERROR, format("file: {} is a folder", path));
    }
    // The package is kept whole, so a device or a pipe, which may never end, is refused before it is read.
    switch (readRegularFile(path, std::numeric_limits<std::size_t>::max(), firmware.data)) {
    case RegularFileOutcome::OK:
        break;
    case RegularFileOutcome::NOT_REGULAR:
        return ValueResult<FirmwareZoz1280>::createError(OPEN_ERROR, format("file: {} is not a regular file", path));
    case RegularFileOutcome::NOT_FOUND:
    case RegularFileOutcome::CANNOT_OPEN:
        return ValueResult<FirmwareZoz1280>::createError(OPEN_ERROR, format("file: {}", path));
    case RegularFileOutcome::TOO_LARGE:
    case RegularFileOutcome::READ_FAILED:
        return ValueResult<FirmwareZoz1280>::createError("Failed to read firmware update.", format("file: {}", path));
    }
    // An empty file is refused before the archive library is asked to open it.
    if (firmware.data.empty()) {
        return ValueResult<FirmwareZoz1280>::createError("Failed to read firmware update.", "Firmware file is empty.");
    }

    int zipError = 0;
    const ZipArchive archive(zip_open(path.c_str(), ZIP_RDONLY, &zipError));
    if (!archive) {
        // zipError carries the archive library's own error code into the message.
        return ValueResult<FirmwareZoz1280>::createError(OPEN_ERROR, format("libzip error: {}", zipError));
    }
    const ValueResult<std::vector<std::uint8_t>> manifestBytes = readManifest(archive.get());
    if (!manifestBytes.isOk()) {
        return errorAs<FirmwareZoz1280>(manifestBytes);
    }
    const ValueResult<boost::json::value> manifest = parseCbor(manifestBytes.value());
    // Both a failed parse and a top-level value that is not a map give the same error.
    if (!manifest.isOk() || !manifest.value().is_object()) {
        return invalid("manifest.cbor is not a valid CBOR map.");
    }
    const boost::json::object& fields = manifest.value().get_object();
    const boost::json::value* device = fields.if_contains("device");
    if (device == nullptr || !device->is_string()) {
        return invalid("Manifest device is missing or invalid.");
    }
    const boost::json::value* version = fields.if_contains("version");
    if (version == nullptr || !version->is_string()) {
        return invalid("Manifest version is missing or invalid.");
    }
    // A version that fails to parse passes its own error on unchanged.
    const ValueResult<Version> parsed = parseVersion(std::string(version->get_string()));
    if (!parsed.isOk()) {
        return errorAs<FirmwareZoz1280>(parsed);
    }
    // device and version are set only once every manifest check has passed; data already holds the
    // file.
    firmware.device = std::string(device->get_string());
    firmware.version = parsed.value();
    return firmware;
}

} // namespace core
