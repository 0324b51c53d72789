/*
 * Opens a firmware update file as a FirmwarePackage variant, choosing the reader by the file's
 * extension. It then narrows an opened package to the kind that one model's update procedure
 * takes. Each narrowing first runs the package's own device check against the expected name, so a
 * file for another device is refused by name before its kind is looked at; only then is the wanted
 * alternative taken out of the variant. The returned pointer points into the caller's variant,
 * which must outlive its use. Only the ".vezi" kind has compatibility rules.
 */
#include "core/targets/firmware_update_dispatch.h"

namespace core {

namespace {

// The two alternatives name their device check differently. The if constexpr picks the call for
// each alternative at compile time, so each branch is compiled only for the type that has that
// member.
VoidResult checkDevice(const FirmwarePackage& package, std::string_view expectedDevice)
{
    return std::visit(
        [&](const auto& firmware) {
            if constexpr (std::is_same_v<std::decay_t<decltype(firmware)>, FirmwareDod640>) {
                return firmware.checkDeviceType(expectedDevice);
            } else {
                return firmware.checkDevice(expectedDevice);
            }
        },
        package);
}

// The device check, then the kind check; the extension named in the refusal is the wanted one.
template <typename Wanted>
ValueResult<const Wanted*> checkUpdateForDevice(const FirmwarePackage& package, std::string_view expectedDevice,
                                                const char* wantedExtension)
{
    const VoidResult device = checkDevice(package, expectedDevice);
    if (!device.isOk()) {
        // A device mismatch is passed on unchanged, so a file for another model reports the wrong
        // device rather than the wrong format.
        return errorAs<const Wanted*>(device);
    }
    // std::get_if gives a pointer into `package` itself, or null when the variant holds the other
    // kind.
    if (const Wanted* wanted = std::get_if<Wanted>(&package)) {
        return wanted;
    }
    return ValueResult<const Wanted*>::createError(
        "Unsupported firmware update format!",
        std::string("The device requires a ") + wantedExtension + " update file.");
}

// The package is moved on: a part of hundreds of megabytes is held once.
template <typename T>
ValueResult<FirmwarePackage> asPackage(ValueResult<T>&& read)
{
    if (!read.isOk()) {
        return errorAs<FirmwarePackage>(read);
    }
    return FirmwarePackage(std::move(read).value());
}

} // namespace

ValueResult<FirmwarePackage> openFirmwareUpdateFile(const std::string& path)
{
    // The match is exact and case-sensitive: "fw.REREZ" matches neither branch and gets the
    // unsupported-file error.
    if (path.ends_with(".rerez")) {
        return asPackage(readVadoUpdatePackage(path));
    }
    if (path.ends_with(".vezi")) {
        return asPackage(readVazUpdatePackage(path));
    }
    return ValueResult<FirmwarePackage>::createError("Unsupported firmware update file!",
                                                     "Expected .vezi or .rerez file.");
}

ValueResult<const FirmwareZoz1280*> checkVadoUpdateForDevice(const FirmwarePackage& package,
                                                             std::string_view expectedDevice)
{
    return checkUpdateForDevice<FirmwareZoz1280>(package, expectedDevice, ".rerez");
}

ValueResult<const FirmwareDod640*> checkVazUpdateForDevice(const FirmwarePackage& package,
                                                           std::string_view expectedDevice)
{
    return checkUpdateForDevice<FirmwareDod640>(package, expectedDevice, ".vezi");
}

VoidResult checkFirmwareCompatibility(const FirmwarePackage& package, const Version& loaderVersion,
                                      const Version& mainVersion, Plugin::Item plugin)
{
    // Any alternative other than FirmwareDod640 has no compatibility rules here and passes.
    if (const FirmwareDod640* vezi = std::get_if<FirmwareDod640>(&package)) {
        return vezi->checkCompatibility(loaderVersion, mainVersion, plugin);
    }
    return VoidResult::createOk();
}

} // namespace core
