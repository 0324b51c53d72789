#pragma once
// Firmware packages of the 640-class cores (".vezi" files): a zip archive holding "config.json" and one
// file per firmware part. The reader checks the configuration and every part (size, alignment, digest,
// and where in the loader's flash it goes) and returns the package; it never talks to a device. The
// checks of a package against a connected core are members of FirmwareDod640, written in
// vezi_restrictions.cpp.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json.hpp>

#include "core/base/result.h"
#include "core/models/common640/memory_space_640.h"
#include "core/types/enumerations.h"
#include "core/types/version.h"

namespace core {

// The firmware types a package's "plugin" may name, matched exactly with case.
struct FirmwareDeviceTypeName {
    std::string_view name;
    FirmwareType::Item type;
};
inline constexpr std::array<FirmwareDeviceTypeName, 5> firmwareDeviceTypeNames = {{
    {"CMOS_PLEORA", FirmwareType::CMOS_GIGE},
    {"HDMI", FirmwareType::HDMI},
    {"ANALOG", FirmwareType::ANALOG},
    {"USB", FirmwareType::USB},
    {"ALL", FirmwareType::ALL},
}};

// One firmware part: the bytes the loader writes from `address` on.
struct UpdateData {
    std::string hash; // as written in the configuration
    std::string filename;
    std::uint32_t address = 0;
    std::vector<std::uint8_t> data;

    friend bool operator==(const UpdateData&, const UpdateData&) = default;
};

// A package as read: its parts in the configuration's order and the whole configuration, which the
// compatibility checks read. A plain value; the update dispatch holds it while it checks and updates.
struct FirmwareDod640 {
    std::vector<UpdateData> updates;
    boost::json::object config;

    // The firmware type number of the configuration's "plugin".
    static ValueResult<int> parseDeviceType(const boost::json::object& configuration);
    // The configuration's "version", parsed.
    static ValueResult<Version> readVersionKey(const boost::json::object& configuration);
    // Three numbers separated by ".", each read as a 32-bit strtoul would (white space and a sign first,
    // digits up to the first non-digit): "1.2.3x" is 1.2.3 and "-1.0.0" has major 4294967295.
    static ValueResult<Version> parseVersion(const std::string& text);

    // The firmware type of a package returned by the reader; raises "Bad optional access" when the
    // "plugin" does not resolve.
    int getDeviceType() const;

    // The package's "device" is exactly the connected model's name ("DOD640", "RED640A2").
    VoidResult checkDeviceType(std::string_view expectedDevice) const;
    // The plug-in check, then the loader restrictions, then the main restrictions; all run, the first
    // failure in that order is returned.
    VoidResult checkCompatibility(const Version& loaderVersion, const Version& mainVersion, int plugin) const;
    // The firmware type fits the core's plug-in board (a core::Plugin item).
    VoidResult checkPlugin(int plugin) const;
    // Refused with the first restriction's "error" text whose range contains the version.
    VoidResult checkRestrictions(const Version& version, const boost::json::array& restrictions) const;
    // Every part passes checkFlashPlacement in the given loader memory map, and no two parts share a
    // byte of flash (the detail names both); refused with "Read firmware error!".
    VoidResult checkPartsInFlash(const MemorySpace640& loaderSpace) const;

    friend bool operator==(const FirmwareDod640&, const FirmwareDod640&) = default;
};

// The largest "config.json" read; a real configuration is a few kilobytes.
inline constexpr std::size_t MAX_VEZI_CONFIG_SIZE = 1024 * 1024;

// Reads a package whose name ends in ".vezi" (lower case).
ValueResult<FirmwareDod640> readVazUpdatePackage(const std::string& path);

// The most the reader holds of a member. The package reader uses the defaults; a caller that must keep
// each read cheap (the fuzz target) lowers them, and reaches the same refusal with fewer bytes inflated.
struct VeziReadLimits {
    std::size_t configBytes = MAX_VEZI_CONFIG_SIZE;
    // A part never holds more than the loader flash from its address to the end of its region; this
    // caps it further.
    std::size_t partBytes = std::numeric_limits<std::size_t>::max();
};

// Reads "config.json" and the parts it names straight from the archive into memory, each at most once
// and never more than its cap: `limits.configBytes` for the configuration, the loader flash from the
// part's address to the end of its region or to the next part's address for a part. Parts whose flash
// ranges overlap by the sizes the archive declares, a part named twice among them, are refused before
// any part is read; a part that holds more than its declared size is refused once it reaches the next
// part. Other members are never read and nothing is written to disk. A path that is not a regular file
// (after links are followed) is refused before it is opened for reading. A member name that is absolute
// or leads out of the package refuses it. Checks run in a fixed order and the first failure is returned;
// invalid JSON raises the library's exceptions.
ValueResult<FirmwareDod640> extractVazUpdatePackage(const std::string& path, const VeziReadLimits& limits = {});

ValueResult<std::string> readJsonStringKey(const boost::json::object& object, std::string_view key);
// The array under the key, every element checked as a version restriction.
ValueResult<boost::json::array> readJsonArrayKey(const boost::json::object& object, std::string_view key);

// Where a part may go: wholly inside one flash region of the loader's memory map, starting on the
// region's alignment and a multiple of it long. Only the loader writes a package, and a part anywhere
// else fails midway with the core held in its loader, or, on a register, acts on the core.
VoidResult checkFlashPlacement(const MemorySpace640& loaderSpace, const std::string& filename,
                               std::uint32_t address, std::size_t size);

} // namespace core

// The packages are handed to Python callers under these names.
namespace python {
using core::FirmwareDod640;
using core::UpdateData;
} // namespace python
