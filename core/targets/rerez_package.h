#pragma once
// Firmware packages of the 1280-class core (".rerez" files): a zip archive whose "manifest.cbor" names
// the target device and the firmware version. The host only checks the manifest and keeps the whole
// file, which it later uploads unchanged; the core validates and applies the package itself.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/types/version.h"

namespace core {

struct FirmwareZoz1280 {
    std::string device;
    Version version{0, 0, 0};
    std::vector<std::uint8_t> data; // the whole package file, byte for byte

    // The manifest's device is exactly `expectedDevice` (same bytes, case-sensitive).
    VoidResult checkDevice(std::string_view expectedDevice) const;

    friend bool operator==(const FirmwareZoz1280&, const FirmwareZoz1280&) = default;
};

// The largest "manifest.cbor" read; a real manifest is a few hundred bytes, and the size a member
// declares is the package's word, not a promise.
inline constexpr std::size_t MAX_MANIFEST_SIZE = 1024 * 1024;

// Reads a package whose name ends in ".rerez": the whole file, then its manifest's "device" and
// "version". A path that is not a regular file (after links are followed) is refused before it is
// opened for reading. Writes nothing.
ValueResult<FirmwareZoz1280> readVadoUpdatePackage(const std::string& path);

} // namespace core
